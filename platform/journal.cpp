#include "journal.h"

#include "filesystem.h"
#include "journalfile.h"
#include "nativename.h"

#include <QHashFunctions>
#include <QList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace tarvolin {
namespace {

// A journal of this form (a name ending with journalSuffix): records one after another, each a
// kind letter, fields and a line end. A name is kept as its bytes and ends with a separator, which
// no name holds; a number is written in the 64 digits of numberDigits and ends with a separator
// or the line end, neither of which is a digit. So a name may hold a line end: the next record
// begins where the fields of this one end.
//   L3/mode/undoes           the first line: the form, the run's mode and the run it undoes; its
//                            date and time are those of the journal's name
//   Droot/n/name/.../name/   the folder of the rows that follow: its root without the separator
//                            (empty for "/", "C:" for "C:\"), then n names down from there
//   Eup/n/name/.../name/     the same, named from the folder before: up, then n names down
//   Vdevice                  the device (volume) of the rows that follow, 0 until one is named
//   Uold/new/number          a rename; the file's number empty where its store keeps none
//   Kold/number              a rename to the old name with A-Z in lower case,
//   Gold/number              ... with a-z in upper case,
//   Wold/number              ... without its blanks
//   kold/patches/number      a rename to the old name with A-Z in lower case and then some of its
//   gold/patches/number      bytes changed (or A-Z in upper case): patches are offset:byte pairs,
//                            in numbers, joined by ',' ("1:2y" for the "Ü" of "Übersicht" made a
//                            "ü"), so that a change of case beyond ASCII costs a few bytes
//   S <hex> ...              a page the run rewrote: its fields in hex, as stateLine makes them
// (with the system's separator for "/"). No record holds a byte 0: the zeros behind the last one
// are the file's unwritten rest, and a record cut short while it was written reaches into them and
// is not read.
constexpr char compactForm[] = "3";
constexpr char numberDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";

struct CompactNumber
{
    explicit CompactNumber(quint64 number)
    {
        char *digit = digits + sizeof digits;
        do {
            *--digit = numberDigits[number % 64];
            number /= 64;
        } while (number != 0);
        begin = digit;
    }
    QByteArrayView view() const { return QByteArrayView(begin, digits + sizeof digits); }

    char digits[11];
    const char *begin = nullptr;
};

constexpr std::array<qint8, 256> digitValues = [] {
    std::array<qint8, 256> values {};
    values.fill(-1);
    for (size_t k = 0; k < 64; ++k) {
        values[uchar(numberDigits[k])] = qint8(k);
    }
    return values;
}();

std::optional<quint64> compactNumberOf(QByteArrayView field)
{
    if (field.isEmpty() || field.size() > 11) {
        return std::nullopt;
    }
    quint64 number = 0;
    for (const char c : field) {
        const qint8 value = digitValues[uchar(c)];
        if (value < 0 || number > (~quint64(0) >> 6)) {
            return std::nullopt;
        }
        number = number * 64 + quint64(value);
    }
    return number;
}

// The renames whose new name the kind letter tells from the old one. Fixed by the journal's form,
// not by the program's rules, so that a journal reads the same to every later program.
enum class Derived { None, Lower, Upper, WithoutBlanks, PatchedLower, PatchedUpper };

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

QByteArray derivedName(QByteArrayView oldName, Derived how)
{
    QByteArray name;
    name.reserve(oldName.size());
    for (const char c : oldName) {
        if (how == Derived::Lower || how == Derived::PatchedLower) {
            name += lowerAscii(c);
        } else if (how == Derived::Upper || how == Derived::PatchedUpper) {
            name += upperAscii(c);
        } else if (c != ' ') {
            name += c;
        }
    }
    return name;
}

// Where a name patched from the old one would cost more than the new name kept whole.
constexpr qsizetype patchesAtMost = 4;

// The bytes where newName differs from name, as the patches of a record; empty where they differ
// in more than patchesAtMost places.
QByteArray patchesOf(QByteArrayView name, QByteArrayView newName)
{
    QByteArray patches;
    qsizetype count = 0;
    for (qsizetype k = 0; k < name.size(); ++k) {
        if (name[k] == newName[k]) {
            continue;
        }
        if (++count > patchesAtMost) {
            return {};
        }
        if (!patches.isEmpty()) {
            patches += ',';
        }
        const CompactNumber offset { quint64(k) };
        const CompactNumber byte { quint64(uchar(newName[k])) };
        patches += offset.view();
        patches += ':';
        patches += byte.view();
    }
    return patches;
}

// name with the patches of a record applied; none where they do not fit it.
std::optional<QByteArray> patched(QByteArray name, QByteArrayView patches)
{
    for (qsizetype at = 0; at < patches.size();) {
        const qsizetype comma = patches.indexOf(',', at);
        const qsizetype end = comma < 0 ? patches.size() : comma;
        const QByteArrayView patch = patches.sliced(at, end - at);
        at = end + 1;
        const qsizetype colon = patch.indexOf(':');
        if (colon < 0) {
            return std::nullopt;
        }
        const std::optional<quint64> offset = compactNumberOf(patch.first(colon));
        const std::optional<quint64> byte = compactNumberOf(patch.sliced(colon + 1));
        if (!offset || !byte || *offset >= quint64(name.size()) || *byte == 0 || *byte > 255) {
            return std::nullopt;
        }
        name[qsizetype(*offset)] = char(*byte);
    }
    return name;
}

// How the new name follows from the old one, where a kind letter tells it; patches, of the
// patched ones.
Derived derivation(QByteArrayView oldName, QByteArrayView newName, QByteArray &patches)
{
    if (oldName.size() == newName.size()) {
        bool lower = true;
        bool upper = true;
        for (qsizetype k = 0; k < oldName.size() && (lower || upper); ++k) {
            lower = lower && newName[k] == lowerAscii(oldName[k]);
            upper = upper && newName[k] == upperAscii(oldName[k]);
        }
        if (lower || upper) {
            return lower ? Derived::Lower : Derived::Upper;
        }
        // A change of case beyond ASCII: the rule's name and the bytes it leaves different.
        for (const Derived how : { Derived::PatchedLower, Derived::PatchedUpper }) {
            patches = patchesOf(derivedName(oldName, how), newName);
            if (!patches.isEmpty()) {
                return how;
            }
        }
        return Derived::None;
    }
    qsizetype at = 0;
    for (const char c : oldName) {
        if (c == ' ') {
            continue;
        }
        if (at == newName.size() || newName[at] != c) {
            return Derived::None;
        }
        ++at;
    }
    return at == newName.size() ? Derived::WithoutBlanks : Derived::None;
}

bool isRowKind(char kind)
{
    return kind == 'U' || kind == 'K' || kind == 'G' || kind == 'W' || kind == 'k' || kind == 'g'
        || kind == 'S';
}

// The records of a journal of this form, one after another, up to its unwritten rest.
class CompactRecords
{
public:
    explicit CompactRecords(QByteArrayView text)
        : m_text(text.first(text.contains('\0') ? text.indexOf('\0') : text.size()))
    { }

    // Reads the next record whole: false at the end of what was written, at a record cut short
    // or of a kind this form does not know. The fields of 'D' are its root and names, of 'E' how
    // many up and its names, of 'S' the rest of its line.
    bool next()
    {
        fields.clear();
        if (m_at >= m_text.size()) {
            return false;
        }
        kind = m_text[m_at++];
        switch (kind) {
        case 'L':
        case 'U':
            return field(separator) && field(separator) && field('\n');
        case 'k':
        case 'g':
            return field(separator) && field(separator) && field('\n');
        case 'K':
        case 'G':
        case 'W':
            return field(separator) && field('\n');
        case 'V':
        case 'S':
            return field('\n');
        case 'D':
        case 'E':
            return field(separator) && names() && end();
        default:
            return false;
        }
    }

    char kind = 0;
    std::vector<QByteArrayView> fields;

private:
    bool field(char end)
    {
        const qsizetype to = m_text.indexOf(end, m_at);
        if (to < 0) {
            return false;
        }
        fields.push_back(m_text.sliced(m_at, to - m_at));
        m_at = to + 1;
        return true;
    }
    // A count, then as many names.
    bool names()
    {
        if (!field(separator)) {
            return false;
        }
        const std::optional<quint64> count = compactNumberOf(fields.back());
        fields.pop_back();
        // Each name takes two bytes at least.
        if (!count || *count > quint64(m_text.size() - m_at) / 2) {
            return false;
        }
        for (quint64 k = 0; k < *count; ++k) {
            if (!field(separator)) {
                return false;
            }
        }
        return true;
    }
    bool end()
    {
        if (m_at >= m_text.size() || m_text[m_at] != '\n') {
            return false;
        }
        ++m_at;
        return true;
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
};

// The second of the earlier forms: a folder may be named from the one before (an 'E' line), which
// a reader of the first form would take for another, so the first line tells the form and such a
// reader refuses the journal.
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

// How a record names folder after the folder before: how many folders up from that one, and
// where the names down begin in folder; none where it is named whole from its root.
struct FolderFromTheOneBefore
{
    qsizetype up;
    qsizetype from;
};
std::optional<FolderFromTheOneBefore> folderFromTheOneBefore(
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
    const qsizetype root = rootLength(folder);
    if (common < root) {
        return std::nullopt;
    }
    const qsizetype up = before.sliced(common).count(separator);
    // Named whole, the folder takes its path less a separator; from the one before, its path
    // from common on and the count of folders up with its separator.
    if (CompactNumber(quint64(up)).view().size() + 1 < common) {
        return FolderFromTheOneBefore { up, common };
    }
    return std::nullopt;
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
// A page's row, where it is plausible.
void readPage(StateLine &line, JournalRun &run)
{
    if (line.fields.size() != 6 && line.fields.size() != 10) {
        ++run.implausible;
        return;
    }
    bool sized = false;
    JournalPage page { std::move(line.fields[0]), std::move(line.fields[1]),
        std::move(line.fields[2]), std::move(line.fields[3]), line.fields[4].toLongLong(&sized),
        qUncompress(line.fields[5]), {}, {}, {} };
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
}

// A journal of the earlier forms, lines of hex fields.
Result<JournalRun> parseEarlierJournal(const QByteArray &id, QByteArrayView text)
{
    JournalRun run;
    run.id = id;
    // Line by line, so that only one line's fields are held at a time.
    if (const qsizetype end = text.indexOf('\0'); end >= 0) {
        text.truncate(end);
    }
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = text.indexOf('\n', from);
        if (end < 0) {
            break;
        }
        std::optional<StateLine> parsed = parseStateLine(text.sliced(from, end - from));
        from = end + 1;
        if (!parsed) {
            continue;
        }
        StateLine &line = *parsed;
        const std::vector<QByteArray> &fields = line.fields;
        if (line.kind == 'L' && run.date.isEmpty()
            && (fields.size() == 4 || (fields.size() == 5 && fields[4] == journalForm))) {
            run.date = fields[0];
            run.time = fields[1];
            run.mode = fields[2];
            run.undoes = fields[3];
        } else if (line.kind == 'D' && fields.size() == 1) {
            run.enterFolder(fields[0]);
        } else if (line.kind == 'E') {
            bool isNumber = false;
            const qsizetype up = fields.empty() ? -1 : fields.front().toLongLong(&isNumber);
            std::vector<QByteArrayView> names;
            for (size_t k = 1; k < fields.size(); ++k) {
                names.emplace_back(fields[k]);
            }
            run.enterFolderFrom(isNumber ? up : -1, names);
        } else if (line.kind == 'S') {
            readPage(line, run);
        } else if (line.kind == 'U' && (fields.size() == 2 || fields.size() == 4)) {
            std::optional<FileIdentity> identity;
            if (fields.size() == 4) {
                const std::optional<quint64> device = numberOf(fields[2]);
                const std::optional<quint64> inode = numberOf(fields[3]);
                if (!device || !inode) {
                    ++run.implausible;
                    continue;
                }
                identity = FileIdentity { *device, *inode };
            }
            run.addRow(fields[0], fields[1], identity);
        }
    }
    // A journal of another form, or no journal at all.
    if (run.date.isEmpty()) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::Untrusted };
    }
    return run;
}

// A journal of this form; its date and time are those of its name.
Result<JournalRun> parseJournal(const QByteArray &id, QByteArrayView text)
{
    const Failure untrusted { .kind = FailureKind::Other, .refusal = FailureReason::Untrusted };
    CompactRecords records(text);
    if (!records.next() || records.kind != 'L' || records.fields[0] != compactForm || id.size() < 15
        || id[8] != '-') {
        return untrusted;
    }
    JournalRun run;
    run.id = id;
    run.date = id.first(4) + '-' + id.sliced(4, 2) + '-' + id.sliced(6, 2);
    run.time = id.sliced(9, 2) + ':' + id.sliced(11, 2) + ':' + id.sliced(13, 2);
    run.mode = records.fields[1].toByteArray();
    run.undoes = records.fields[2].toByteArray();
    quint64 device = 0;
    while (records.next()) {
        const std::vector<QByteArrayView> &fields = records.fields;
        switch (records.kind) {
        case 'L':
            break;
        case 'D': {
            QByteArray folder = fields[0].toByteArray() + separator;
            for (auto name = fields.begin() + 1; name != fields.end(); ++name) {
                folder += *name;
                folder += separator;
            }
            run.enterFolder(folder);
            break;
        }
        case 'E': {
            const std::optional<quint64> up = compactNumberOf(fields[0]);
            run.enterFolderFrom(
                up && *up < quint64(1) << 31 ? qsizetype(*up) : -1, std::span(fields).subspan(1));
            break;
        }
        case 'V':
            device = compactNumberOf(fields[0]).value_or(0);
            break;
        case 'S':
            if (std::optional<StateLine> line = parseStateLine("S" + fields[0].toByteArray())) {
                readPage(*line, run);
            } else {
                ++run.implausible;
            }
            break;
        default: {
            const QByteArrayView number = fields.back();
            const std::optional<quint64> inode = compactNumberOf(number);
            if (!number.isEmpty() && !inode) {
                ++run.implausible;
                break;
            }
            const Derived how = records.kind == 'K' ? Derived::Lower
                : records.kind == 'G'               ? Derived::Upper
                : records.kind == 'W'               ? Derived::WithoutBlanks
                : records.kind == 'k'               ? Derived::PatchedLower
                : records.kind == 'g'               ? Derived::PatchedUpper
                                                    : Derived::None;
            std::optional<QByteArray> newName;
            switch (how) {
            case Derived::None:
                newName = fields[1].toByteArray();
                break;
            case Derived::Lower:
            case Derived::Upper:
            case Derived::WithoutBlanks:
                newName = derivedName(fields[0], how);
                break;
            case Derived::PatchedLower:
            case Derived::PatchedUpper:
                newName = patched(derivedName(fields[0], how), fields[1]);
                break;
            }
            if (!newName) {
                ++run.implausible;
                break;
            }
            run.addRow(fields[0], *newName,
                inode ? std::optional<FileIdentity>(FileIdentity { device, *inode })
                      : std::nullopt);
            break;
        }
        }
    }
    return run;
}

} // namespace

QByteArrayView journalStem(QByteArrayView name)
{
    for (const QByteArrayView suffix :
        { QByteArrayView(journalSuffix), QByteArrayView(earlierJournalSuffix) }) {
        if (name.endsWith(suffix)) {
            return name.chopped(suffix.size());
        }
    }
    return {};
}

bool isJournalName(QByteArrayView name)
{
    const QByteArrayView stem = journalStem(name);
    return stem.size() >= 16 + 4 + 1 && std::all_of(stem.begin(), stem.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-';
    });
}

std::optional<bool> holdsARow(QByteArrayView text, bool earlierForm)
{
    const bool unwrittenRest = text.contains('\0');
    if (earlierForm) {
        if (unwrittenRest) {
            text.truncate(text.indexOf('\0'));
        }
        // A page's row counts as much as a rename's: the run changed something to undo.
        if (text.startsWith("U ") || text.contains("\nU ") || text.startsWith("S ")
            || text.contains("\nS ")) {
            return true;
        }
        return unwrittenRest ? std::optional<bool>(false) : std::nullopt;
    }
    CompactRecords records(text);
    while (records.next()) {
        if (isRowKind(records.kind)) {
            return true;
        }
    }
    // Without the unwritten rest, the text may end inside a record that goes on behind it.
    return unwrittenRest ? std::optional<bool>(false) : std::nullopt;
}

qint64 journalCapacity(qint64 capacity, qint64 needed)
{
    while (capacity < needed) {
        capacity += std::clamp(capacity, firstJournalPart, largestJournalPart);
    }
    return capacity;
}

qint64 recordLength(std::span<const QByteArrayView> pieces)
{
    qint64 length = 0;
    for (const QByteArrayView piece : pieces) {
        length += piece.size();
    }
    return length;
}

void writeRecord(char *out, std::span<const QByteArrayView> pieces)
{
    // Straight into the file's memory or buffer: a row costs no allocation.
    for (const QByteArrayView piece : pieces) {
        // An empty piece may have no bytes at all to copy from.
        if (!piece.isEmpty()) {
            std::memcpy(out, piece.data(), size_t(piece.size()));
            out += piece.size();
        }
    }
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
    // The date and time are read from the journal's name.
    const char formField[] = { 'L', compactForm[0], separator };
    const char modeEnd[] = { separator };
    const std::array<QByteArrayView, 5> first { QByteArrayView(formField, 3), m_mode,
        QByteArrayView(modeEnd, 1), m_undoes, "\n" };
    if (const Result<qint64> started = (*made)->add(first, rowSlack); !started) {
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
        const std::optional<FolderFromTheOneBefore> near = folderFromTheOneBefore(m_folder, folder);
        const qsizetype from = near ? near->from : rootLength(folder);
        const CompactNumber up(near ? quint64(near->up) : 0);
        const CompactNumber count(quint64(folder.sliced(from).count(separator)));
        const QByteArrayView first = near ? up.view() : folder.first(from - 1);
        const char kind = near ? 'E' : 'D';
        const std::array<QByteArrayView, 7> pieces { QByteArrayView(&kind, 1), first,
            QByteArrayView(&separator, 1), count.view(), QByteArrayView(&separator, 1),
            folder.sliced(from), "\n" };
        if (const Result<qint64> named = m_file->add(pieces, rowSlack); !named) {
            return journalFailure(named.failure());
        }
        m_folder = folder.toByteArray();
    }
    // The row a rewrite puts in its place names the file's new name in full, where this one may
    // derive it from the old name.
    return addRow(oldName, newName, identity, rowSlack + newName.size());
}

Result<qint64> RunJournal::addRow(QByteArrayView oldName, QByteArrayView newName,
    const std::optional<FileIdentity> &identity, qint64 slack)
{
    const QByteArrayView end(&separator, 1);
    if (identity && identity->device != m_device) {
        const CompactNumber device(identity->device);
        const std::array<QByteArrayView, 3> pieces { "V", device.view(), "\n" };
        if (const Result<qint64> named = m_file->add(pieces, slack); !named) {
            return journalFailure(named.failure());
        }
        m_device = identity->device;
    }
    const CompactNumber inode(identity ? identity->inode : 0);
    const QByteArrayView number = identity ? inode.view() : QByteArrayView();
    Result<qint64> mark = Failure {};
    QByteArray patches;
    switch (const Derived how = derivation(oldName, newName, patches)) {
    case Derived::None: {
        const std::array<QByteArrayView, 7> pieces { "U", oldName, end, newName, end, number,
            "\n" };
        mark = m_file->add(pieces, slack);
        break;
    }
    case Derived::Lower:
    case Derived::Upper:
    case Derived::WithoutBlanks: {
        const char *kind = how == Derived::Lower ? "K" : how == Derived::Upper ? "G" : "W";
        const std::array<QByteArrayView, 5> pieces { kind, oldName, end, number, "\n" };
        mark = m_file->add(pieces, slack);
        break;
    }
    case Derived::PatchedLower:
    case Derived::PatchedUpper: {
        const std::array<QByteArrayView, 7> pieces { how == Derived::PatchedLower ? "k" : "g",
            oldName, end, patches, end, number, "\n" };
        mark = m_file->add(pieces, slack);
        break;
    }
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
    // Its fields are not names: kept in hex, which holds no byte a record ends at.
    const QByteArray line = stateLine('S',
        { page.folder, page.name, page.temporary, page.newHash, size, compressed, oldDevice.view(),
            oldInode.view(), newDevice.view(), newInode.view() });
    const std::array<QByteArrayView, 1> pieces { line };
    if (!m_file->add(pieces, rowSlack)) {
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
    if (!isJournalName(id + journalSuffix)) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::NotFound };
    }
    Result<QByteArray> text = journalText(id + journalSuffix);
    if (text) {
        return parseJournal(id, *text);
    }
    // Else a journal of an earlier form, which the user's state folder may still hold.
    if (reasonOf(text.failure()) == FailureReason::NotFound) {
        if (const Result<QByteArray> earlier = journalText(id + earlierJournalSuffix);
            earlier || reasonOf(earlier.failure()) != FailureReason::NotFound) {
            return earlier ? parseEarlierJournal(id, *earlier)
                           : Result<JournalRun>(earlier.failure());
        }
    }
    return text.failure();
}

std::vector<JournalRun> recentRuns()
{
    std::vector<JournalRun> runs;
    std::vector<QByteArray> names = journalNames();
    std::reverse(names.begin(), names.end());
    for (const QByteArray &name : names) {
        Result<JournalRun> run = readJournal(journalStem(name).toByteArray());
        // A run that renamed nothing and mended no page has nothing to undo.
        if (run && (!run->empty() || !run->pages.empty())) {
            runs.push_back(std::move(run).value());
        }
    }
    return runs;
}

namespace {

size_t entryKey(qint32 parent, QByteArrayView name)
{
    return qHashMulti(0, parent, name);
}

} // namespace

qint32 JournalRun::knownEntry(qint32 parent, QByteArrayView name) const
{
    for (auto [at, end] = m_byName.equal_range(entryKey(parent, name)); at != end; ++at) {
        const FolderEntry &known = m_folders[size_t(at->second)];
        if (known.parent == parent
            && QByteArrayView(m_names).sliced(known.nameAt, known.nameSize) == name) {
            return at->second;
        }
    }
    return -1;
}

qint32 JournalRun::entry(qint32 parent, QByteArrayView name)
{
    if (const qint32 known = knownEntry(parent, name); known >= 0) {
        return known;
    }
    const size_t key = entryKey(parent, name);
    const auto index = qint32(m_folders.size());
    if (parent < 0) {
        m_folders.push_back({ -1, 0, m_names.size(), name.size(), name.size() });
    } else {
        const FolderEntry &up = m_folders[size_t(parent)];
        m_folders.push_back(
            { parent, up.depth + 1, m_names.size(), name.size(), up.pathSize + name.size() + 1 });
    }
    m_names += name;
    m_byName.emplace(key, index);
    return index;
}

void JournalRun::enterFolder(QByteArrayView folder)
{
    m_folder = -1;
    if (!plausibleFolder(folder)) {
        return;
    }
    const qsizetype root = rootLength(folder);
    qint32 at = entry(-1, folder.first(root));
    for (qsizetype from = root; from < folder.size();) {
        const qsizetype end = folder.indexOf(separator, from);
        at = entry(at, folder.sliced(from, end - from));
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
        at = entry(at, name);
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
        for (qint32 at = folder; at >= 0; at = m_folders[size_t(at)].parent) {
            const FolderEntry &known = m_folders[size_t(at)];
            const qsizetype offset
                = known.parent < 0 ? 0 : m_folders[size_t(known.parent)].pathSize;
            std::copy_n(m_names.constData() + known.nameAt, known.nameSize, path.data() + offset);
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

bool JournalRun::renamedIn(QByteArrayView folder) const
{
    if (!plausibleFolder(folder)) {
        return false;
    }
    const qsizetype root = rootLength(folder);
    qint32 at = knownEntry(-1, folder.first(root));
    for (qsizetype from = root; at >= 0 && from < folder.size();) {
        const qsizetype end = folder.indexOf(separator, from);
        at = knownEntry(at, folder.sliced(from, end - from));
        from = end + 1;
    }
    return at >= 0 && std::any_of(m_rows.begin(), m_rows.end(), [&](const Row &row) {
        return row.folder == at;
    });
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
