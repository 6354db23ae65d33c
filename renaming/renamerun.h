#pragma once

#include "renameview.h"

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvolin {

class RenameLog;
class RunJournal;
struct RunPlace;

// The notice after a run for the count of files freed of blanks whose log row could not be
// written.
QString unloggedNotice(qsizetype count);
// The question before a run that breaks references of the site's pages, and the notice after.
QString linkQuestion(const LinkOutlook &links);
QString linkNotice(const LinkReport &links);

// What a run counted and answered, kept after it until the next run starts.
struct RunResults
{
    qsizetype bereinigt = 0; // files freed of blanks
    // of those, the files whose log row was written: only their blanks can be put back from it
    qsizetype logged = 0;
    qsizetype fehlerzahl = 0;
    QString fehlertext;
    QString meldung;
    int antwort = 0;
    // What ended the run before its last file: the journal could not take a row.
    std::optional<Failure> stoppedBy;

    // Files freed of blanks that the log misses.
    qsizetype unlogged() const { return bereinigt - logged; }
    // Every file renamed as its rule says and, where it lost blanks, logged.
    bool complete() const { return fehlerzahl == 0 && unlogged() == 0; }
};

// The run behind "&Go !": renames every file the file list shows for pfad by the chosen rule.
class RenameRun
{
public:
    // Every rename goes into journal, where one is given (a run over a whole tree is one
    // journal); else into a journal of this run's own.
    RenameRun(RunPlace &place, RenameView &view, RenameLog &log, RunJournal *journal = nullptr);

    // Renames in the place's pfad: the window's cmdgo_Click and the terminal's runs start here.
    void run();
    // The same run through folder, which whoever walks the folders has opened: pfad only names it.
    void runIn(Result<Folder> &folder);

    const RunResults &results() const { return m_results; }

private:
    bool renameFiles(RenameMode mode, Result<Folder> &folder, const LinkOutlook &links);
    bool blanksMayGo(const LinkOutlook &links);
    void removeBlanks(Result<Folder> &folder, qsizetype i, const QByteArray &altname,
        QByteArray &neuername, QByteArray &datei);
    bool renameTo(Result<Folder> &folder, qsizetype i, const QByteArray &altname,
        const QByteArray &neuername);
    // nowNamed: the name the file has where it kept neither its old name nor got the new one.
    void listFailure(const Failure &failure, qsizetype i, const QByteArray &altname,
        const QByteArray &neuername, const QByteArray &nowNamed);
    void setProgress(qsizetype count);
    void tellFailures(const std::optional<LinkReport> &links);
    void tellWayBack();

    RunPlace &m_place;
    RenameView &m_view;
    RenameLog &m_log;
    RunJournal *m_journal;
    RunResults m_results;
    // Whether the site's pages are to be rewritten after the renames, as the question answered.
    bool m_rewrite = false;
    // Kept from file to file, so that a file costs no allocation of its own.
    QString m_caption;
};

} // namespace tarvolin
