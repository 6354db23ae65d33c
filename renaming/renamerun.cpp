#include "renamerun.h"

#include "failuretext.h"
#include "namerules.h"
#include "numbertext.h"
#include "renamelog.h"
#include "renameview.h"
#include "windowstate.h"

#include "platform/journal.h"
#include "platform/nativename.h"
#include "platform/systemend.h"

#include <optional>

namespace tarvolin {
namespace {

// A line break in a message text.
constexpr QChar lineBreak = u'\r';

} // namespace

RenameRun::RenameRun(WindowState &state, RenameView &view, RenameLog &log, RunJournal *journal)
    : m_state(state)
    , m_view(view)
    , m_log(log)
    , m_journal(journal)
{ }

void RenameRun::cmdgo_Click()
{
    // The journal and the record would be another user's to change: nothing is done.
    if (const Status state = checkProgramStateFolder(); !state) {
        m_results = RunResults();
        m_results.stoppedBy = state.failure();
        m_view.showMessage(
            stateFolderRefusal(), MessageIcon::Information, QStringLiteral("Hinweis"));
        return;
    }
    Result<Folder> folder = Folder::open(m_state.pfad);
    runIn(folder);
}

void RenameRun::runIn(Result<Folder> &folder)
{
    m_results = RunResults();
    m_view.clearFailures();
    // Taken before the first rename: afterwards the references are broken already.
    const QString brokenLinks = m_view.brokenLinks();
    const RenameMode mode = m_view.chosenMode();
    // Every rename of the run goes into its journal, so that the run can be undone.
    std::optional<RunJournal> own;
    if (!m_journal) {
        own.emplace(journalMode(mode));
    }
    RunJournal &journal = m_journal ? *m_journal : *own;
    if (folder) {
        folder->setJournal(&journal);
    }
    const RenameLog::Session logSession(m_log);
    if (!renameFiles(mode, folder, brokenLinks)) {
        return;
    }
    m_view.refreshFiles();
    tellFailures(mode, brokenLinks);
    tellWayBack();
}

// Whether the run got through the list: it stops where the question is declined, and where the
// system ends the program, so that no notice holds the end up. The files done so far stay renamed
// and logged.
bool RenameRun::renameFiles(RenameMode mode, Result<Folder> &folder, const QString &brokenLinks)
{
    // The list is not read again during the run, so renamed names do not disturb it.
    const qsizetype last = m_view.fileCount() - 1;
    // Kept from file to file, so that a file costs no allocation of its own.
    QByteArray neuername;
    QByteArray datei = m_state.pfad;
    for (qsizetype i = 0; i <= last && !m_results.stoppedBy; ++i) {
        if (systemEndRequested()) {
            return false;
        }
        const QByteArray altname = m_view.fileName(i);
        switch (mode) {
        case RenameMode::optklein:
            setProgress(i + 1 - m_results.fehlerzahl);
            lowerCaseRule(altname, neuername);
            renameTo(folder, i, altname, neuername);
            break;
        case RenameMode::optgroß:
            setProgress(i + 1 - m_results.fehlerzahl);
            upperCaseRule(altname, neuername);
            renameTo(folder, i, altname, neuername);
            break;
        case RenameMode::optspace:
            if (!blanksMayGo(brokenLinks)) {
                return false;
            }
            removeBlanks(folder, i, altname, neuername, datei);
            break;
        }
    }
    return true;
}

// Asks once a run, at its first file: whether the blanks may go. Not where the user declines, nor
// where the system ends the program while the question waits.
bool RenameRun::blanksMayGo(const QString &brokenLinks)
{
    RunResults &r = m_results;
    if (r.antwort != answerYes) {
        r.antwort = m_view.ask(QStringLiteral("Diese Aktion kann nicht rückgängig gemacht werden.")
                + lineBreak
                + QStringLiteral("Es werden ALLE Leerzeichen aus den Dateinamen entfernt.")
                + lineBreak + (brokenLinks.isEmpty() ? QString() : brokenLinks + lineBreak)
                + QStringLiteral("Aktion durchführen?"),
            MessageIcon::Stop, QStringLiteral("Aktion Leerzeichen entfernen"));
        if (systemEndRequested()) {
            return false;
        }
    }
    if (r.antwort == answerNo) {
        m_view.setProgress(QStringLiteral("0 von"));
        return false;
    }
    return true;
}

// datei: pfad followed by the name of the file before, its block kept for this one's full old
// path, which the log row names.
void RenameRun::removeBlanks(Result<Folder> &folder, qsizetype i, const QByteArray &altname,
    QByteArray &neuername, QByteArray &datei)
{
    RunResults &r = m_results;
    datei.truncate(m_state.pfad.size());
    datei.append(altname);
    bool leerzeichengefunden = blankRule(altname, neuername);
    // The row goes out before the rename, so that a run killed in between leaves no renamed file
    // without its row; it is taken back where the rename fails.
    const bool logged = leerzeichengefunden && m_log.logleerzeichen(datei).ok();
    // Also for names without blanks, which stay as they are. No log row stays for a file that was
    // not renamed.
    if (!renameTo(folder, i, altname, neuername)) {
        leerzeichengefunden = false;
    }
    if (leerzeichengefunden) {
        if (logged) {
            ++r.logged;
        }
        ++r.bereinigt;
    } else if (logged) {
        m_log.takeBackRow();
    }
    setProgress(r.bereinigt);
}

// Whether the file got its new name; where not, it is listed.
bool RenameRun::renameTo(
    Result<Folder> &folder, qsizetype i, const QByteArray &altname, const QByteArray &neuername)
{
    QByteArray nowNamed;
    const Status status = folder ? folder->rename(altname, neuername, &nowNamed) : folder.failure();
    if (!status) {
        listFailure(status.failure(), i, altname, nowNamed);
    }
    m_view.renamed(altname, neuername, status);
    if (!nowNamed.isEmpty()) {
        m_view.leftUnder(altname, nowNamed);
    }
    return status.ok();
}

void RenameRun::listFailure(
    const Failure &failure, qsizetype i, const QByteArray &altname, const QByteArray &nowNamed)
{
    RunResults &r = m_results;
    ++r.fehlerzahl;
    setProgress(i + 1 - r.fehlerzahl);
    // Under the name the file has, so that the user finds it.
    m_view.addFailure(nowNamed.isEmpty() ? altname : nowNamed);
    r.fehlertext = QStringLiteral("Es wurden nicht alle Dateien bearbeitet");
    // A step that could not be recorded was not taken; without the journal, none can be.
    const auto says = [&](const QString &line) {
        if (!r.meldung.contains(line)) {
            r.meldung += lineBreak + line;
        }
    };
    switch (failure.site) {
    case FailureSite::Step:
    case FailureSite::Path:
        if (failure.kind == FailureKind::AlreadyExists) {
            // Ahead of any other line, as it has always stood alone.
            const QString taken
                = lineBreak + QStringLiteral("Es existiert schon eine gleichnamige Datei.");
            if (!r.meldung.startsWith(taken)) {
                r.meldung.prepend(taken);
            }
        }
        break;
    case FailureSite::Journal:
    case FailureSite::StateFolder:
        r.stoppedBy = failure;
        says(failureText(failure));
        if (i < m_view.fileCount() - 1) {
            says(QStringLiteral("Ohne Protokoll ließe sich nichts rückgängig machen: die übrigen "
                                "Dateien wurden nicht umbenannt."));
        }
        break;
    case FailureSite::Record:
        says(failureText(failure));
        says(QStringLiteral("Was sie braucht, wurde nicht umbenannt."));
        break;
    }
}

void RenameRun::setProgress(qsizetype count)
{
    setNumberText(m_caption, count, u" von ");
    m_view.setProgress(m_caption);
}

// The failure notice, and what the run breaks of the site's references where the question has
// not told it already.
void RenameRun::tellFailures(RenameMode mode, const QString &brokenLinks)
{
    const RunResults &r = m_results;
    const bool linksTold = brokenLinks.isEmpty() || asksAndLogs(mode);
    if (!r.fehlertext.isEmpty()) {
        m_view.showMessage(
            r.fehlertext + r.meldung + (linksTold ? QString() : lineBreak + brokenLinks),
            MessageIcon::Information, QStringLiteral("Hinweis"));
    } else if (!linksTold) {
        m_view.showMessage(brokenLinks, MessageIcon::Information, QStringLiteral("Hinweis"));
    }
}

// Where the blanks can be put back from. The log is named only where it holds rows of this run:
// where none could be written, naming it would promise a way back that is not there.
void RenameRun::tellWayBack()
{
    RunResults &r = m_results;
    if (r.logged > 0) {
        r.meldung = QStringLiteral("Die von Leerzeichen befreiten Dateien wurden im Logbuch")
            + lineBreak + displayPath(m_log.path()) + lineBreak
            + QStringLiteral("mit ihren Originalnamen gespeichert.");
        m_view.showMessage(
            r.meldung, MessageIcon::Information, QStringLiteral("Hinweis zu Wiederherstellung"));
    }
    if (r.unlogged() > 0) {
        r.meldung = unloggedNotice(r.unlogged());
        m_view.showMessage(
            r.meldung, MessageIcon::Information, QStringLiteral("Hinweis zu Wiederherstellung"));
    }
}

QString unloggedNotice(qsizetype count)
{
    return (count == 1 ? QStringLiteral("Der Originalname von") + numberText(count)
                       + QStringLiteral(" Datei konnte nicht ins Logbuch geschrieben werden.")
                       : QStringLiteral("Die Originalnamen von") + numberText(count)
                       + QStringLiteral(" Dateien konnten nicht ins Logbuch geschrieben werden."))
        + lineBreak
        + QStringLiteral(
            "Ihre Leerzeichen lassen sich daher nicht aus dem Logbuch wiederherstellen.");
}

} // namespace tarvolin
