#include "failuretext.h"

#include "platform/journal.h"
#include "platform/nativename.h"

#include <cerrno>

namespace tarvolin {
namespace {

// What the system's error says, in German.
QString systemText(int systemError)
{
    switch (systemError) {
    case 0:
        return QStringLiteral("Das ist keine gewöhnliche Datei.");
    case ENOENT:
        return QStringLiteral("Die Datei gibt es nicht mehr.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Keine Berechtigung.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Die Datei ist in Benutzung.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOSPC:
        return QStringLiteral("Der Datenträger ist voll.");
    case ENAMETOOLONG:
        return QStringLiteral("Der neue Name ist zu lang.");
    case EINVAL:
    case EILSEQ:
        return QStringLiteral("Diesen Namen nimmt der Datenträger nicht an.");
    case ENOTDIR:
        return QStringLiteral("Das ist kein Ordner.");
    case EISDIR:
        return QStringLiteral("Das ist ein Ordner, keine Datei.");
    case ELOOP:
        return QStringLiteral("Zu viele symbolische Verknüpfungen.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Zu viele Ordner ineinander.");
    case EXDEV:
        return QStringLiteral("Der Ordner liegt in einem anderen Dateisystem.");
    default:
        return QStringLiteral("Fehler Nummer %1 des Systems.").arg(systemError);
    }
}

} // namespace

QString failureText(const Failure &failure)
{
    switch (failure.site) {
    case FailureSite::Step:
        break;
    case FailureSite::Path:
        return failure.systemError == ENAMETOOLONG
            ? QStringLiteral("Der Pfad ist zu lang.")
            : failureText({ failure.kind, failure.systemError });
    case FailureSite::Journal:
        return QStringLiteral("Das Protokoll der Läufe lässt sich nicht schreiben: ")
            + failureText({ failure.kind, failure.systemError });
    case FailureSite::Record:
        return QStringLiteral("Die Liste unfertiger Umbenennungen lässt sich nicht schreiben: ")
            + failureText({ failure.kind, failure.systemError });
    case FailureSite::StateFolder:
        return QStringLiteral("Der Ordner für Tarvolins Protokolle gehört nicht Ihnen allein.");
    }
    switch (failure.kind) {
    case FailureKind::AlreadyExists:
        return QStringLiteral("Es existiert schon eine gleichnamige Datei.");
    case FailureKind::DeviceUnavailable:
        return QStringLiteral("Kein Zugriff auf Datenträger möglich!");
    case FailureKind::Other:
        break;
    }
    return systemText(failure.systemError);
}

QString stateFolderRefusal()
{
    return QStringLiteral("Der Ordner, in dem Tarvolin die Protokolle der Läufe führt, ")
        + displayPath(programStateFolder())
        + QStringLiteral(", oder der Ordner, in dem er liegt, gehört nicht Ihnen oder darf auch "
                         "von anderen geändert werden. Tarvolin hat nichts getan.");
}

} // namespace tarvolin
