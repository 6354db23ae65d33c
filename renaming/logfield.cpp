#include "logfield.h"

#include <algorithm>

namespace tarvolin {
namespace {

bool isControl(char c)
{
    return static_cast<unsigned char>(c) < 32 || c == 127;
}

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
        switch (c) {
        case '\\':
            field.append("\\\\");
            break;
        case '"':
            field.append("\\\"");
            break;
        case '\n':
            field.append("\\n");
            break;
        case '\r':
            field.append("\\r");
            break;
        case '\t':
            field.append("\\t");
            break;
        default:
            if (isControl(c)) {
                const auto byte = static_cast<unsigned char>(c);
                field.append("\\x").append(hexDigits[byte >> 4]).append(hexDigits[byte & 15]);
            } else {
                field.append(c);
            }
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
        switch (field[k]) {
        case '\\':
            path.append('\\');
            break;
        case '"':
            path.append('"');
            break;
        case 'n':
            path.append('\n');
            break;
        case 'r':
            path.append('\r');
            break;
        case 't':
            path.append('\t');
            break;
        case 'x': {
            const int high = k + 1 < field.size() ? hexValue(field[k + 1]) : -1;
            const int low = k + 2 < field.size() ? hexValue(field[k + 2]) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            path.append(char(high * 16 + low));
            k += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace tarvolin
