#pragma once

#include "renameview.h"

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

namespace tarvolin {

class RenameLog;
class RunJournal;
struct WindowState;

// The notice after a run for the count of files freed of blanks whose log row could not be
// written.
QString unloggedNotice(qsizetype count);

// The run behind "&Go !": renames every file the file list shows for pfad by the chosen rule.
class RenameRun
{
public:
    // Every rename goes into journal, where one is given (a run over a whole tree is one
    // journal); else into a journal of this run's own.
    RenameRun(WindowState &state, RenameView &view, RenameLog &log, RunJournal *journal = nullptr);

    void cmdgo_Click();

private:
    void setFullPath();
    void renameTo(Result<Folder> &folder, const QByteArray &neuername);
    // nowNamed: the name the file has where it kept neither its old name nor got the new one.
    void listFailure(const Failure &failure, const QByteArray &nowNamed);
    void setProgress(qsizetype count);

    WindowState &m_state;
    RenameView &m_view;
    RenameLog &m_log;
    // Kept from file to file, so that a file costs no allocation of its own.
    QByteArray m_fullPath;
    QByteArray m_newName;
    QString m_caption;
    RunJournal *m_journal;
};

} // namespace tarvolin
