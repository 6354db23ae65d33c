#include "terminalmodes.h"

#include "commandline.h"
#include "terminalview.h"

#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nativename.h"
#include "platform/systemend.h"
#include "renaming/logrestore.h"
#include "renaming/numbertext.h"
#include "renaming/preview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/windowstate.h"

#include <cerrno>

namespace tarvolin {
namespace {

void printLine(LineOutput &to, const QString &text)
{
    to.writeLine(text.toUtf8());
}

// Reports a folder or log that cannot be read, as the window does where the medium is gone.
int unreadable(Console &console, const QString &what, const QByteArray &path, const Failure &why)
{
    if (why.kind == FailureKind::DeviceUnavailable) {
        console.err.write(
            boxLine(QString(), QStringLiteral("Kein Zugriff auf Datenträger möglich!")) + '\n');
    }
    console.err.write("tarvolin: " + what.toUtf8() + ": " + shownName(path) + ": "
        + (why.systemError == ENOENT ? QStringLiteral("Gibt es nicht.") : failureText(why)).toUtf8()
        + '\n');
    return exitUsage;
}

// How the run would fail where the preview foretells a refusal: as the run itself says it.
Status foretold(const Forecast &forecast)
{
    switch (forecast.outcome) {
    case Outcome::renamed:
    case Outcome::unchanged:
        return {};
    case Outcome::taken:
        return Failure { FailureKind::AlreadyExists, EEXIST };
    case Outcome::impossible:
        return Failure { FailureKind::Other, EINVAL };
    case Outcome::tooLong:
        return Failure { FailureKind::Other, ENAMETOOLONG };
    case Outcome::readOnly:
        return Failure { FailureKind::Other, EACCES };
    }
    return {};
}

// What the run would do, told as the run tells it, by the prediction the window's preview shows.
int probe(const CommandLine &line, const QByteArray &folder, Console &console)
{
    Result<Preview> preview = previewFolder(folder, line.mode);
    if (!preview) {
        return unreadable(
            console, QStringLiteral("Ordner nicht lesbar"), folder, preview.failure());
    }
    const qsizetype total = qsizetype(preview->files.size());
    TerminalView view(preview->files, line.mode, true, console);
    qsizetype refused = 0;
    qsizetype progress = 0;
    for (qsizetype k = 0; k < total; ++k) {
        const Forecast &v = preview->forecasts[size_t(k)];
        const Status status = foretold(v);
        if (!status) {
            ++refused;
        } else if (line.mode != RenameMode::optspace || v.outcome == Outcome::renamed) {
            // Under the blank rule the label counts the files that lose blanks.
            ++progress;
        }
        view.renamed(preview->files[size_t(k)], v.neuername, status);
    }
    printLine(console.out,
        QStringLiteral("Probe, nichts wurde geändert. bearbeitet würden:")
            + numberText(progress, u" von ") + QString::number(total));
    return refused > 0 ? exitRefused : exitDone;
}

} // namespace

int renameInTerminal(
    const CommandLine &line, const Clock &clock, const QByteArray &programmpfad, Console &console)
{
    const Result<QByteArray> folder = absoluteFolder(line.path);
    if (!folder) {
        return unreadable(
            console, QStringLiteral("Ordner nicht lesbar"), line.path, folder.failure());
    }
    if (line.probe) {
        return probe(line, *folder, console);
    }
    Result<std::vector<QByteArray>> files = listFiles(*folder);
    if (!files) {
        return unreadable(console, QStringLiteral("Ordner nicht lesbar"), *folder, files.failure());
    }
    if (line.mode == RenameMode::optspace && !line.yes && !console.inIsTerminal) {
        console.err.write("tarvolin: Vor dem Entfernen der Leerzeichen fragt Tarvolin nach. Ohne "
                          "Terminal zum Antworten geben Sie --ja an.\n");
        return exitUsage;
    }
    const qsizetype total = qsizetype(files->size());
    TerminalView view(std::move(*files), line.mode, line.yes, console);

    WindowState state;
    state.programmpfad = programmpfad;
    state.pfad = *folder;
    RenameLog log(state, view, clock);
    if (line.mode == RenameMode::optspace && !fileExists(log.path())) {
        log.log_neu();
    }
    RenameRun run(state, view, log);
    run.cmdgo_Click();
    if (systemEndRequested()) {
        printLine(console.out,
            QStringLiteral("Abgebrochen, die Dateien danach sind nicht bearbeitet. bearbeitet:")
                + view.progress() + QString::number(total));
        return exitRefused;
    }
    if (state.antwort == answerNo) {
        printLine(console.out, QStringLiteral("Abgebrochen, keine Datei wurde umbenannt."));
        return exitRefused;
    }
    printLine(
        console.out, QStringLiteral("bearbeitet:") + view.progress() + QString::number(total));
    return state.fehlerzahl > 0 || view.logFailed() ? exitRefused : exitDone;
}

int restoreInTerminal(const CommandLine &line, const QByteArray &programmpfad, Console &console)
{
    const QByteArray logPath = line.path.isEmpty() ? programmpfad + logFileName : line.path;
    const Result<QByteArray> log = readWholeFile(logPath);
    if (!log) {
        return unreadable(console, QStringLiteral("Logbuch nicht lesbar"), logPath, log.failure());
    }
    if (line.probe) {
        printLine(console.out, QStringLiteral("Probe, nichts wird geändert."));
    }
    qsizetype restored = 0;
    qsizetype skipped = 0;
    qsizetype refused = 0;
    restoreBlanks(*log, line.probe, [&](const RestoreStep &step) {
        QByteArray text = "Zeile " + QByteArray::number(step.line.number) + ": ";
        const QByteArray oldPath = shownName(step.folder + step.oldName);
        switch (step.outcome) {
        case RestoreOutcome::Restored:
            ++restored;
            text += shownName(step.folder + step.blankFree) + " -> " + shownName(step.oldName);
            break;
        case RestoreOutcome::AlreadyRestored:
            ++skipped;
            text += "übersprungen, schon wiederhergestellt: " + oldPath;
            break;
        case RestoreOutcome::RenamedSince:
            ++skipped;
            text += "übersprungen, seitdem umbenannt in " + shownName(step.nowNamed) + ": "
                + oldPath;
            break;
        case RestoreOutcome::Missing:
            ++refused;
            text += "nicht wiederhergestellt, " + shownName(step.blankFree)
                + " gibt es nicht mehr: " + oldPath;
            break;
        case RestoreOutcome::OldNameTaken:
            ++refused;
            text += "nicht wiederhergestellt, der alte Name ist schon vergeben: " + oldPath;
            break;
        case RestoreOutcome::Failed:
            ++refused;
            text += "nicht wiederhergestellt, " + failureText(step.failure).toUtf8() + ": "
                + oldPath;
            break;
        case RestoreOutcome::Damaged:
            ++refused;
            text += step.line.kind == LogLine::Kind::Row
                ? "nichts getan, der Name hat keine Leerzeichen: " + oldPath
                : "nichts getan, keine Zeile von Tarvolin: " + shownName(step.line.text);
            break;
        }
        console.out.writeLine(text);
    });
    if (systemEndRequested()) {
        printLine(
            console.out, QStringLiteral("Abgebrochen, die älteren Zeilen sind nicht bearbeitet."));
        ++refused;
    }
    printLine(console.out,
        (line.probe ? QStringLiteral("Probe, nichts wurde geändert. wiederherzustellen:")
                    : QStringLiteral("wiederhergestellt:"))
            + numberText(restored) + QStringLiteral(", übersprungen:") + numberText(skipped)
            + QStringLiteral(", nicht wiederhergestellt:") + numberText(refused));
    return refused > 0 ? exitRefused : exitDone;
}

} // namespace tarvolin
