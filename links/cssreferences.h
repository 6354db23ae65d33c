#pragma once

#include "platform/stoprequest.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace tarvolin {

// A reference as a page or style sheet writes it, character references and CSS escapes undone,
// in UTF-8, with the line it stands on (from 1).
struct WrittenReference
{
    QByteArray text;
    int line = 0;
};

// Where a byte of a reference's text stands in the style sheet, [begin, end), and whether it was
// written as an escape (\E9 or \)): what the mending of a page keeps of its form.
struct CssSource
{
    qsizetype begin = 0;
    qsizetype end = 0;
    bool escape = false;
};

// The references of a style sheet in UTF-8: every url(…), quoted or not, and the string of each
// @import. css starts on line firstLine. Follows the tokenizer of CSS Syntax Level 3 as far as
// these tokens need it: comments, strings and escapes hide nothing and invent nothing. stop is
// asked now and then; once it asks to stop, the rest of the sheet is not read. traces, where
// given, gets for each reference where each byte of its text came from.
std::vector<WrittenReference> cssReferences(QByteArrayView css, int firstLine = 1,
    const StopRequest &stop = {}, std::vector<std::vector<CssSource>> *traces = nullptr);

} // namespace tarvolin
