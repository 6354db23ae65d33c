#include "display.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QtGlobal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <xcb/xcb.h>

namespace tarvolin {
namespace {

// Whether a Wayland compositor answers at name (a socket in XDG_RUNTIME_DIR, or a path).
bool waylandAnswers(const QString &name)
{
    const QByteArray path = QFile::encodeName(
        name.startsWith(u'/') ? name : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + name);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool answered
        = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

// The toolkit's Wayland support is a package of its own (qt6-wayland), which may be missing.
bool toolkitHasWayland()
{
    const QDir platforms(
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({ QStringLiteral("libqwayland*") }, QDir::Files).isEmpty();
}

} // namespace

QString missingDisplay()
{
    // Another platform chosen by name (offscreen, say) is the chooser's business.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))) {
        return {};
    }
    // In a Wayland session the toolkit tries Wayland first and falls back to the X display.
    if (platform.isEmpty() && !wayland.isEmpty() && waylandAnswers(wayland)
        && toolkitHasWayland()) {
        return {};
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        if (platform.isEmpty() && !wayland.isEmpty()) {
            return waylandAnswers(wayland)
                ? QStringLiteral("Die grafische Anzeige WAYLAND_DISPLAY=%1 braucht das Paket "
                                 "qt6-wayland, und DISPLAY ist nicht gesetzt.")
                      .arg(wayland)
                : QStringLiteral("Die grafische Anzeige WAYLAND_DISPLAY=%1 ist nicht erreichbar, "
                                 "und DISPLAY ist nicht gesetzt.")
                      .arg(wayland);
        }
        return QStringLiteral("Keine grafische Anzeige gefunden: weder DISPLAY noch "
                              "WAYLAND_DISPLAY ist gesetzt.");
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reached) {
        return {};
    }
    return QStringLiteral("Die grafische Anzeige DISPLAY=%1 ist nicht erreichbar.").arg(display);
}

} // namespace tarvolin
