// The Debian package that `make deb` builds (the suite builds it once, lintian-checked, before
// these tests): what it holds, that its menu entry and metainfo validate, and, as root, a whole
// life on this machine: installed with apt, used by an ordinary user, removed without a trace.

#include "endtoend.h"
#include "folderopener.h"
#include "markedprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin::e2e {
namespace {

using namespace std::chrono_literals;
using test::contentOf;
using test::createFileIn;

QString package()
{
    const QDir folder(QStringLiteral(TARVOLIN_PACKAGE_DIR));
    const QStringList found = folder.entryList({ QStringLiteral("tarvolin_*.deb") }, QDir::Files);
    return found.size() == 1 ? folder.filePath(found.first()) : QString();
}

// What the package puts on the machine: every path in it, without the leading ".".
QStringList contentsOf(const QString &deb)
{
    QStringList paths;
    const QString listing = runTool(QStringLiteral("dpkg-deb"),
        { QStringLiteral("--contents"), deb }, QProcessEnvironment::systemEnvironment());
    static const QRegularExpression line(QStringLiteral("^\\S+ \\S+ +\\d+ \\S+ \\S+ \\.(/.*?)/?$"));
    for (const QString &entry : listing.split(u'\n', Qt::SkipEmptyParts)) {
        if (const QRegularExpressionMatch match = line.match(entry); match.hasMatch()) {
            paths.append(match.captured(1));
        }
    }
    return paths;
}

const QStringList programFiles = {
    QStringLiteral("/usr/bin/tarvolin"),
    QStringLiteral("/usr/lib/tarvolin/tarvolin"),
    QStringLiteral("/usr/lib/tarvolin/libtarvolin_window.so"),
    QStringLiteral("/usr/share/applications/tarvolin.desktop"),
    QStringLiteral("/usr/share/metainfo/example.tarvolin.Tarvolin.metainfo.xml"),
    QStringLiteral("/usr/share/man/man1/tarvolin.1.gz"),
    QStringLiteral("/usr/share/icons/hicolor/scalable/apps/tarvolin.svg"),
    QStringLiteral("/usr/share/icons/hicolor/16x16/apps/tarvolin.png"),
    QStringLiteral("/usr/share/icons/hicolor/22x22/apps/tarvolin.png"),
    QStringLiteral("/usr/share/icons/hicolor/24x24/apps/tarvolin.png"),
    QStringLiteral("/usr/share/icons/hicolor/32x32/apps/tarvolin.png"),
    QStringLiteral("/usr/share/icons/hicolor/48x48/apps/tarvolin.png"),
    QStringLiteral("/usr/share/icons/hicolor/64x64/apps/tarvolin.png"),
    QStringLiteral("/usr/share/icons/hicolor/128x128/apps/tarvolin.png"),
    QStringLiteral("/usr/share/icons/hicolor/256x256/apps/tarvolin.png"),
};

TEST(Package, HoldsTheProgramItsMenuEntryIconsMetainfoAndManualPage)
{
    const QString deb = package();
    ASSERT_FALSE(deb.isEmpty()) << "no package in " << TARVOLIN_PACKAGE_DIR;
    const QStringList contents = contentsOf(deb);
    for (const QString &file : programFiles) {
        EXPECT_TRUE(contents.contains(file)) << file.toStdString();
    }
    // The linker's finds, and the German texts of Qt's own menus, which it cannot see.
    const QString depends = runTool(QStringLiteral("dpkg-deb"),
        { QStringLiteral("--field"), deb, QStringLiteral("Depends") },
        QProcessEnvironment::systemEnvironment());
    for (const char *needed :
        { "libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "qt6-translations-l10n" }) {
        EXPECT_TRUE(depends.contains(QString::fromUtf8(needed))) << depends.toStdString();
    }
    // Whichever package ships the X11 platform plugin on this system.
    const QString owner = runTool(QStringLiteral("dpkg-query"),
        { QStringLiteral("--search"), QStringLiteral("*/platforms/libqxcb.so") },
        QProcessEnvironment::systemEnvironment());
    const QString plugins = owner.section(u':', 0, 0);
    ASSERT_FALSE(plugins.isEmpty()) << owner.toStdString();
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("(^|, )%1( |,|$)").arg(QRegularExpression::escape(plugins)))
                    .match(depends)
                    .hasMatch())
        << plugins.toStdString() << " not in " << depends.toStdString();
}

TEST(Package, ItsMenuEntryAndMetainfoValidate)
{
    const QString deb = package();
    ASSERT_FALSE(deb.isEmpty()) << "no package in " << TARVOLIN_PACKAGE_DIR;
    const test::TempDir unpacked;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    runTool(QStringLiteral("dpkg-deb"),
        { QStringLiteral("--extract"), deb, QFile::decodeName(unpacked.path()) }, environment);
    // Warnings, which it prints without failing, count as well.
    EXPECT_EQ(runTool(QStringLiteral("desktop-file-validate"),
                  { QFile::decodeName(unpacked.path())
                      + QStringLiteral("usr/share/applications/tarvolin.desktop") },
                  environment),
        QString());
    QString failure;
    EXPECT_TRUE(tryTool(QStringLiteral("appstreamcli"),
        { QStringLiteral("validate"), QStringLiteral("--no-net"),
            QFile::decodeName(unpacked.path())
                + QStringLiteral("usr/share/metainfo/example.tarvolin.Tarvolin.metainfo.xml") },
        environment, &failure))
        << failure.toStdString();
    // What a package manager or software centre shows holds no invented address: a field it
    // cannot fill truly is left out.
    const QString fields
        = runTool(QStringLiteral("dpkg-deb"), { QStringLiteral("--field"), deb }, environment);
    EXPECT_FALSE(fields.contains(QStringLiteral(".example"))) << fields.toStdString();
    EXPECT_FALSE(fields.contains(QStringLiteral("Homepage:"))) << fields.toStdString();
    QFile metainfo(QFile::decodeName(unpacked.path())
        + QStringLiteral("usr/share/metainfo/example.tarvolin.Tarvolin.metainfo.xml"));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QByteArray shown = metainfo.readAll();
    EXPECT_FALSE(shown.contains("https://")) << shown.toStdString();
}

// The machine for one installed-package test: only one such test on the machine at a time (the
// package is installed system-wide), an ordinary user made for it, and the package removed and the
// user deleted afterwards whatever happened. Where the machine cannot install packages, m_reason
// tells why.
class PackageMachine
{
public:
    PackageMachine()
    {
        if (::geteuid() != 0) {
            m_reason = "installing a package needs root";
            return;
        }
        if (!QFileInfo(QStringLiteral("/usr/bin/apt-get")).isExecutable()) {
            m_reason = "no apt-get on this machine";
            return;
        }
        // Where the system keeps its lock files; /run itself where a container has no /run/lock.
        const QByteArray lock = QFileInfo(QStringLiteral("/run/lock")).isDir()
            ? "/run/lock/tarvolin-package-test.lock"
            : "/run/tarvolin-package-test.lock";
        m_lock = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0) {
            ADD_FAILURE() << "cannot lock " << lock.toStdString();
            m_reason = "no lock";
            return;
        }
        if (installed()) {
            m_reason = "a tarvolin package is installed on this machine already; the test would "
                       "replace it";
            return;
        }
        // One left behind by a test that was killed.
        tryTool(QStringLiteral("userdel"), { QStringLiteral("--remove"), userName }, environment());
        runTool(QStringLiteral("useradd"),
            { QStringLiteral("--create-home"), QStringLiteral("--user-group"),
                QStringLiteral("--shell"), QStringLiteral("/bin/sh"), userName },
            environment());
        const passwd *entry = ::getpwnam(userName.toUtf8().constData());
        if (!entry) {
            ADD_FAILURE() << "no account " << userName.toStdString() << " after useradd";
            m_reason = "no account";
            return;
        }
        m_account = Account { entry->pw_uid, entry->pw_gid,
            QFileInfo(QFile::decodeName(entry->pw_dir)).canonicalFilePath() };
        m_userMade = true;
    }

    ~PackageMachine()
    {
        if (m_mayHaveInstalled && installed()) {
            runTool(QStringLiteral("dpkg"),
                { QStringLiteral("--purge"), QStringLiteral("tarvolin") }, environment(), 300s);
        }
        // A log that a faulty program wrote into the package's folder belongs to no package, so
        // the purge leaves it and the folder; every later run of these tests would find it.
        if (m_mayHaveInstalled) {
            ::unlink("/usr/lib/tarvolin/Mit_Leerzeichen.log");
            ::rmdir("/usr/lib/tarvolin");
        }
        if (m_userMade) {
            runTool(
                QStringLiteral("userdel"), { QStringLiteral("--remove"), userName }, environment());
        }
        if (m_lock >= 0) {
            ::close(m_lock);
        }
    }

    PackageMachine(const PackageMachine &) = delete;
    PackageMachine &operator=(const PackageMachine &) = delete;

protected:
    static inline const QString userName = QStringLiteral("tarvolin-e2e");

    static QProcessEnvironment environment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
        return environment;
    }

    // apt-get with arguments; other engineers' apt may hold the lock for a while.
    std::optional<QString> apt(const QStringList &arguments)
    {
        m_mayHaveInstalled = true;
        QString failure;
        const std::optional<QString> output = tryTool(QStringLiteral("apt-get"),
            QStringList { QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=240") }
                + arguments,
            environment(), &failure, 300s);
        if (!output) {
            ADD_FAILURE() << failure.toStdString();
        }
        return output;
    }

    // Whether dpkg knows the package (installed, or removed but not purged).
    static bool installed()
    {
        const std::optional<QString> status = tryTool(QStringLiteral("dpkg-query"),
            { QStringLiteral("--show"), QStringLiteral("--showformat=${db:Status-Status}"),
                QStringLiteral("tarvolin") },
            QProcessEnvironment::systemEnvironment());
        return status && *status != u"not-installed";
    }

    std::string m_reason;
    std::optional<Account> m_account;

private:
    int m_lock = -1;
    bool m_userMade = false;
    bool m_mayHaveInstalled = false;
};

// The machine is set up before the desktop, which runs as the test's user.
class InstalledPackage : public PackageMachine, public EndToEnd
{
protected:
    InstalledPackage()
        : EndToEnd(m_account)
    { }

    void SetUp() override
    {
        if (!m_reason.empty()) {
            GTEST_SKIP() << "skipped: " << m_reason;
        }
        EndToEnd::SetUp();
    }

    // A folder of the test user's own, in their home.
    QByteArray usersFolder(const QByteArray &name) const
    {
        const QByteArray folder = QFile::encodeName(m_account->home) + '/' + name;
        EXPECT_EQ(::mkdir(folder.constData(), 0755), 0);
        EXPECT_EQ(::chown(folder.constData(), m_account->uid, m_account->gid), 0);
        return folder + '/';
    }

    void createUsersFile(const QByteArray &folder, const QByteArray &name) const
    {
        createFileIn(folder, name, name);
        EXPECT_EQ(::chown((folder + name).constData(), m_account->uid, m_account->gid), 0);
    }
};

TEST_F(InstalledPackage, AnOrdinaryUsersBlankRemovalIsLoggedInTheirStateFolderAndPurgeLeavesNothing)
{
    const QString deb = package();
    ASSERT_FALSE(deb.isEmpty()) << "no package in " << TARVOLIN_PACKAGE_DIR;
    const QStringList contents = contentsOf(deb);
    // A file manager opens folders before the install and after it: the menu entry takes
    // nothing over.
    const test::TempDir dataHome;
    const FolderOpener folders(dataHome.path(), QStringLiteral("/usr/local/share:/usr/share"));
    const QString opensFolders = folders.answers();
    // A machine that never built it would fetch what is missing; this one has the libraries.
    ASSERT_TRUE(apt({ QStringLiteral("install"), QStringLiteral("-y"),
        QStringLiteral("--no-install-recommends"), deb }));
    ASSERT_TRUE(installed());
    // The command on the PATH passes its arguments on to the program.
    EXPECT_EQ(
        runTool(QStringLiteral("setpriv"),
            { QStringLiteral("--reuid=%1").arg(m_account->uid),
                QStringLiteral("--regid=%1").arg(m_account->gid), QStringLiteral("--clear-groups"),
                QStringLiteral("/usr/bin/tarvolin"), QStringLiteral("--version") },
            m_desktop.environment()),
        QStringLiteral("Tarvolin 1.2\n"));
    EXPECT_EQ(folders.answers(), opensFolders);
    EXPECT_FALSE(folders.answers().contains(QStringLiteral("tarvolin")));

    const QByteArray bilder = usersFolder("Bilder");
    createUsersFile(bilder, "Brief an Oma.txt");
    createUsersFile(bilder, "ohne.txt");
    const QByteArray stateFolder = QFile::encodeName(m_account->home) + "/.local/state/tarvolin/";

    ASSERT_TRUE(start(QFile::encodeName(m_account->home), QStringLiteral("/usr/bin/tarvolin")));
    ASSERT_TRUE(titleShown(titleKlein));
    // No "Fehler beim Erstellen des Logbuches": the log has a place the user may write to.
    EXPECT_TRUE(noBoxOpen());
    EXPECT_EQ(contentOf(stateFolder + "Mit_Leerzeichen.log"), logHeader);

    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("Bilder")));
    ASSERT_TRUE(shows(places::lblgesamt, QStringLiteral(" 2")));
    m_desktop.key(QStringLiteral("alt+l"));
    ASSERT_TRUE(titleShown(titleLeerzeichen));
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Go !")));
    ASSERT_TRUE(answerBox(frage, frageText, QStringLiteral("Return")));
    // The first box after the question: no error before it.
    ASSERT_TRUE(
        answerBox(wiederherstellung, wiederherstellungText(stateFolder), QStringLiteral("Return")));
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(noBoxOpen());
    EXPECT_TRUE(
        lists(places::filebox, { QStringLiteral("BriefanOma.txt"), QStringLiteral("ohne.txt") }));

    EXPECT_TRUE(logHolds(contentOf(stateFolder + "Mit_Leerzeichen.log"),
        { bilder + "Brief an Oma.txt" }, before, after));
    struct stat log
    {
    };
    ASSERT_EQ(::stat((stateFolder + "Mit_Leerzeichen.log").constData(), &log), 0);
    EXPECT_EQ(log.st_uid, m_account->uid);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/lib/tarvolin/Mit_Leerzeichen.log")));

    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
    EXPECT_EQ(m_program->waitForEnd(), 0);

    // Root, too, keeps its log in its state folder: one in the system's software would outlive
    // the package.
    const test::TempDir rootsHome;
    const QByteArray rootsFolder = rootsHome.createFolder("Texte");
    createFileIn(rootsFolder, "Brief an Opa.txt", "Brief");
    QProcessEnvironment asRoot = QProcessEnvironment::systemEnvironment();
    asRoot.insert(QStringLiteral("HOME"), QFile::decodeName(rootsHome.path().chopped(1)));
    asRoot.remove(QStringLiteral("XDG_STATE_HOME"));
    runTool(QStringLiteral("/usr/bin/tarvolin"),
        { QStringLiteral("--leerzeichen-weg"), QStringLiteral("--ja"),
            QFile::decodeName(rootsFolder) },
        asRoot);
    EXPECT_TRUE(contentOf(rootsHome.path() + ".local/state/tarvolin/Mit_Leerzeichen.log")
                    .endsWith(rootsFolder + "Brief an Opa.txt\r\n"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/usr/lib/tarvolin/Mit_Leerzeichen.log")));

    // Removed, and purged after a second install: neither leaves anything of the package.
    for (const char *removal : { "remove", "purge" }) {
        SCOPED_TRACE(removal);
        if (!installed()) {
            ASSERT_TRUE(apt({ QStringLiteral("install"), QStringLiteral("-y"),
                QStringLiteral("--no-install-recommends"), deb }));
        }
        ASSERT_TRUE(
            apt({ QString::fromUtf8(removal), QStringLiteral("-y"), QStringLiteral("tarvolin") }));
        EXPECT_FALSE(installed());
        for (const QString &path : contents) {
            // The folders it shares with other packages stay.
            if (!QFileInfo(path).isDir() || path.contains(u"tarvolin")) {
                EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString() << " is left";
            }
        }
    }
    // What the user wrote is theirs, and stays.
    EXPECT_TRUE(logHolds(contentOf(stateFolder + "Mit_Leerzeichen.log"),
        { bilder + "Brief an Oma.txt" }, before, after));
}

} // namespace
} // namespace tarvolin::e2e
