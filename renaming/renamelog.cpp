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

void RenameLog::log_neu()
{
    write(zones({ "[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]" })
        + zones({ "[Datum]", "[Zeit]", "[Pfad und Originalname]" }));
}

void RenameLog::logleerzeichen()
{
    const QDateTime now = m_clock.localNow();
    m_state.zeit = now.toString(QStringLiteral("hh:mm"));
    m_state.datum = now.toString(QStringLiteral("dd.MM.yyyy"));
    // The old path goes in as the bytes the file system stores, so that it names the file exactly.
    write(zones({ m_state.datum.toLatin1(), m_state.zeit.toLatin1(), m_state.datei }));
}

void RenameLog::write(const QByteArray &lines)
{
    Status status = [&]() -> Status {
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
