// `make install PREFIX=...`: the program in a folder of its own under the prefix, a launcher, a
// desktop entry in German, the icons, the metainfo and the manual page; the installed program
// keeps its log in its own folder.

#include "endtoend.h"
#include "folderopener.h"
#include "markedprocess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>

namespace tarvolin::e2e {
namespace {

using test::contentOf;

class Install : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        m_prefix = m_root.createFolder("prefix");
        install();
    }

    void install() const
    {
        runTool(QStringLiteral(CMAKE_COMMAND),
            { QStringLiteral("--install"), QStringLiteral(TARVOLIN_BUILD_DIR),
                QStringLiteral("--prefix"), QFile::decodeName(m_prefix) },
            QProcessEnvironment::systemEnvironment());
    }

    // Every file under the prefix, by its full path.
    QStringList filesInPrefix() const
    {
        QStringList files;
        QDirIterator entries(
            QFile::decodeName(m_prefix), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            files << entries.next();
        }
        files.sort();
        return files;
    }

    QByteArray m_prefix;
};

TEST_F(Install, LaysOutTheProgramItsLauncherItsMenuEntryItsIconsAndItsManualPage)
{
    EXPECT_TRUE(QFileInfo(QFile::decodeName(m_prefix + "lib/tarvolin/tarvolin")).isExecutable());
    EXPECT_TRUE(
        QFileInfo(QFile::decodeName(m_prefix + "lib/tarvolin/libtarvolin_window.so")).isFile());
    EXPECT_TRUE(QFileInfo(QFile::decodeName(m_prefix + "bin/tarvolin")).isExecutable());
    EXPECT_EQ(contentOf(m_prefix + "share/icons/hicolor/scalable/apps/tarvolin.svg"),
        contentOf(TARVOLIN_SOURCE_DIR "/mainwindow/tarvolin.svg"));
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        const QImage icon(QStringLiteral("%1share/icons/hicolor/%2x%2/apps/tarvolin.png")
                              .arg(QFile::decodeName(m_prefix))
                              .arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    EXPECT_EQ(contentOf(m_prefix + "share/man/man1/tarvolin.1"),
        contentOf(TARVOLIN_SOURCE_DIR "/app/tarvolin.1"));
    EXPECT_EQ(contentOf(m_prefix + "share/metainfo/example.tarvolin.Tarvolin.metainfo.xml"),
        contentOf(TARVOLIN_SOURCE_DIR "/app/example.tarvolin.Tarvolin.metainfo.xml"));
    EXPECT_EQ(contentOf(m_prefix + "share/applications/tarvolin.desktop"),
        QByteArray("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Tarvolin\n"
                   "GenericName=Dateinamen vereinheitlichen\n"
                   "Comment=Schreibt alle Dateinamen eines Ordners klein oder groß oder entfernt "
                   "ihre Leerzeichen\n"
                   "Keywords=Dateinamen;umbenennen;Kleinbuchstaben;Großbuchstaben;Leerzeichen;"
                   "Webseite;\n"
                   "Exec=")
            + m_prefix
            + "bin/tarvolin %f\n"
              "Icon=tarvolin\n"
              "Terminal=false\n"
              "Categories=Utility;FileTools;\n");
}

// The menu entry offers the program for a folder given to it, and takes nothing over: where a
// file manager opens folders, it still does after a per-user install (whose entries come before
// the system's).
TEST_F(Install, LeavesTheProgramThatOpensFoldersAsItWas)
{
    const QByteArray prefix = m_root.createFolder("local");
    const FolderOpener desktop(prefix + "share/", QStringLiteral("/usr/share"));
    const QString before = desktop.answers();
    EXPECT_TRUE(before.contains(QString::fromLatin1(FolderOpener::fileManager)))
        << before.toStdString();
    runTool(QStringLiteral(CMAKE_COMMAND),
        { QStringLiteral("--install"), QStringLiteral(TARVOLIN_BUILD_DIR),
            QStringLiteral("--prefix"), QFile::decodeName(prefix) },
        QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(
        QFileInfo::exists(QFile::decodeName(prefix + "share/applications/tarvolin.desktop")));
    const QString after = desktop.answers();
    EXPECT_EQ(after, before);
    EXPECT_FALSE(after.contains(QStringLiteral("tarvolin"))) << after.toStdString();
}

// Started through the launcher, and through a link to it as a user may put one on the PATH: the
// log goes to the installed program's folder, made at the first start, untouched at the second.
TEST_F(Install, TheLauncherStartsTheProgramWithItsLogInTheProgramFolder)
{
    const QByteArray launcher = m_prefix + "bin/tarvolin";
    const QByteArray link = m_root.createFolder("links") + "tarvolin";
    ASSERT_TRUE(QFile::link(QFile::decodeName(launcher), QFile::decodeName(link)));
    const QByteArray installedLog = m_prefix + "lib/tarvolin/Mit_Leerzeichen.log";

    for (const QByteArray &start : { launcher, link }) {
        SCOPED_TRACE(start.toStdString());
        ASSERT_TRUE(this->start(dataFolder(), QFile::decodeName(start)));
        ASSERT_TRUE(titleShown(titleKlein));
        EXPECT_TRUE(noBoxOpen());
        EXPECT_EQ(contentOf(installedLog), logHeader);
        ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
        EXPECT_EQ(m_program->waitForEnd(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(programFolder() + "Mit_Leerzeichen.log")));
}

// `make uninstall` takes away what `make install` put in place, by the list that the install kept;
// the program's folder goes too, unless the log is in it.
TEST_F(Install, UninstallRemovesWhatWasInstalledButTheLog)
{
    const QByteArray build = m_root.createFolder("build");
    const QString log = QFile::decodeName(m_prefix + "lib/tarvolin/Mit_Leerzeichen.log");
    for (const bool withLog : { false, true }) {
        SCOPED_TRACE(withLog ? "with the log" : "without a log");
        install();
        QFile list(QFile::decodeName(build + "installed-files.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(QFile::encodeName(filesInPrefix().join(u'\n')) + '\n');
        list.close();
        if (withLog) {
            test::createFileIn(m_prefix + "lib/tarvolin/", "Mit_Leerzeichen.log", "Zeilen");
        }

        runTool(QStringLiteral("make"),
            { QStringLiteral("--silent"), QStringLiteral("-C"), QStringLiteral(TARVOLIN_SOURCE_DIR),
                QStringLiteral("uninstall"), QStringLiteral("BUILD=") + QFile::decodeName(build) },
            QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(filesInPrefix(), withLog ? QStringList { log } : QStringList {});
        EXPECT_EQ(QFileInfo::exists(QFile::decodeName(m_prefix + "lib/tarvolin")), withLog);
        EXPECT_FALSE(list.exists());
    }
}

} // namespace
} // namespace tarvolin::e2e
