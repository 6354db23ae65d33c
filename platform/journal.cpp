/*
 * Writes and reads lines of a kind letter and hex fields, so that blanks, line ends and zero bytes
 * can only be marks between them. parseStateLines cuts a text into lines and gives each to
 * parseStateLine, the counterpart of stateLine.
 */
#include "journal.h"

#include "filesystem.h"
#include "nativename.h"

#include <QList>

#include <algorithm>

namespace tarvolin {

QByteArray programStateFolder()
{
    const QByteArray state = userStateFolder();
    return state.isEmpty() ? QByteArray() : state + "tarvolin" + separator;
}

QByteArray stateLine(char kind, std::initializer_list<QByteArrayView> fields)
{
    QByteArray text(1, kind);
    for (const QByteArrayView field : fields) {
        text += ' ';
        // The name "a b" becomes 612062; an empty field leaves just its blank, which split turns
        // back into an empty field, so the count of fields holds.
        text += field.toByteArray().toHex();
    }
    return text + '\n';
}

std::optional<StateLine> parseStateLine(QByteArrayView line)
{
    const QList<QByteArray> parts = line.toByteArray().split(' ');
    if (parts.size() < 2 || parts[0].size() != 1) {
        return std::nullopt;
    }
    StateLine parsed { parts[0][0], {} };
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const QByteArray &hex = parts[k];
        // fromHex skips characters that are no hex digits instead of failing, so a damaged field
        // has to be refused beforehand.
        if (hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            })) {
            return std::nullopt;
        }
        parsed.fields.push_back(QByteArray::fromHex(hex));
    }
    return parsed;
}

std::vector<StateLine> parseStateLines(QByteArrayView text)
{
    if (const qsizetype end = text.indexOf('\0'); end >= 0) {
        text.truncate(end);
    }
    std::vector<StateLine> lines;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = text.indexOf('\n', from);
        if (end < 0) {
            break;
        }
        // A malformed line is dropped alone; those after it are still read.
        if (std::optional<StateLine> line = parseStateLine(text.sliced(from, end - from))) {
            lines.push_back(std::move(*line));
        }
        from = end + 1;
    }
    return lines;
}

} // namespace tarvolin
