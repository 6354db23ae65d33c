#include "renamerun.h"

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
    WindowState &s = m_state;
    s.bereinigt = 0;
    s.logged = 0;
    s.fehlertext.clear();
    s.neuername.clear();
    s.fehlerzahl = 0;
    s.antwort = 0;
    s.altname.clear();
    m_view.clearFailures();
    s.leerzeichengefunden = false;
    s.meldung.clear();

    // Taken before the first rename: afterwards the references are broken already.
    const QString brokenLinks = m_view.brokenLinks();
    // The list is not read again during the run, so renamed names do not disturb it.
    const qsizetype last = m_view.fileCount() - 1;
    const RenameMode mode = m_view.chosenMode();
    Result<Folder> folder = Folder::open(s.pfad);
    // Every rename of the run goes into its journal, so that the run can be undone.
    std::optional<RunJournal> own;
    if (!m_journal) {
        own.emplace(journalMode(mode));
    }
    RunJournal &journal = m_journal ? *m_journal : *own;
    const qsizetype unjournaledBefore = journal.unjournaled();
    if (folder) {
        folder->setJournal(&journal);
    }
    const RenameLog::Session logSession(m_log);
    m_fullPath = s.pfad;
    for (s.i = 0; s.i <= last; ++s.i) {
        // The system is ending the program: the files done so far are renamed and logged, the
        // others stay as they are, and no notice may hold the end up.
        if (systemEndRequested()) {
            return;
        }
        s.datei = m_view.fileName(s.i);
        s.altname = s.datei;
        switch (mode) {
        case RenameMode::optklein:
            setProgress(s.i + 1 - s.fehlerzahl);
            setFullPath();
            lowerCaseRule(s.altname, m_newName);
            renameTo(folder, m_newName);
            break;
        case RenameMode::optgroß:
            setProgress(s.i + 1 - s.fehlerzahl);
            setFullPath();
            upperCaseRule(s.altname, m_newName);
            renameTo(folder, m_newName);
            break;
        case RenameMode::optspace: {
            if (s.antwort != answerYes) {
                s.antwort = m_view.ask(
                    QStringLiteral("Diese Aktion kann nicht rückgängig gemacht werden.") + lineBreak
                        + QStringLiteral("Es werden ALLE Leerzeichen aus den "
                                         "Dateinamen entfernt.")
                        + lineBreak + (brokenLinks.isEmpty() ? QString() : brokenLinks + lineBreak)
                        + QStringLiteral("Aktion durchführen?"),
                    MessageIcon::Stop, QStringLiteral("Aktion Leerzeichen entfernen"));
                if (systemEndRequested()) {
                    return;
                }
            }
            if (s.antwort == answerNo) {
                m_view.setProgress(QStringLiteral("0 von"));
                return;
            }
            setFullPath();
            s.leerzeichengefunden = blankRule(s.altname, s.neuername);
            // The row goes out before the rename, so that a run killed in between leaves no
            // renamed file without its row; it is taken back where the rename fails.
            const bool logged = s.leerzeichengefunden && m_log.logleerzeichen();
            // Also for names without blanks, which stay as they are.
            renameTo(folder, s.neuername);
            if (s.leerzeichengefunden) {
                if (logged) {
                    ++s.logged;
                }
                ++s.bereinigt;
                s.leerzeichengefunden = false;
            } else if (logged) {
                m_log.takeBackRow();
            }
            // Emptied, its block kept for the next name.
            s.neuername.truncate(0);
            setProgress(s.bereinigt);
            break;
        }
        }
        s.datei.clear();
    }

    m_view.refreshFiles();
    // The question of the blank rule has told it already.
    const bool linksTold = brokenLinks.isEmpty() || asksAndLogs(mode);
    if (!s.fehlertext.isEmpty()) {
        m_view.showMessage(
            s.fehlertext + s.meldung + (linksTold ? QString() : lineBreak + brokenLinks),
            MessageIcon::Information, QStringLiteral("Hinweis"));
    } else if (!linksTold) {
        m_view.showMessage(brokenLinks, MessageIcon::Information, QStringLiteral("Hinweis"));
    }
    // The log is named only where it holds rows of this run: where none could be written,
    // naming it would promise a way back that is not there.
    if (s.logged > 0) {
        s.meldung = QStringLiteral("Die von Leerzeichen befreiten Dateien wurden im Logbuch")
            + lineBreak + displayPath(m_log.path()) + lineBreak
            + QStringLiteral("mit ihren Originalnamen gespeichert.");
        m_view.showMessage(
            s.meldung, MessageIcon::Information, QStringLiteral("Hinweis zu Wiederherstellung"));
    }
    if (const qsizetype unlogged = s.bereinigt - s.logged; unlogged > 0) {
        s.meldung = unloggedNotice(unlogged);
        m_view.showMessage(
            s.meldung, MessageIcon::Information, QStringLiteral("Hinweis zu Wiederherstellung"));
    }
    // Where the journal could not be written, the undo would not know these renames.
    if (const qsizetype unjournaled = journal.unjournaled() - unjournaledBefore; unjournaled > 0) {
        m_view.showMessage(QStringLiteral("Das Protokoll der Läufe fehlt bei")
                + numberText(unjournaled)
                + QStringLiteral(" Umbenennungen; sie lassen sich nicht rückgängig machen."),
            MessageIcon::Information, QStringLiteral("Hinweis"));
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

void RenameRun::setFullPath()
{
    // datei = pfad + datei, in a buffer that keeps its block from file to file: the rename itself
    // goes by the folder's descriptor and the name alone.
    m_fullPath.truncate(m_state.pfad.size());
    m_fullPath.append(m_state.datei);
    m_state.datei = m_fullPath;
}

void RenameRun::renameTo(Result<Folder> &folder, const QByteArray &neuername)
{
    QByteArray nowNamed;
    const Status status
        = folder ? folder->rename(m_state.altname, neuername, &nowNamed) : folder.failure();
    if (!status) {
        listFailure(status.failure(), nowNamed);
    }
    m_view.renamed(m_state.altname, neuername, status);
    if (!nowNamed.isEmpty()) {
        m_view.leftUnder(m_state.altname, nowNamed);
    }
}

void RenameRun::listFailure(const Failure &failure, const QByteArray &nowNamed)
{
    WindowState &s = m_state;
    // No log row for a file that was not renamed.
    s.leerzeichengefunden = false;
    ++s.fehlerzahl;
    setProgress(s.i + 1 - s.fehlerzahl);
    // Under the name the file has, so that the user finds it.
    m_view.addFailure(nowNamed.isEmpty() ? s.altname : nowNamed);
    s.fehlertext = QStringLiteral("Es wurden nicht alle Dateien bearbeitet");
    if (failure.kind == FailureKind::AlreadyExists) {
        s.meldung = lineBreak + QStringLiteral("Es existiert schon eine gleichnamige Datei.");
    }
}

void RenameRun::setProgress(qsizetype count)
{
    setNumberText(m_caption, count, u" von ");
    m_view.setProgress(m_caption);
}

} // namespace tarvolin
