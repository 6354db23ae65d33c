#include "renamelog.h"

#include "logfield.h"
#include "renameview.h"
#include "runplace.h"

#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/nativename.h"

#include <cstring>

namespace tarvolin {
namespace {

// Fields stand in print zones of 14 columns; every line ends with CR LF.
constexpr qsizetype zoneWidth = 14;

QByteArray zones(std::initializer_list<QByteArrayView> fields)
{
    // Measured first, then written in place: a run writes one row a file.
    qsizetype column = 0;
    const auto last = fields.end() - 1;
    for (auto field = fields.begin(); field != last; ++field) {
        column += field->size();
        column += zoneWidth - column % zoneWidth;
    }
    QByteArray line(column + last->size() + 2, ' ');
    char *out = line.data();
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        std::memcpy(out, field->data(), size_t(field->size()));
        out += field->size();
        if (field != last) {
            out += zoneWidth - (out - line.constData()) % zoneWidth;
        }
    }
    out[0] = '\r';
    out[1] = '\n';
    return line;
}

// Writes n into the width places from out on, with leading zeros; returns the place after.
char *digits(char *out, int n, int width)
{
    for (int k = width - 1; k >= 0; --k) {
        out[k] = char('0' + n % 10);
        n /= 10;
    }
    return out + width;
}

} // namespace

QByteArray logFolder(const QByteArray &programFolder)
{
    // A system-wide install's folder is writable for root alone, and a log of root's there would
    // outlive the package. On a stick that keeps no owners (Windows' FAT) anyone may change the
    // log, and its owner could not be checked.
    if (!isSystemSoftwareFolder(programFolder) && canWriteIn(programFolder)
        && ownersKnownIn(programFolder)) {
        return programFolder;
    }
    // Made, as the journals' folder is, only where no one else may change it.
    QByteArray own = programStateFolder();
    if (own.isEmpty() || !openProgramStateFolder(true) || !canWriteIn(own)) {
        return programFolder;
    }
    return own;
}

QByteArray logFolderFor(const Result<QByteArray> &programFolder)
{
    return logFolder(programFolder ? withTrailingSeparator(*programFolder) : QByteArray());
}

RenameLog::RenameLog(RunPlace &place, RenameView &view, const Clock &clock)
    : m_place(place)
    , m_view(view)
    , m_clock(clock)
{ }

QByteArray RenameLog::path() const
{
    return m_place.programmpfad + logFileName;
}

QByteArray logHeader()
{
    return zones({ "[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]" })
        + zones({ "[Datum]", "[Zeit]", "[Pfad und Originalname]" });
}

Status RenameLog::log_neu()
{
    return write(logHeader());
}

Status RenameLog::logleerzeichen(const QByteArray &datei)
{
    const LocalTime now = m_clock.localNow();
    char zeit[5];
    *digits(zeit, now.hour, 2) = ':';
    digits(zeit + 3, now.minute, 2);
    char datum[10];
    *digits(datum, now.day, 2) = '.';
    *digits(datum + 3, now.month, 2) = '.';
    digits(datum + 6, now.year, 4);
    // Most rows of a run share the minute: kept rather than made anew.
    if (m_zeit != QByteArrayView(zeit, sizeof zeit)) {
        m_zeit = QByteArray(zeit, sizeof zeit);
    }
    if (m_datum != QByteArrayView(datum, sizeof datum)) {
        m_datum = QByteArray(datum, sizeof datum);
    }
    // The old path goes in as the bytes the file system stores, so that it names the file exactly;
    // quoted where a control byte in it could split the row.
    return write(zones({ m_datum, m_zeit, logField(datei) }));
}

void RenameLog::takeBackRow()
{
    if (m_file) {
        (void)m_file->takeBackLast();
    }
}

RenameLog::Session::Session(RenameLog &log)
    : m_log(log)
{
    m_log.m_keepOpen = true;
}

RenameLog::Session::~Session()
{
    m_log.m_keepOpen = false;
    m_log.m_file.reset();
    // No change in the log's folders is signalled to a program that writes no row.
    m_log.m_watch.release();
}

Status RenameLog::write(const QByteArray &lines)
{
    Status status = append(lines);
    if (m_file && !m_keepOpen) {
        const Status closed = m_file->close();
        m_file.reset();
        if (status) {
            status = closed;
        }
    }
    if (status) {
        return status;
    }
    if (status.failure().kind == FailureKind::DeviceUnavailable) {
        m_view.showMessage(
            QStringLiteral("Kein Zugriff auf Datenträger möglich!"), MessageIcon::None, QString());
    }
    m_view.showMessage(
        QStringLiteral("Fehler beim Erstellen des Logbuches"), MessageIcon::None, QString());
    return status;
}

Status RenameLog::append(const QByteArray &lines)
{
    // The path is made again only when the log's folder changed.
    if (m_file && (m_fileFolder != m_place.programmpfad || !m_file->isStillAt(m_filePath))) {
        m_file.reset();
    }
    QByteArrayView lineEnd;
    if (!m_file) {
        m_fileFolder = m_place.programmpfad;
        m_filePath = path();
        // Within a session the file stays open, and the watch tells when to look at its name.
        Result<AppendFile> opened = AppendFile::open(m_filePath, m_keepOpen ? &m_watch : nullptr);
        if (!opened) {
            return opened.failure();
        }
        // A log cut short (a crash in an earlier row, another program) first gets a line end,
        // so that this row stands on a line of its own: a bare line feed where the cut row
        // lacks its carriage return too, so that it still reads as damaged and the restore
        // never acts on the part of a path that it holds.
        const Result<QByteArray> last = opened->lastBytes(2);
        if (!last) {
            return last.failure();
        }
        if (!last->isEmpty() && !last->endsWith('\n')) {
            lineEnd = "\n";
        }
        m_file = std::move(*opened);
    }
    const Status written
        = m_file->append(lineEnd.isEmpty() ? lines : lineEnd.toByteArray() + lines);
    if (!written) {
        // Looked at afresh for the next row, should the row not have been taken back whole.
        m_file.reset();
    }
    return written;
}

} // namespace tarvolin
