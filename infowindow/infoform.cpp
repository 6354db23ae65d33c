#include "infowindow/infoform.h"

#include "infowindow/helptext.h"
#include "platform/toolkit/formmetrics.h"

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

const QColor fensterfarbe(255, 224, 192);
const QColor titelfarbe(192, 192, 255);

void setzeFarbe(QWidget &widget, const QColor &farbe)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, farbe);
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
    QScreen *bildschirm = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const qreal dpi = bildschirm->logicalDotsPerInch();
    const auto inPixeln = [dpi](int links, int oben, int breite, int hoehe) {
        return twipsToPixels(QRect(links, oben, breite, hoehe), dpi);
    };

    setWindowTitle(QStringLiteral("Info zum Programm Tarvolin"));
    setzeFarbe(*this, fensterfarbe);
    setFont(formFont(8.25, QFont::Normal));
    const QSize groesse(twipsToPixels(7425, dpi), twipsToPixels(4875, dpi));
    setFixedSize(groesse);
    setGeometry(QStyle::alignedRect(
        Qt::LeftToRight, Qt::AlignCenter, groesse, bildschirm->availableGeometry()));

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(inPixeln(0, 0, 7455, 375));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(formFont(12, QFont::Bold));
    setzeFarbe(*Label1, titelfarbe);

    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(inPixeln(15, 390, 7410, 4470));
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(2);
    // A drawn outline, not a control: it lies beneath the others and lets clicks through.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape1->lower();

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(inPixeln(240, 630, 6870, 3645));
    Text1->setReadOnly(true);
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The help text keeps the form's size; where its lines run wider in the face at hand than
    // the box, they are broken anew, so that every line shows whole.
    const QFontMetricsF metrik(Text1->font());
    // The caret's pixel beside the longest line, and a pixel for rounding.
    constexpr qreal spielraum = 2.0;
    const qreal platz = Text1->maximumViewportSize().width()
        - 2 * Text1->document()->documentMargin() - spielraum;
    Text1->setPlainText(zeilenFürBreite(
        hilfetext().split(QStringLiteral("\r\n")), platz, [&metrik](const QString &zeile) {
            return metrik.horizontalAdvance(zeile);
        }).join(u'\n'));

    cmdinfende->setObjectName(QStringLiteral("cmdinfende"));
    cmdinfende->setGeometry(inPixeln(6120, 4320, 1095, 375));
    connect(cmdinfende, &QPushButton::clicked, this, &infoform::cmdinfende_Click);
}

void infoform::zeigen(QWidget &hauptfenster)
{
    // The main window may go while the info window is up (the session ends): nothing is touched
    // through a dangling pointer then.
    const QPointer<QWidget> haupt(&hauptfenster);
    haupt->hide();
    const QPointer<infoform> fenster(new infoform(haupt));
    // exec() returns however the window goes, so the main window always comes back: left
    // hidden, the program could neither be reached nor ended.
    fenster->exec();
    delete fenster.data();
    if (haupt) {
        haupt->show();
        haupt->activateWindow();
    }
}

void infoform::cmdinfende_Click()
{
    close();
}

} // namespace tarvolin
