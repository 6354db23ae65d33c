#include "pagemending.h"

#include "pageparse.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvolin {
namespace {

// Where one byte of a reference's text came from in the page's text, and how it was written.
struct Origin
{
    qsizetype begin = 0; // in the page's text
    qsizetype end = 0;
    bool characterReference = false; // HTML's &…;
    bool cssEscape = false;
};

// A reference of the page, found in its text.
struct Located
{
    int line = 0;
    QByteArray text; // as the parser took it: character references and escapes undone
    // One for each byte of text; empty where the reference could not be found in the page's
    // text (an attribute the parser was not given whole).
    std::vector<Origin> origins;
    bool base = false;
};

// Windows-1252 from 0x80 to 0x9F, as pageparse reads them.
constexpr std::array<char16_t, 32> windows1252High
    = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

// The byte that stands for c in Windows-1252; -1 where none does.
int windows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return int(c);
    }
    for (size_t k = 0; k < windows1252High.size(); ++k) {
        if (windows1252High[k] == c) {
            return int(0x80 + k);
        }
    }
    return -1;
}

// The names HTML gives the letters of Latin-1 and a few beside, for a character reference
// written by name.
struct NamedLetter
{
    char32_t c;
    const char *name;
};
constexpr NamedLetter namedLetters[] = { { 0xC0, "Agrave" }, { 0xC1, "Aacute" }, { 0xC2, "Acirc" },
    { 0xC3, "Atilde" }, { 0xC4, "Auml" }, { 0xC5, "Aring" }, { 0xC6, "AElig" }, { 0xC7, "Ccedil" },
    { 0xC8, "Egrave" }, { 0xC9, "Eacute" }, { 0xCA, "Ecirc" }, { 0xCB, "Euml" }, { 0xCC, "Igrave" },
    { 0xCD, "Iacute" }, { 0xCE, "Icirc" }, { 0xCF, "Iuml" }, { 0xD0, "ETH" }, { 0xD1, "Ntilde" },
    { 0xD2, "Ograve" }, { 0xD3, "Oacute" }, { 0xD4, "Ocirc" }, { 0xD5, "Otilde" }, { 0xD6, "Ouml" },
    { 0xD8, "Oslash" }, { 0xD9, "Ugrave" }, { 0xDA, "Uacute" }, { 0xDB, "Ucirc" }, { 0xDC, "Uuml" },
    { 0xDD, "Yacute" }, { 0xDE, "THORN" }, { 0xDF, "szlig" }, { 0xE0, "agrave" },
    { 0xE1, "aacute" }, { 0xE2, "acirc" }, { 0xE3, "atilde" }, { 0xE4, "auml" }, { 0xE5, "aring" },
    { 0xE6, "aelig" }, { 0xE7, "ccedil" }, { 0xE8, "egrave" }, { 0xE9, "eacute" },
    { 0xEA, "ecirc" }, { 0xEB, "euml" }, { 0xEC, "igrave" }, { 0xED, "iacute" }, { 0xEE, "icirc" },
    { 0xEF, "iuml" }, { 0xF0, "eth" }, { 0xF1, "ntilde" }, { 0xF2, "ograve" }, { 0xF3, "oacute" },
    { 0xF4, "ocirc" }, { 0xF5, "otilde" }, { 0xF6, "ouml" }, { 0xF8, "oslash" }, { 0xF9, "ugrave" },
    { 0xFA, "uacute" }, { 0xFB, "ucirc" }, { 0xFC, "uuml" }, { 0xFD, "yacute" }, { 0xFE, "thorn" },
    { 0xFF, "yuml" }, { 0x152, "OElig" }, { 0x153, "oelig" }, { 0x160, "Scaron" },
    { 0x161, "scaron" }, { 0x178, "Yuml" } };

QByteArray utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8();
}

// One character of a name: its code point, or its byte where the name is no UTF-8.
struct NameChar
{
    char32_t value = 0;
    bool byte = false;
    qsizetype first = 0; // of the name's bytes
    qsizetype last = 0;

    bool operator==(const NameChar &other) const
    {
        return value == other.value && byte == other.byte;
    }
};

std::vector<NameChar> charsOf(const QByteArray &name)
{
    std::vector<NameChar> chars;
    chars.reserve(size_t(name.size()));
    if (name.isValidUtf8()) {
        for (qsizetype at = 0; at < name.size();) {
            const auto lead = static_cast<unsigned char>(name[at]);
            const qsizetype size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t c = size == 1 ? lead : lead & (0x7F >> size);
            for (qsizetype k = 1; k < size; ++k) {
                c = (c << 6) | (static_cast<unsigned char>(name[at + k]) & 0x3F);
            }
            chars.push_back({ c, false, at, at + size - 1 });
            at += size;
        }
    } else {
        for (qsizetype k = 0; k < name.size(); ++k) {
            chars.push_back({ static_cast<unsigned char>(name[k]), true, k, k });
        }
    }
    return chars;
}

// How the characters of one name go into the other: each step keeps, drops or adds one.
struct Step
{
    enum class Kind : unsigned char { Keep, Drop, Add } kind;
    qsizetype from = -1; // Keep, Drop: the old character
    qsizetype to = -1; // Keep, Add: the new character
};

std::vector<Step> alignment(const std::vector<NameChar> &from, const std::vector<NameChar> &to)
{
    const size_t n = from.size();
    const size_t m = to.size();
    // The longest common sequence; names are short.
    std::vector<int> length((n + 1) * (m + 1), 0);
    const auto at = [&](size_t i, size_t j) -> int & { return length[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            at(i, j)
                = from[i] == to[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::vector<Step> steps;
    size_t i = 0;
    size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && from[i] == to[j]) {
            steps.push_back({ Step::Kind::Keep, qsizetype(i++), qsizetype(j++) });
        } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
            steps.push_back({ Step::Kind::Drop, qsizetype(i++), -1 });
        } else {
            steps.push_back({ Step::Kind::Add, -1, qsizetype(j++) });
        }
    }
    return steps;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// A character that a URL, an attribute, a srcset or a CSS url() would take for something else
// if it stood as itself.
bool mustBeEncoded(char32_t c)
{
    return c <= 0x20 || c == 0x7F
        || QByteArrayView("\"'<>#%?\\(),&`/").contains(char(c < 0x80 ? c : 0));
}

class Mender final : public ReferenceVisitor
{
public:
    explicit Mender(QByteArrayView text)
        : m_text(text)
    { }

    void reference(
        const GumboAttribute &attribute, In in, qsizetype begin, qsizetype end, int line) override
    {
        const std::vector<Origin> value = valueOrigins(attribute);
        Located located { line, QByteArray(attribute.value + begin, end - begin), {},
            in == In::Base };
        if (!value.empty()) {
            located.origins.assign(value.begin() + begin, value.begin() + end);
        }
        m_located.push_back(std::move(located));
    }

    void styleAttribute(const GumboAttribute &attribute, int line) override
    {
        const std::vector<Origin> value = valueOrigins(attribute);
        std::vector<std::vector<CssSource>> traces;
        std::vector<WrittenReference> found = cssReferences(attribute.value, line, {}, &traces);
        for (size_t k = 0; k < found.size(); ++k) {
            Located located { found[k].line, std::move(found[k].text), {}, false };
            if (!value.empty()) {
                for (const CssSource &source : traces[k]) {
                    Origin origin { value[size_t(source.begin)].begin,
                        value[size_t(source.end - 1)].end, false, source.escape };
                    for (qsizetype v = source.begin; v < source.end; ++v) {
                        origin.characterReference
                            = origin.characterReference || value[size_t(v)].characterReference;
                    }
                    located.origins.push_back(origin);
                }
            }
            m_located.push_back(std::move(located));
        }
    }

    void styleText(qsizetype begin, qsizetype end, int line) override
    {
        std::vector<std::vector<CssSource>> traces;
        std::vector<WrittenReference> found
            = cssReferences(m_text.sliced(begin, end - begin), line, {}, &traces);
        for (size_t k = 0; k < found.size(); ++k) {
            Located located { found[k].line, std::move(found[k].text), {}, false };
            for (const CssSource &source : traces[k]) {
                located.origins.push_back(
                    { begin + source.begin, begin + source.end, false, source.escape });
            }
            m_located.push_back(std::move(located));
        }
    }

    void setPiece(const PieceBuffer *piece) { m_piece = piece; }
    std::vector<Located> &located() { return m_located; }

private:
    // Where each byte of the attribute's value came from in the page's text; empty where the
    // value is not all there (in a stretch left out for the parser).
    std::vector<Origin> valueOrigins(const GumboAttribute &attribute) const
    {
        const GumboStringPiece &raw = attribute.original_value;
        const qsizetype start = m_piece ? m_piece->textOffset(raw.data) : -1;
        if (start < 0 || raw.length == 0) {
            return {};
        }
        const char quote = raw.data[0] == '"' || raw.data[0] == '\'' ? raw.data[0] : '\0';
        const qsizetype size = qsizetype(raw.length) - (quote ? 2 : 0);
        const qsizetype begin = start + (quote ? 1 : 0);
        if (size < 0 || begin + size > m_text.size()) {
            return {};
        }
        return originsOf(m_text.sliced(begin, size), begin, quote, attribute.value);
    }

    // The origin of each byte of decoded, the value of raw in a tag (quoted by quote, none for
    // an unquoted one) standing at offset in the page's text. Character references are found
    // by the parser itself: the first "&…" whose rest decodes to the rest of the value.
    static std::vector<Origin> originsOf(
        QByteArrayView raw, qsizetype offset, char quote, QByteArrayView decoded)
    {
        std::vector<Origin> origins;
        qsizetype r = 0;
        qsizetype d = 0;
        while (r < raw.size()) {
            const char c = raw[r];
            if (c == '&') {
                const QByteArrayView rest = decoded.sliced(d);
                qsizetype end = -1;
                for (qsizetype q = r + 1; q <= qMin(raw.size(), r + 40); ++q) {
                    const QByteArray tail = decodedValue(raw.sliced(q), quote);
                    const qsizetype made = rest.size() - tail.size();
                    if (made > 0 && made <= 8 && rest.endsWith(tail)) {
                        end = q;
                        for (qsizetype k = 0; k < made; ++k) {
                            origins.push_back({ offset + r, offset + q, q - r > 1, false });
                        }
                        d += made;
                        break;
                    }
                }
                if (end < 0) {
                    return {};
                }
                r = end;
                continue;
            }
            // The parser reads CR LF and CR as a line feed, and a NUL as U+FFFD.
            if (c == '\r') {
                const qsizetype size = r + 1 < raw.size() && raw[r + 1] == '\n' ? 2 : 1;
                if (d >= decoded.size() || decoded[d] != '\n') {
                    return {};
                }
                origins.push_back({ offset + r, offset + r + size, false, false });
                r += size;
                ++d;
                continue;
            }
            if (c == '\0') {
                if (!decoded.sliced(d).startsWith("\xEF\xBF\xBD")) {
                    return {};
                }
                for (int k = 0; k < 3; ++k) {
                    origins.push_back({ offset + r, offset + r + 1, false, false });
                }
                ++r;
                d += 3;
                continue;
            }
            if (d >= decoded.size() || decoded[d] != c) {
                return {};
            }
            origins.push_back({ offset + r, offset + r + 1, false, false });
            ++r;
            ++d;
        }
        return d == decoded.size() ? origins : std::vector<Origin>();
    }

    // What the parser makes of raw as the value of an attribute quoted by quote.
    static QByteArray decodedValue(QByteArrayView raw, char quote)
    {
        QByteArray page = "<a x=";
        if (quote) {
            page += quote;
        }
        page += raw;
        if (quote) {
            page += quote;
        }
        page += '>';
        QByteArray value;
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0;
        GumboOutput *output
            = gumbo_parse_with_options(&options, page.constData(), size_t(page.size()));
        std::vector<const GumboNode *> todo { output->root };
        while (!todo.empty() && value.isNull()) {
            const GumboNode *node = todo.back();
            todo.pop_back();
            if (node->type != GUMBO_NODE_ELEMENT) {
                continue;
            }
            if (node->v.element.tag == GUMBO_TAG_A) {
                if (const GumboAttribute *x
                    = gumbo_get_attribute(&node->v.element.attributes, "x")) {
                    value = QByteArray(x->value);
                }
            }
            for (unsigned k = 0; k < node->v.element.children.length; ++k) {
                todo.push_back(static_cast<const GumboNode *>(node->v.element.children.data[k]));
            }
        }
        gumbo_destroy_output(&options, output);
        return value.isNull() ? QByteArray("") : value;
    }

    QByteArrayView m_text;
    const PieceBuffer *m_piece = nullptr;
    std::vector<Located> m_located;
};

// One rewrite of the page's text: [begin, end) there becomes text.
struct Edit
{
    qsizetype begin;
    qsizetype end;
    QByteArray text;
};

// How the old characters of a name are written in a reference, and how to write new ones so.
class NameWriter
{
public:
    NameWriter(QByteArrayView pageText, const Located &reference, PageEncoding encoding)
        : m_page(pageText)
        , m_reference(reference)
        , m_encoding(encoding)
    { }

    // The segment [begin, end) of the reference's text, which names oldName, rewritten to name
    // newName; nothing where the segment does not read as oldName.
    std::optional<Edit> rewrite(
        qsizetype begin, qsizetype end, const QByteArray &oldName, const QByteArray &newName)
    {
        // The segment's parts: the bytes of the name, each as itself or percent-encoded, and the
        // tabs and line ends a URL parser passes over.
        struct Part
        {
            qsizetype begin;
            qsizetype end;
            qsizetype nameByte; // -1 for what the parser passes over
            bool percent;
        };
        std::vector<Part> parts;
        QByteArray read;
        const QByteArray &text = m_reference.text;
        for (qsizetype k = begin; k < end;) {
            const char c = text[k];
            if (c == '\t' || c == '\n' || c == '\r') {
                parts.push_back({ k, k + 1, -1, false });
                ++k;
            } else if (c == '%' && k + 3 <= end && isHexDigit(text[k + 1])
                && isHexDigit(text[k + 2])) {
                parts.push_back({ k, k + 3, read.size(), true });
                read += char(hexValue(text[k + 1]) * 16 + hexValue(text[k + 2]));
                k += 3;
            } else {
                parts.push_back({ k, k + 1, read.size(), false });
                read += c;
                ++k;
            }
        }
        if (read != oldName) {
            return std::nullopt;
        }
        const std::vector<NameChar> from = charsOf(oldName);
        const std::vector<NameChar> to = charsOf(newName);
        // For each old character, its parts: both go through the name's bytes in order.
        std::vector<std::pair<size_t, size_t>> partsOf(from.size(), { parts.size(), 0 });
        size_t c = 0;
        for (size_t p = 0; p < parts.size(); ++p) {
            if (parts[p].nameByte < 0) {
                continue;
            }
            while (c < from.size() && from[c].last < parts[p].nameByte) {
                ++c;
            }
            if (c < from.size() && parts[p].nameByte >= from[c].first) {
                partsOf[c].first = std::min(partsOf[c].first, p);
                partsOf[c].second = std::max(partsOf[c].second, p + 1);
            }
        }
        const auto written = [&](size_t c) {
            return rawOf(parts[partsOf[c].first].begin, parts[partsOf[c].second - 1].end);
        };
        const auto percentIn = [&](size_t c) {
            for (size_t p = partsOf[c].first; p < partsOf[c].second; ++p) {
                if (parts[p].percent) {
                    return true;
                }
            }
            return false;
        };
        const std::vector<Step> steps = alignment(from, to);
        QByteArray out;
        size_t next = 0; // the next part to write
        const auto passOver = [&](size_t until) {
            for (; next < until; ++next) {
                if (parts[next].nameByte < 0) {
                    out += rawOf(parts[next].begin, parts[next].end);
                }
            }
        };
        for (size_t s = 0; s < steps.size(); ++s) {
            const Step &step = steps[s];
            switch (step.kind) {
            case Step::Kind::Keep:
                passOver(partsOf[size_t(step.from)].first);
                out += written(size_t(step.from));
                next = partsOf[size_t(step.from)].second;
                break;
            case Step::Kind::Drop:
                passOver(partsOf[size_t(step.from)].first);
                next = partsOf[size_t(step.from)].second;
                break;
            case Step::Kind::Add: {
                const qsizetype model = modelFor(steps, s);
                const NameChar &c = to[size_t(step.to)];
                out += model < 0 ? asItself(c, 'A')
                                 : writtenLike(c, percentIn(size_t(model)), written(size_t(model)));
                break;
            }
            }
        }
        passOver(parts.size());
        const qsizetype rawBegin = m_reference.origins[size_t(begin)].begin;
        const qsizetype rawEnd = m_reference.origins[size_t(end - 1)].end;
        return Edit { rawBegin, rawEnd, out };
    }

private:
    // The page's text that the reference's bytes [begin, end) came from.
    QByteArrayView rawOf(qsizetype begin, qsizetype end) const
    {
        const qsizetype from = m_reference.origins[size_t(begin)].begin;
        const qsizetype to = m_reference.origins[size_t(end - 1)].end;
        return m_page.sliced(from, to - from);
    }

    // The old character a new one at steps[s] is written like: a dropped one beside it (the one
    // it stands in for), else the nearest kept one.
    static qsizetype modelFor(const std::vector<Step> &steps, size_t s)
    {
        for (size_t k = s; k-- > 0 && steps[k].kind != Step::Kind::Keep;) {
            if (steps[k].kind == Step::Kind::Drop) {
                return steps[k].from;
            }
        }
        for (size_t k = s + 1; k < steps.size() && steps[k].kind != Step::Kind::Keep; ++k) {
            if (steps[k].kind == Step::Kind::Drop) {
                return steps[k].from;
            }
        }
        for (size_t k = s; k-- > 0;) {
            if (steps[k].kind == Step::Kind::Keep) {
                return steps[k].from;
            }
        }
        for (size_t k = s + 1; k < steps.size(); ++k) {
            if (steps[k].kind == Step::Kind::Keep) {
                return steps[k].from;
            }
        }
        return -1;
    }

    // c written as the old character written as modelText (percent: percent-encoded) was.
    QByteArray writtenLike(const NameChar &c, bool percent, QByteArrayView modelText) const
    {
        char hexCase = 'A';
        for (const char m : modelText) {
            if (m >= 'a' && m <= 'f') {
                hexCase = 'a';
                break;
            }
            if (m >= 'A' && m <= 'F') {
                break;
            }
        }
        if (percent) {
            return percentEncoded(c, hexCase);
        }
        if (modelText.startsWith('&') && modelText.size() > 1) {
            return characterReference(c, modelText);
        }
        if (modelText.startsWith('\\') && modelText.size() > 1) {
            return cssEscape(c, hexCase);
        }
        return asItself(c, hexCase);
    }

    // c as itself in the page's character set, where it may stand so; else percent-encoded.
    QByteArray asItself(const NameChar &c, char hexCase) const
    {
        if (c.byte && c.value >= 0x80) {
            return percentEncoded(c, hexCase);
        }
        if (mustBeEncoded(c.value)) {
            return percentEncoded(c, hexCase);
        }
        switch (m_encoding) {
        case PageEncoding::Utf8:
        case PageEncoding::Utf8WithBom:
            break;
        case PageEncoding::Windows1252:
        case PageEncoding::Other:
            if (windows1252Byte(c.value) < 0) {
                return percentEncoded(c, hexCase);
            }
            break;
        }
        return utf8Of(c.value);
    }

    static QByteArray percentEncoded(const NameChar &c, char hexCase)
    {
        const QByteArray bytes = c.byte ? QByteArray(1, char(c.value)) : utf8Of(c.value);
        QByteArray text;
        for (const char b : bytes) {
            text += '%';
            const QByteArray hex
                = QByteArray::number(static_cast<unsigned char>(b), 16).rightJustified(2, '0');
            text += hexCase == 'a' ? hex.toLower() : hex.toUpper();
        }
        return text;
    }

    static QByteArray characterReference(const NameChar &c, QByteArrayView like)
    {
        if (c.byte) {
            return percentEncoded(c, 'A');
        }
        if (like.startsWith("&#x") || like.startsWith("&#X")) {
            bool lower = false;
            for (qsizetype k = 3; k < like.size(); ++k) {
                lower = lower || (like[k] >= 'a' && like[k] <= 'f');
            }
            const QByteArray hex = QByteArray::number(quint32(c.value), 16);
            return like.first(3).toByteArray() + (lower ? hex.toLower() : hex.toUpper()) + ';';
        }
        if (like.startsWith("&#")) {
            return "&#" + QByteArray::number(quint32(c.value)) + ';';
        }
        for (const NamedLetter &letter : namedLetters) {
            if (letter.c == c.value) {
                return '&' + QByteArray(letter.name) + ';';
            }
        }
        if (c.value < 0x80 && !mustBeEncoded(c.value)) {
            return QByteArray(1, char(c.value));
        }
        return "&#" + QByteArray::number(quint32(c.value)) + ';';
    }

    static QByteArray cssEscape(const NameChar &c, char hexCase)
    {
        if (c.byte) {
            return percentEncoded(c, hexCase);
        }
        const QByteArray hex = QByteArray::number(quint32(c.value), 16);
        // The blank ends the escape, so that a hex digit after it stays a character of its own.
        return '\\' + (hexCase == 'a' ? hex.toLower() : hex.toUpper()) + ' ';
    }

    QByteArrayView m_page;
    const Located &m_reference;
    PageEncoding m_encoding;
};

// The folder references are taken from: the page's, or where a <base href> into the site
// sets it; nothing where the base leads to another host.
std::optional<std::vector<QByteArray>> baseOf(
    const std::vector<Located> &located, const std::vector<QByteArray> &folder)
{
    for (const Located &reference : located) {
        if (!reference.base) {
            continue;
        }
        const std::optional<SitePath> at = sitePath(reference.text, folder);
        if (!at) {
            return std::nullopt;
        }
        std::vector<QByteArray> base = at->names;
        if (!at->folder && !base.empty()) {
            base.pop_back();
        }
        return base;
    }
    return folder;
}

// Offsets in the page's text as offsets in its bytes, where they are not the same; each offset
// asked for must be at least the one asked for before.
class ByteOffsets
{
public:
    ByteOffsets(QByteArrayView bytes, PageEncoding encoding)
        : m_bytes(bytes)
        , m_encoding(encoding)
    { }

    qsizetype of(qsizetype textOffset)
    {
        switch (m_encoding) {
        case PageEncoding::Utf8:
        case PageEncoding::Other:
            return textOffset;
        case PageEncoding::Utf8WithBom:
            return textOffset + 3;
        case PageEncoding::Windows1252:
            break;
        }
        while (m_text < textOffset && m_byte < m_bytes.size()) {
            const auto b = static_cast<unsigned char>(m_bytes[m_byte++]);
            const char16_t unit = b >= 0x80 && b < 0xA0 ? windows1252High[b - 0x80] : char16_t(b);
            m_text += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
        return m_byte;
    }

private:
    QByteArrayView m_bytes;
    PageEncoding m_encoding;
    qsizetype m_byte = 0;
    qsizetype m_text = 0;
};

// Text of the page in UTF-8 as bytes of its character set.
QByteArray encoded(const QByteArray &text, PageEncoding encoding)
{
    if (encoding != PageEncoding::Windows1252) {
        return text;
    }
    QByteArray bytes;
    for (const char32_t c : QString::fromUtf8(text).toUcs4()) {
        bytes += char(windows1252Byte(c));
    }
    return bytes;
}

} // namespace

MendedPage mendPage(QByteArrayView bytes, PageKind kind, const std::vector<QByteArray> &folder,
    const NewNames &newNames)
{
    PageText text;
    std::vector<Located> located;
    {
        switch (kind) {
        case PageKind::Html: {
            HtmlText html = htmlText(bytes, {}, {});
            text = std::move(html.text);
            Mender mender(text.of(bytes));
            for (const HtmlPiece &piece : html.pieces.pieces) {
                switch (piece.kind) {
                case HtmlPiece::Kind::Style:
                    mender.setPiece(nullptr);
                    mender.styleText(piece.begin, piece.end, piece.line);
                    break;
                case HtmlPiece::Kind::Markup: {
                    const PieceBuffer buffer(text.of(bytes), piece);
                    mender.setPiece(&buffer);
                    visitPiece(buffer, mender);
                    mender.setPiece(nullptr);
                    break;
                }
                }
            }
            located = std::move(mender.located());
            break;
        }
        case PageKind::Css: {
            text = cssText(bytes);
            Mender mender(text.of(bytes));
            mender.styleText(0, text.of(bytes).size(), 1);
            located = std::move(mender.located());
            break;
        }
        }
    }
    const QByteArrayView pageText = text.of(bytes);
    const std::optional<std::vector<QByteArray>> base = baseOf(located, folder);
    if (!base) {
        return {};
    }
    MendedPage mended;
    std::vector<Edit> edits;
    for (const Located &reference : located) {
        std::vector<std::pair<qsizetype, qsizetype>> sources;
        const std::optional<SitePath> target
            = sitePath(reference.text, reference.base ? folder : *base, &sources);
        if (!target) {
            continue;
        }
        const std::optional<std::vector<QByteArray>> names = newNames(*target);
        if (!names || names->size() != target->names.size()) {
            continue;
        }
        std::vector<Edit> own;
        bool whole = !reference.origins.empty();
        NameWriter writer(pageText, reference, text.encoding);
        for (size_t k = 0; k < names->size() && whole; ++k) {
            if ((*names)[k] == target->names[k] || sources[k].first < 0) {
                continue;
            }
            if (std::optional<Edit> edit = writer.rewrite(
                    sources[k].first, sources[k].second, target->names[k], (*names)[k])) {
                if (edit->text != pageText.sliced(edit->begin, edit->end - edit->begin)) {
                    own.push_back(std::move(*edit));
                }
            } else {
                whole = false;
            }
        }
        if (!whole || own.empty()) {
            continue;
        }
        // The reference as written before and after.
        const qsizetype from = reference.origins.front().begin;
        const qsizetype to = reference.origins.back().end;
        QByteArray after;
        qsizetype at = from;
        for (const Edit &edit : own) {
            after += pageText.sliced(at, edit.begin - at);
            after += edit.text;
            at = edit.end;
        }
        after += pageText.sliced(at, to - at);
        mended.changes.push_back(
            { reference.line, pageText.sliced(from, to - from).toByteArray(), after });
        for (Edit &edit : own) {
            edits.push_back(std::move(edit));
        }
    }
    if (edits.empty()) {
        return mended;
    }
    if (text.encoding == PageEncoding::Other) {
        mended.outcome = MendedPage::Outcome::CharsetNotWritten;
        return mended;
    }
    std::stable_sort(
        edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.begin < b.begin; });
    std::stable_sort(mended.changes.begin(), mended.changes.end(),
        [](const PageChange &a, const PageChange &b) { return a.line < b.line; });
    ByteOffsets offsets(bytes, text.encoding);
    QByteArray out;
    out.reserve(bytes.size() + 64);
    qsizetype at = 0;
    for (const Edit &edit : edits) {
        const qsizetype begin = offsets.of(edit.begin);
        if (begin < at) {
            // Two references over the same bytes: the first one's rewrite stands.
            continue;
        }
        const qsizetype end = offsets.of(edit.end);
        out += bytes.sliced(at, begin - at);
        out += encoded(edit.text, text.encoding);
        at = end;
    }
    out += bytes.sliced(at);
    mended.outcome = MendedPage::Outcome::Mended;
    mended.bytes = std::move(out);
    return mended;
}

} // namespace tarvolin
