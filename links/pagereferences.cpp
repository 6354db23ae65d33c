#include "pagereferences.h"

#include <QStringDecoder>

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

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
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        text[k] = QChar(b >= 0x80 && b < 0xA0 ? windows1252High[b - 0x80] : char16_t(b));
    }
    return text.toUtf8();
}

bool isValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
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

// The text in UTF-8, decoded by the character set declared for it (empty where none is).
QByteArray utf8Text(QByteArrayView bytes, QByteArrayView declared)
{
    const QByteArray name = trimmedLower(declared);
    if (isUtf8Name(name)) {
        return bytes.toByteArray();
    }
    if (isWindows1252Name(name)) {
        return fromWindows1252(bytes);
    }
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            return QString(decoder(bytes)).toUtf8();
        }
    }
    return isValidUtf8(bytes) ? bytes.toByteArray() : fromWindows1252(bytes);
}

// The byte order mark's encoding, with the text after it; empty where there is none.
std::optional<QByteArray> byBom(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return bytes.sliced(3).toByteArray();
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        return QString(decoder(bytes)).toUtf8();
    }
    return std::nullopt;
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

// The character set a page's <meta> names, in the first one that names any.
QByteArray metaCharset(const GumboNode *root)
{
    std::vector<const GumboNode *> todo { root };
    while (!todo.empty()) {
        const GumboNode *node = todo.back();
        todo.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement &element = node->v.element;
        if (element.tag == GUMBO_TAG_META) {
            if (const GumboAttribute *charset = attribute(element, "charset")) {
                return QByteArray(charset->value);
            }
            const GumboAttribute *equiv = attribute(element, "http-equiv");
            const GumboAttribute *content = attribute(element, "content");
            if (equiv && content && qstricmp(equiv->value, "content-type") == 0) {
                if (QByteArray charset = charsetOfContentType(content->value); !charset.isEmpty()) {
                    return charset;
                }
            }
        }
        // Children in reverse, so that the first in the page comes out first.
        for (unsigned k = element.children.length; k > 0; --k) {
            todo.push_back(static_cast<const GumboNode *>(element.children.data[k - 1]));
        }
    }
    return {};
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

// The references in the attributes of one element.
void readAttributes(const GumboElement &element, PageReferences &page)
{
    static const char *const plainAttributes[] = { "href", "src", "poster", "data", "background" };
    if (element.tag == GUMBO_TAG_BASE) {
        if (const GumboAttribute *href = attribute(element, "href"); href && !page.base) {
            page.base = QByteArray(href->value);
        }
    } else {
        for (const char *name : plainAttributes) {
            if (const GumboAttribute *a = attribute(element, name)) {
                page.references.push_back({ QByteArray(a->value), int(a->value_start.line) });
            }
        }
    }
    if (const GumboAttribute *a = attribute(element, "srcset")) {
        addSrcset(a->value, int(a->value_start.line), page.references);
    }
    if (const GumboAttribute *a = attribute(element, "style")) {
        for (WrittenReference &r : cssReferences(a->value, int(a->value_start.line))) {
            page.references.push_back(std::move(r));
        }
    }
}

void collect(const GumboNode *root, PageReferences &page)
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
            readAttributes(element, page);
        }
        for (unsigned k = element.children.length; k > 0; --k) {
            const auto *child = static_cast<const GumboNode *>(element.children.data[k - 1]);
            if (element.tag == GUMBO_TAG_STYLE && child->type == GUMBO_NODE_TEXT) {
                for (WrittenReference &r :
                    cssReferences(child->v.text.text, int(child->v.text.start_pos.line))) {
                    page.references.push_back(std::move(r));
                }
            } else {
                todo.push_back(child);
            }
        }
    }
}

// Owns a parsed tree.
class ParsedPage
{
public:
    explicit ParsedPage(const QByteArray &utf8)
    {
        GumboOptions options = kGumboDefaultOptions;
        // Nobody reads the parse errors.
        options.max_errors = 0;
        m_output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    }
    ~ParsedPage() { gumbo_destroy_output(&kGumboDefaultOptions, m_output); }
    ParsedPage(const ParsedPage &) = delete;
    ParsedPage &operator=(const ParsedPage &) = delete;

    const GumboNode *root() const { return m_output->root; }

private:
    GumboOutput *m_output;
};

PageReferences htmlReferences(QByteArrayView bytes)
{
    PageReferences page;
    const std::optional<QByteArray> unmarked = byBom(bytes);
    const QByteArray raw = bytes.toByteArray();
    QByteArray declared = unmarked ? QByteArray("utf-8") : xmlDeclaredEncoding(bytes);
    std::unique_ptr<ParsedPage> parsed;
    if (declared.isEmpty()) {
        parsed = std::make_unique<ParsedPage>(raw);
        declared = metaCharset(parsed->root());
    }
    // Parsed again only where the text is not what was parsed.
    const QByteArray text = unmarked ? *unmarked : utf8Text(bytes, declared);
    if (!parsed || text != raw) {
        parsed = std::make_unique<ParsedPage>(text);
    }
    collect(parsed->root(), page);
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

PageReferences pageReferences(QByteArrayView bytes, PageKind kind)
{
    switch (kind) {
    case PageKind::Html:
        return htmlReferences(bytes);
    case PageKind::Css: {
        const std::optional<QByteArray> text = byBom(bytes);
        return { cssReferences(text ? *text : utf8Text(bytes, cssDeclaredCharset(bytes))), {} };
    }
    }
    return {};
}

} // namespace tarvolin
