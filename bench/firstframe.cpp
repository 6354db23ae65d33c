/*
 * Measures how long a program takes to draw its first frame, by watching a private X server from
 * outside. The constructor starts Xvfb, learns its display number through a pipe, connects and
 * asks to be told of new windows. Each measurement then starts the program on that display,
 * attaches a damage watch to each window announced, and stops the clock at the first drawing
 * reported for one of them. The connection and its event queue are shared by successive
 * measurements, so each one ends its program and empties the queue before it returns.
 */
#include "firstframe.h"

#include "measurement.h"

#include "platform/posix.h"

#include <QFile>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern char **environ;

namespace tarvolin::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The argument and environment arrays only point into the given byte arrays, which therefore have
// to live until the call is done. words must not be empty, as its first entry is the program.
pid_t spawn(const std::vector<QByteArray> &words, posix_spawn_file_actions_t *actions,
    const std::vector<QByteArray> &environment)
{
    std::vector<char *> argv;
    for (const QByteArray &word : words) {
        argv.push_back(const_cast<char *>(word.constData()));
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const QByteArray &entry : environment) {
        envp.push_back(const_cast<char *>(entry.constData()));
    }
    // The two display variables are left out of what is inherited, so a child sees either the
    // values in environment or none, and not the desktop the benchmark was started from.
    for (char **entry = environ; *entry; ++entry) {
        const QByteArrayView variable(*entry);
        if (!variable.startsWith("DISPLAY=") && !variable.startsWith("QT_QPA_PLATFORM=")) {
            envp.push_back(*entry);
        }
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, so success is a plain 0.
    check(::posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) == 0,
        words.front().toStdString() + " starts (make deps installs it)");
    return pid;
}

void endChild(pid_t pid)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    // Waiting reaps the child, so no zombie is left and the program is really gone on return; a
    // signal that interrupts the wait starts it again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
}

// The next event, or none within the time left until deadline.
xcb_generic_event_t *nextEvent(xcb_connection_t *connection, Clock::time_point deadline)
{
    for (;;) {
        // The queue is asked before sleeping, because events xcb has already read no longer make
        // the socket readable. What poll returns does not matter: each turn looks at the queue and
        // the time left afresh, so an interrupted poll does not extend the deadline.
        if (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            return event;
        }
        check(!xcb_connection_has_error(connection), "the connection to the X display");
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return nullptr;
        }
        pollfd fd { xcb_get_file_descriptor(connection), POLLIN, 0 };
        ::poll(&fd, 1, int(left.count()));
    }
}

} // namespace

FrameDisplay::FrameDisplay()
{
    int number[2];
    check(::pipe2(number, O_CLOEXEC) == 0, "a pipe for the display's number");
    const posix::Descriptor readEnd(number[0]);
    posix::Descriptor writeEnd(number[1]);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    const std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t *)> done(
        &actions, ::posix_spawn_file_actions_destroy);
    ::posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 3);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    m_server
        = spawn({ "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" },
            &actions, {});
    // As long as this process held its own write end, the read below would never see the end of
    // the pipe if the server died without writing a number.
    writeEnd.reset();
    QByteArray line;
    char c = 0;
    while (::read(readEnd.get(), &c, 1) == 1 && c != '\n') {
        line += c;
    }
    check(!line.isEmpty(), "the number of the benchmark's X display");
    // The server writes just the number and a newline, so "1" becomes the display name ":1".
    m_name = ':' + line;
    m_connection = xcb_connect(m_name.constData(), nullptr);
    check(!xcb_connection_has_error(m_connection), "a connection to the benchmark's X display");
    const xcb_query_extension_reply_t *damage
        = xcb_get_extension_data(m_connection, &xcb_damage_id);
    check(damage && damage->present, "the display's DAMAGE extension");
    // The server assigns an extension's event numbers at run time, so the code of a damage event
    // is this base plus XCB_DAMAGE_NOTIFY.
    m_damageEvents = damage->first_event;
    // The extension expects a client to state its version before any other request; the answer
    // itself is not needed.
    std::free(xcb_damage_query_version_reply(
        m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
    // Every window made on the display is told of, so that its drawing can be watched.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    check(!xcb_request_check(m_connection,
              xcb_change_window_attributes_checked(
                  m_connection, screen->root, XCB_CW_EVENT_MASK, &mask)),
        "the display's windows told of");
}

FrameDisplay::~FrameDisplay()
{
    // The connection is closed before the server it leads to is ended.
    if (m_connection) {
        xcb_disconnect(m_connection);
    }
    if (m_server > 0) {
        endChild(m_server);
    }
}

double FrameDisplay::secondsToFirstFrame(
    const QString &program, const QByteArray &folder, const QStringList &arguments)
{
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    const std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t *)> done(
        &actions, ::posix_spawn_file_actions_destroy);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    std::vector<QByteArray> words { QFile::encodeName(program) };
    for (const QString &argument : arguments) {
        words.push_back(QFile::encodeName(argument));
    }
    // The clock starts before the spawn, so creating the process and loading its libraries count
    // towards the result.
    const auto start = Clock::now();
    const pid_t pid
        = spawn(words, &actions, { "DISPLAY=" + m_name, QByteArray("QT_QPA_PLATFORM=xcb") });
    const auto deadline = start + std::chrono::seconds(20);
    std::vector<xcb_damage_damage_t> damages;
    double seconds = -1;
    while (seconds < 0) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            nextEvent(m_connection, deadline), &std::free);
        if (!event) {
            break;
        }
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched before the program can draw into it: it first maps the window and waits
            // to be told that it is shown.
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event.get());
            const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
            // At this level the server reports when the damage goes from empty to non-empty.
            // Nothing here empties it again, so a window reports its first drawing and then stays
            // silent.
            xcb_damage_create(
                m_connection, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            // Polling for events does not send buffered requests; without the flush the watch
            // could sit here unsent while the loop sleeps.
            xcb_flush(m_connection);
            damages.push_back(damage);
        } else if (type == m_damageEvents + XCB_DAMAGE_NOTIFY) {
            // Only a window of this start's: one of the program before may still be drawn.
            const auto *drawn = reinterpret_cast<xcb_damage_notify_event_t *>(event.get());
            if (std::find(damages.begin(), damages.end(), drawn->damage) != damages.end()) {
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
    }
    // Its windows go with it, and with them what watched their drawing.
    endChild(pid);
    // The server answers in order, so once this otherwise unneeded reply is in, the events sent
    // before it are in the queue too. The loop then discards them, and the next measurement does
    // not start with this one's leftovers.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        std::free(event);
    }
    // Checked only now, so a program that showed nothing in time has already been ended and its
    // events discarded.
    check(seconds >= 0, program.toStdString() + " shows a frame within 20 seconds");
    return seconds;
}

} // namespace tarvolin::bench
