#pragma once

#include <QByteArray>
#include <QListView>
#include <QString>

namespace tarvolin {

class SortedNameModel;

// A list that keeps its names in the order of sortNames as they are added. The items run in
// columns side by side, each as wide as the list, and scroll sideways.
class SortedListBox : public QListView
{
    Q_OBJECT

public:
    explicit SortedListBox(QWidget *parent = nullptr);
    ~SortedListBox() override;

    void clear();
    // Adds name (native bytes) at its place in the order; hovering over it shows the whole name
    // and, where given, why (a sentence) below it.
    void addItem(const QByteArray &name, const QString &why = {});

    qsizetype count() const;
    // The name at k, counted from 0.
    QByteArray item(qsizetype k) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitColumnsToWidth();

    SortedNameModel *m_model;
};

} // namespace tarvolin
