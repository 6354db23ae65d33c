#pragma once

#include "accessibility.h"
#include "markedprocess.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <sys/types.h>

namespace tarvolin::e2e {

// An account other than the test's own: a desktop started for it runs everything as its user,
// in its home.
struct Account
{
    uid_t uid;
    gid_t gid;
    QString home;
};

// A desktop of its own for one test: an X server (Xvfb) on a display number it picks itself, so
// that tests may run side by side, a session bus, the accessibility bus and a window manager
// (openbox) whose frames close windows the way a person does. Its home and runtime folders are
// temporary, unless it runs for an account. Everything it started, and what those started in turn,
// is ended by process id when it goes.
class Desktop
{
public:
    // Starts it all, as account's user if given; a failure is reported to the running test and
    // leaves ready() false. For an account, its session bus also lets the test's user in, who reads
    // the accessibility tree (the accessibility bus lets root in by itself).
    explicit Desktop(std::optional<Account> account = std::nullopt);
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    bool ready() const { return m_ready; }

    // The environment of a program started on this desktop: its display and buses, its home,
    // accessibility on.
    QProcessEnvironment environment() const { return m_environment; }

    // Makes process run as the desktop's user, where it has an account of its own.
    void runAsItsUser(QProcess &process) const;

    // Input as a person gives it, through the X server.
    void click(QPoint at) const;
    // Keys in xdotool's names, such as "alt+g", "Return", "Escape", "space".
    void key(const QString &keys) const;
    // The window manager's close of the window with exactly this title, as its close box does.
    void closeWindow(const QString &title) const;
    // The titles of the windows the window manager shows, as their frames show them.
    QStringList windowTitles() const;
    // What the window manager lets a person do with the window of exactly this title, by the
    // names of _NET_WM_ALLOWED_ACTIONS after their prefix ("MOVE", "CLOSE", "MAXIMIZE_HORZ", ...);
    // empty where there is no such window.
    QStringList allowedActions(const QString &title) const;
    // What the screen shows in area, as a person sees it; a null image after reporting a failure.
    QImage grab(const QRect &area) const;

    // The accessibility tree of the application of that name; nothing while it cannot be read.
    std::optional<Accessible> application(const QString &name) const;

private:
    // Each step of the start reports its failure to the running test and returns false.
    bool start();
    // The home and runtime folders, given to the account's user where there is one.
    bool makeFolders(const QString &home, const QString &runtime) const;
    // The session bus's arguments; for an account, its configuration lets the test's user in.
    std::optional<QStringList> sessionBusArguments() const;
    bool startXServer();
    bool startSessionBus(const QStringList &arguments);
    bool startAccessibilityBus();
    bool startWindowManager();
    // What a server started here wrote to its log, for a failure message.
    QString logOf(const QString &name) const;
    bool startServer(MarkedProcess &server, const QString &program, const QStringList &arguments,
        QString *firstLine);

    std::optional<Account> m_account;
    QTemporaryDir m_folder;
    QProcessEnvironment m_environment;
    // In the order they start; they are ended the other way round.
    MarkedProcess m_xserver;
    MarkedProcess m_sessionBus;
    MarkedProcess m_accessibilityBus;
    MarkedProcess m_windowManager;
    std::unique_ptr<AccessibilityBus> m_accessibility;
    bool m_ready = false;
};

} // namespace tarvolin::e2e
