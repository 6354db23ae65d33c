/*
 * Finds windows and controls in an accessibility tree by state, role, name or position. The
 * pointers returned lead into the tree passed in, so it must outlive them.
 */
#include "mainwindowview.h"

namespace tarvolin::e2e {

namespace {

constexpr double clientWidthTwips = 7515;

} // namespace

const Accessible *mainWindow(const Accessible &application)
{
    for (const Accessible &window : application.children) {
        if (window.has(Accessible::showing)
            && window.find(QStringLiteral("push button"), QStringLiteral("Ende"))) {
            return &window;
        }
    }
    return nullptr;
}

const Accessible *controlAt(const Accessible &window, const Place &place)
{
    // One factor serves both directions. In a window 501 pixels wide a pixel is 15 twips, so Dir1
    // starts 8 pixels down and measures 177 by 216.
    const double pixelsPerTwip = window.extents.width() / clientWidthTwips;
    const QRectF area(window.extents.x() + place.left * pixelsPerTwip,
        window.extents.y() + place.top * pixelsPerTwip, place.width * pixelsPerTwip,
        place.height * pixelsPerTwip);
    const QString role = QString::fromUtf8(place.role);
    return window.find([&](const Accessible &object) {
        // The window itself is ruled out, so only an object within it can match.
        return &object != &window && object.role == role && area.contains(object.centre());
    });
}

const Accessible *topLevel(const Accessible &application, const QString &role, const QString &title)
{
    for (const Accessible &window : application.children) {
        if (window.role == role && window.name == title) {
            return &window;
        }
    }
    return nullptr;
}

QString messageText(const Accessible &box)
{
    const Accessible *label
        = box.find([](const Accessible &object) { return object.role == u"label"; });
    // A box without a label gives an empty string.
    return label ? label->name : QString();
}

} // namespace tarvolin::e2e
