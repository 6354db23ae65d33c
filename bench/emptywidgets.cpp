// The yardstick for the window's start: a program that links Qt Widgets, shows an empty window as
// large as the program's and waits until it is ended.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(497, 302);
    window.show();
    return application.exec();
}
