#include "htmlpieces.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace tarvolin {
namespace {

// What the parser's time for a piece is reckoned in: about a nanosecond. Tokenizing takes some
// 50 a byte; a tag costs as much again as the elements open around it (the parser looks through
// them for scopes) and the formatting elements still open (reconstructed at each tag).
constexpr qint64 costOfAByte = 50;
constexpr qint64 costOfAnOpenElement = 2;
// How often the work asks whether it is to stop, in bytes of the page.
constexpr qsizetype stopCheckBytes = 64 * 1024;

using NameHash = quint64;

constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A tag's name in lower case, as the tokenizer makes it, hashed (FNV-1a): what the tree's rules
// below compare names by.
constexpr NameHash nameHash(std::string_view name)
{
    NameHash hash = 14695981039346656037ull;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211ull;
    }
    return hash;
}

NameHash nameHash(QByteArrayView name)
{
    return nameHash(std::string_view(name.data(), size_t(name.size())));
}

constexpr NameHash operator""_tag(const char *name, size_t size)
{
    return nameHash(std::string_view(name, size));
}

template <size_t N> bool isOneOf(NameHash name, const NameHash (&names)[N])
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whitespace between a tag's parts; CR counts, as the parser makes it a line feed.
bool isTagSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool startsWithIgnoringCase(QByteArrayView text, qsizetype at, std::string_view lower)
{
    if (text.size() - at < qsizetype(lower.size())) {
        return false;
    }
    for (size_t k = 0; k < lower.size(); ++k) {
        if (lowerAscii(text[at + qsizetype(k)]) != lower[k]) {
            return false;
        }
    }
    return true;
}

// The tokenizer's state for an element's content.
enum class Content : unsigned char { Markup, Script, RawText, Rcdata, PlainText };

Content contentOf(NameHash name)
{
    switch (name) {
    case "script"_tag:
        return Content::Script;
    case "style"_tag:
    case "xmp"_tag:
    case "iframe"_tag:
    case "noembed"_tag:
    case "noframes"_tag:
        return Content::RawText;
    case "title"_tag:
    case "textarea"_tag:
        return Content::Rcdata;
    case "plaintext"_tag:
        return Content::PlainText;
    default:
        return Content::Markup;
    }
}

bool isVoid(NameHash name)
{
    static constexpr NameHash names[]
        = { "area"_tag, "base"_tag, "basefont"_tag, "bgsound"_tag, "br"_tag, "col"_tag, "embed"_tag,
              "frame"_tag, "hr"_tag, "image"_tag, "img"_tag, "input"_tag, "keygen"_tag, "link"_tag,
              "menuitem"_tag, "meta"_tag, "param"_tag, "source"_tag, "track"_tag, "wbr"_tag };
    return isOneOf(name, names);
}

// Elements that the next one of their kind (or a block) closes, or that never nest: they add
// nothing to the depth.
bool neverNests(NameHash name)
{
    static constexpr NameHash names[] = { "p"_tag, "li"_tag, "dd"_tag, "dt"_tag, "option"_tag,
        "optgroup"_tag, "rb"_tag, "rt"_tag, "rp"_tag, "rtc"_tag, "a"_tag, "nobr"_tag, "html"_tag,
        "head"_tag, "body"_tag, "form"_tag, "button"_tag, "frameset"_tag };
    return isOneOf(name, names);
}

bool isFormatting(NameHash name)
{
    static constexpr NameHash names[]
        = { "a"_tag, "b"_tag, "big"_tag, "code"_tag, "em"_tag, "font"_tag, "i"_tag, "nobr"_tag,
              "s"_tag, "small"_tag, "strike"_tag, "strong"_tag, "tt"_tag, "u"_tag };
    return isOneOf(name, names);
}

// HTML elements whose start tag ends SVG or MathML content around it.
bool breaksOutOfForeignContent(NameHash name)
{
    static constexpr NameHash names[] = { "b"_tag, "big"_tag, "blockquote"_tag, "body"_tag,
        "br"_tag, "center"_tag, "code"_tag, "dd"_tag, "div"_tag, "dl"_tag, "dt"_tag, "em"_tag,
        "embed"_tag, "h1"_tag, "h2"_tag, "h3"_tag, "h4"_tag, "h5"_tag, "h6"_tag, "head"_tag,
        "hr"_tag, "i"_tag, "img"_tag, "li"_tag, "listing"_tag, "menu"_tag, "meta"_tag, "nobr"_tag,
        "ol"_tag, "p"_tag, "pre"_tag, "ruby"_tag, "s"_tag, "small"_tag, "span"_tag, "strong"_tag,
        "strike"_tag, "sub"_tag, "sup"_tag, "table"_tag, "tt"_tag, "u"_tag, "ul"_tag, "var"_tag };
    return isOneOf(name, names);
}

bool isTablePart(NameHash name)
{
    static constexpr NameHash names[] = { "table"_tag, "caption"_tag, "colgroup"_tag, "tbody"_tag,
        "thead"_tag, "tfoot"_tag, "tr"_tag, "td"_tag, "th"_tag };
    return isOneOf(name, names);
}

// The most elements a piece's prefix opens again.
constexpr size_t maxPrefixElements = 32;

struct OpenElement
{
    NameHash name;
    // Opened again before a piece cut inside it (a table's parts, a select, a template, SVG or
    // MathML): the tree's rules for what follows depend on it; this is its start tag.
    const char *startTag;
    bool foreign; // SVG or MathML
};

// The start tag of an element that a piece inside it needs before it; null for others.
const char *contextStartTag(NameHash name)
{
    switch (name) {
    case "table"_tag:
        return "<table>";
    case "caption"_tag:
        return "<caption>";
    case "colgroup"_tag:
        return "<colgroup>";
    case "tbody"_tag:
        return "<tbody>";
    case "thead"_tag:
        return "<thead>";
    case "tfoot"_tag:
        return "<tfoot>";
    case "tr"_tag:
        return "<tr>";
    case "td"_tag:
        return "<td>";
    case "th"_tag:
        return "<th>";
    case "select"_tag:
        return "<select>";
    case "template"_tag:
        return "<template>";
    case "svg"_tag:
        return "<svg>";
    case "math"_tag:
        return "<math>";
    default:
        return nullptr;
    }
}

// The value after "charset=" in a Content-Type such as "text/html; charset=iso-8859-1".
QByteArray charsetOfContentType(QByteArrayView content)
{
    const QByteArray lower = content.toByteArray().toLower();
    qsizetype at = lower.indexOf("charset");
    if (at < 0) {
        return {};
    }
    at += 7;
    while (at < lower.size() && (lower[at] == ' ' || lower[at] == '\t')) {
        ++at;
    }
    if (at >= lower.size() || lower[at] != '=') {
        return {};
    }
    ++at;
    while (at < lower.size() && (lower[at] == ' ' || lower[at] == '\t')) {
        ++at;
    }
    if (at < lower.size() && (lower[at] == '"' || lower[at] == '\'')) {
        ++at;
    }
    qsizetype end = at;
    while (end < lower.size() && lower[end] != ';' && lower[end] != '"' && lower[end] != '\''
        && lower[end] != ' ' && lower[end] != '\t') {
        ++end;
    }
    return lower.mid(at, end - at);
}

// One start or end tag as the tokenizer reads it.
struct Tag
{
    NameHash name = 0;
    qsizetype end = -1; // after its ">"; -1 where the page ends inside it (the tag is dropped)
    bool selfClosing = false;
    int attributes = 0;
    bool longName = false; // a name too long for the parser: the tag is left out whole
    bool colourFaceOrSize = false; // an attribute that makes <font> leave foreign content
    std::vector<std::pair<qsizetype, qsizetype>> leftOut;
    qsizetype leftOutBytes = 0;
    QByteArrayView charset;
    QByteArrayView httpEquiv;
    QByteArrayView content;
};

class Scanner
{
public:
    Scanner(QByteArrayView page, const StopRequest &stop, const PieceLimits &limits)
        : m_page(page)
        , m_stop(stop)
        , m_limits(limits)
    { }

    HtmlPieces run()
    {
        const qsizetype size = m_page.size();
        while (m_pos < size) {
            if (stopping(m_pos)) {
                return {};
            }
            const void *lt = std::memchr(m_page.data() + m_pos, '<', size_t(size - m_pos));
            const qsizetype next = lt ? static_cast<const char *>(lt) - m_page.data() : size;
            text(m_pos, next);
            m_pos = next;
            if (m_pos < size) {
                markup();
            }
        }
        if (m_stopped) {
            return {};
        }
        closePiece(size);
        return std::move(m_out);
    }

private:
    char at(qsizetype k) const { return k < m_page.size() ? m_page[k] : '\0'; }

    bool stopping(qsizetype position)
    {
        if (!m_stopped && position >= m_nextStopCheck) {
            m_nextStopCheck = position + stopCheckBytes;
            m_stopped = stopRequested(m_stop);
        }
        return m_stopped;
    }

    // The line position stands on, as the parser counts: CR LF, CR and LF each end one.
    int lineAt(qsizetype position)
    {
        for (; m_linePos < position; ++m_linePos) {
            const char c = m_page[m_linePos];
            if (c == '\n' || (c == '\r' && at(m_linePos + 1) != '\n')) {
                ++m_line;
            }
        }
        return m_line;
    }

    void closePiece(qsizetype end)
    {
        m_piece.end = end;
        if (m_piece.end > m_piece.begin) {
            m_out.pieces.push_back(std::move(m_piece));
        }
        m_piece = HtmlPiece();
    }

    // Begins the next piece at begin. Its parser knows nothing of what is open but the
    // elements its prefix opens again: those the tree's rules for what follows depend on.
    void openPiece(qsizetype begin)
    {
        m_piece.begin = begin;
        m_piece.line = lineAt(begin);
        m_cost = 0;
        m_openFormatting = 0;
        std::vector<OpenElement> kept;
        for (const OpenElement &element : m_stack) {
            if (element.startTag) {
                kept.push_back(element);
            }
        }
        if (kept.size() > maxPrefixElements) {
            kept.erase(kept.begin(), kept.end() - qsizetype(maxPrefixElements));
        }
        for (const OpenElement &element : kept) {
            m_piece.prefix += element.startTag;
        }
        m_stack = std::move(kept);
        m_openForeignStyles = 0;
    }

    void cut(qsizetype at)
    {
        closePiece(at);
        openPiece(at);
    }

    bool inForeignContent() const { return !m_stack.empty() && m_stack.back().foreign; }

    // Text from begin to end: a piece grown too costly may be cut inside it, at a character's
    // first byte and never between CR and LF.
    void text(qsizetype begin, qsizetype end)
    {
        if (m_openForeignStyles > 0) {
            // An SVG style sheet is text with tags around it: cut, it would be read in parts.
            m_cost += (end - begin) * costOfAByte;
            return;
        }
        qsizetype from = begin;
        while (from < end) {
            const qint64 room = (m_limits.cost - m_cost) / costOfAByte;
            if (room >= end - from) {
                m_cost += (end - from) * costOfAByte;
                return;
            }
            qsizetype at = from + qMax(qint64(1), room);
            while (at < end
                && ((static_cast<unsigned char>(m_page[at]) & 0xC0) == 0x80
                    || (m_page[at] == '\n' && m_page[at - 1] == '\r'))) {
                ++at;
            }
            if (at >= end) {
                m_cost += (end - from) * costOfAByte;
                return;
            }
            cut(at);
            from = at;
        }
    }

    // A stretch that holds no references (a comment, a doctype, CDATA): a long one is left out.
    void stretch(qsizetype end)
    {
        if (end - m_pos >= m_limits.valueBytes) {
            closePiece(m_pos);
            openPiece(end);
        } else {
            m_cost += (end - m_pos) * costOfAByte;
        }
        m_pos = end;
    }

    qsizetype afterNext(char c, qsizetype from) const
    {
        const qsizetype found = m_page.indexOf(c, from);
        return found < 0 ? m_page.size() : found + 1;
    }

    // At a "<".
    void markup()
    {
        const char next = at(m_pos + 1);
        if (next == '!') {
            if (startsWithIgnoringCase(m_page, m_pos, "<!--")) {
                stretch(commentEnd());
            } else if (startsWithIgnoringCase(m_page, m_pos, "<!doctype")) {
                stretch(afterNext('>', m_pos));
            } else if (inForeignContent() && m_page.sliced(m_pos).startsWith("<![CDATA[")) {
                const qsizetype close = m_page.indexOf("]]>", m_pos + 9);
                stretch(close < 0 ? m_page.size() : close + 3);
            } else {
                stretch(afterNext('>', m_pos));
            }
        } else if (next == '/') {
            const char after = at(m_pos + 2);
            if (isAsciiAlpha(after)) {
                endTag();
            } else if (after == '>') {
                stretch(m_pos + 3);
            } else if (m_pos + 2 >= m_page.size()) {
                stretch(m_page.size());
            } else {
                stretch(afterNext('>', m_pos));
            }
        } else if (next == '?') {
            stretch(afterNext('>', m_pos));
        } else if (isAsciiAlpha(next)) {
            startTag();
        } else {
            // A "<" that begins no tag is text.
            text(m_pos, m_pos + 1);
            ++m_pos;
        }
    }

    // After a comment that starts at m_pos. "<!-->" and "<!--->" end where they stand; else the
    // first "-->" or "--!>" ends it, or the page's end.
    qsizetype commentEnd() const
    {
        const qsizetype plain = m_page.indexOf("-->", m_pos + 2);
        const qsizetype bang = m_page.indexOf("--!>", m_pos + 4);
        if (plain >= 0 && (bang < 0 || plain < bang)) {
            return plain + 3;
        }
        return bang >= 0 ? bang + 4 : m_page.size();
    }

    // Reads the tag at m_pos, as the tokenizer's tag states do.
    Tag readTag(bool endTag) const
    {
        Tag tag;
        const qsizetype size = m_page.size();
        qsizetype k = m_pos + (endTag ? 2 : 1);
        const qsizetype nameBegin = k;
        while (k < size && !isTagSpace(m_page[k]) && m_page[k] != '/' && m_page[k] != '>') {
            ++k;
        }
        tag.name = nameHash(m_page.sliced(nameBegin, k - nameBegin));
        tag.longName = k - nameBegin >= m_limits.valueBytes;
        qsizetype runBegin = -1; // of the attributes beyond the bound
        qsizetype lastEnd = k;
        for (;;) {
            while (k < size && (isTagSpace(m_page[k]) || m_page[k] == '/')) {
                if (m_page[k] == '/' && at(k + 1) == '>') {
                    tag.selfClosing = true;
                }
                ++k;
            }
            if (k >= size) {
                return tag;
            }
            if (m_page[k] == '>') {
                break;
            }
            // An attribute's name: an "=" that starts it belongs to it.
            const qsizetype attributeBegin = k;
            ++k;
            while (k < size && !isTagSpace(m_page[k]) && m_page[k] != '/' && m_page[k] != '>'
                && m_page[k] != '=') {
                ++k;
            }
            const QByteArrayView name = m_page.sliced(attributeBegin, k - attributeBegin);
            tag.longName = tag.longName || name.size() >= m_limits.valueBytes;
            while (k < size && isTagSpace(m_page[k])) {
                ++k;
            }
            QByteArrayView value;
            if (k < size && m_page[k] == '=') {
                ++k;
                while (k < size && isTagSpace(m_page[k])) {
                    ++k;
                }
                qsizetype valueBegin = k;
                qsizetype valueEnd = k;
                if (k < size && (m_page[k] == '"' || m_page[k] == '\'')) {
                    const qsizetype close = m_page.indexOf(m_page[k], k + 1);
                    if (close < 0) {
                        return tag;
                    }
                    valueBegin = k + 1;
                    valueEnd = close;
                    k = close + 1;
                } else {
                    while (k < size && !isTagSpace(m_page[k]) && m_page[k] != '>') {
                        ++k;
                    }
                    valueEnd = k;
                }
                value = m_page.sliced(valueBegin, valueEnd - valueBegin);
                if (value.size() >= m_limits.valueBytes && runBegin < 0) {
                    // The whole attribute, so that the parser sees none in its place.
                    tag.leftOut.emplace_back(attributeBegin, k);
                    tag.leftOutBytes += k - attributeBegin;
                }
            }
            lastEnd = k;
            if (++tag.attributes == m_limits.attributes + 1) {
                runBegin = attributeBegin;
            }
            if (runBegin < 0) {
                if (name.compare("charset", Qt::CaseInsensitive) == 0) {
                    tag.charset = value;
                } else if (name.compare("http-equiv", Qt::CaseInsensitive) == 0) {
                    tag.httpEquiv = value;
                } else if (name.compare("content", Qt::CaseInsensitive) == 0) {
                    tag.content = value;
                } else if (name.compare("color", Qt::CaseInsensitive) == 0
                    || name.compare("face", Qt::CaseInsensitive) == 0
                    || name.compare("size", Qt::CaseInsensitive) == 0) {
                    tag.colourFaceOrSize = true;
                }
            }
        }
        if (runBegin >= 0) {
            tag.leftOut.emplace_back(runBegin, lastEnd);
            tag.leftOutBytes += lastEnd - runBegin;
            tag.attributes = m_limits.attributes;
        }
        tag.end = k + 1;
        return tag;
    }

    void startTag()
    {
        Tag tag = readTag(false);
        if (tag.end < 0) {
            // The page ends inside the tag, which the tokenizer then drops.
            stretch(m_page.size());
            return;
        }
        if ((m_cost >= m_limits.cost || qsizetype(m_stack.size()) >= m_limits.depth)
            && m_openForeignStyles == 0) {
            if (m_pos > m_piece.begin) {
                cut(m_pos);
            }
        }
        const Content content = inForeignContent() ? Content::Markup : contentOf(tag.name);
        if (tag.longName) {
            // Left out whole; so is the content of an element whose start it hides.
            const qsizetype begin = m_pos;
            closePiece(begin);
            m_pos = tag.end;
            m_pos = content == Content::Markup ? m_pos : contentEnd(content, tag.name);
            openPiece(m_pos);
            return;
        }
        m_cost += (tag.end - m_pos - tag.leftOutBytes) * costOfAByte
            + costOfAnOpenElement * (qint64(m_stack.size()) + m_openFormatting)
            + qint64(tag.attributes) * tag.attributes;
        for (const auto &range : tag.leftOut) {
            m_piece.leftOut.push_back(range);
        }
        if (m_out.metaCharset.isEmpty() && tag.name == "meta"_tag) {
            if (!tag.charset.isEmpty()) {
                m_out.metaCharset = tag.charset.toByteArray();
            } else if (tag.httpEquiv.compare("content-type", Qt::CaseInsensitive) == 0) {
                m_out.metaCharset = charsetOfContentType(tag.content);
            }
        }
        m_pos = tag.end;
        nest(tag);
        if (content != Content::Markup) {
            rawContent(content, tag.name);
        }
    }

    // What the start tag does to the elements open, as the tree's rules have it.
    void nest(const Tag &tag)
    {
        if (isFormatting(tag.name)) {
            ++m_openFormatting;
        }
        if (inForeignContent()) {
            if (breaksOutOfForeignContent(tag.name)
                || (tag.name == "font"_tag && tag.colourFaceOrSize)) {
                while (inForeignContent()) {
                    pop();
                }
            } else {
                if (!tag.selfClosing) {
                    push({ tag.name, nullptr, true });
                }
                return;
            }
        }
        const NameHash name = tag.name;
        if (isVoid(name) || neverNests(name) || contentOf(name) != Content::Markup) {
            return;
        }
        const auto topIs = [&](std::initializer_list<NameHash> names) {
            if (m_stack.empty()) {
                return false;
            }
            for (const NameHash n : names) {
                if (m_stack.back().name == n) {
                    return true;
                }
            }
            return false;
        };
        switch (name) {
        case "svg"_tag:
        case "math"_tag:
            if (!tag.selfClosing) {
                m_stack.push_back({ name, contextStartTag(name), true });
            }
            return;
        case "table"_tag:
            // A table directly in a table's rows closes that one; in a cell it nests.
            if (!m_stack.empty() && isTablePart(m_stack.back().name)
                && !topIs({ "td"_tag, "th"_tag })) {
                while (!m_stack.empty() && isTablePart(m_stack.back().name)
                    && m_stack.back().name != "table"_tag) {
                    pop();
                }
                if (!m_stack.empty() && m_stack.back().name == "table"_tag) {
                    pop();
                }
            }
            m_stack.push_back({ name, contextStartTag(name), false });
            return;
        case "caption"_tag:
        case "colgroup"_tag:
        case "tbody"_tag:
        case "thead"_tag:
        case "tfoot"_tag:
            while (topIs({ "tr"_tag, "td"_tag, "th"_tag, "tbody"_tag, "thead"_tag, "tfoot"_tag,
                "caption"_tag, "colgroup"_tag })) {
                pop();
            }
            m_stack.push_back({ name, contextStartTag(name), false });
            return;
        case "tr"_tag:
            while (topIs({ "tr"_tag, "td"_tag, "th"_tag })) {
                pop();
            }
            m_stack.push_back({ name, contextStartTag(name), false });
            return;
        case "td"_tag:
        case "th"_tag:
            while (topIs({ "td"_tag, "th"_tag })) {
                pop();
            }
            m_stack.push_back({ name, contextStartTag(name), false });
            return;
        case "select"_tag:
            for (qsizetype k = qsizetype(m_stack.size()) - 1; k >= 0; --k) {
                if (m_stack[size_t(k)].name == "select"_tag) {
                    // A select in a select closes it.
                    while (qsizetype(m_stack.size()) > k) {
                        pop();
                    }
                    return;
                }
            }
            m_stack.push_back({ name, contextStartTag(name), false });
            return;
        case "template"_tag:
            m_stack.push_back({ name, contextStartTag(name), false });
            return;
        default:
            m_stack.push_back({ name, nullptr, false });
            return;
        }
    }

    void push(const OpenElement &element)
    {
        if (element.foreign && element.name == "style"_tag) {
            ++m_openForeignStyles;
        }
        m_stack.push_back(element);
    }

    void pop()
    {
        if (m_stack.back().foreign && m_stack.back().name == "style"_tag) {
            --m_openForeignStyles;
        }
        m_stack.pop_back();
    }

    void endTag()
    {
        const Tag tag = readTag(true);
        if (tag.end < 0) {
            stretch(m_page.size());
            return;
        }
        m_cost += (tag.end - m_pos) * costOfAByte;
        m_pos = tag.end;
        if (isFormatting(tag.name) && m_openFormatting > 0) {
            --m_openFormatting;
        }
        for (qsizetype k = qsizetype(m_stack.size()) - 1; k >= 0; --k) {
            if (m_stack[size_t(k)].name == tag.name) {
                while (qsizetype(m_stack.size()) > k) {
                    pop();
                }
                return;
            }
        }
    }

    // The content of a script, raw text or RCDATA element starting at m_pos: up to its end tag,
    // where m_pos is left. A long one is left out, but for a style sheet's references.
    void rawContent(Content content, NameHash name)
    {
        const qsizetype begin = m_pos;
        const qsizetype end = contentEnd(content, name);
        if (m_stopped) {
            return;
        }
        if (end - begin >= m_limits.valueBytes) {
            closePiece(begin);
            if (name == "style"_tag) {
                HtmlPiece style;
                style.kind = HtmlPiece::Kind::Style;
                style.begin = begin;
                style.end = end;
                style.line = lineAt(begin);
                m_out.pieces.push_back(std::move(style));
            }
            openPiece(end);
        } else {
            m_cost += (end - begin) * costOfAByte;
        }
        m_pos = end;
    }

    // Where an element's content ends that starts at m_pos: at the "<" of its end tag, or the
    // page's end.
    qsizetype contentEnd(Content content, NameHash name)
    {
        switch (content) {
        case Content::Markup:
            return m_pos;
        case Content::PlainText:
            return m_page.size();
        case Content::RawText:
        case Content::Rcdata:
            return rawTextEnd(m_pos, name);
        case Content::Script:
            return scriptEnd();
        }
        return m_page.size();
    }

    // Whether an end tag of the element named name starts at k ("</name" and then a space, "/"
    // or ">").
    bool endTagAt(qsizetype k, NameHash name) const
    {
        if (at(k) != '<' || at(k + 1) != '/') {
            return false;
        }
        qsizetype end = k + 2;
        while (end < m_page.size() && isAsciiAlpha(m_page[end])) {
            ++end;
        }
        const char after = at(end);
        return end > k + 2 && (isTagSpace(after) || after == '/' || after == '>')
            && nameHash(m_page.sliced(k + 2, end - k - 2)) == name;
    }

    qsizetype rawTextEnd(qsizetype from, NameHash name)
    {
        for (qsizetype k = m_page.indexOf("</", from); k >= 0; k = m_page.indexOf("</", k + 1)) {
            if (stopping(k)) {
                return m_page.size();
            }
            if (endTagAt(k, name)) {
                return k;
            }
        }
        return m_page.size();
    }

    // A script's content, through the tokenizer's states for "<!--" and a "<script" inside it.
    qsizetype scriptEnd()
    {
        enum class State : unsigned char { Plain, Escaped, DoubleEscaped };
        State state = State::Plain;
        int dashes = 0; // "-" seen just before, up to 2
        const qsizetype size = m_page.size();
        for (qsizetype k = m_pos; k < size; ++k) {
            if (stopping(k)) {
                return size;
            }
            const char c = m_page[k];
            if (c == '-') {
                dashes = qMin(dashes + 1, 2);
                continue;
            }
            const bool afterTwoDashes = dashes == 2;
            dashes = 0;
            if (c == '>' && afterTwoDashes && state != State::Plain) {
                state = State::Plain;
                continue;
            }
            if (c != '<') {
                continue;
            }
            switch (state) {
            case State::Plain:
                if (endTagAt(k, "script"_tag)) {
                    return k;
                }
                if (m_page.sliced(k).startsWith("<!--")) {
                    state = State::Escaped;
                    // The dashes of "<!--" count towards a "-->" right after it.
                    k += 3;
                    dashes = 2;
                }
                break;
            case State::Escaped:
                if (endTagAt(k, "script"_tag)) {
                    return k;
                }
                if (scriptNameAt(k + 1)) {
                    state = State::DoubleEscaped;
                }
                break;
            case State::DoubleEscaped:
                if (at(k + 1) == '/' && scriptNameAt(k + 2)) {
                    state = State::Escaped;
                }
                break;
            }
        }
        return size;
    }

    // Whether "script" and then a space, "/" or ">" stands at k, in any letter case.
    bool scriptNameAt(qsizetype k) const
    {
        if (!startsWithIgnoringCase(m_page, k, "script")) {
            return false;
        }
        const char after = at(k + 6);
        return isTagSpace(after) || after == '/' || after == '>';
    }

    QByteArrayView m_page;
    const StopRequest &m_stop;
    const PieceLimits &m_limits;
    HtmlPieces m_out;
    HtmlPiece m_piece;
    qsizetype m_pos = 0;
    qint64 m_cost = 0;
    int m_openFormatting = 0;
    int m_openForeignStyles = 0;
    std::vector<OpenElement> m_stack;
    qsizetype m_nextStopCheck = 0;
    bool m_stopped = false;
    qsizetype m_linePos = 0;
    int m_line = 1;
};

} // namespace

HtmlPieces htmlPieces(QByteArrayView page, const StopRequest &stop, const PieceLimits &limits)
{
    return Scanner(page, stop, limits).run();
}

} // namespace tarvolin
