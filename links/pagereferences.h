#pragma once

#include "cssreferences.h"
#include "htmlpieces.h"

#include "platform/stoprequest.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>
#include <vector>

namespace tarvolin {

// What the references of a file are read from.
enum class PageKind {
    Html, // .html, .htm, .xhtml: an HTML5 parser's tree
    Css, // .css
};

// The kind of the file name, where it is a page or style sheet; by its extension, in any letter
// case.
std::optional<PageKind> pageKindOf(QByteArrayView name);

struct PageReferences
{
    std::vector<WrittenReference> references;
    // A <base href> that relative references count from, as written.
    std::optional<QByteArray> base;
    // Given up when stop asked: the references are those found until then.
    bool stopped = false;
};

// The references of a page or style sheet as stored: href, src, every candidate of srcset,
// poster, data and background, url(…) of a style attribute and a <style>, url(…) and @import of
// a style sheet. The text is decoded as a browser does: by its byte order mark, its <meta
// charset> (or @charset, or the XML declaration), else as UTF-8 where it is valid UTF-8, else
// as Windows-1252. An HTML page is parsed in pieces of a bounded cost (htmlPieces), so that
// neither its size nor its nesting make its parse take more than a constant time for each byte,
// and stop is asked between them.
// limits: what each piece may cost.
PageReferences pageReferences(QByteArrayView bytes, PageKind kind, const StopRequest &stop = {},
    const PieceLimits &limits = {});

// Called after each piece of an HTML page is parsed, with the number of pieces of that page parsed
// so far; for the tests, which act at exactly that moment. An empty function: no call.
void setPieceParsedHook(std::function<void(int)> hook);

} // namespace tarvolin
