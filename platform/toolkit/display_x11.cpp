#include "display.h"

#include <QtGlobal>

#include <xcb/xcb.h>

namespace tarvolin {

QString missingDisplay()
{
    // Another platform chosen by name (offscreen, say) is the chooser's business, and a Wayland
    // session is left to the toolkit.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.isEmpty() ? !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                           : !platform.startsWith(QLatin1String("xcb"))) {
        return {};
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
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
