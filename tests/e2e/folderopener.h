#pragma once

#include "support/tempdir.h"

#include <QProcessEnvironment>
#include <QString>

namespace tarvolin::e2e {

// A desktop whose file manager opens folders: its menu entry lies in a system data folder of its
// own, searched after the system's (dataFolders), and the user's settings and menu entries are
// empty folders of the test. Asks what the desktop's tools name as the program for folders.
class FolderOpener
{
public:
    // dataHome: the user's own menu entries live in dataHome/applications, where a per-user
    // install puts its entry.
    FolderOpener(const QByteArray &dataHome, const QString &dataFolders);

    // What "gio mime inode/directory" and "xdg-mime query default inode/directory" answer, one
    // after the other; their menu caches are made anew first, as a package's trigger makes them.
    QString answers() const;

    QProcessEnvironment environment() const { return m_environment; }

    // The file manager's entry.
    static constexpr char fileManager[] = "dateien.desktop";

private:
    test::TempDir m_root;
    QByteArray m_dataHome;
    QByteArray m_fileManagerData;
    QProcessEnvironment m_environment;
};

} // namespace tarvolin::e2e
