#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tarvolin {

// Lays a list's names out in a column as wide as the list shows, never wider: a name too long
// for it is shortened by the view's elide mode (in the middle, so that names that begin alike
// keep their distinct ends) instead of widening the list into a sideways scroll.
class NameColumn : public QStyledItemDelegate
{
public:
    explicit NameColumn(QAbstractItemView &view);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The view's viewport, kept apart from the view: it still sends events while the view is
    // being destroyed around it, when the view is no longer one to ask.
    QPointer<QWidget> m_viewport;
    int m_width = -1; // the list's width the rows were last laid out for
};

} // namespace tarvolin
