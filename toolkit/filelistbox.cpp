#include "filelistbox.h"

#include "namecolumn.h"

#include "platform/listing.h"
#include "platform/nativename.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPainter>
#include <QPixmap>

#include <utility>
#include <vector>

namespace tarvolin {
namespace {

constexpr int signSize = 12;

// A tooltip shows each line of plain text whole, however long: a note goes into lines of about
// this many characters, broken at blanks but never inside a quoted name („...“).
constexpr qsizetype noteLineLength = 70;

QString inShortLines(const QString &note)
{
    QString out;
    qsizetype lineStart = 0;
    qsizetype open = 0; // quotes opened and not yet closed
    qsizetype lastBreak = -1; // the last blank outside a quote on the current line
    for (const QChar c : note) {
        if (c == u'„') {
            ++open;
        } else if (c == u'“' && open > 0) {
            --open;
        } else if (c == u' ' && open == 0) {
            lastBreak = out.size();
        }
        out.append(c);
        if (c == u'\n') {
            lineStart = out.size();
            lastBreak = -1;
        } else if (out.size() - lineStart > noteLineLength && lastBreak > lineStart) {
            out[lastBreak] = u'\n';
            lineStart = lastBreak + 1;
            lastBreak = -1;
        }
    }
    return out;
}

} // namespace

// The names as the folder stores them; each is decoded only when the view asks to show it, so
// that a large folder fills at the cost of reading it.
class FileNameModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_names.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
            return {};
        }
        const qsizetype k = index.row();
        switch (role) {
        case Qt::DisplayRole:
            return displayName(m_names[size_t(k)]);
        case Qt::ToolTipRole:
            if (m_notes) {
                return displayName(m_names[size_t(k)]) + u'\n' + inShortLines(m_notes->note(k));
            }
            return displayName(m_names[size_t(k)]);
        case Qt::AccessibleDescriptionRole:
            return m_notes ? m_notes->note(k) : QString();
        case Qt::ForegroundRole:
            return marked(k) ? QVariant(QColor(150, 0, 0)) : QVariant();
        case Qt::BackgroundRole:
            return marked(k) ? QVariant(QColor(255, 210, 210)) : QVariant();
        case Qt::DecorationRole:
            return marked(k) ? QVariant(sign()) : QVariant();
        default:
            return {};
        }
    }

    void setNotes(const EntryNotes *notes)
    {
        m_notes = notes;
        if (!m_names.empty()) {
            // Only what the notes give changed: the view need not lay its items out again.
            Q_EMIT dataChanged(index(0), index(int(m_names.size()) - 1),
                { Qt::ToolTipRole, Qt::AccessibleDescriptionRole, Qt::ForegroundRole,
                    Qt::BackgroundRole, Qt::DecorationRole });
        }
    }

    void setNames(std::vector<QByteArray> names)
    {
        beginResetModel();
        m_names = std::move(names);
        m_notes = nullptr;
        endResetModel();
    }

    const std::vector<QByteArray> &names() const { return m_names; }

private:
    bool marked(qsizetype k) const { return m_notes && m_notes->marked(k); }

    // A red disc with a white exclamation mark, small enough for a line of the list.
    static QPixmap sign()
    {
        static const QPixmap pixmap = [] {
            QPixmap disc(signSize, signSize);
            disc.fill(Qt::transparent);
            QPainter painter(&disc);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(200, 0, 0));
            painter.drawEllipse(0, 0, signSize, signSize);
            painter.setBrush(Qt::white);
            painter.drawRect(
                QRectF(signSize * 0.42, signSize * 0.18, signSize * 0.16, signSize * 0.42));
            painter.drawRect(
                QRectF(signSize * 0.42, signSize * 0.68, signSize * 0.16, signSize * 0.15));
            return disc;
        }();
        return pixmap;
    }

    std::vector<QByteArray> m_names;
    const EntryNotes *m_notes = nullptr;
};

FileListBox::FileListBox(QWidget *parent)
    : QListView(parent)
    , m_model(new FileNameModel(this))
{
    setModel(m_model);
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    // Names that differ only towards their end stay apart where they must be shortened; the
    // column never grows wider than the list, so that they are shortened, not scrolled.
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegate(new NameColumn(*this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(Adjust);
    setIconSize(QSize(signSize, signSize));
}

FileListBox::~FileListBox() = default;

Status FileListBox::setFolder(const QByteArray &folder)
{
    if (m_listed && withTrailingSeparator(folder) == withTrailingSeparator(m_folder)) {
        return {};
    }
    const Status listed = list(folder);
    if (!listed) {
        m_folder = folder;
        clear();
    }
    return listed;
}

Status FileListBox::refresh()
{
    return list(m_folder);
}

Status FileListBox::list(const QByteArray &folder)
{
    Result<FolderListing> listing = listFolder(folder, LeftOversShown::AsTheyAre);
    if (!listing.ok()) {
        return listing.failure();
    }
    m_folder = folder;
    m_others = std::move(listing->others);
    m_model->setNames(std::move(listing->files));
    m_listed = true;
    ++m_generation;
    return {};
}

void FileListBox::clear()
{
    m_model->setNames({});
    m_others.clear();
    m_listed = false;
    ++m_generation;
}

qsizetype FileListBox::count() const
{
    return qsizetype(m_model->names().size());
}

QByteArray FileListBox::name(qsizetype k) const
{
    return m_model->names().at(size_t(k));
}

const std::vector<QByteArray> &FileListBox::names() const
{
    return m_model->names();
}

void FileListBox::setNotes(const EntryNotes *notes)
{
    m_model->setNotes(notes);
}

} // namespace tarvolin
