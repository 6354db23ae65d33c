#pragma once

#include "platform/message.h"

#include <QString>

class QWidget;

namespace tarvolin {

// The program's message boxes. Modal; a carriage return in text starts a new line; a box given
// no title shows the program's name. The buttons read "OK", "Ja", "Nein" and "Abbrechen"
// whatever the system's language.

// Shows text with one OK button and returns when the box has gone.
void showMessageBox(QWidget *parent, const QString &text, MessageIcon icon, const QString &title);

// Asks a yes/no question, yes being the default button. Returns answerYes, or answerNo for no
// and for every other way the box goes (Escape, the close box).
int askYesNo(QWidget *parent, const QString &text, MessageIcon icon, const QString &title);

// Asks a question with "Ja", "Nein" and "Abbrechen", yes being the default button. Returns
// answerYes, answerNo, or answerCancel for cancel and for every other way the box goes.
int askYesNoCancel(QWidget *parent, const QString &text, MessageIcon icon, const QString &title);

} // namespace tarvolin
