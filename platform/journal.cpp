#include "journal.h"

#include "filesystem.h"
#include "journalfile.h"
#include "nativename.h"

#include <QList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace tarvolin {
namespace {

// Each byte's two hex digits, looked up at once.
constexpr std::array<std::array<char, 2>, 256> hexPairs = [] {
    constexpr char digits[] = "0123456789abcdef";
    std::array<std::array<char, 2>, 256> pairs {};
    for (size_t b = 0; b < pairs.size(); ++b) {
        pairs[b] = { digits[b >> 4], digits[b & 0xf] };
    }
    return pairs;
}();

// The form of the journals this program writes: a folder may be named from the one before
// (an 'E' line), which a reader of the first form would take for another, so the first line
// tells the form and such a reader refuses the journal.
constexpr char journalForm[] = "2";

// An absolute folder as a run names it: from "/" on Linux, from a drive's root on Windows, and
// plain names below it.
bool plausibleFolder(QByteArrayView folder)
{
    const qsizetype root = rootLength(folder);
    if (root == 0 || (separator == '\\' && root != 3) || !folder.endsWith(separator)
        || folder.contains('\0')) {
        return false;
    }
    for (qsizetype from = root; from < folder.size();) {
        const qsizetype end = folder.indexOf(separator, from);
        if (!isPlainName(folder.sliced(from, end - from))) {
            return false;
        }
        from = end + 1;
    }
    return true;
}

// The 'E' line's fields for folder, named from the folder before: how many folders up, then the
// names down; none where the 'D' line, which names it whole, is no longer, or where the two lie
// under other roots (another drive).
std::optional<std::vector<QByteArray>> folderFromTheOneBefore(
    QByteArrayView before, QByteArrayView folder)
{
    if (before.isEmpty()) {
        return std::nullopt;
    }
    qsizetype common = 0;
    for (qsizetype k = 0; k < std::min(before.size(), folder.size()) && before[k] == folder[k];
         ++k) {
        if (folder[k] == separator) {
            common = k + 1;
        }
    }
    if (common < rootLength(folder)) {
        return std::nullopt;
    }
    const qsizetype up = before.sliced(common).count(separator);
    std::vector<QByteArray> fields { QByteArray::number(up) };
    qsizetype length = 1 + 2 * fields.front().size();
    for (qsizetype from = common; from < folder.size();) {
        const qsizetype end = folder.indexOf(separator, from);
        fields.push_back(folder.sliced(from, end - from).toByteArray());
        length += 1 + 2 * (end - from);
        from = end + 1;
    }
    if (length >= 1 + 2 * folder.size()) {
        return std::nullopt;
    }
    return fields;
}

// The folder an 'E' line names from the folder before it; empty where it names none.
QByteArray folderNamedFrom(const QByteArray &before, const std::vector<QByteArray> &fields)
{
    bool isNumber = false;
    const qsizetype up = fields.empty() ? -1 : fields.front().toLongLong(&isNumber);
    if (!isNumber || up < 0 || up >= before.count(separator)) {
        return {};
    }
    QByteArray folder = before;
    for (qsizetype k = 0; k < up; ++k) {
        folder.truncate(folder.lastIndexOf(separator, folder.size() - 2) + 1);
    }
    for (size_t k = 1; k < fields.size(); ++k) {
        if (!isPlainName(fields[k])) {
            return {};
        }
        folder += fields[k] + separator;
    }
    return folder;
}

// A number as a journal's field holds it: its decimal digits.
struct NumberField
{
    explicit NumberField(quint64 number)
    {
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
        length = end.ptr - digits;
    }
    QByteArrayView view() const { return QByteArrayView(digits, length); }

    char digits[24];
    qsizetype length = 0;
};

std::optional<quint64> numberOf(const QByteArray &field)
{
    quint64 number = 0;
    const std::from_chars_result end
        = std::from_chars(field.constData(), field.constData() + field.size(), number);
    if (field.isEmpty() || end.ec != std::errc() || end.ptr != field.constData() + field.size()) {
        return std::nullopt;
    }
    return number;
}

Failure journalFailure(Failure failure)
{
    if (failure.site != FailureSite::StateFolder) {
        failure.site = FailureSite::Journal;
    }
    return failure;
}

// A journal's text as its run: its first line, and the rows that are plausible.
Result<JournalRun> parseJournal(const QByteArray &id, QByteArrayView text)
{
    JournalRun run;
    run.id = id;
    QByteArray rowFolder;
    bool folderPlausible = false;
    for (StateLine &line : parseStateLines(text)) {
        if (line.kind == 'L' && run.date.isEmpty()
            && (line.fields.size() == 4
                || (line.fields.size() == 5 && line.fields[4] == journalForm))) {
            run.date = line.fields[0];
            run.time = line.fields[1];
            run.mode = line.fields[2];
            run.undoes = line.fields[3];
        } else if (line.kind == 'D' && line.fields.size() == 1) {
            rowFolder = std::move(line.fields[0]);
            folderPlausible = plausibleFolder(rowFolder);
        } else if (line.kind == 'E') {
            rowFolder = folderNamedFrom(rowFolder, line.fields);
            folderPlausible = plausibleFolder(rowFolder);
        } else if (line.kind == 'S' && (line.fields.size() == 6 || line.fields.size() == 10)) {
            bool sized = false;
            JournalPage page { std::move(line.fields[0]), std::move(line.fields[1]),
                std::move(line.fields[2]), std::move(line.fields[3]),
                line.fields[4].toLongLong(&sized), qUncompress(line.fields[5]), {}, {}, {} };
            bool identified = true;
            if (line.fields.size() == 10) {
                std::optional<quint64> numbers[4];
                for (int k = 0; k < 4; ++k) {
                    numbers[k] = numberOf(line.fields[6 + k]);
                    identified = identified && numbers[k];
                }
                page.oldIdentity = { numbers[0].value_or(0), numbers[1].value_or(0) };
                page.newIdentity = { numbers[2].value_or(0), numbers[3].value_or(0) };
            }
            if (identified && plausibleFolder(page.folder) && isPlainName(page.name)
                && isPlainName(page.temporary) && page.newHash.size() == 32 && sized
                && !page.oldContent.isEmpty()) {
                run.pages.push_back(std::move(page));
            } else {
                ++run.implausible;
            }
        } else if (line.kind == 'U' && (line.fields.size() == 2 || line.fields.size() == 4)) {
            JournalRow row { rowFolder, std::move(line.fields[0]), std::move(line.fields[1]), {} };
            bool identified = true;
            if (line.fields.size() == 4) {
                const std::optional<quint64> device = numberOf(line.fields[2]);
                const std::optional<quint64> inode = numberOf(line.fields[3]);
                identified = device && inode;
                row.identity = FileIdentity { device.value_or(0), inode.value_or(0) };
            }
            if (identified && folderPlausible && isPlainName(row.oldName)
                && isPlainName(row.newName) && row.oldName != row.newName) {
                run.rows.push_back(std::move(row));
            } else {
                ++run.implausible;
            }
        }
    }
    // A journal of another form, or no journal at all.
    if (run.date.isEmpty()) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::Untrusted };
    }
    return run;
}

} // namespace

bool isJournalName(QByteArrayView name)
{
    if (!name.endsWith(journalSuffix) || name.size() < 16 + 4 + 1) {
        return false;
    }
    const QByteArrayView stem = name.chopped(qsizetype(sizeof journalSuffix) - 1);
    return std::all_of(
        stem.begin(), stem.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

bool holdsARow(QByteArrayView text)
{
    if (const qsizetype end = text.indexOf('\0'); end >= 0) {
        text.truncate(end);
    }
    // A page's row counts as much as a rename's: the run changed something to undo.
    return text.startsWith("U ") || text.contains("\nU ") || text.startsWith("S ")
        || text.contains("\nS ");
}

qint64 journalCapacity(qint64 capacity, qint64 needed)
{
    while (capacity < needed) {
        capacity += std::clamp(capacity, firstJournalPart, largestJournalPart);
    }
    return capacity;
}

qint64 stateLineLength(std::span<const QByteArrayView> fields)
{
    qint64 length = 2;
    for (const QByteArrayView field : fields) {
        length += 1 + 2 * field.size();
    }
    return length;
}

void writeStateLine(char *out, char kind, std::span<const QByteArrayView> fields)
{
    // Straight into the file's memory or buffer: a row costs no allocation.
    *out++ = kind;
    for (const QByteArrayView field : fields) {
        *out++ = ' ';
        for (const char c : field) {
            std::memcpy(out, hexPairs[uchar(c)].data(), 2);
            out += 2;
        }
    }
    *out = '\n';
}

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

RunJournal::RunJournal(QByteArray mode, QByteArray undoes)
    : m_mode(std::move(mode))
    , m_undoes(std::move(undoes))
{ }

RunJournal::~RunJournal()
{
    // A run that renamed nothing and mended no page leaves no run to undo.
    if (m_file && m_rows == 0) {
        m_file->remove();
    }
}

Status RunJournal::start()
{
    if (m_file) {
        return {};
    }
    if (m_failure) {
        return *m_failure;
    }
    QByteArray date;
    QByteArray time;
    Result<std::unique_ptr<JournalFile>> made = JournalFile::make(date, time);
    if (!made) {
        m_failure = journalFailure(made.failure());
        return *m_failure;
    }
    const std::array<QByteArrayView, 5> first { date, time, m_mode, m_undoes, journalForm };
    if (const Result<qint64> started = (*made)->add('L', first, rowSlack); !started) {
        (*made)->remove();
        m_failure = journalFailure(started.failure());
        return *m_failure;
    }
    m_file = std::move(made).value();
    return {};
}

Result<qint64> RunJournal::add(QByteArrayView folder, QByteArrayView oldName,
    QByteArrayView newName, const std::optional<FileIdentity> &identity)
{
    if (const Status started = start(); !started) {
        return started.failure();
    }
    // The folder goes in once for all the renames in it that follow, named from the one before
    // where that is shorter: a tree's folders follow each other, and a deep one's path is long.
    if (folder != m_folder) {
        const std::optional<std::vector<QByteArray>> near
            = folderFromTheOneBefore(m_folder, folder);
        std::vector<QByteArrayView> fields;
        if (near) {
            fields.assign(near->begin(), near->end());
        } else {
            fields.push_back(folder);
        }
        if (const Result<qint64> named = m_file->add(near ? 'E' : 'D', fields, rowSlack); !named) {
            return journalFailure(named.failure());
        }
        m_folder = folder.toByteArray();
    }
    return addRow(oldName, newName, identity, rowSlack);
}

Result<qint64> RunJournal::addRow(QByteArrayView oldName, QByteArrayView newName,
    const std::optional<FileIdentity> &identity, qint64 slack)
{
    Result<qint64> mark = Failure {};
    if (identity) {
        const NumberField device(identity->device);
        const NumberField inode(identity->inode);
        const std::array<QByteArrayView, 4> fields { oldName, newName, device.view(),
            inode.view() };
        mark = m_file->add('U', fields, slack);
    } else {
        const std::array<QByteArrayView, 2> fields { oldName, newName };
        mark = m_file->add('U', fields, slack);
    }
    if (!mark) {
        return journalFailure(mark.failure());
    }
    ++m_rows;
    return mark;
}

bool RunJournal::keepsPages()
{
    return true;
}

bool RunJournal::addPage(const JournalPage &page)
{
    if (!start()) {
        return false;
    }
    // Pages are mostly text: kept compressed.
    const NumberField oldDevice(page.oldIdentity.device);
    const NumberField oldInode(page.oldIdentity.inode);
    const NumberField newDevice(page.newIdentity.device);
    const NumberField newInode(page.newIdentity.inode);
    const QByteArray compressed
        = page.oldCompressed.isEmpty() ? qCompress(page.oldContent) : page.oldCompressed;
    const QByteArray size = QByteArray::number(page.newSize);
    const std::array<QByteArrayView, 10> fields { page.folder, page.name, page.temporary,
        page.newHash, size, compressed, oldDevice.view(), oldInode.view(), newDevice.view(),
        newInode.view() };
    if (!m_file->add('S', fields, rowSlack)) {
        return false;
    }
    ++m_rows;
    return true;
}

void RunJournal::cutBack(qint64 mark)
{
    if (m_file) {
        m_file->cutBack(mark);
        --m_rows;
    }
}

Result<qint64> RunJournal::rewrite(qint64 mark, QByteArrayView oldName, QByteArrayView newName,
    const std::optional<FileIdentity> &identity)
{
    if (!m_file) {
        return journalFailure(
            Failure { .kind = FailureKind::Other, .refusal = FailureReason::NotFound });
    }
    cutBack(mark);
    // In the room the row before kept behind it.
    return addRow(oldName, newName, identity, 0);
}

QByteArray RunJournal::id() const
{
    return m_file ? m_file->id() : QByteArray();
}

Result<JournalRun> readJournal(const QByteArray &id)
{
    const QByteArray name = id + journalSuffix;
    if (!isJournalName(name)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NotFound };
    }
    const Result<QByteArray> text = journalText(name);
    if (!text) {
        return text.failure();
    }
    return parseJournal(id, *text);
}

std::vector<JournalRun> recentRuns()
{
    std::vector<JournalRun> runs;
    std::vector<QByteArray> names = journalNames();
    std::reverse(names.begin(), names.end());
    for (const QByteArray &name : names) {
        Result<JournalRun> run = readJournal(name.chopped(qsizetype(sizeof journalSuffix) - 1));
        // A run that renamed nothing and mended no page has nothing to undo.
        if (run && (!run->rows.empty() || !run->pages.empty())) {
            runs.push_back(std::move(run).value());
        }
    }
    return runs;
}

} // namespace tarvolin
