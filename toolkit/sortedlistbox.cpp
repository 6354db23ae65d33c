/*
 * Shows names in sorted order, in columns that each take the list's full width. A name passes from
 * addItem to the model, which finds its place and announces the new row; the view then asks data()
 * for its text and tooltip. The grid cells follow the viewport's width and the font's height, so
 * they are set again after a resize or a font change.
 */
#include "sortedlistbox.h"

#include "namecolumn.h"

#include "platform/listing.h"
#include "platform/nativename.h"

#include <QAbstractListModel>
#include <QResizeEvent>

#include <algorithm>
#include <vector>

namespace tarvolin {

class SortedNameModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The index check also keeps the row in range for the unchecked access below.
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole)
            || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
            return {};
        }
        const Item &item = m_items[size_t(index.row())];
        const QString name = displayName(item.sortable.name);
        // The full name on hovering too, since the column may have to shorten it.
        if (role == Qt::DisplayRole || item.why.isEmpty()) {
            return name;
        }
        return name + u'\n' + item.why;
    }

    void clear()
    {
        beginResetModel();
        m_items.clear();
        endResetModel();
    }

    // Binary search for the place, then one insertion: the list stays sorted without ever being
    // sorted again.
    void add(const QByteArray &name, const QString &why)
    {
        Item item { SortableName(name), why };
        // An equal name goes behind those already there: after two smaller names and one equal,
        // row is 3.
        const auto place = std::upper_bound(m_items.begin(), m_items.end(), item,
            [](const Item &a, const Item &b) { return a.sortable < b.sortable; });
        const int row = int(place - m_items.begin());
        // Must come before the insertion, as views count on the old rows until then.
        beginInsertRows({}, row, row);
        m_items.insert(place, std::move(item));
        endInsertRows();
    }

    qsizetype count() const { return qsizetype(m_items.size()); }
    // at() throws for k outside the list; a negative k turns into a huge index.
    const QByteArray &name(qsizetype k) const { return m_items.at(size_t(k)).sortable.name; }

private:
    struct Item
    {
        SortableName sortable;
        QString why;
    };
    std::vector<Item> m_items;
};

SortedListBox::SortedListBox(QWidget *parent)
    : QListView(parent)
    , m_model(new SortedNameModel(this))
{
    setModel(m_model);
    setEditTriggers(NoEditTriggers);
    setFlow(TopToBottom);
    // Rows that reach the bottom go on in a new column, so nothing needs to scroll vertically.
    setWrapping(true);
    setResizeMode(Adjust);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideMiddle);
    setItemDelegate(new NameColumn(*this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitColumnsToWidth();
}

SortedListBox::~SortedListBox() = default;

void SortedListBox::clear()
{
    m_model->clear();
}

void SortedListBox::addItem(const QByteArray &name, const QString &why)
{
    m_model->add(name, why);
}

qsizetype SortedListBox::count() const
{
    return m_model->count();
}

QByteArray SortedListBox::item(qsizetype k) const
{
    return m_model->name(k);
}

void SortedListBox::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    fitColumnsToWidth();
}

void SortedListBox::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitColumnsToWidth();
    }
}

// One column fills the visible width; the next lies beside it, reached by scrolling sideways.
void SortedListBox::fitColumnsToWidth()
{
    // A width of 0 would make the size empty and switch the grid off, hence at least 1. A font 15
    // pixels high gives cells 17 high.
    setGridSize(QSize(std::max(1, viewport()->width()), fontMetrics().height() + 2));
}

} // namespace tarvolin
