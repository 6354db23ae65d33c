#include "namecolumn.h"

#include <QAbstractItemView>
#include <QEvent>

#include <algorithm>

namespace tarvolin {

NameColumn::NameColumn(QAbstractItemView &view)
    : QStyledItemDelegate(&view)
    , m_viewport(view.viewport())
{
    // A list lays its rows out again when it grows longer, not when it grows narrower, as it
    // does when its vertical scroll bar comes up.
    m_viewport->installEventFilter(this);
}

bool NameColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize
        && m_viewport->width() != m_width) {
        m_width = m_viewport->width();
        Q_EMIT sizeHintChanged(QModelIndex());
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QSize NameColumn::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(std::max(1, m_viewport ? m_viewport->width() : 1),
        QStyledItemDelegate::sizeHint(option, index).height());
}

} // namespace tarvolin
