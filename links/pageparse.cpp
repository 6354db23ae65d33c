#include "pageparse.h"

#include <QStringDecoder>

#include <array>
#include <functional>

namespace tarvolin {
namespace {

// Windows-1252 from 0x80 to 0x9F; the other bytes are the code points of their value. Browsers
// read pages declared as ISO-8859-1 or US-ASCII with it too.
constexpr std::array<char16_t, 32> windows1252High
    = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

QByteArray windows1252ToUtf8(QByteArrayView bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char16_t unit = b >= 0x80 && b < 0xA0 ? windows1252High[b - 0x80] : char16_t(b);
        if (unit < 0x80) {
            text += char(unit);
        } else if (unit < 0x800) {
            text += char(0xC0 | (unit >> 6));
            text += char(0x80 | (unit & 0x3F));
        } else {
            text += char(0xE0 | (unit >> 12));
            text += char(0x80 | ((unit >> 6) & 0x3F));
            text += char(0x80 | (unit & 0x3F));
        }
    }
    return text;
}

// The text in UTF-8 by decoder, a part at a time, so that the whole text is never held in
// UTF-16 as well.
QByteArray decodedToUtf8(QStringDecoder &decoder, QByteArrayView bytes)
{
    constexpr qsizetype part = 1 << 20;
    QByteArray text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += part) {
        text += QString(decoder(bytes.sliced(at, qMin(part, bytes.size() - at)))).toUtf8();
    }
    return text;
}

QByteArray trimmedLower(QByteArrayView name)
{
    return name.trimmed().toByteArray().toLower();
}

bool isUtf8Name(const QByteArray &name)
{
    // A page cannot say it is UTF-16 in itself: browsers take such a <meta> as UTF-8.
    return name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8" || name == "utf-16"
        || name == "utf-16le" || name == "utf-16be";
}

bool isWindows1252Name(const QByteArray &name)
{
    static const char *const names[] = { "windows-1252", "cp1252", "x-cp1252", "iso-8859-1",
        "iso8859-1", "iso_8859-1", "iso88591", "latin1", "l1", "cp819", "ibm819", "us-ascii",
        "ascii", "ansi_x3.4-1968", "iso-ir-100", "csisolatin1" };
    for (const char *known : names) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

// The text of bytes by the character set declared for it (empty where none is): nothing where the
// bytes are that text already.
PageText textByCharset(QByteArrayView bytes, QByteArrayView declared)
{
    PageText text;
    text.charset = trimmedLower(declared);
    if (isUtf8Name(text.charset)) {
        return text;
    }
    if (isWindows1252Name(text.charset)) {
        text.encoding = PageEncoding::Windows1252;
        text.decoded = windows1252ToUtf8(bytes);
        return text;
    }
    if (!text.charset.isEmpty()) {
        QStringDecoder decoder(text.charset.constData());
        if (decoder.isValid()) {
            text.encoding = PageEncoding::Other;
            text.decoded = decodedToUtf8(decoder, bytes);
            return text;
        }
    }
    if (bytes.isValidUtf8()) {
        return text;
    }
    text.encoding = PageEncoding::Windows1252;
    text.decoded = windows1252ToUtf8(bytes);
    return text;
}

// The byte order mark's encoding, with the text after it; nothing where there is none.
std::optional<PageText> byBom(QByteArrayView bytes)
{
    PageText text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text.encoding = PageEncoding::Utf8WithBom;
        text.decoded = bytes.sliced(3).toByteArray();
        return text;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        text.encoding = PageEncoding::Other;
        text.decoded = decodedToUtf8(decoder, bytes);
        return text;
    }
    return std::nullopt;
}

// The encoding an XML declaration at the start names: <?xml version="1.0" encoding="…"?>.
QByteArray xmlDeclaredEncoding(QByteArrayView bytes)
{
    if (!bytes.startsWith("<?xml")) {
        return {};
    }
    const QByteArrayView head = bytes.first(qMin(bytes.size(), qsizetype(256)));
    const qsizetype end = head.indexOf("?>");
    if (end < 0) {
        return {};
    }
    const QByteArrayView declaration = head.first(end);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0) {
        return {};
    }
    at = declaration.indexOf('=', at);
    while (at >= 0 && ++at < declaration.size() && declaration[at] == ' ') { }
    if (at < 0 || at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return {};
    }
    const qsizetype close = declaration.indexOf(declaration[at], at + 1);
    return close < 0 ? QByteArray() : declaration.sliced(at + 1, close - at - 1).toByteArray();
}

// The name of an @charset at the very start: @charset "…";
QByteArray cssDeclaredCharset(QByteArrayView bytes)
{
    constexpr QByteArrayView start = "@charset \"";
    if (!bytes.startsWith(start)) {
        return {};
    }
    const qsizetype close = bytes.indexOf("\";", start.size());
    return close < 0 ? QByteArray()
                     : bytes.sliced(start.size(), close - start.size()).toByteArray();
}

const GumboAttribute *attribute(const GumboElement &element, const char *name)
{
    return gumbo_get_attribute(&element.attributes, name);
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Every candidate URL of a srcset, as HTML's algorithm for parsing a srcset splits it: a URL may
// hold commas (not at its end), and a descriptor's parentheses may too.
void forEachSrcsetCandidate(QByteArrayView value, int line,
    const std::function<void(qsizetype begin, qsizetype end, int line)> &candidate)
{
    qsizetype at = 0;
    const qsizetype size = value.size();
    int lineAt = line;
    auto skip = [&](auto &&pred) {
        while (at < size && pred(value[at])) {
            if (value[at] == '\n') {
                ++lineAt;
            }
            ++at;
        }
    };
    while (at < size) {
        skip([](char c) { return isHtmlSpace(c) || c == ','; });
        if (at >= size) {
            break;
        }
        const qsizetype start = at;
        const int startLine = lineAt;
        skip([](char c) { return !isHtmlSpace(c); });
        qsizetype end = at;
        bool descriptors = true;
        if (end > start && value[end - 1] == ',') {
            while (end > start && value[end - 1] == ',') {
                --end;
            }
            descriptors = false;
        }
        if (end > start) {
            candidate(start, end, startLine);
        }
        if (descriptors) {
            bool inParens = false;
            while (at < size) {
                const char c = value[at];
                if (c == '\n') {
                    ++lineAt;
                }
                ++at;
                if (c == '(') {
                    inParens = true;
                } else if (c == ')') {
                    inParens = false;
                } else if (c == ',' && !inParens) {
                    break;
                }
            }
        }
    }
}

std::function<void(int)> &pieceParsedHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Owns a parsed tree.
class ParsedPage
{
public:
    explicit ParsedPage(QByteArrayView utf8)
    {
        GumboOptions options = kGumboDefaultOptions;
        // Nobody reads the parse errors.
        options.max_errors = 0;
        m_output = gumbo_parse_with_options(&options, utf8.data(), size_t(utf8.size()));
    }
    ~ParsedPage() { gumbo_destroy_output(&kGumboDefaultOptions, m_output); }
    ParsedPage(const ParsedPage &) = delete;
    ParsedPage &operator=(const ParsedPage &) = delete;

    const GumboNode *root() const { return m_output->root; }

private:
    GumboOutput *m_output;
};

// The references in the attributes of one element; lines count from firstLine.
void visitAttributes(const GumboElement &element, int firstLine, ReferenceVisitor &visitor)
{
    using In = ReferenceVisitor::In;
    static const char *const plainAttributes[] = { "href", "src", "poster", "data", "background" };
    const auto lineOf
        = [firstLine](const GumboAttribute *a) { return firstLine + int(a->value_start.line) - 1; };
    const auto whole = [](const GumboAttribute *a) { return qsizetype(std::strlen(a->value)); };
    if (element.tag == GUMBO_TAG_BASE) {
        if (const GumboAttribute *href = attribute(element, "href")) {
            visitor.reference(*href, In::Base, 0, whole(href), lineOf(href));
        }
    } else {
        for (const char *name : plainAttributes) {
            if (const GumboAttribute *a = attribute(element, name)) {
                visitor.reference(*a, In::Value, 0, whole(a), lineOf(a));
            }
        }
    }
    if (const GumboAttribute *a = attribute(element, "srcset")) {
        forEachSrcsetCandidate(a->value, lineOf(a), [&](qsizetype begin, qsizetype end, int line) {
            visitor.reference(*a, In::SrcsetCandidate, begin, end, line);
        });
    }
    if (const GumboAttribute *a = attribute(element, "style")) {
        visitor.styleAttribute(*a, lineOf(a));
    }
}

} // namespace

QByteArray fromWindows1252(QByteArrayView bytes)
{
    return windows1252ToUtf8(bytes);
}

HtmlText htmlText(QByteArrayView bytes, const StopRequest &stop, const PieceLimits &limits)
{
    HtmlText page;
    if (std::optional<PageText> marked = byBom(bytes)) {
        page.text = std::move(*marked);
        page.pieces = htmlPieces(*page.text.decoded, stop, limits);
        return page;
    }
    QByteArray declared = xmlDeclaredEncoding(bytes);
    // The pieces of the bytes as they are, which are also where a <meta> names the set.
    page.pieces = htmlPieces(bytes, stop, limits);
    if (declared.isEmpty()) {
        declared = page.pieces.metaCharset;
    }
    page.text = textByCharset(bytes, declared);
    if (page.text.decoded) {
        page.pieces = htmlPieces(*page.text.decoded, stop, limits);
    }
    return page;
}

PageText cssText(QByteArrayView bytes)
{
    if (std::optional<PageText> marked = byBom(bytes)) {
        return std::move(*marked);
    }
    return textByCharset(bytes, cssDeclaredCharset(bytes));
}

PieceBuffer::PieceBuffer(QByteArrayView text, const HtmlPiece &piece)
    : m_piece(piece)
{
    if (piece.prefix.isEmpty() && piece.leftOut.empty()) {
        m_input = text.sliced(piece.begin, piece.end - piece.begin);
        return;
    }
    // What is left out keeps its line ends, so that the parser counts the lines of the page.
    m_buffer = piece.prefix;
    qsizetype at = piece.begin;
    for (const auto &[begin, end] : piece.leftOut) {
        m_buffer += text.sliced(at, begin - at);
        qsizetype lineEnds = 0;
        for (qsizetype k = begin; k < end; ++k) {
            if (text[k] == '\n' || text[k] == '\r') {
                m_buffer += text[k];
                ++lineEnds;
            }
        }
        m_lineEnds.push_back(lineEnds);
        at = end;
    }
    m_buffer += text.sliced(at, piece.end - at);
    m_input = m_buffer;
}

qsizetype PieceBuffer::textOffset(const char *p) const
{
    qsizetype at = p - m_input.data();
    if (m_buffer.isNull()) {
        return m_piece.begin + at;
    }
    at -= m_piece.prefix.size();
    if (at < 0) {
        return -1;
    }
    // Through the runs of the piece kept, each left-out stretch standing as its line ends.
    qsizetype run = m_piece.begin;
    for (size_t k = 0; k < m_piece.leftOut.size(); ++k) {
        const auto &[begin, end] = m_piece.leftOut[k];
        if (at < begin - run) {
            return run + at;
        }
        at -= begin - run;
        if (at < m_lineEnds[k]) {
            return -1;
        }
        at -= m_lineEnds[k];
        run = end;
    }
    return run + at;
}

void visitPiece(const PieceBuffer &buffer, ReferenceVisitor &visitor)
{
    const int firstLine = buffer.piece().line;
    const ParsedPage parsed(buffer.input());
    std::vector<const GumboNode *> todo { parsed.root() };
    while (!todo.empty()) {
        const GumboNode *node = todo.back();
        todo.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) {
            continue;
        }
        const GumboElement &element = node->v.element;
        // A copy the parser made of a misnested element, such as an <a> reopened after a
        // <table>, carries the attributes of the one written: they count once.
        if ((node->parse_flags
                & (GUMBO_INSERTION_ADOPTION_AGENCY_CLONED
                    | GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT))
            == 0) {
            visitAttributes(element, firstLine, visitor);
        }
        for (unsigned k = element.children.length; k > 0; --k) {
            const auto *child = static_cast<const GumboNode *>(element.children.data[k - 1]);
            if (element.tag == GUMBO_TAG_STYLE && child->type == GUMBO_NODE_TEXT) {
                const GumboStringPiece &raw = child->v.text.original_text;
                const qsizetype begin = buffer.textOffset(raw.data);
                if (begin >= 0 && raw.length > 0) {
                    visitor.styleText(begin, begin + qsizetype(raw.length),
                        firstLine + int(child->v.text.start_pos.line) - 1);
                }
            } else {
                todo.push_back(child);
            }
        }
    }
}

void pieceParsed(int parsed)
{
    if (const std::function<void(int)> &hook = pieceParsedHook()) {
        hook(parsed);
    }
}

void setPieceParsedHook(std::function<void(int)> hook)
{
    pieceParsedHook() = std::move(hook);
}

} // namespace tarvolin
