#include "infowindow/infoform.h"

#include "infowindow/helptext.h"
#include "toolkit/accessibility.h"
#include "toolkit/formmetrics.h"

#include <QColor>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

namespace tarvolin {

namespace {

const QColor titleColour(192, 192, 255);

void setColour(QWidget &widget, const QColor &colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

} // namespace

infoform::infoform(QWidget *parent)
    // A tool window owned by the main window: no task-bar entry, and its closing never ends the
    // program.
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
    , Label1(new QLabel(QStringLiteral("Info zum Programm Tarvolin"), this))
    , Shape1(new QFrame(this))
    , Text1(new QPlainTextEdit(this))
    , cmdinfende(new QPushButton(QStringLiteral("&zurück"), this))
{
    QScreen *targetScreen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const qreal dpi = targetScreen->logicalDotsPerInch();
    const auto inPixels = [dpi](int left, int top, int width, int height) {
        return twipsToPixels(QRect(left, top, width, height), dpi);
    };

    setWindowTitle(QStringLiteral("Info zum Programm Tarvolin"));
    setColour(*this, windowColour());
    setFont(formFont(8.25, QFont::Normal));
    const QSize windowSize(twipsToPixels(7425, dpi), twipsToPixels(4875, dpi));
    setFixedSize(windowSize);
    setGeometry(QStyle::alignedRect(
        Qt::LeftToRight, Qt::AlignCenter, windowSize, targetScreen->availableGeometry()));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(inPixels(0, 0, 7455, 375));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(formFont(12, QFont::Bold));
    setColour(*Label1, titleColour);

    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(inPixels(15, 390, 7410, 4470));
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(2);
    // A drawn outline, not a control: it lies beneath the others and lets clicks through.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape1->lower();

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(inPixels(240, 630, 6870, 3645));
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The help text keeps the form's size; where its lines run wider in the face at hand than
    // the box, they are broken anew, so that every line shows whole.
    const QFontMetricsF metrics(Text1->font());
    // The caret's pixel beside the longest line, and a pixel for rounding.
    constexpr qreal slack = 2.0;
    const qreal room
        = Text1->maximumViewportSize().width() - 2 * Text1->document()->documentMargin() - slack;
    Text1->setPlainText(linesForWidth(
        helpText().split(QStringLiteral("\r\n")), room, [&metrics](const QString &line) {
            return metrics.horizontalAdvance(line);
        }).join(u'\n'));

    // For screen readers: the text goes by the heading above it; the outline is a drawing.
    Text1->setAccessibleName(Label1->text());
    setAccessibleCaption(*Label1, { Text1 });
    setAccessibleRole(*Shape1, QAccessible::Separator);

    cmdinfende->setObjectName(QStringLiteral("cmdinfende"));
    cmdinfende->setGeometry(inPixels(6120, 4320, 1095, 375));
    connect(cmdinfende, &QPushButton::clicked, this, &infoform::cmdinfende_Click);
}

void infoform::showFor(QWidget &mainWindow)
{
    // The main window may go while the info window is up (the session ends): nothing is touched
    // through a dangling pointer then.
    const QPointer<QWidget> guarded(&mainWindow);
    guarded->hide();
    const QPointer<infoform> info(new infoform(guarded));
    // exec() returns however the window goes, so the main window always comes back: left
    // hidden, the program could neither be reached nor ended.
    info->exec();
    delete info.data();
    if (guarded) {
        guarded->show();
        guarded->activateWindow();
    }
}

void infoform::cmdinfende_Click()
{
    close();
}

} // namespace tarvolin
