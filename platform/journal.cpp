#include "journal.h"

#include "filesystem.h"
#include "nativename.h"

#include <QHashFunctions>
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
        if (std::optional<StateLine> line = parseStateLine(text.sliced(from, end - from))) {
            lines.push_back(std::move(*line));
        }
        from = end + 1;
    }
    return lines;
}

namespace {

size_t entryKey(qint32 parent, QByteArrayView name)
{
    return qHashMulti(0, parent, name);
}

} // namespace

qint32 JournalRun::child(qint32 parent, QByteArrayView name)
{
    const size_t key = entryKey(parent, name);
    for (auto [at, end] = m_byName.equal_range(key); at != end; ++at) {
        const FolderEntry &entry = m_folders[size_t(at->second)];
        if (entry.parent == parent
            && QByteArrayView(m_names).sliced(entry.nameAt, entry.nameSize) == name) {
            return at->second;
        }
    }
    const FolderEntry &up = m_folders[size_t(parent)];
    const auto index = qint32(m_folders.size());
    m_folders.push_back(
        { parent, up.depth + 1, m_names.size(), name.size(), up.pathSize + name.size() + 1 });
    m_names += name;
    m_byName.emplace(key, index);
    return index;
}

void JournalRun::enterFolder(QByteArrayView folder)
{
    m_folder = -1;
    if (!folder.startsWith(separator) || !folder.endsWith(separator)) {
        return;
    }
    if (m_folders.empty()) {
        m_folders.push_back({ -1, 0, 0, 0, 1 });
    }
    qint32 at = 0;
    for (qsizetype from = 1; from < folder.size();) {
        const qsizetype end = folder.indexOf(separator, from);
        const QByteArrayView name = folder.sliced(from, end - from);
        if (!isPlainName(name)) {
            return;
        }
        at = child(at, name);
        from = end + 1;
    }
    m_folder = at;
}

void JournalRun::enterFolderFrom(qsizetype up, std::span<const QByteArrayView> names)
{
    if (m_folder < 0 || up < 0 || up > m_folders[size_t(m_folder)].depth
        || !std::all_of(names.begin(), names.end(), isPlainName)) {
        m_folder = -1;
        return;
    }
    qint32 at = m_folder;
    for (qsizetype k = 0; k < up; ++k) {
        at = m_folders[size_t(at)].parent;
    }
    for (const QByteArrayView name : names) {
        at = child(at, name);
    }
    m_folder = at;
}

void JournalRun::addRow(
    QByteArrayView oldName, QByteArrayView newName, const std::optional<FileIdentity> &identity)
{
    if (m_folder < 0 || !isPlainName(oldName) || !isPlainName(newName) || oldName == newName) {
        ++implausible;
        return;
    }
    m_rows.push_back({ m_names.size(), qint32(oldName.size()), qint32(newName.size()), m_folder,
        identity.has_value(), identity.value_or(FileIdentity {}) });
    m_names += oldName;
    m_names += newName;
}

QByteArray JournalRun::pathOf(qint32 folder) const
{
    if (folder != m_shownFolder) {
        QByteArray path(m_folders[size_t(folder)].pathSize, separator);
        for (qint32 at = folder; at > 0; at = m_folders[size_t(at)].parent) {
            const FolderEntry &entry = m_folders[size_t(at)];
            std::copy_n(m_names.constData() + entry.nameAt, entry.nameSize,
                path.data() + m_folders[size_t(entry.parent)].pathSize);
        }
        m_shownFolder = folder;
        m_shownPath = std::move(path);
    }
    return m_shownPath;
}

QByteArray JournalRun::folderOf(qsizetype k) const
{
    return pathOf(m_rows[size_t(k)].folder);
}

JournalRow JournalRun::row(qsizetype k) const
{
    const Row &row = m_rows[size_t(k)];
    return JournalRow { pathOf(row.folder), m_names.sliced(row.at, row.oldSize),
        m_names.sliced(row.at + row.oldSize, row.newSize),
        row.identified ? std::optional<FileIdentity>(row.identity) : std::nullopt };
}

std::vector<JournalRow> JournalRun::rows() const
{
    std::vector<JournalRow> all;
    all.reserve(m_rows.size());
    for (qsizetype k = 0; k < size(); ++k) {
        all.push_back(row(k));
    }
    return all;
}

qsizetype JournalRun::folderCount() const
{
    std::vector<bool> seen(m_folders.size());
    qsizetype count = 0;
    for (const Row &row : m_rows) {
        if (!seen[size_t(row.folder)]) {
            seen[size_t(row.folder)] = true;
            ++count;
        }
    }
    return count;
}

QByteArray JournalRun::outermostFolder() const
{
    if (m_rows.empty()) {
        return {};
    }
    const auto outermost
        = std::min_element(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
              return m_folders[size_t(a.folder)].pathSize < m_folders[size_t(b.folder)].pathSize;
          });
    return pathOf(outermost->folder);
}

} // namespace tarvolin
