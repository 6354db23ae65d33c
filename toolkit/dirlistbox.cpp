#include "dirlistbox.h"

#include "focusmark.h"
#include "pictures.h"

#include "platform/listing.h"
#include "platform/nativename.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvolin {
namespace {

constexpr int depthRole = Qt::UserRole;

// Behind the folder shown, apart from the highlight of the entry the keys are on.
const QColor shownColour(255, 236, 160);

struct FolderEntry
{
    QByteArray path; // as DirListBox::path() writes it
    QByteArray name;
    int depth;
    bool open; // the folder shown or one above it
};

// path as path() writes it: separators single, none at the end but for the root's own.
QByteArray normalized(const QByteArray &path)
{
    QByteArray out;
    out.reserve(path.size());
    for (const char c : path) {
        if (c != separator || !out.endsWith(separator)) {
            out.append(c);
        }
    }
    if (out.size() > std::max<qsizetype>(rootLength(out), 1) && out.endsWith(separator)) {
        out.chop(1);
    }
    return out;
}

std::vector<FolderEntry> entriesFor(
    const QByteArray &path, const std::vector<QByteArray> &subfolders)
{
    const QByteArray root = path.left(std::max<qsizetype>(rootLength(path), 1));
    std::vector<FolderEntry> entries;
    entries.reserve(subfolders.size() + 8);
    entries.push_back({ root, root, 0, true });
    int depth = 1;
    for (qsizetype from = root.size(); from < path.size(); ++depth) {
        qsizetype end = path.indexOf(separator, from);
        if (end < 0) {
            end = path.size();
        }
        entries.push_back({ path.left(end), path.mid(from, end - from), depth, true });
        from = end + 1;
    }
    const QByteArray prefix = path == root ? root : path + separator;
    for (const QByteArray &name : subfolders) {
        entries.push_back({ prefix + name, name, depth, false });
    }
    return entries;
}

// Indents each entry by its depth, so the list reads as the path from the root down.
class IndentingDelegate : public QStyledItemDelegate
{
public:
    IndentingDelegate(int step, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_step(step)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    int indent(const QModelIndex &index) const { return m_step * index.data(depthRole).toInt(); }

    int m_step;
};

} // namespace

class FolderModel : public QAbstractListModel
{
public:
    FolderModel(QIcon openIcon, QIcon closedIcon, QObject *parent)
        : QAbstractListModel(parent)
        , m_openIcon(std::move(openIcon))
        , m_closedIcon(std::move(closedIcon))
    { }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
            return {};
        }
        const FolderEntry &entry = m_entries[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        // The whole name on hovering too, where the list is too narrow for it.
        case Qt::ToolTipRole:
            return displayName(entry.name);
        case Qt::DecorationRole:
            return entry.open ? m_openIcon : m_closedIcon;
        // The folder shown stays marked where the highlight has moved on.
        case Qt::BackgroundRole:
            return index.row() == shownRow() ? QVariant(shownColour) : QVariant();
        case Qt::FontRole:
            return index.row() == shownRow() ? QVariant(m_shownFont) : QVariant();
        case Qt::AccessibleDescriptionRole:
            return index.row() == shownRow() ? QStringLiteral("gewählter Ordner") : QString();
        case depthRole:
            return entry.depth;
        default:
            return {};
        }
    }

    void setEntries(std::vector<FolderEntry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        m_shownRow = -1;
        while (
            size_t(m_shownRow + 1) < m_entries.size() && m_entries[size_t(m_shownRow + 1)].open) {
            ++m_shownRow;
        }
        endResetModel();
    }

    void setShownFont(const QFont &font)
    {
        m_shownFont = font;
        m_shownFont.setBold(true);
    }

    const std::vector<FolderEntry> &entries() const { return m_entries; }

    // The row of the folder shown: the last of the open ones.
    int shownRow() const { return m_shownRow; }

private:
    std::vector<FolderEntry> m_entries;
    int m_shownRow = -1;
    QFont m_shownFont;
    QIcon m_openIcon;
    QIcon m_closedIcon;
};

QIcon folderIcon(bool open)
{
    const QString picture = open ? QStringLiteral("folder-open") : QStringLiteral("folder");
    QIcon icon;
    for (const int size : { 16, 32 }) {
        icon.addPixmap(
            pngPicture(QStringLiteral(":/tarvolin/folders/%1-%2.png").arg(picture).arg(size)));
    }
    return icon;
}

DirListBox::DirListBox(QWidget *parent)
    : QListView(parent)
    , m_model(new FolderModel(folderIcon(true), folderIcon(false), this))
{
    setModel(m_model);
    setItemDelegate(
        new IndentingDelegate(style()->pixelMetric(QStyle::PM_SmallIconSize) / 2, this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    m_model->setShownFont(font());
}

DirListBox::~DirListBox() = default;

Status DirListBox::setPath(const QByteArray &path)
{
    const QByteArray folder = normalized(path);
    if (!m_path.isEmpty() && folder == m_path) {
        highlightShown();
        return {};
    }
    const Result<std::vector<QByteArray>> subfolders = listSubfolders(folder);
    if (!subfolders.ok()) {
        // The highlight goes back from the entry that could not be entered.
        highlightShown();
        return subfolders.failure();
    }
    m_model->setEntries(entriesFor(folder, *subfolders));
    m_path = folder;
    highlightShown();
    Q_EMIT pathChanged();
    return {};
}

void DirListBox::highlightShown()
{
    if (m_model->shownRow() >= 0) {
        setCurrentIndex(m_model->index(m_model->shownRow()));
        scrollTo(currentIndex());
    }
}

bool DirListBox::event(QEvent *event)
{
    // The list paints its frame here; the entries are the viewport's.
    const bool handled = QListView::event(event);
    if (event->type() == QEvent::Paint) {
        paintFocusMark(*this);
    }
    return handled;
}

void DirListBox::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_model->setShownFont(font());
    }
}

int DirListBox::count() const
{
    return m_model->rowCount();
}

QByteArray DirListBox::entryPath(int index) const
{
    if (index < 0 || size_t(index) >= m_model->entries().size()) {
        return {};
    }
    return m_model->entries()[size_t(index)].path;
}

int DirListBox::selectedIndex() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void DirListBox::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    m_pressed = event->button() == Qt::LeftButton
        ? QPersistentModelIndex(indexAt(event->position().toPoint()))
        : QPersistentModelIndex();
}

void DirListBox::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    const QPersistentModelIndex pressed = std::exchange(m_pressed, QPersistentModelIndex());
    if (event->button() == Qt::LeftButton && pressed.isValid()
        && pressed == indexAt(event->position().toPoint())) {
        setCurrentIndex(pressed);
        Q_EMIT entryClicked();
    }
}

// The second press of a double-click (on some platforms it follows a press event of its own).
// Its first click has entered a folder already, and what lies under the mouse now is an entry
// the user never aimed at: nothing counts as pressed, so the release enters nothing.
void DirListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_pressed = QPersistentModelIndex();
    event->accept();
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && currentIndex().isValid()) {
        event->accept();
        Q_EMIT entryClicked();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace tarvolin
