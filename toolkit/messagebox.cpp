#include "messagebox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace tarvolin {

namespace {

QMessageBox::Icon toolkitIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The messages break their lines with a lone carriage return; "\r\n" counts as one break.
QString withLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// What a screen reader says of the icon, which is a picture.
QString iconName(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        break;
    case MessageIcon::Information:
        return QStringLiteral("Information");
    case MessageIcon::Stop:
        return QStringLiteral("Stopp");
    }
    return {};
}

// A box of its own accord breaks every line wider than about 500 pixels at a blank; a line of
// the message stays whole up to this share of the screen, so that no word stands alone.
constexpr double widestLineOfScreen = 0.6;

void prepare(QMessageBox &box, const QString &text, MessageIcon icon, const QString &title)
{
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Tarvolin") : title);
    // Texts carry file names and paths, which must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(withLineBreaks(text));
    box.setIcon(toolkitIcon(icon));
    if (auto *picture = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"))) {
        picture->setAccessibleName(iconName(icon));
    }
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString &line : box.text().split(u'\n')) {
            widest = std::max(widest, metrics.horizontalAdvance(line) + 1);
        }
        const QScreen *screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
        const int room
            = screen ? int(screen->availableGeometry().width() * widestLineOfScreen) : widest;
        label->setMinimumWidth(std::min(widest, room));
    }
}

} // namespace

void showMessageBox(QWidget *parent, const QString &text, MessageIcon icon, const QString &title)
{
    QMessageBox box(parent);
    prepare(box, text, icon, title);
    // Own buttons with fixed texts: the standard ones take theirs from an installed translation.
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

int askYesNo(QWidget *parent, const QString &text, MessageIcon icon, const QString &title)
{
    QMessageBox box(parent);
    prepare(box, text, icon, title);
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? answerYes : answerNo;
}

int askYesNoCancel(QWidget *parent, const QString &text, MessageIcon icon, const QString &title)
{
    QMessageBox box(parent);
    prepare(box, text, icon, title);
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes ? answerYes
        : box.clickedButton() == no   ? answerNo
                                      : answerCancel;
}

} // namespace tarvolin
