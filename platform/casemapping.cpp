#include "casemapping.h"

#include <QChar>
#include <QString>

#include <array>

namespace tarvolin {
namespace {

// Decodes one UTF-8 sequence at p; returns its length, or 0 where the bytes are not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
int decode(const unsigned char *p, const unsigned char *end, char32_t &cp)
{
    const auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    const unsigned char b0 = p[0];
    const ptrdiff_t left = end - p;
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && cont(p[1])) {
        cp = char32_t(b0 & 0x1F) << 6 | (p[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && cont(p[1]) && cont(p[2])) {
        if ((b0 == 0xE0 && p[1] < 0xA0) || (b0 == 0xED && p[1] > 0x9F)) {
            return 0;
        }
        cp = char32_t(b0 & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && cont(p[1]) && cont(p[2]) && cont(p[3])) {
        if ((b0 == 0xF0 && p[1] < 0x90) || (b0 == 0xF4 && p[1] > 0x8F)) {
            return 0;
        }
        cp = char32_t(b0 & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
            | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// Writes cp as UTF-8 from out on; returns the place after it.
char *encode(char32_t cp, char *out)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

// Appends to out what map makes of every character of name; write, where given, writes a
// character's result itself and returns the place after it. ASCII, by far the most common, takes
// the short way.
template <typename AsciiMap, typename Map, typename Write>
void appendMapped(QByteArray &out, QByteArrayView name, AsciiMap asciiMap, Map map, Write write)
{
    // A character never takes more than twice its bytes in another case (two bytes become at
    // most four), nor as a sort key, so the result fits without growing.
    const qsizetype start = out.size();
    out.resize(start + name.size() * 2);
    char *o = out.data() + start;
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    const auto *end = p + name.size();
    while (p < end) {
        if (*p < 0x80) {
            *o++ = asciiMap(char(*p));
            ++p;
            continue;
        }
        char32_t cp;
        const int length = decode(p, end, cp);
        if (length == 0) {
            *o++ = char(*p);
            ++p;
            continue;
        }
        o = write(map(cp), o);
        p += length;
    }
    out.truncate(o - out.constData());
}

template <typename AsciiMap, typename Map, typename Write>
QByteArray mapName(QByteArrayView name, AsciiMap asciiMap, Map map, Write write)
{
    QByteArray out;
    appendMapped(out, name, asciiMap, map, write);
    return out;
}

template <typename AsciiMap, typename Map>
QByteArray mapName(QByteArrayView name, AsciiMap asciiMap, Map map)
{
    return mapName(name, asciiMap, map, encode);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

// The letter a letter with marks is sorted with: "é" with "e", "Ä" with "A". Scripts past Greek
// and Cyrillic keep their own order, which their code points give.
char32_t decomposedBase(char32_t cp)
{
    while (cp < 0x2000 && QChar::decompositionTag(cp) == QChar::Canonical) {
        const QString parts = QChar::decomposition(cp);
        const char32_t first = parts.at(0).isHighSurrogate()
            ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
            : parts.at(0).unicode();
        if (first == cp) {
            break;
        }
        cp = first;
    }
    return cp;
}

// The Latin letters of German and its neighbours come from a table made once: decomposing
// costs an allocation a letter.
char32_t baseLetter(char32_t cp)
{
    constexpr char32_t tabled = 0x250;
    static const std::array<char16_t, tabled> bases = [] {
        std::array<char16_t, tabled> table {};
        for (char32_t c = 0; c < tabled; ++c) {
            table[c] = char16_t(decomposedBase(c));
        }
        return table;
    }();
    return cp < tabled ? bases[cp] : decomposedBase(cp);
}

} // namespace

void appendSortKey(QByteArray &to, QByteArrayView name)
{
    const auto key = [](char32_t cp) { return baseLetter(QChar::toLower(cp)); };
    // "ß" becomes "ss", in as many bytes; "ẞ" is "ß" in lower case already.
    const auto write = [](char32_t cp, char *out) {
        if (cp != U'ß') {
            return encode(cp, out);
        }
        *out++ = 's';
        *out++ = 's';
        return out;
    };
    appendMapped(to, name, asciiLower, key, write);
}

QByteArray sortKey(QByteArrayView name)
{
    QByteArray key;
    appendSortKey(key, name);
    return key;
}

void appendLowerCaseName(QByteArray &to, QByteArrayView name)
{
    appendMapped(
        to, name, asciiLower, [](char32_t cp) { return QChar::toLower(cp); }, encode);
}

void appendUpperCaseName(QByteArray &to, QByteArrayView name)
{
    appendMapped(
        to, name, asciiUpper, [](char32_t cp) { return QChar::toUpper(cp); }, encode);
}

QByteArray lowerCaseName(QByteArrayView name)
{
    QByteArray lower;
    appendLowerCaseName(lower, name);
    return lower;
}

QByteArray upperCaseName(QByteArrayView name)
{
    QByteArray upper;
    appendUpperCaseName(upper, name);
    return upper;
}

QByteArray foldedName(QByteArrayView name)
{
    return mapName(name, asciiLower, [](char32_t cp) { return QChar::toCaseFolded(cp); });
}

bool equalIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return foldedName(a) == foldedName(b);
}

} // namespace tarvolin
