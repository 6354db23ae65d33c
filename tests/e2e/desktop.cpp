/*
 * Brings up a desktop of its own for the tests and lets them work it. The constructor starts an X
 * server, a session bus, the accessibility bus and a window manager in that order, as each relies
 * on what those before it put into m_environment, such as the display and the bus address. Clicks,
 * keys, window lists and screen pictures then go through command-line tools run with the same
 * environment, while application() reads the accessibility tree. With an account the four
 * processes run as that user. A start that fails leaves m_ready false.
 */
#include "desktop.h"

#include "markedprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

namespace tarvolin::e2e {

namespace {

// Bounds each wait by itself, for a server's first line, the accessibility bus or the window
// manager, not the start as a whole.
constexpr std::chrono::milliseconds startBound = 20s;

// Where Debian and its derivatives keep the launcher of the accessibility bus.
QString accessibilityLauncher()
{
    // The first path that is executable wins; where neither is, the result is empty and
    // startAccessibilityBus reports it.
    for (const char *candidate :
        { "/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher" }) {
        if (QFileInfo(QString::fromUtf8(candidate)).isExecutable()) {
            return QString::fromUtf8(candidate);
        }
    }
    return {};
}

// The environment of the desktop's programs: nothing of the caller's own desktop (its session
// manager, its buses, its display), its own home and runtime folders, accessibility on.
QProcessEnvironment desktopEnvironment(const QString &home, const QString &runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the XDG folders unset, programs fall back to their defaults below HOME, which is set
    // next. The session bus's address comes back once the new bus has told it.
    for (const char *name : { "SESSION_MANAGER", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
             "XAUTHORITY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
             "XDG_SESSION_TYPE", "QT_QPA_PLATFORM" }) {
        environment.remove(QString::fromUtf8(name));
    }
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // A fixed locale, so that the caller's language does not change what programs print, with
    // UTF-8 for names and titles.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Makes Qt offer its accessibility tree without a screen reader having asked for it.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return environment;
}

} // namespace

// Where the log cannot be opened the reason stands in for its text, so the result can go straight
// into a failure message.
QString Desktop::logOf(const QString &name) const
{
    QFile file(m_folder.filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll())
                                          : file.errorString();
}

Desktop::Desktop(std::optional<Account> account)
    : m_account(std::move(account))
{
    // Runs in the body, when all members exist: start() uses the folder, the account and the
    // process objects.
    m_ready = start();
}

// Ends everything in the reverse order of the start, so that clients go before the servers they
// are connected to. This also runs after a start that stopped halfway, so processes that were
// never started are ended here too.
Desktop::~Desktop()
{
    m_accessibility.reset();
    m_windowManager.end();
    m_accessibilityBus.end();
    m_sessionBus.end();
    m_xserver.end();
}

// Starts a server that tells on its first line of output where it can be reached.
bool Desktop::startServer(
    MarkedProcess &server, const QString &program, const QStringList &arguments, QString *firstLine)
{
    // The user and the log file must be set before the start, as they take effect when the process
    // is created. Standard output stays a pipe, for the line read below.
    QProcess &process = server.process();
    runAsItsUser(process);
    process.setStandardErrorFile(
        m_folder.filePath(QFileInfo(program).fileName() + QStringLiteral(".log")));
    if (!server.start(program, arguments, m_environment)) {
        return false;
    }
    const QDeadlineTimer deadline(startBound);
    // canReadLine() asks for a whole line, so half an address is never taken. The wait goes in
    // steps of at most 100 ms, with the deadline and the server's state checked between them.
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) {
            ADD_FAILURE() << program.toStdString() << " told no address";
            return false;
        }
        process.waitForReadyRead(100);
    }
    *firstLine = QString::fromUtf8(process.readLine()).trimmed();
    // The server goes on running; only its first line has been taken.
    return true;
}

bool Desktop::start()
{
    if (!m_folder.isValid()) {
        ADD_FAILURE() << "no temporary folder: " << m_folder.errorString().toStdString();
        return false;
    }
    const QString home = m_folder.filePath(QStringLiteral("home"));
    const QString runtime = m_folder.filePath(QStringLiteral("runtime"));
    // The folders come before the environment that names them, and the environment before the
    // first server, which is started with it.
    if (!makeFolders(home, runtime)) {
        return false;
    }
    const std::optional<QStringList> sessionBus = sessionBusArguments();
    if (!sessionBus) {
        return false;
    }
    // An account brings its own home; otherwise the one in the temporary folder serves. The
    // runtime folder is the temporary one in both cases.
    m_environment = desktopEnvironment(m_account ? m_account->home : home, runtime);
    // The chain stops at the first step that fails; the later ones are not tried.
    return startXServer() && startSessionBus(*sessionBus) && startAccessibilityBus()
        && startWindowManager();
}

bool Desktop::makeFolders(const QString &home, const QString &runtime) const
{
    // The runtime folder must be open to its owner only, as the XDG rules ask of XDG_RUNTIME_DIR.
    if (!QDir().mkpath(home) || !QDir().mkpath(runtime)
        || !QFile::setPermissions(
            runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        ADD_FAILURE() << "cannot make the desktop's folders in " << m_folder.path().toStdString();
        return false;
    }
    if (!m_account) {
        return true;
    }
    // The account's processes must be able to enter the desktop's folder and write to the runtime
    // folder. The home made above is not handed over, as the environment names the account's own.
    for (const QString &folder : { m_folder.path(), runtime }) {
        if (::chown(QFile::encodeName(folder).constData(), m_account->uid, m_account->gid) != 0) {
            ADD_FAILURE() << "cannot give " << folder.toStdString() << " to the desktop's user";
            return false;
        }
    }
    return true;
}

// Without an account the standard session configuration serves. With one the bus runs as that
// user, while the caller, which needs root's rights to switch users, joins as root; so a
// configuration is written that includes the standard one and allows root. Nothing is returned
// where it cannot be written.
std::optional<QStringList> Desktop::sessionBusArguments() const
{
    if (!m_account) {
        return QStringList { QStringLiteral("--session") };
    }
    const QString configuration = m_folder.filePath(QStringLiteral("session.conf"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly)
        || file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                      "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                      "busconfig.dtd\">\n"
                      "<busconfig>\n"
                      "  <include>/usr/share/dbus-1/session.conf</include>\n"
                      "  <policy context=\"default\"><allow user=\"root\"/></policy>\n"
                      "</busconfig>\n")
            < 0) {
        ADD_FAILURE() << "cannot write " << configuration.toStdString();
        return std::nullopt;
    }
    // The file is closed, and so fully written, when this returns, before the bus is started with
    // it.
    return QStringList { QStringLiteral("--config-file=") + configuration };
}

bool Desktop::startXServer()
{
    // -displayfd: the server takes the first free display number and writes it to stdout.
    // -noreset: the clients come and go while the desktop starts (the accessibility bus's
    // launcher leaves a note on the root window and goes); a reset when the last one leaves
    // would throw out a window manager that is just connecting.
    QString display;
    if (!startServer(m_xserver, QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-noreset") },
            &display)) {
        return false;
    }
    // The server writes the bare number: "1" becomes ":1". Every process started from here on gets
    // it through the environment.
    m_environment.insert(QStringLiteral("DISPLAY"), u':' + display);
    return true;
}

bool Desktop::startSessionBus(const QStringList &arguments)
{
    QString address;
    // --nofork keeps the bus in the process that m_sessionBus holds, so that ending that one ends
    // the bus. --print-address=1 writes the address to standard output, where startServer reads
    // it.
    if (!startServer(m_sessionBus, QStringLiteral("dbus-daemon"),
            arguments
                + QStringList { QStringLiteral("--nofork"), QStringLiteral("--print-address=1") },
            &address)) {
        return false;
    }
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return true;
}

bool Desktop::startAccessibilityBus()
{
    // Qt joins the accessibility bus only where it runs already; it does not start one.
    const QString launcher = accessibilityLauncher();
    if (launcher.isEmpty()) {
        ADD_FAILURE() << "at-spi-bus-launcher is missing: run scripts/install-deps.sh";
        return false;
    }
    // Not started through startServer: readiness is learned by asking the bus, not from a first
    // line of output, so that output is discarded.
    runAsItsUser(m_accessibilityBus.process());
    m_accessibilityBus.process().setStandardOutputFile(QProcess::nullDevice());
    m_accessibilityBus.process().setStandardErrorFile(
        m_folder.filePath(QStringLiteral("at-spi.log")));
    // With --launch-immediately the launcher starts the bus at once instead of at the first
    // request for it.
    if (!m_accessibilityBus.start(
            launcher, { QStringLiteral("--launch-immediately") }, m_environment)) {
        return false;
    }
    m_accessibility = std::make_unique<AccessibilityBus>(
        m_environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    // The launcher's start alone does not mean that the bus can be joined, so connected() is asked
    // until it says yes or the bound is over.
    if (!waitUntil([this] { return m_accessibility->connected(); }, startBound)) {
        ADD_FAILURE() << "the accessibility bus did not come up";
        return false;
    }
    return true;
}

bool Desktop::startWindowManager()
{
    runAsItsUser(m_windowManager.process());
    m_windowManager.process().setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.process().setStandardErrorFile(
        m_folder.filePath(QStringLiteral("openbox.log")));
    // --sm-disable keeps openbox from looking for a session manager, which this desktop does not
    // have.
    if (!m_windowManager.start(
            QStringLiteral("openbox"), { QStringLiteral("--sm-disable") }, m_environment)) {
        return false;
    }
    // wmctrl -m answers once a window manager has taken the screen.
    if (!waitUntil(
            [this] {
                return tryTool(QStringLiteral("wmctrl"), { QStringLiteral("-m") }, m_environment)
                    .has_value();
            },
            startBound)) {
        ADD_FAILURE() << "the window manager did not take the screen: "
                      << logOf(QStringLiteral("openbox.log")).toStdString();
        return false;
    }
    return true;
}

// Has to be called before the process starts. Without an account it changes nothing and the
// process runs as the caller.
void Desktop::runAsItsUser(QProcess &process) const
{
    if (!m_account) {
        return;
    }
    const uid_t uid = m_account->uid;
    const gid_t gid = m_account->gid;
    // The groups go first: after setuid the process no longer has the right to change them. Where
    // a step fails the child exits with 126, so the program never runs with the caller's rights.
    // The ids are captured as plain values, so the child needs nothing of the Desktop.
    process.setChildProcessModifier([uid, gid] {
        // Between fork and exec: system calls only.
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            ::_exit(126);
        }
    });
}

// Takes screen coordinates, as Accessible::centre() gives them. Moving and pressing the left
// button are one xdotool call, so they happen in that order.
void Desktop::click(QPoint at) const
{
    runTool(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("1") },
        m_environment);
}

// Takes xdotool's key names, such as "ctrl+a"; the keys go to the window that has the focus.
void Desktop::key(const QString &keys) const
{
    runTool(QStringLiteral("xdotool"), { QStringLiteral("key"), keys }, m_environment);
}

void Desktop::closeWindow(const QString &title) const
{
    // -F asks for the exact title, where wmctrl would otherwise accept a part of one. -c asks the
    // window to close, so its program may still put a question first.
    runTool(QStringLiteral("wmctrl"), { QStringLiteral("-F"), QStringLiteral("-c"), title },
        m_environment);
}

QStringList Desktop::windowTitles() const
{
    // Each line: window id, desktop, client machine, one blank, the title as it stands.
    static const QRegularExpression line(QStringLiteral("^0x[0-9a-f]+ +-?\\d+ +\\S+ (.*)$"));
    QStringList titles;
    const std::optional<QString> listing
        = tryTool(QStringLiteral("wmctrl"), { QStringLiteral("-l") }, m_environment);
    // An empty list therefore means either that no window is open or that wmctrl gave no listing.
    if (!listing) {
        return titles;
    }
    for (const QString &entry : listing->split(u'\n', Qt::SkipEmptyParts)) {
        if (const QRegularExpressionMatch match = line.match(entry); match.hasMatch()) {
            titles.append(match.captured(1));
        }
    }
    return titles;
}

// Looks at the first window with exactly this title: its id comes from wmctrl's listing, its
// actions from xprop. The list is empty also where there is no such window.
QStringList Desktop::allowedActions(const QString &title) const
{
    // The "-?" admits the desktop number -1, which stands for a window shown on all desktops.
    static const QRegularExpression line(QStringLiteral("^(0x[0-9a-f]+) +-?\\d+ +\\S+ (.*)$"));
    const std::optional<QString> listing
        = tryTool(QStringLiteral("wmctrl"), { QStringLiteral("-l") }, m_environment);
    if (!listing) {
        return {};
    }
    for (const QString &entry : listing->split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(entry);
        if (!match.hasMatch() || match.captured(2) != title) {
            continue;
        }
        // "_NET_WM_ALLOWED_ACTIONS(ATOM) = _NET_WM_ACTION_MOVE, _NET_WM_ACTION_CLOSE, ..."
        const QString property = runTool(QStringLiteral("xprop"),
            { QStringLiteral("-id"), match.captured(1), QStringLiteral("_NET_WM_ALLOWED_ACTIONS") },
            m_environment);
        QStringList actions;
        // "... = _NET_WM_ACTION_MOVE, _NET_WM_ACTION_CLOSE" gives MOVE and CLOSE. A window without
        // the property has no "=" in its line, so the list stays empty.
        for (const QString &atom : property.section(u'=', 1).split(u',', Qt::SkipEmptyParts)) {
            actions << atom.trimmed().remove(QStringLiteral("_NET_WM_ACTION_"));
        }
        return actions;
    }
    return {};
}

QImage Desktop::grab(const QRect &area) const
{
    const QString file = m_folder.filePath(QStringLiteral("grab.png"));
    // The crop is written as size, then offset: 300 by 200 pixels at (10, 20) is "300x200+10+20".
    runTool(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
            QStringLiteral("%1x%2+%3+%4")
                .arg(area.width())
                .arg(area.height())
                .arg(area.x())
                .arg(area.y()),
            file },
        m_environment);
    // The picture is loaded into memory here, so a later grab, which writes to the same file, does
    // not change it.
    QImage image(file);
    if (image.isNull()) {
        ADD_FAILURE() << "no picture of the screen in " << file.toStdString();
    }
    return image;
}

// Gives nothing also where the start failed before the accessibility bus was reached, as
// m_accessibility is then unset.
std::optional<Accessible> Desktop::application(const QString &name) const
{
    return m_accessibility ? m_accessibility->application(name) : std::nullopt;
}

} // namespace tarvolin::e2e
