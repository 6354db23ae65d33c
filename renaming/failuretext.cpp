#include "failuretext.h"

#include "preview.h"

#include "platform/journal.h"
#include "platform/nativename.h"

namespace tarvolin {
namespace {

// What the failure means, in German.
QString reasonText(const Failure &failure, const QByteArray &newName)
{
    switch (reasonOf(failure)) {
    case FailureReason::NotFound:
        return QStringLiteral("Die Datei gibt es nicht mehr.");
    case FailureReason::AccessDenied:
        return QStringLiteral("Keine Berechtigung.");
    case FailureReason::InUse:
        return QStringLiteral("Die Datei ist in Benutzung.");
    case FailureReason::ReadOnly:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case FailureReason::DiskFull:
        return QStringLiteral("Der Datenträger ist voll.");
    case FailureReason::NameTooLong:
        return QStringLiteral("Der neue Name ist zu lang.");
    case FailureReason::NameNotAllowed:
        // The same words as the forecast's, where the program's own rule refused the name.
        if (const std::optional<UnreachableName> why = unreachableName(newName)) {
            return unreachableText(newName, *why) + u'.';
        }
        return QStringLiteral("Diesen Namen nimmt der Datenträger nicht an.");
    case FailureReason::NotAFolder:
        return QStringLiteral("Das ist kein Ordner.");
    case FailureReason::IsAFolder:
        return QStringLiteral("Das ist ein Ordner, keine Datei.");
    case FailureReason::TooManyLinks:
        return QStringLiteral("Zu viele symbolische Verknüpfungen.");
    case FailureReason::TooDeep:
        return QStringLiteral("Zu viele Ordner ineinander.");
    case FailureReason::OtherFileSystem:
        return QStringLiteral("Der Ordner liegt in einem anderen Dateisystem.");
    case FailureReason::NotAFile:
        return QStringLiteral("Das ist keine gewöhnliche Datei.");
    case FailureReason::Untrusted:
        return QStringLiteral("In diesem Ordner dürfen auch andere schreiben, und das ist eine "
                              "Verknüpfung, gehört nicht Ihnen oder darf von anderen geändert "
                              "werden.");
    case FailureReason::LeadsThroughALink:
        return QStringLiteral("Der Ordner führt über eine Verknüpfung.");
    case FailureReason::OwnerUnknown:
        return QStringLiteral("In diesem Ordner dürfen auch andere schreiben, und wem die Datei "
                              "gehört und wer sie ändern darf, lässt sich auf diesem Datenträger "
                              "nicht prüfen.");
    case FailureReason::Stopped:
        return QStringLiteral("Abgebrochen.");
    case FailureReason::TooManyEntries:
        return QStringLiteral("Es sind zu viele Einträge.");
    case FailureReason::Unknown:
        break;
    }
    const QString said = systemErrorText(failure.systemError);
    return said.isEmpty()
        ? QStringLiteral("Fehler Nummer %1 des Systems.").arg(failure.systemError)
        : QStringLiteral("Fehler Nummer %1 des Systems: %2.").arg(failure.systemError).arg(said);
}

} // namespace

QString failureText(const Failure &failure, const QByteArray &newName)
{
    Failure step = failure;
    step.site = FailureSite::Step;
    switch (failure.site) {
    case FailureSite::Step:
        break;
    case FailureSite::Path:
        return reasonOf(step) == FailureReason::NameTooLong
            ? QStringLiteral("Der Pfad ist zu lang.")
            : failureText(step);
    case FailureSite::Journal:
        return QStringLiteral("Das Protokoll der Läufe lässt sich nicht schreiben: ")
            + failureText(step);
    case FailureSite::Record:
        return QStringLiteral("Die Liste unfertiger Umbenennungen lässt sich nicht schreiben: ")
            + failureText(step);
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
    return reasonText(failure, newName);
}

QString stateFolderRefusal()
{
    return QStringLiteral("Der Ordner, in dem Tarvolin die Protokolle der Läufe führt, ")
        + displayPath(programStateFolder())
        + QStringLiteral(", oder der Ordner, in dem er liegt, gehört nicht Ihnen oder darf auch "
                         "von anderen geändert werden. Tarvolin hat nichts getan.");
}

} // namespace tarvolin
