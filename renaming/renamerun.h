#pragma once

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

namespace tarvolin {

class RenameLog;
class RenameView;
struct WindowState;

// The run behind "&Go !": renames every file the file list shows for pfad by the chosen rule.
class RenameRun
{
public:
    RenameRun(WindowState &state, RenameView &view, RenameLog &log);

    void cmdgo_Click();

private:
    void setFullPath();
    void renameTo(Result<Folder> &folder, const QByteArray &neuername);
    void listFailure(const Failure &failure);
    void setProgress(qsizetype count);

    WindowState &m_state;
    RenameView &m_view;
    RenameLog &m_log;
    // Kept from file to file, so that a file costs no allocation of its own.
    QByteArray m_fullPath;
    QByteArray m_newName;
    QString m_caption;
};

} // namespace tarvolin
