#include "logfield.h"

#include <algorithm>
#include <iterator>

namespace tarvolin {
namespace {

bool isControl(char c)
{
    return static_cast<unsigned char>(c) < 32 || c == 127;
}

// The bytes with an escape of their own, and the letter that follows the backslash. Every other
// control byte is written as \xHH.
struct Escape
{
    char byte;
    char letter;
};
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
    return -1;
}

} // namespace

QByteArray logField(const QByteArray &path)
{
    if (std::none_of(path.begin(), path.end(), isControl)) {
        return path;
    }
    QByteArray field;
    field.reserve(path.size() + 8);
    field.append('"');
    for (const char c : path) {
        const auto escape = std::find_if(
            std::begin(escapes), std::end(escapes), [c](const Escape &e) { return e.byte == c; });
        if (escape != std::end(escapes)) {
            field.append('\\').append(escape->letter);
        } else if (isControl(c)) {
            const auto byte = static_cast<unsigned char>(c);
            field.append("\\x").append(hexDigits[byte >> 4]).append(hexDigits[byte & 15]);
        } else {
            field.append(c);
        }
    }
    return field.append('"');
}

std::optional<QByteArray> pathFromLogField(QByteArrayView field)
{
    if (!field.startsWith('"')) {
        return field.toByteArray();
    }
    QByteArray path;
    path.reserve(field.size());
    for (qsizetype k = 1; k < field.size(); ++k) {
        const char c = field[k];
        if (c == '"') {
            return k == field.size() - 1 ? std::optional(path) : std::nullopt;
        }
        if (isControl(c)) {
            return std::nullopt;
        }
        if (c != '\\') {
            path.append(c);
            continue;
        }
        if (++k == field.size()) {
            return std::nullopt;
        }
        const char letter = field[k];
        const auto escape = std::find_if(std::begin(escapes), std::end(escapes),
            [letter](const Escape &e) { return e.letter == letter; });
        if (escape != std::end(escapes)) {
            path.append(escape->byte);
            continue;
        }
        const int high = k + 1 < field.size() ? hexValue(field[k + 1]) : -1;
        const int low = k + 2 < field.size() ? hexValue(field[k + 2]) : -1;
        if (letter != 'x' || high < 0 || low < 0) {
            return std::nullopt;
        }
        path.append(char(high * 16 + low));
        k += 2;
    }
    return std::nullopt;
}

} // namespace tarvolin
