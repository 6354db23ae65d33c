/*
 * Builds an environment in which a made-up file manager is registered for folders, then runs the
 * desktop tools in it. The constructor writes the menu entry and sets the variables; answers()
 * refreshes the caches and queries, so a test can compare the answers before and after an install.
 */
#include "folderopener.h"

#include "markedprocess.h"

#include "support/tempdir.h"

#include <QDir>
#include <QFile>

namespace tarvolin::e2e {

FolderOpener::FolderOpener(const QByteArray &dataHome, const QString &dataFolders)
    : m_dataHome(dataHome)
    , m_fileManagerData(m_root.createFolder("share"))
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    const QByteArray applications = m_root.createFolder("share/applications");
    test::createFileIn(applications, fileManager,
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Dateien\n"
        "Exec=true %U\n"
        "MimeType=inode/directory;\n");
    // No desktop of a maker of its own: both tools go by the menu entries and the settings alone.
    for (const char *name : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
             "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME",
             "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS" }) {
        // The four XDG folder variables are set anew below; the other five stay unset.
        m_environment.remove(QString::fromLatin1(name));
    }
    m_environment.insert(QStringLiteral("HOME"), QFile::decodeName(m_root.createFolder("home")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
        QFile::decodeName(m_root.createFolder("config").chopped(1)));
    m_environment.insert(QStringLiteral("XDG_CONFIG_DIRS"),
        QFile::decodeName(m_root.createFolder("xdg").chopped(1)));
    // The slash at the end is cut off, so dataHome must come with one: ".../local/share/" becomes
    // ".../local/share".
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), QFile::decodeName(m_dataHome.chopped(1)));
    m_environment.insert(QStringLiteral("XDG_DATA_DIRS"),
        dataFolders + u':' + QFile::decodeName(m_fileManagerData.chopped(1)));
}

QString FolderOpener::answers() const
{
    for (const QByteArray &data : { m_dataHome, m_fileManagerData }) {
        // The user's applications folder may not exist until something is installed there, so a
        // missing one is passed over.
        if (QDir(QFile::decodeName(data + "applications")).exists()) {
            runTool(QStringLiteral("update-desktop-database"),
                { QFile::decodeName(data + "applications") }, m_environment);
        }
    }
    // A tool that fails is reported by runTool and adds an empty string here.
    return runTool(QStringLiteral("gio"),
               { QStringLiteral("mime"), QStringLiteral("inode/directory") }, m_environment)
        + runTool(QStringLiteral("xdg-mime"),
            { QStringLiteral("query"), QStringLiteral("default"),
                QStringLiteral("inode/directory") },
            m_environment);
}

} // namespace tarvolin::e2e
