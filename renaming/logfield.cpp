#include "logfield.h"

#include "platform/logcharset.h"

#include <algorithm>
#include <iterator>

namespace tarvolin {
namespace {

bool isControl(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
    // as control characters.
    return static_cast<unsigned char>(c) < 32 || c == 127;
}

// The bytes with an escape of their own, and the letter that follows the backslash. Every other
// control byte is written as \xHH.
struct Escape
{
    char byte;
    char letter;
};
// Writing searches this table by byte, reading by letter, so both must be unique. 'x' and 'u' must
// stay out of the letters: reading tries the table first and would no longer reach their own
// branches.
constexpr Escape escapes[]
    = { { '\\', '\\' }, { '"', '"' }, { '\n', 'n' }, { '\r', 'r' }, { '\t', 't' } };

constexpr char hexDigits[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // Upper-case digits are refused too, as hexDigits has none.
    return -1;
}

} // namespace

namespace {

// Appends text, in the log's character set, with the escapes of a quoted field.
void appendEscaped(QByteArray &field, QByteArrayView text)
{
    for (const char c : text) {
        const auto escape = std::find_if(
            std::begin(escapes), std::end(escapes), [c](const Escape &e) { return e.byte == c; });
        if (escape != std::end(escapes)) {
            field.append('\\').append(escape->letter);
        } else if (isControl(c)) {
            const auto byte = static_cast<unsigned char>(c);
            // The fixed two digits keep a digit that follows apart: byte 1 and then "2" give
            // \x012, read back as the same two bytes.
            field.append("\\x").append(hexDigits[byte >> 4]).append(hexDigits[byte & 15]);
        } else {
            field.append(c);
        }
    }
}

// The code point of one character of a native name, UTF-8 or WTF-8 (lone surrogates included).
char32_t codePoint(QByteArrayView character)
{
    // The character must not be empty. The mask strips the length bits from the lead byte, and
    // each further byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
    const auto lead = static_cast<unsigned char>(character[0]);
    char32_t c = lead >= 0xF0 ? lead & 0x07
        : lead >= 0xE0        ? lead & 0x0F
        : lead >= 0xC0        ? lead & 0x1F
                              : lead;
    for (qsizetype k = 1; k < character.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(character[k]) & 0x3F);
    }
    return c;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6))).append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)))
            .append(char(0x80 | ((c >> 6) & 0x3F)))
            .append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)))
            .append(char(0x80 | ((c >> 12) & 0x3F)))
            .append(char(0x80 | ((c >> 6) & 0x3F)))
            .append(char(0x80 | (c & 0x3F)));
    }
}

// path as a field in a character set: held gives a text's bytes there, where it holds them.
QByteArray fieldIn(const QByteArray &path, std::optional<QByteArray> (*held)(QByteArrayView text))
{
    const std::optional<QByteArray> text = held(path);
    if (text && std::none_of(text->begin(), text->end(), isControl)) {
        return *text;
    }
    QByteArray field;
    field.reserve(path.size() + 8);
    field.append('"');
    if (text) {
        appendEscaped(field, *text);
        return field.append('"');
    }
    // Character by character: one the character set cannot hold goes in as its code point.
    for (qsizetype k = 0; k < path.size();) {
        qsizetype end = k + 1;
        while (end < path.size() && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) {
            ++end;
        }
        const QByteArrayView character = QByteArrayView(path).sliced(k, end - k);
        if (const std::optional<QByteArray> one = held(character)) {
            appendEscaped(field, *one);
        } else {
            field.append("\\u{")
                .append(QByteArray::number(quint32(codePoint(character)), 16))
                .append('}');
        }
        k = end;
    }
    return field.append('"');
}

} // namespace

QByteArray logField(const QByteArray &path)
{
    return fieldIn(path, inLogCharset);
}

QByteArray terminalField(const QByteArray &path)
{
    return fieldIn(path, inTerminalCharset);
}

std::optional<QByteArray> pathFromLogField(QByteArrayView field)
{
    if (!field.startsWith('"')) {
        // In a bare field a backslash is an ordinary character, so no escapes are undone.
        return fromLogCharset(field);
    }
    QByteArray path;
    // What the field holds in the log's character set since the last code point.
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype k = 1; k < field.size(); ++k) {
        const char c = field[k];
        if (c == '"') {
            // The closing quote has to be the last byte. An escaped quote does not get here, as
            // the branch for backslashes takes it.
            return k == field.size() - 1 ? std::optional(path + fromLogCharset(text))
                                         : std::nullopt;
        }
        // logField escapes control bytes inside quotes, so a raw one shows that the field is not
        // its work.
        if (isControl(c)) {
            return std::nullopt;
        }
        if (c != '\\') {
            text.append(c);
            continue;
        }
        if (++k == field.size()) {
            return std::nullopt;
        }
        const char letter = field[k];
        const auto escape = std::find_if(std::begin(escapes), std::end(escapes),
            [letter](const Escape &e) { return e.letter == letter; });
        if (escape != std::end(escapes)) {
            text.append(escape->byte);
            continue;
        }
        if (letter == 'u') {
            const qsizetype close = field.indexOf('}', k);
            bool number = false;
            const uint c32 = close > k + 2 && field[k + 1] == '{'
                ? field.sliced(k + 2, close - k - 2).toUInt(&number, 16)
                : 0;
            if (!number || c32 > 0x10FFFF || close - k - 2 > 6) {
                return std::nullopt;
            }
            // The text before the code point has to be converted and added first, or the
            // characters would change their order. It cannot share a buffer with the code point,
            // which is already in native bytes.
            path += fromLogCharset(text);
            text.clear();
            appendUtf8(path, char32_t(c32));
            k = close;
            continue;
        }
        // A digit beyond the end counts as -1, so a cut-off \x is refused like one with a wrong
        // digit.
        const int high = k + 1 < field.size() ? hexValue(field[k + 1]) : -1;
        const int low = k + 2 < field.size() ? hexValue(field[k + 2]) : -1;
        if (letter != 'x' || high < 0 || low < 0) {
            return std::nullopt;
        }
        // \x1b gives 1 * 16 + 11 = 27.
        text.append(char(high * 16 + low));
        k += 2;
    }
    // The field ended without its closing quote.
    return std::nullopt;
}

} // namespace tarvolin
