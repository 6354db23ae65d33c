#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tarvolin {

// The info window: the help text in a frameless, modal window that stands in for the main
// window while it is up. Built anew for every showing.
class infoform : public QDialog
{
    Q_OBJECT

public:
    // Lays the window out for the screen of parent (the primary screen without one) and centres
    // it there.
    explicit infoform(QWidget *parent = nullptr);

    // The work of the main window's "&Info": hides mainWindow, shows the info window modally
    // and returns when it has gone, by its button, by Escape or through the window manager,
    // with mainWindow shown again as it was.
    static void showFor(QWidget &mainWindow);

private:
    void cmdinfende_Click();

    QLabel *Label1;
    QFrame *Shape1;
    QPlainTextEdit *Text1;
    QPushButton *cmdinfende;
};

} // namespace tarvolin
