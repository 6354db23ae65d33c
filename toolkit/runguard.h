#pragma once

#include <QObject>

class QWidget;

namespace tarvolin {

// While alive, user input to one window is dropped, except in the modal boxes it opens. A long
// run holds the window thread; clicks and keys given meanwhile wait in the queue, and without
// this they would start another run or change the folder as soon as the run returns.
class RunGuard : public QObject
{
public:
    explicit RunGuard(QWidget &window);
    // Drops the input that arrived while the guard was up, then lets input pass again.
    ~RunGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
};

} // namespace tarvolin
