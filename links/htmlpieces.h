#pragma once

#include "platform/stoprequest.h"

#include <QByteArray>
#include <QByteArrayView>

#include <utility>
#include <vector>

namespace tarvolin {

// One piece of an HTML page as the parser is given it.
struct HtmlPiece
{
    enum class Kind : unsigned char {
        Markup, // for the HTML parser
        Style, // the content of a <style> too long for one piece: for the CSS tokenizer
    };
    Kind kind = Kind::Markup;
    qsizetype begin = 0; // in the page
    qsizetype end = 0;
    int line = 1; // the line begin stands on, counted as the parser counts them, from 1
    // Markup: start tags without attributes put before the piece, so that it is parsed inside
    // the elements it goes on in ("<table><tr><td>", "<svg>"): the rows and cells of a table are
    // read as such only inside one.
    QByteArray prefix;
    // Markup: attributes with values too long for the parser (or beyond the most a tag may
    // have), left out but for their line ends, [begin, end) in the page, in order.
    std::vector<std::pair<qsizetype, qsizetype>> leftOut;
};

// How much one piece may cost the parser. Deep nesting makes each of its tags cost as much as the
// elements open around it, and an open formatting element (<b>, <font>) is looked at again at
// each tag: the cost of a piece is kept below a bound that takes the parser some milliseconds,
// so that a stop comes soon and no page takes more than a constant time for each byte.
struct PieceLimits
{
    qint64 cost = 25'000'000; // about 25 ms of the parser's time
    int depth = 512; // elements open at once, as browsers bound it
    qsizetype valueBytes = 256 * 1024; // a longer attribute value is left out (data: URIs)
    int attributes = 256; // attributes of one tag beyond these are left out
};

struct HtmlPieces
{
    std::vector<HtmlPiece> pieces; // in page order
    // The character set the first <meta> that names one names, as written.
    QByteArray metaCharset;
};

// Where an HTML page (in UTF-8 or a character set that keeps ASCII as it is) can be taken apart
// for its parser without changing what the parser reads in it: only between tags or inside text,
// never inside a comment, a script or a tag; a stretch that holds no references (a long comment,
// script or the like) is left out whole. Follows HTML's tokenizer as far as that needs it, and
// the tree's rules as far as the nesting needs them. Nothing where stop asks to stop.
HtmlPieces htmlPieces(QByteArrayView page, const StopRequest &stop, const PieceLimits &limits = {});

} // namespace tarvolin
