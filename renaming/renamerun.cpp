#include "renamerun.h"

#include "failuretext.h"
#include "namerules.h"
#include "numbertext.h"
#include "renamelog.h"
#include "renameview.h"
#include "runplace.h"

#include "platform/journal.h"
#include "platform/nativename.h"
#include "platform/systemend.h"

#include <optional>

namespace tarvolin {
namespace {

// A line break in a message text.
constexpr QChar lineBreak = u'\r';

} // namespace

RenameRun::RenameRun(RunPlace &place, RenameView &view, RenameLog &log, RunJournal *journal)
    : m_place(place)
    , m_view(view)
    , m_log(log)
    , m_journal(journal)
{ }

void RenameRun::run()
{
    // The journal and the record would be another user's to change: nothing is done.
    if (const Status state = checkProgramStateFolder(); !state) {
        m_results = RunResults();
        m_results.stoppedBy = state.failure();
        m_view.showMessage(
            stateFolderRefusal(), MessageIcon::Information, QStringLiteral("Hinweis"));
        return;
    }
    Result<Folder> folder = Folder::open(m_place.pfad);
    runIn(folder);
}

void RenameRun::runIn(Result<Folder> &folder)
{
    m_results = RunResults();
    m_rewrite = false;
    m_view.clearFailures();
    // Taken before the first rename: afterwards the references are broken already.
    const LinkOutlook links = m_view.linkOutlook();
    const RenameMode mode = m_view.chosenMode();
    // A change of letter case asks before it begins where it breaks references; blank removal
    // asks in its one question.
    if (links.broken > 0 && !asksAndLogs(mode)) {
        const QString title = QStringLiteral("Verweise der Website");
        // Where the pages cannot be rewritten, the question is only whether to rename.
        const int answer = links.mendable
            ? m_view.askYesNoCancel(linkQuestion(links), MessageIcon::Information, title)
            : m_view.ask(linkQuestion(links), MessageIcon::Information, title);
        const bool renames = answer == answerYes || (links.mendable && answer == answerNo);
        if (!renames) {
            m_view.setProgress(QStringLiteral("0 von"));
            return;
        }
        m_rewrite = links.mendable && answer == answerYes;
    }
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
    if (!renameFiles(mode, folder, links)) {
        return;
    }
    // The pages are rewritten into the same journal, after the renames, before the list is read
    // again.
    std::optional<LinkReport> report;
    if (links.broken > 0) {
        report = m_view.afterRenames(m_rewrite, journal);
    }
    m_view.refreshFiles();
    tellFailures(report);
    tellWayBack();
}

// Whether the run got through the list: it stops where the question is declined, and where the
// system ends the program, so that no notice holds the end up. The files done so far stay renamed
// and logged.
bool RenameRun::renameFiles(RenameMode mode, Result<Folder> &folder, const LinkOutlook &links)
{
    // The list is not read again during the run, so renamed names do not disturb it.
    const qsizetype last = m_view.fileCount() - 1;
    // Kept from file to file, so that a file costs no allocation of its own.
    QByteArray neuername;
    QByteArray datei = m_place.pfad;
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
            if (!blanksMayGo(links)) {
                return false;
            }
            removeBlanks(folder, i, altname, neuername, datei);
            break;
        }
    }
    return true;
}

// Asks once a run, at its first file: whether the blanks may go, and where that breaks
// references, whether the pages are to be rewritten too. Not where the user declines, nor where
// the system ends the program while the question waits.
bool RenameRun::blanksMayGo(const LinkOutlook &links)
{
    RunResults &r = m_results;
    if (r.antwort != answerYes) {
        const QString warning = QStringLiteral("Diese Aktion kann mit ") + m_view.undoneBy()
            + QStringLiteral(" rückgängig gemacht werden.") + lineBreak
            + QStringLiteral("Es werden ALLE Leerzeichen aus den Dateinamen entfernt.") + lineBreak;
        const QString title = QStringLiteral("Aktion Leerzeichen entfernen");
        if (links.broken > 0 && links.mendable) {
            // Yes and no both remove the blanks; only cancel does not.
            const int answer
                = m_view.askYesNoCancel(warning + linkQuestion(links), MessageIcon::Stop, title);
            m_rewrite = answer == answerYes;
            r.antwort = answer == answerYes || answer == answerNo ? answerYes : answerNo;
        } else if (links.broken > 0) {
            r.antwort = m_view.ask(warning + linkQuestion(links), MessageIcon::Stop, title);
        } else {
            r.antwort = m_view.ask(
                warning + QStringLiteral("Aktion durchführen?"), MessageIcon::Stop, title);
        }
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
    datei.truncate(m_place.pfad.size());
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
        listFailure(status.failure(), i, altname, neuername, nowNamed);
    }
    m_view.renamed(altname, neuername, status);
    if (!nowNamed.isEmpty()) {
        m_view.leftUnder(altname, nowNamed);
    }
    return status.ok();
}

void RenameRun::listFailure(const Failure &failure, qsizetype i, const QByteArray &altname,
    const QByteArray &neuername, const QByteArray &nowNamed)
{
    RunResults &r = m_results;
    ++r.fehlerzahl;
    setProgress(i + 1 - r.fehlerzahl);
    // Under the name the file has, so that the user finds it.
    m_view.addFailure(nowNamed.isEmpty() ? altname : nowNamed, failureText(failure, neuername));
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

// The failure notice, and where the run touched the site's references (it asked about them),
// what it did to them and how to undo it, in one box.
void RenameRun::tellFailures(const std::optional<LinkReport> &links)
{
    const RunResults &r = m_results;
    const QString linksText = links ? linkNotice(*links) : QString();
    if (!r.fehlertext.isEmpty()) {
        m_view.showMessage(
            r.fehlertext + r.meldung + (linksText.isEmpty() ? QString() : lineBreak + linksText),
            MessageIcon::Information, QStringLiteral("Hinweis"));
    } else if (!linksText.isEmpty()) {
        m_view.showMessage(linksText, MessageIcon::Information, QStringLiteral("Hinweis"));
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

QString linkQuestion(const LinkOutlook &links)
{
    return QStringLiteral("Die Umbenennung macht ") + countedLinks(links.broken)
        + QStringLiteral(" in ") + countedPages(links.brokenPages) + QStringLiteral(" kaputt.")
        + lineBreak + (links.notRead.isEmpty() ? QString() : links.notRead + lineBreak)
        + (!links.mendable               ? QStringLiteral("Trotzdem umbenennen?")
                : links.brokenPages == 1 ? QStringLiteral("Soll die Seite angepasst werden?")
                                         : QStringLiteral("Sollen die Seiten angepasst werden?"));
}

QString linkNotice(const LinkReport &links)
{
    QStringList lines;
    if (links.rewritten > 0) {
        lines << countedLinks(links.rewritten) + QStringLiteral(" in ")
                + countedPages(links.rewrittenPages)
                + (links.rewritten == 1 ? QStringLiteral(" wurde an die neuen Namen angepasst.")
                                        : QStringLiteral(" wurden an die neuen Namen angepasst."));
    }
    if (!links.pagesLeft.isEmpty()) {
        lines << QStringLiteral("Nicht angepasst: ") + links.pagesLeft.join(QStringLiteral(", "))
                + u'.';
    }
    if (links.broken > 0) {
        lines << QStringLiteral("Die Umbenennung hat ") + countedLinks(links.broken)
                + QStringLiteral(" in ") + countedPages(links.brokenPages)
                + QStringLiteral(" kaputt gemacht.");
    }
    if (links.mended > 0) {
        lines << (links.mended == 1 ? QStringLiteral("1 Verweis findet seine Datei jetzt wieder.")
                                    : germanNumber(links.mended)
                    + QStringLiteral(" Verweise finden ihre Datei jetzt wieder."));
    }
    lines << (links.rewrittenPages > 1
            ? QStringLiteral("Strg+Z macht den Lauf rückgängig, die Seiten mit.")
            : links.rewrittenPages == 1
            ? QStringLiteral("Strg+Z macht den Lauf rückgängig, die Seite mit.")
            : QStringLiteral("Strg+Z macht den Lauf rückgängig."));
    return lines.join(lineBreak);
}

QString unloggedNotice(qsizetype count)
{
    return (count == 1 ? QStringLiteral("Der Originalname von") + numberText(count)
                       + QStringLiteral(" Datei konnte nicht ins Logbuch geschrieben werden.")
                       : QStringLiteral("Die Originalnamen von ") + germanNumber(count)
                       + QStringLiteral(" Dateien konnten nicht ins Logbuch geschrieben werden."))
        + lineBreak
        + QStringLiteral(
            "Ihre Leerzeichen lassen sich daher nicht aus dem Logbuch wiederherstellen.");
}

} // namespace tarvolin
