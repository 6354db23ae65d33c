#include "pagereferences.h"

#include <QStringDecoder>

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace tarvolin {
namespace {

// Windows-1252 from 0x80 to 0x9F; the other bytes are the code points of their value. Browsers
// read pages declared as ISO-8859-1 or US-ASCII with it too.
constexpr std::array<char16_t, 32> windows1252High
    = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

QByteArray fromWindows1252(QByteArrayView bytes)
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

// The text in UTF-8, decoded by the character set declared for it (empty where none is);
// nothing where the bytes are that text already.
std::optional<QByteArray> utf8Text(QByteArrayView bytes, QByteArrayView declared)
{
    const QByteArray name = trimmedLower(declared);
    if (isUtf8Name(name)) {
        return std::nullopt;
    }
    if (isWindows1252Name(name)) {
        return fromWindows1252(bytes);
    }
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            return decodedToUtf8(decoder, bytes);
        }
    }
    if (bytes.isValidUtf8()) {
        return std::nullopt;
    }
    return fromWindows1252(bytes);
}

// The byte order mark's encoding, with the text after it; empty where there is none.
std::optional<QByteArray> byBom(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return bytes.sliced(3).toByteArray();
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        return decodedToUtf8(decoder, bytes);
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
void addSrcset(QByteArrayView value, int line, std::vector<WrittenReference> &to)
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
            to.push_back({ value.sliced(start, end - start).toByteArray(), startLine });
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

// The references in the attributes of one element; its lines count from firstLine.
void readAttributes(const GumboElement &element, int firstLine, PageReferences &page)
{
    const auto lineOf
        = [firstLine](const GumboAttribute *a) { return firstLine + int(a->value_start.line) - 1; };
    static const char *const plainAttributes[] = { "href", "src", "poster", "data", "background" };
    if (element.tag == GUMBO_TAG_BASE) {
        if (const GumboAttribute *href = attribute(element, "href"); href && !page.base) {
            page.base = QByteArray(href->value);
        }
    } else {
        for (const char *name : plainAttributes) {
            if (const GumboAttribute *a = attribute(element, name)) {
                page.references.push_back({ QByteArray(a->value), lineOf(a) });
            }
        }
    }
    if (const GumboAttribute *a = attribute(element, "srcset")) {
        addSrcset(a->value, lineOf(a), page.references);
    }
    if (const GumboAttribute *a = attribute(element, "style")) {
        for (WrittenReference &r : cssReferences(a->value, lineOf(a))) {
            page.references.push_back(std::move(r));
        }
    }
}

void collect(const GumboNode *root, int firstLine, PageReferences &page)
{
    std::vector<const GumboNode *> todo { root };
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
            readAttributes(element, firstLine, page);
        }
        for (unsigned k = element.children.length; k > 0; --k) {
            const auto *child = static_cast<const GumboNode *>(element.children.data[k - 1]);
            if (element.tag == GUMBO_TAG_STYLE && child->type == GUMBO_NODE_TEXT) {
                for (WrittenReference &r : cssReferences(
                         child->v.text.text, firstLine + int(child->v.text.start_pos.line) - 1)) {
                    page.references.push_back(std::move(r));
                }
            } else {
                todo.push_back(child);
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

// The references of one piece of the page's text.
void addPiece(
    QByteArrayView text, const HtmlPiece &piece, const StopRequest &stop, PageReferences &page)
{
    switch (piece.kind) {
    case HtmlPiece::Kind::Style:
        for (WrittenReference &r :
            cssReferences(text.sliced(piece.begin, piece.end - piece.begin), piece.line, stop)) {
            page.references.push_back(std::move(r));
        }
        return;
    case HtmlPiece::Kind::Markup:
        break;
    }
    if (piece.prefix.isEmpty() && piece.leftOut.empty()) {
        collect(
            ParsedPage(text.sliced(piece.begin, piece.end - piece.begin)).root(), piece.line, page);
        return;
    }
    // What is left out keeps its line ends, so that the parser counts the lines of the page.
    QByteArray input = piece.prefix;
    qsizetype at = piece.begin;
    for (const auto &[begin, end] : piece.leftOut) {
        input += text.sliced(at, begin - at);
        for (qsizetype k = begin; k < end; ++k) {
            if (text[k] == '\n' || text[k] == '\r') {
                input += text[k];
            }
        }
        at = end;
    }
    input += text.sliced(at, piece.end - at);
    collect(ParsedPage(input).root(), piece.line, page);
}

PageReferences htmlReferences(
    QByteArrayView bytes, const StopRequest &stop, const PieceLimits &limits)
{
    PageReferences page;
    std::optional<QByteArray> decoded = byBom(bytes);
    QByteArray declared = decoded ? QByteArray("utf-8") : xmlDeclaredEncoding(bytes);
    HtmlPieces pieces;
    if (!decoded) {
        // The pieces of the bytes as they are, which are also where a <meta> names the set.
        pieces = htmlPieces(bytes, stop, limits);
        if (declared.isEmpty()) {
            declared = pieces.metaCharset;
        }
        decoded = utf8Text(bytes, declared);
        if (decoded) {
            pieces = htmlPieces(*decoded, stop, limits);
        }
    } else {
        pieces = htmlPieces(*decoded, stop, limits);
    }
    const QByteArrayView text = decoded ? QByteArrayView(*decoded) : bytes;
    int parsed = 0;
    for (const HtmlPiece &piece : pieces.pieces) {
        if (stopRequested(stop)) {
            break;
        }
        addPiece(text, piece, stop, page);
        if (const std::function<void(int)> &hook = pieceParsedHook()) {
            hook(++parsed);
        }
    }
    page.stopped = stopRequested(stop);
    // The tree's order, in the order of the page's lines: the parser moves a second <body>'s
    // attributes to the first, say.
    std::stable_sort(page.references.begin(), page.references.end(),
        [](const WrittenReference &a, const WrittenReference &b) { return a.line < b.line; });
    return page;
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

} // namespace

std::optional<PageKind> pageKindOf(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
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
        std::optional<QByteArray> text = byBom(bytes);
        if (!text) {
            text = utf8Text(bytes, cssDeclaredCharset(bytes));
        }
        PageReferences sheet;
        sheet.references = cssReferences(text ? QByteArrayView(*text) : bytes, 1, stop);
        sheet.stopped = stopRequested(stop);
        return sheet;
    }
    }
    return {};
}

void setPieceParsedHook(std::function<void(int)> hook)
{
    pieceParsedHook() = std::move(hook);
}

} // namespace tarvolin
