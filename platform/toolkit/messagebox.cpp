#include "messagebox.h"

#include <QMessageBox>
#include <QPushButton>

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

void prepare(QMessageBox &box, const QString &text, MessageIcon icon, const QString &title)
{
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Tarvolin") : title);
    // Texts carry file names and paths, which must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(withLineBreaks(text));
    box.setIcon(toolkitIcon(icon));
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

} // namespace tarvolin
