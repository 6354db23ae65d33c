#include "terminalmodes.h"

#include "commandline.h"
#include "terminalview.h"

#include "platform/casemapping.h"
#include "platform/filesystem.h"
#include "platform/listing.h"
#include "platform/nameindex.h"
#include "platform/nativename.h"
#include "renaming/logrestore.h"
#include "renaming/namerules.h"
#include "renaming/numbertext.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/windowstate.h"

#include <cerrno>

namespace tarvolin {
namespace {

void printLine(QIODevice &to, const QString &text)
{
    to.write(text.toUtf8() + '\n');
}

// Reports a folder or log that cannot be read, as the window does where the medium is gone.
int unreadable(Console &console, const QString &what, const QByteArray &path, const Failure &why)
{
    if (why.kind == FailureKind::DeviceUnavailable) {
        printBox(console.err, QString(), QStringLiteral("Kein Zugriff auf Datenträger möglich!"));
    }
    console.err.write("tarvolin: " + what.toUtf8() + ": " + shownName(path) + ": "
        + (why.systemError == ENOENT ? QStringLiteral("Gibt es nicht.") : failureText(why)).toUtf8()
        + '\n');
    return exitUsage;
}

QByteArray newName(RenameMode mode, const QByteArray &altname)
{
    switch (mode) {
    case RenameMode::optklein:
        return lowerCaseRule(altname);
    case RenameMode::optgroß:
        return upperCaseRule(altname);
    case RenameMode::optspace:
        return blankRule(altname).neuername;
    }
    return altname;
}

struct Prediction
{
    qsizetype refused = 0;
    qsizetype progress = 0; // what the progress label would show at the end
};

// What the run would do, file by file in the list's order, told through view as the run tells
// it; the folder's entries are kept in step with the renames that would happen.
Prediction predict(const QByteArray &folder, const std::vector<QByteArray> &files, RenameMode mode,
    TerminalView &view)
{
    NameIndex names;
    if (Result<std::vector<QByteArray>> all = listNames(folder)) {
        for (const QByteArray &name : *all) {
            names.insert(name);
        }
    }
    std::optional<bool> ignoresCase;
    const auto storeIgnoresCase = [&](const QByteArray &existing) {
        if (!ignoresCase) {
            QByteArray spelling = upperCaseName(existing);
            if (spelling == existing) {
                spelling = lowerCaseName(existing);
            }
            ignoresCase = spelling != existing && !names.contains(spelling)
                && fileExists(folder + spelling);
        }
        return *ignoresCase;
    };
    Prediction prediction;
    for (const QByteArray &altname : files) {
        const QByteArray neuername = newName(mode, altname);
        Status status;
        if (neuername == altname) {
        } else if (neuername.isEmpty() || neuername == "." || neuername == "..") {
            status = Failure { FailureKind::Other, EINVAL };
        } else if (names.contains(neuername)) {
            status = Failure { FailureKind::AlreadyExists, EEXIST };
        } else if (names.otherSpelling(neuername, altname) && storeIgnoresCase(altname)) {
            status = Failure { FailureKind::AlreadyExists, EEXIST };
        }
        if (status) {
            names.rename(altname, neuername);
            // Under the blank rule the label counts the files that lose blanks.
            if (mode != RenameMode::optspace || neuername != altname) {
                ++prediction.progress;
            }
        } else {
            ++prediction.refused;
        }
        view.renamed(altname, neuername, status);
    }
    return prediction;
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
    Result<std::vector<QByteArray>> files = listFiles(*folder);
    if (!files) {
        return unreadable(console, QStringLiteral("Ordner nicht lesbar"), *folder, files.failure());
    }
    if (line.mode == RenameMode::optspace && !line.probe && !line.yes && !console.inIsTerminal) {
        printLine(console.err,
            QStringLiteral("tarvolin: Vor dem Entfernen der Leerzeichen fragt Tarvolin nach. "
                           "Ohne Terminal zum Antworten geben Sie --ja an."));
        return exitUsage;
    }
    const qsizetype total = qsizetype(files->size());
    TerminalView view(std::move(*files), line.mode, line.yes, console);

    if (line.probe) {
        std::vector<QByteArray> listed;
        for (qsizetype k = 0; k < view.fileCount(); ++k) {
            listed.push_back(view.fileName(k));
        }
        const Prediction prediction = predict(*folder, listed, line.mode, view);
        printLine(console.out,
            QStringLiteral("Probe, nichts wurde geändert. bearbeitet würden:")
                + numberText(prediction.progress, u" von ") + QString::number(total));
        return prediction.refused > 0 ? exitRefused : exitDone;
    }

    WindowState state;
    state.programmpfad = programmpfad;
    state.pfad = *folder;
    RenameLog log(state, view, clock);
    if (line.mode == RenameMode::optspace && !fileExists(log.path())) {
        log.log_neu();
    }
    RenameRun run(state, view, log);
    run.cmdgo_Click();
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
        console.out.write(text + '\n');
    });
    printLine(console.out,
        (line.probe ? QStringLiteral("Probe, nichts wurde geändert. wiederherzustellen:")
                    : QStringLiteral("wiederhergestellt:"))
            + numberText(restored) + QStringLiteral(", übersprungen:") + numberText(skipped)
            + QStringLiteral(", nicht wiederhergestellt:") + numberText(refused));
    return refused > 0 ? exitRefused : exitDone;
}

} // namespace tarvolin
