#include "sitepath.h"

#include "platform/nativename.h"

#include <QList>

namespace tarvolin {
namespace {

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the text starts with a scheme and its colon, as "mailto:" or "http:".
bool hasScheme(QByteArrayView text)
{
    if (text.isEmpty() || !isAsciiAlpha(text[0])) {
        return false;
    }
    for (qsizetype k = 1; k < text.size(); ++k) {
        const char c = text[k];
        if (c == ':') {
            return true;
        }
        if (!isAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        return (c | 0x20) - 'a' + 10;
    }
    return -1;
}

QByteArray percentDecoded(QByteArrayView segment)
{
    QByteArray bytes;
    bytes.reserve(segment.size());
    for (qsizetype k = 0; k < segment.size(); ++k) {
        if (segment[k] == '%' && k + 2 < segment.size() && hexValue(segment[k + 1]) >= 0
            && hexValue(segment[k + 2]) >= 0) {
            bytes += char(hexValue(segment[k + 1]) * 16 + hexValue(segment[k + 2]));
            k += 2;
        } else {
            bytes += segment[k];
        }
    }
    return bytes;
}

bool isSingleDot(QByteArrayView segment)
{
    return segment == "." || segment.compare("%2e", Qt::CaseInsensitive) == 0;
}

bool isDoubleDot(QByteArrayView segment)
{
    return segment == ".." || segment.compare(".%2e", Qt::CaseInsensitive) == 0
        || segment.compare("%2e.", Qt::CaseInsensitive) == 0
        || segment.compare("%2e%2e", Qt::CaseInsensitive) == 0;
}

// The reference as a URL parser takes it: C0 controls and blanks around it dropped, tabs and
// line ends inside it too, and "\\" a "/" as in every http URL. at, where given, gets for each
// byte of the text where it stands in reference.
QByteArray cleaned(QByteArrayView reference, std::vector<qsizetype> *at)
{
    qsizetype start = 0;
    qsizetype end = reference.size();
    while (start < end && static_cast<unsigned char>(reference[start]) <= 0x20) {
        ++start;
    }
    while (end > start && static_cast<unsigned char>(reference[end - 1]) <= 0x20) {
        --end;
    }
    QByteArray text;
    text.reserve(end - start);
    for (qsizetype k = start; k < end; ++k) {
        const char c = reference[k];
        if (c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        text += c == '\\' ? '/' : c;
        if (at) {
            at->push_back(k);
        }
    }
    return text;
}

} // namespace

std::optional<SitePath> sitePath(QByteArrayView reference, const std::vector<QByteArray> &folder,
    std::vector<std::pair<qsizetype, qsizetype>> *sources)
{
    std::vector<qsizetype> at;
    QByteArray text = cleaned(reference, sources ? &at : nullptr);
    if (hasScheme(text) || text.startsWith("//")) {
        return std::nullopt;
    }
    if (const qsizetype cut = text.indexOf('?'), hash = text.indexOf('#'); cut >= 0 || hash >= 0) {
        text.truncate(cut < 0 ? hash : hash < 0 ? cut : qMin(cut, hash));
    }
    if (text.isEmpty()) {
        // The page itself.
        return std::nullopt;
    }
    SitePath path;
    const bool fromRoot = text.startsWith('/');
    if (!fromRoot) {
        path.names = folder;
    }
    if (sources) {
        sources->assign(path.names.size(), { -1, -1 });
    }
    const QByteArrayView rest = QByteArrayView(text).sliced(fromRoot ? 1 : 0);
    qsizetype start = 0;
    while (start <= rest.size()) {
        qsizetype end = rest.indexOf('/', start);
        const bool last = end < 0;
        if (last) {
            end = rest.size();
        }
        const QByteArrayView segment = rest.sliced(start, end - start);
        if (isDoubleDot(segment)) {
            if (path.names.empty()) {
                // Above the root: on the server that is a URL path of its own only where the
                // site is not the server's root, and either way not one of the site's files.
                if (!fromRoot) {
                    return std::nullopt;
                }
            } else {
                path.names.pop_back();
                if (sources) {
                    sources->pop_back();
                }
            }
            path.folder = true;
        } else if (isSingleDot(segment)) {
            path.folder = true;
        } else if (segment.isEmpty()) {
            // "a//b" is "a/b" to a server that maps its URLs onto folders.
            path.folder = path.folder || last;
        } else {
            path.names.push_back(percentDecoded(segment));
            if (sources) {
                // In reference: from the first byte of the segment to just after its last.
                const qsizetype first = (fromRoot ? 1 : 0) + start;
                const qsizetype last = first + segment.size() - 1;
                sources->emplace_back(at[size_t(first)], at[size_t(last)] + 1);
            }
            path.folder = false;
        }
        start = end + 1;
    }
    return path;
}

std::vector<QByteArray> folderNames(QByteArrayView folderPath)
{
    std::vector<QByteArray> names;
    for (QByteArray &name : folderPath.toByteArray().split('/')) {
        if (!name.isEmpty()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

QByteArray siteForm(QByteArrayView systemPath)
{
    // A name holds no separator of its system, and on Windows none holds a "/" either.
    QByteArray path = systemPath.toByteArray();
    return separator == '/' ? path : path.replace(separator, '/');
}

QByteArray systemForm(QByteArrayView sitePath)
{
    QByteArray path = sitePath.toByteArray();
    return separator == '/' ? path : path.replace('/', separator);
}

} // namespace tarvolin
