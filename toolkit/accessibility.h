#pragma once

#include <QAccessible>
#include <QString>

#include <initializer_list>

class QComboBox;
class QLabel;
class QWidget;

namespace tarvolin {

// What a screen reader learns beyond what the toolkit tells it by itself.

// widget reads as role: a plain widget would read as a filler, the main window included.
void setAccessibleRole(QWidget &widget, QAccessible::Role role);

// A drop-down list reads by name, with its choice as its value, where the toolkit would give the
// choice as its name.
void setAccessibleDropDownName(QComboBox &box, const QString &name);

// caption is the label of widgets, and each of them is labelled by it: so a screen reader says
// "bearbeitet:" with the count beside it. A widget that is not a label learns its side through
// the caption's buddy, which holds one widget; a list does not learn it at all, since the
// toolkit's list reader ignores buddies: its name should be the caption's text.
void setAccessibleCaption(QLabel &caption, std::initializer_list<QWidget *> widgets);

} // namespace tarvolin
