/*
 * Turns the bytes of a page or style sheet into a list of references, each with its line. A style
 * sheet is decoded and handed to cssReferences whole; an HTML page is decoded and cut into pieces,
 * and one Collector gathers what each piece holds into the same PageReferences, which is then
 * sorted by line. Stop is asked between pieces, so a stopped result may hold part of the
 * references.
 */
#include "pagereferences.h"

#include "pageparse.h"

#include <algorithm>
#include <cstring>

namespace tarvolin {
namespace {

// The link check's part of a parse: each reference's text and line.
class Collector final : public ReferenceVisitor
{
public:
    Collector(QByteArrayView text, const StopRequest &stop, PageReferences &page)
        : m_text(text)
        , m_stop(stop)
        , m_page(page)
    { }

    void reference(
        const GumboAttribute &attribute, In in, qsizetype begin, qsizetype end, int line) override
    {
        // The copy owns its bytes, so the reference stays valid once the piece's parse is over.
        QByteArray text(attribute.value + begin, end - begin);
        if (in == In::Base) {
            // One Collector serves the whole page, so the first base counts even where a later
            // piece has another.
            if (!m_page.base) {
                m_page.base = std::move(text);
            }
            return;
        }
        m_page.references.push_back({ std::move(text), line });
    }
    void styleAttribute(const GumboAttribute &attribute, int line) override
    {
        add(cssReferences(attribute.value, line));
    }
    void styleText(qsizetype begin, qsizetype end, int line) override
    {
        // begin and end are offsets in the page's whole text, not in a piece, so m_text must be
        // the text the pieces were cut from.
        add(cssReferences(m_text.sliced(begin, end - begin), line, m_stop));
    }

private:
    void add(std::vector<WrittenReference> references)
    {
        for (WrittenReference &r : references) {
            m_page.references.push_back(std::move(r));
        }
    }

    QByteArrayView m_text;
    const StopRequest &m_stop;
    PageReferences &m_page;
};

PageReferences htmlReferences(
    QByteArrayView bytes, const StopRequest &stop, const PieceLimits &limits)
{
    PageReferences page;
    const HtmlText html = htmlText(bytes, stop, limits);
    // This may be a view into html's decoded bytes, so html has to live as long as text and the
    // collector.
    const QByteArrayView text = html.text.of(bytes);
    Collector collector(text, stop, page);
    int parsed = 0;
    for (const HtmlPiece &piece : html.pieces.pieces) {
        if (stopRequested(stop)) {
            break;
        }
        switch (piece.kind) {
        case HtmlPiece::Kind::Style:
            collector.styleText(piece.begin, piece.end, piece.line);
            break;
        case HtmlPiece::Kind::Markup:
            visitPiece(PieceBuffer(text, piece), collector);
            break;
        }
        pieceParsed(++parsed);
    }
    page.stopped = stopRequested(stop);
    // The tree's order, in the order of the page's lines: the parser moves a second <body>'s
    // attributes to the first, say.
    std::stable_sort(page.references.begin(), page.references.end(),
        [](const WrittenReference &a, const WrittenReference &b) { return a.line < b.line; });
    return page;
}

} // namespace

std::optional<PageKind> pageKindOf(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // A name without a dot gives -1 and ".html" gives 0, and neither is a page; "a.b.HTML" gives 3
    // and is Html.
    if (dot <= 0) {
        return std::nullopt;
    }
    const QByteArray extension = name.sliced(dot + 1).toByteArray().toLower();
    if (extension == "html" || extension == "htm" || extension == "xhtml") {
        return PageKind::Html;
    }
    if (extension == "css") {
        return PageKind::Css;
    }
    return std::nullopt;
}

PageReferences pageReferences(
    QByteArrayView bytes, PageKind kind, const StopRequest &stop, const PieceLimits &limits)
{
    switch (kind) {
    case PageKind::Html:
        return htmlReferences(bytes, stop, limits);
    case PageKind::Css: {
        const PageText text = cssText(bytes);
        PageReferences sheet;
        sheet.references = cssReferences(text.of(bytes), 1, stop);
        sheet.stopped = stopRequested(stop);
        return sheet;
    }
    }
    return {};
}

} // namespace tarvolin
