/*
 * Finds the references in a style sheet in one forward pass over its bytes: the content of
 * url(...) and the string after @import. references() decides by the byte at m_pos what begins
 * there and leaves the reading to the consume and skip methods, which move on only through
 * advance(). That one place counts lines and asks whether to stop; on a stop it jumps to the
 * sheet's end, every loop runs out and the result is partial. Where traces are wanted, each byte
 * of a reference's text also records the span of the sheet it came from.
 */
#include "cssreferences.h"

namespace tarvolin {
namespace {

// How often the tokenizer asks whether it is to stop, in bytes of the sheet.
constexpr qsizetype stopCheckBytes = 64 * 1024;

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only for bytes that pass isHex. Setting bit 0x20 turns capitals into small letters: "B" becomes
// "b" and gives 11.
int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isNewline(char c)
{
    return c == '\n' || c == '\r' || c == '\f';
}

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || isNewline(c);
}

bool isNameStart(char c)
{
    // Every byte from 0x80 up counts as part of a name, so UTF-8 characters pass through without
    // being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c & 0x80) != 0;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

void appendUtf8(QByteArray &to, char32_t c)
{
    // Zero, surrogates and values past the end of Unicode cannot be written as a character and
    // become U+FFFD.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        to += char(c);
    } else if (c < 0x800) {
        // U+00E4 becomes C3 A4: the upper bits, 3, go into the first byte, the lower six, 24 hex,
        // into the second.
        to += char(0xC0 | (c >> 6));
        to += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        to += char(0xE0 | (c >> 12));
        to += char(0x80 | ((c >> 6) & 0x3F));
        to += char(0x80 | (c & 0x3F));
    } else {
        to += char(0xF0 | (c >> 18));
        to += char(0x80 | ((c >> 12) & 0x3F));
        to += char(0x80 | ((c >> 6) & 0x3F));
        to += char(0x80 | (c & 0x3F));
    }
}

// Reads one sheet once. It holds a view of the bytes and a reference to the stop request, so both
// must outlive it.
class Tokenizer
{
public:
    Tokenizer(QByteArrayView css, int firstLine, const StopRequest &stop,
        std::vector<std::vector<CssSource>> *traces)
        : m_css(css)
        , m_line(firstLine)
        , m_stop(stop)
        , m_traces(traces)
    { }

    std::vector<WrittenReference> references()
    {
        std::vector<WrittenReference> found;
        // True from @import until the next token; whitespace and comments leave it as it is. So
        // @import "a.css" is a reference, while the same string after content: is not.
        bool afterImport = false;
        while (m_pos < m_css.size()) {
            const char c = m_css[m_pos];
            if (c == '/' && peek(1) == '*') {
                skipComment();
                continue;
            }
            if (isWhitespace(c)) {
                advance();
                continue;
            }
            // Taken before reading, since a token may run over several lines: a reference is
            // reported where it begins.
            const int line = m_line;
            if (c == '"' || c == '\'') {
                QByteArray text;
                std::vector<CssSource> sources;
                m_sources = m_traces ? &sources : nullptr;
                const bool whole = consumeString(text);
                // sources is local to this block, so the pointer must not outlast it.
                m_sources = nullptr;
                if (afterImport && whole) {
                    found.push_back({ std::move(text), line });
                    // Kept only together with a found reference, so that both lists grow in step.
                    keep(std::move(sources));
                }
                afterImport = false;
                continue;
            }
            // A name is read whole, so the end of "myurl(" is not mistaken for url(.
            if (startsName(0) || (c == '-' && (startsName(1) || peek(1) == '-'))) {
                const QByteArray name = consumeName();
                // The bracket must follow directly. @import url(...) is found here too, without
                // the help of afterImport.
                if (m_pos < m_css.size() && m_css[m_pos] == '(' && isUrl(name)) {
                    advance();
                    QByteArray text;
                    std::vector<CssSource> sources;
                    m_sources = m_traces ? &sources : nullptr;
                    const bool whole = consumeUrl(text);
                    m_sources = nullptr;
                    if (whole) {
                        found.push_back({ std::move(text), line });
                        keep(std::move(sources));
                    }
                }
                afterImport = false;
                continue;
            }
            if (c == '@' && (startsName(1) || (peek(1) == '-' && startsName(2)))) {
                advance();
                // consumeName has already resolved escapes, so "@\69mport" counts as well.
                afterImport = consumeName().compare("import", Qt::CaseInsensitive) == 0;
                continue;
            }
            advance();
            afterImport = false;
        }
        return found;
    }

private:
    void keep(std::vector<CssSource> sources)
    {
        if (m_traces) {
            m_traces->push_back(std::move(sources));
        }
    }

    // Appends the byte at m_pos to to, as it is written, and goes past it.
    void takeLiteral(QByteArray &to)
    {
        // The span must be noted before advance() moves m_pos.
        if (m_sources) {
            m_sources->push_back({ m_pos, m_pos + 1, false });
        }
        to += m_css[m_pos];
        advance();
    }

    // The bytes of to from had on came from the escape that began at escape.
    void tookEscape(const QByteArray &to, qsizetype had, qsizetype escape)
    {
        // One escape can yield several bytes, and each gets the whole span. "\e4 " beginning at 10
        // gives two bytes, C3 and A4, both with the span 10 to 14.
        if (m_sources) {
            for (qsizetype k = had; k < to.size(); ++k) {
                m_sources->push_back({ escape, m_pos, true });
            }
        }
    }

    char peek(qsizetype ahead) const
    {
        // A NUL byte in the sheet looks the same as its end, so loops compare m_pos with the size
        // instead.
        return m_pos + ahead < m_css.size() ? m_css[m_pos + ahead] : '\0';
    }

    void advance()
    {
        if (m_pos >= m_css.size()) {
            return;
        }
        // m_nextStopCheck starts at 0, so the very first step asks, then one step in every 64 KiB.
        if (m_pos >= m_nextStopCheck) {
            m_nextStopCheck = m_pos + stopCheckBytes;
            if (stopRequested(m_stop)) {
                // The rest is not read: every loop ends at the sheet's end.
                m_pos = m_css.size();
                return;
            }
        }
        // m_pos is already past c, so peek(0) is the byte after it: a CR before an LF is not
        // counted, the LF then is.
        const char c = m_css[m_pos++];
        // CR LF is one line end.
        if (c == '\n' || c == '\f' || (c == '\r' && peek(0) != '\n')) {
            ++m_line;
        }
    }

    bool validEscape(qsizetype at) const
    {
        // A backslash before a line end or as the sheet's last byte is no escape.
        return peek(at) == '\\' && m_pos + at + 1 < m_css.size() && !isNewline(peek(at + 1));
    }

    bool startsName(qsizetype at) const { return isNameStart(peek(at)) || validEscape(at); }

    void skipComment()
    {
        advance();
        advance();
        while (m_pos < m_css.size() && !(m_css[m_pos] == '*' && peek(1) == '/')) {
            advance();
        }
        if (m_pos < m_css.size()) {
            advance();
            advance();
        }
    }

    // After the backslash of a valid escape.
    void consumeEscape(QByteArray &to)
    {
        if (m_pos >= m_css.size()) {
            return;
        }
        // Any other byte stands for itself. Of a multi-byte character only the first byte is taken
        // here; the callers take the others as ordinary bytes.
        if (!isHex(m_css[m_pos])) {
            to += m_css[m_pos];
            advance();
            return;
        }
        char32_t value = 0;
        // At most six digits belong to the escape, and one whitespace byte after them only ends
        // it: "\26 B" and "\000026B" both give "&B".
        for (int digits = 0; digits < 6 && m_pos < m_css.size() && isHex(m_css[m_pos]); ++digits) {
            value = value * 16 + char32_t(hexValue(m_css[m_pos]));
            advance();
        }
        if (m_pos < m_css.size() && isWhitespace(m_css[m_pos])) {
            advance();
        }
        appendUtf8(to, value);
    }

    QByteArray consumeName()
    {
        QByteArray name;
        while (m_pos < m_css.size()) {
            const char c = m_css[m_pos];
            if (isNameChar(c)) {
                name += c;
                advance();
            } else if (validEscape(0)) {
                advance();
                consumeEscape(name);
            } else {
                break;
            }
        }
        return name;
    }

    static bool isUrl(const QByteArray &name)
    {
        // Gets the name with its escapes resolved, so "URL" and "u\72l" match too.
        return name.compare("url", Qt::CaseInsensitive) == 0;
    }

    // At the opening quote. False for a string cut by a line end: CSS drops it.
    bool consumeString(QByteArray &to)
    {
        const char quote = m_css[m_pos];
        advance();
        while (m_pos < m_css.size()) {
            const char c = m_css[m_pos];
            if (c == quote) {
                advance();
                return true;
            }
            // The line end is left unread, so that references() passes and counts it.
            if (isNewline(c)) {
                return false;
            }
            if (c == '\\') {
                const qsizetype escape = m_pos;
                advance();
                if (m_pos >= m_css.size()) {
                    break;
                }
                if (isNewline(m_css[m_pos])) {
                    // An escaped line end continues the string.
                    advance();
                    // A CR LF after the backslash is one line end, so its second byte must go too,
                    // or it would cut the string.
                    if (m_css[m_pos - 1] == '\r' && peek(0) == '\n') {
                        advance();
                    }
                } else {
                    const qsizetype had = to.size();
                    consumeEscape(to);
                    tookEscape(to, had, escape);
                }
                continue;
            }
            takeLiteral(to);
        }
        // A string still open at the sheet's end counts as whole.
        return true;
    }

    void skipWhitespace()
    {
        while (m_pos < m_css.size() && isWhitespace(m_css[m_pos])) {
            advance();
        }
    }

    // After "url(". False for a bad url, whose rest up to its ")" is skipped.
    bool consumeUrl(QByteArray &to)
    {
        skipWhitespace();
        if (m_pos < m_css.size() && (m_css[m_pos] == '"' || m_css[m_pos] == '\'')) {
            const bool whole = consumeString(to);
            skipWhitespace();
            // Only whitespace may stand between the string and the bracket. Otherwise the position
            // stays behind the string and references() reads on from there.
            if (whole && m_pos < m_css.size() && m_css[m_pos] == ')') {
                advance();
                return true;
            }
            // A function url("…" …) with more in it, or a string cut short: no reference.
            return false;
        }
        while (m_pos < m_css.size()) {
            const char c = m_css[m_pos];
            if (c == ')') {
                advance();
                return true;
            }
            // Whitespace may only surround a bare address: "url( a.png )" gives "a.png", "url(a
            // b.png)" is dropped.
            if (isWhitespace(c)) {
                skipWhitespace();
                if (m_pos >= m_css.size() || m_css[m_pos] == ')') {
                    if (m_pos < m_css.size()) {
                        advance();
                    }
                    return true;
                }
                skipBadUrl();
                return false;
            }
            // The test c >= 0 keeps bytes from 0x80 up, negative where char is signed, from being
            // taken for control characters.
            if (c == '"' || c == '\'' || c == '(' || (c >= 0 && c < 0x20 && c != '\t')
                || c == 0x7F) {
                skipBadUrl();
                return false;
            }
            if (c == '\\') {
                if (!validEscape(0)) {
                    skipBadUrl();
                    return false;
                }
                // Noted before the backslash is passed, so that the traced span includes it.
                const qsizetype escape = m_pos;
                advance();
                const qsizetype had = to.size();
                consumeEscape(to);
                tookEscape(to, had, escape);
                continue;
            }
            takeLiteral(to);
        }
        return true;
    }

    void skipBadUrl()
    {
        while (m_pos < m_css.size()) {
            if (m_css[m_pos] == ')') {
                advance();
                return;
            }
            // Passes the backslash here and the escaped byte below, so "\)" does not end the
            // skipping.
            if (validEscape(0)) {
                advance();
            }
            advance();
        }
    }

    QByteArrayView m_css;
    qsizetype m_pos = 0;
    int m_line;
    const StopRequest &m_stop;
    qsizetype m_nextStopCheck = 0;
    std::vector<std::vector<CssSource>> *m_traces;
    // The sources of the reference being read, where traced.
    std::vector<CssSource> *m_sources = nullptr;
};

} // namespace

std::vector<WrittenReference> cssReferences(QByteArrayView css, int firstLine,
    const StopRequest &stop, std::vector<std::vector<CssSource>> *traces)
{
    // Each call has its own tokenizer, so nothing carries over. traces is appended to, not
    // cleared: its entries match the result by index only if it was passed in empty.
    return Tokenizer(css, firstLine, stop, traces).references();
}

} // namespace tarvolin
