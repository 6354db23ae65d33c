// The yardstick for the window's start: a program that links Qt Widgets, shows an empty window as
// large as the program's and waits until it is ended. With --text the window shows one line of
// text, which has the toolkit read the system's font configuration and load a face.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(497, 302);
    if (QApplication::arguments().contains(QStringLiteral("--text"))) {
        (new QLabel(QStringLiteral("Wählen Sie zuerst einen Ordner aus."), &window))->move(8, 8);
    }
    window.show();
    return application.exec();
}
