#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tarvolin {

// Letter case of file names, code point by code point with Unicode's simple case mapping: one
// character in, one character out, never an expansion (so "ß" stays "ß" in upper case and the
// lower-case rule can undo the upper-case one). Bytes that are not valid UTF-8 pass unchanged.
QByteArray lowerCaseName(QByteArrayView name);
QByteArray upperCaseName(QByteArrayView name);
// Append lowerCaseName or upperCaseName of name to to.
void appendLowerCaseName(QByteArray &to, QByteArrayView name);
void appendUpperCaseName(QByteArray &to, QByteArrayView name);

// The key the lists order names by, as a German reader expects: letter case ignored, a letter
// with marks beside its plain letter ("Ä" with "A", "é" with "e"), "ß" as "ss". Names with the
// same key are ordered by their bytes, which sortNames does. Bytes that are not valid UTF-8 pass
// unchanged.
QByteArray sortKey(QByteArrayView name);
// Appends name's sortKey to to.
void appendSortKey(QByteArray &to, QByteArrayView name);

// The name with letter case folded away (simple case folding): two names are equal when case is
// ignored exactly when their folded forms are equal.
QByteArray foldedName(QByteArrayView name);

// Whether the two names are equal when letter case is ignored.
bool equalIgnoringCase(QByteArrayView a, QByteArrayView b);

} // namespace tarvolin
