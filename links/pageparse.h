#pragma once

// What the link check and the mending of pages share of reading an HTML page: its text, its
// pieces, and the parse of each piece with what in it may hold references. For the links
// library alone.

#include "htmlpieces.h"

#include "platform/stoprequest.h"

#include <QByteArray>
#include <QByteArrayView>

#include <gumbo.h>

#include <optional>
#include <vector>

namespace tarvolin {

// How a page's text, in UTF-8, came from its bytes.
enum class PageEncoding : unsigned char {
    Utf8, // the bytes themselves
    Utf8WithBom, // the bytes after their byte order mark
    Windows1252, // each byte a character (ISO-8859-1 and US-ASCII are read so too)
    Other, // UTF-16, or a character set of Qt's
};

struct PageText
{
    PageEncoding encoding = PageEncoding::Utf8;
    std::optional<QByteArray> decoded; // where the text is not the bytes themselves
    QByteArray charset; // as declared, lower case; empty where none is

    QByteArrayView of(QByteArrayView bytes) const
    {
        return decoded ? QByteArrayView(*decoded) : bytes;
    }
};

// An HTML page's text (by its byte order mark, XML declaration or <meta>), with the pieces its
// parser is given. Nothing where stop asked to stop.
struct HtmlText
{
    PageText text;
    HtmlPieces pieces;
};
HtmlText htmlText(QByteArrayView bytes, const StopRequest &stop, const PieceLimits &limits);
// A style sheet's text, by its byte order mark or @charset.
PageText cssText(QByteArrayView bytes);

QByteArray fromWindows1252(QByteArrayView bytes);

// The buffer a markup piece is parsed from, and where its bytes stand in the page's text.
class PieceBuffer
{
public:
    PieceBuffer(QByteArrayView text, const HtmlPiece &piece);
    PieceBuffer(const PieceBuffer &) = delete;
    PieceBuffer &operator=(const PieceBuffer &) = delete;

    QByteArrayView input() const { return m_input; }
    const HtmlPiece &piece() const { return m_piece; }
    // Where the input's byte at p stands in the page's text; -1 in the prefix or in what was
    // left out.
    qsizetype textOffset(const char *p) const;

private:
    QByteArray m_buffer; // where the piece is not a slice of the text as it is
    QByteArrayView m_input;
    const HtmlPiece &m_piece;
    std::vector<qsizetype> m_lineEnds; // how many stand for each stretch left out
};

// What may hold references in a parsed piece. Lines count from the piece's first line.
class ReferenceVisitor
{
public:
    virtual ~ReferenceVisitor() = default;

    // Where a reference stands in an attribute's value.
    enum class In : unsigned char {
        Value, // the whole value: href, src, poster, data, background
        SrcsetCandidate, // [begin, end) of the value
        Base, // the whole value of <base href>
    };
    virtual void reference(
        const GumboAttribute &attribute, In in, qsizetype begin, qsizetype end, int line)
        = 0;
    // A style attribute, whose value is CSS.
    virtual void styleAttribute(const GumboAttribute &attribute, int line) = 0;
    // A style sheet in the page's text, [begin, end) there: the text of a <style>.
    virtual void styleText(qsizetype begin, qsizetype end, int line) = 0;
};

// Parses the piece and shows its references to visitor, in the tree's order.
void visitPiece(const PieceBuffer &buffer, ReferenceVisitor &visitor);

// Tells the hook of the tests that another piece of a page has been parsed.
void pieceParsed(int parsed);

} // namespace tarvolin
