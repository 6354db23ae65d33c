#include "renamelog.h"

#include "renameview.h"
#include "windowstate.h"

#include "platform/clock.h"
#include "platform/filesystem.h"

namespace tarvolin {
namespace {

// Fields stand in print zones of 14 columns; every line ends with CR LF.
constexpr qsizetype zoneWidth = 14;

QByteArray zones(std::initializer_list<QByteArrayView> fields)
{
    QByteArray line;
    qsizetype size = 2;
    for (const QByteArrayView field : fields) {
        size += field.size() + zoneWidth;
    }
    line.reserve(size);
    qsizetype column = 0;
    const auto last = fields.end() - 1;
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        line.append(*field);
        column += field->size();
        if (field != last) {
            const qsizetype pad = zoneWidth - column % zoneWidth;
            line.append(pad, ' ');
            column += pad;
        }
    }
    return line.append("\r\n");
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

RenameLog::RenameLog(WindowState &state, RenameView &view, const Clock &clock)
    : m_state(state)
    , m_view(view)
    , m_clock(clock)
{ }

QByteArray RenameLog::path() const
{
    return m_state.programmpfad + logFileName;
}

QByteArray logHeader()
{
    return zones({ "[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]" })
        + zones({ "[Datum]", "[Zeit]", "[Pfad und Originalname]" });
}

void RenameLog::log_neu()
{
    write(logHeader());
}

void RenameLog::logleerzeichen()
{
    const LocalTime now = m_clock.localNow();
    char zeit[5];
    *digits(zeit, now.hour, 2) = ':';
    digits(zeit + 3, now.minute, 2);
    char datum[10];
    *digits(datum, now.day, 2) = '.';
    *digits(datum + 3, now.month, 2) = '.';
    digits(datum + 6, now.year, 4);
    m_state.zeit = QByteArray(zeit, sizeof zeit);
    m_state.datum = QByteArray(datum, sizeof datum);
    // The old path goes in as the bytes the file system stores, so that it names the file exactly.
    write(zones({ m_state.datum, m_state.zeit, m_state.datei }));
}

void RenameLog::write(const QByteArray &lines)
{
    const Status status = [&]() -> Status {
        Result<AppendFile> file = AppendFile::open(path());
        if (!file) {
            return file.failure();
        }
        if (Status written = file->write(lines); !written) {
            return written;
        }
        return file->close();
    }();
    if (status) {
        return;
    }
    if (status.failure().kind == FailureKind::DeviceUnavailable) {
        m_view.showMessage(
            QStringLiteral("Kein Zugriff auf Datenträger möglich!"), MessageIcon::None, QString());
    }
    m_view.showMessage(
        QStringLiteral("Fehler beim Erstellen des Logbuches"), MessageIcon::None, QString());
}

} // namespace tarvolin
