// `make install PREFIX=...`: the program in a folder of its own under the prefix, a launcher, a
// desktop entry in German and the icon; the installed program keeps its log in its own folder.

#include "endtoend.h"
#include "markedprocess.h"

#include <QFile>
#include <QFileInfo>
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
        runTool(QStringLiteral(CMAKE_COMMAND),
            { QStringLiteral("--install"), QStringLiteral(TARVOLIN_BUILD_DIR),
                QStringLiteral("--prefix"), QFile::decodeName(m_prefix) },
            QProcessEnvironment::systemEnvironment());
    }

    QByteArray m_prefix;
};

TEST_F(Install, LaysOutTheProgramItsLauncherItsMenuEntryAndItsIcon)
{
    EXPECT_TRUE(QFileInfo(QFile::decodeName(m_prefix + "lib/tarvolin/tarvolin")).isExecutable());
    EXPECT_TRUE(QFileInfo(QFile::decodeName(m_prefix + "bin/tarvolin")).isExecutable());
    EXPECT_EQ(contentOf(m_prefix + "share/icons/hicolor/32x32/apps/tarvolin.xpm"),
        contentOf(TARVOLIN_SOURCE_DIR "/mainwindow/tarvolin.xpm"));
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
            + "bin/tarvolin\n"
              "Icon=tarvolin\n"
              "Terminal=false\n"
              "Categories=Utility;FileTools;\n");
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

} // namespace
} // namespace tarvolin::e2e
