/*
 * Copies a program's AT-SPI accessibility tree over D-Bus into plain Accessible values that tests
 * can search. connected() asks org.a11y.Bus on the session bus where the accessibility bus is and
 * joins it. application() then looks for the name among the registry's children, and read() copies
 * that object and what lies below it, depth first. Each method call blocks for a bounded time, so
 * the copy is put together from many answers rather than taken at one moment. find(), related()
 * and dump() work on the copy alone and make no calls.
 */
#include "accessibility.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUuid>

namespace tarvolin::e2e {

namespace {

// The children of the registry's root object are the applications registered at the moment; the
// search for a program starts there.
const QString registry = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");

// Short: a program that is busy answers later, and the caller asks again.
constexpr int callTimeoutMs = 2000;
// Deeper than any window of the program; a bound against a tree that refers back to itself.
constexpr int deepest = 12;
// Enough entries of a list for any test that compares them; a folder of thousands of files is
// not read entry by entry.
constexpr size_t mostChildren = 200;
// GetExtents then counts from the screen's corner, as xdotool's mouse positions do, so the centre
// of a rectangle can be clicked as it is. It is unsigned because the method takes a D-Bus uint32,
// and an int would be sent with another signature.
constexpr uint screenCoordinates = 0;

// Gives the reply's arguments, or nothing on a D-Bus error, a timeout or a reply without
// arguments. A result therefore has at least one argument, and callers use first() without a
// check.
std::optional<QList<QVariant>> call(const QDBusConnection &bus, const QString &service,
    const QString &path, const QString &interface, const QString &method,
    const QList<QVariant> &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments();
}

std::optional<QString> textProperty(
    const QDBusConnection &bus, const QString &service, const QString &path, const QString &name)
{
    const auto reply = call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), { accessibleInterface, name });
    if (!reply) {
        return std::nullopt;
    }
    // Properties.Get wraps its value in a variant of its own, which has to be unwrapped before
    // toString(). An empty name comes back as an empty string; nothing is returned only when the
    // call failed.
    return reply->first().value<QDBusVariant>().variant().toString();
}

// Object paths are unique only within one program, so an address on the bus needs the program's
// bus name too.
struct Reference
{
    QString service;
    QString path;
};

// Unpacks an array of (service, path) structures. A QDBusArgument is a cursor that each begin,
// read and end moves on, so the order of these calls has to follow the reply's signature exactly.
std::vector<Reference> references(const QVariant &value)
{
    std::vector<Reference> out;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Reference reference;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> reference.service >> path;
        argument.endStructure();
        reference.path = path.path();
        out.push_back(reference);
    }
    argument.endArray();
    return out;
}

std::vector<Accessible::Relation> relationsOf(const QVariant &value)
{
    std::vector<Accessible::Relation> out;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Accessible::Relation relation {};
        argument.beginStructure();
        argument >> relation.type;
        argument.beginArray();
        // While the inner array is open, atEnd() speaks of that array and not of the outer one.
        // The service is read only to get past it: related() compares paths alone.
        while (!argument.atEnd()) {
            QString service;
            QDBusObjectPath path;
            argument.beginStructure();
            argument >> service >> path;
            argument.endStructure();
            relation.paths.append(path.path());
        }
        argument.endArray();
        argument.endStructure();
        out.push_back(relation);
    }
    argument.endArray();
    return out;
}

// Joins the 32-bit words of the state set, low word first, so that bit n stands for state n:
// focused (12) lies in the first word, and a state 33 would be bit 1 of the second. A missing word
// leaves its bits zero.
quint64 stateBits(const QVariant &value)
{
    QList<uint> words;
    // The variant holds a QDBusArgument where QtDBus left the array packed, and otherwise the list
    // itself.
    if (value.canConvert<QDBusArgument>()) {
        words = qdbus_cast<QList<uint>>(value.value<QDBusArgument>());
    } else {
        words = value.value<QList<uint>>();
    }
    quint64 bits = 0;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
        bits |= quint64(words[i]) << (32 * i);
    }
    return bits;
}

QRect rectangle(const QVariant &value)
{
    const QDBusArgument argument = value.value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return QRect(x, y, width, height);
}

} // namespace

// Looks through the whole of one child before going to the next. The pointer leads into this tree,
// so it is good only while the tree is alive and unchanged.
const Accessible *Accessible::find(const std::function<bool(const Accessible &)> &matches) const
{
    if (matches(*this)) {
        return this;
    }
    for (const Accessible &child : children) {
        if (const Accessible *found = child.find(matches)) {
            return found;
        }
    }
    return nullptr;
}

const Accessible *Accessible::find(const QString &role, const QString &name) const
{
    return find(
        [&](const Accessible &object) { return object.role == role && object.name == name; });
}

// Empty names are kept, so entry k belongs to children[k].
QStringList Accessible::childNames() const
{
    QStringList names;
    for (const Accessible &child : children) {
        names.append(child.name);
    }
    return names;
}

QStringList Accessible::related(const Accessible &root, RelationType type) const
{
    QStringList names;
    for (const Relation &relation : relations) {
        if (relation.type != type) {
            continue;
        }
        for (const QString &other : relation.paths) {
            // The search covers root and what is below it, so root has to be high enough to hold
            // both objects. A path not found there adds no name, and the result can be shorter
            // than the relation.
            if (const Accessible *found
                = root.find([&](const Accessible &object) { return object.path == other; })) {
                names.append(found->name);
            }
        }
    }
    return names;
}

// Indents by two blanks a level and writes the states in hexadecimal: showing (25) alone gives
// 2000000.
QString Accessible::dump(int depth) const
{
    QString out = QString(depth * 2, u' ')
        + QStringLiteral("%1 \"%2\" tooltip \"%3\" at %4,%5 %6x%7 states %8\n")
              .arg(role, name, description)
              .arg(extents.x())
              .arg(extents.y())
              .arg(extents.width())
              .arg(extents.height())
              .arg(states, 0, 16);
    for (const Accessible &child : children) {
        out += child.dump(depth + 1);
    }
    return out;
}

// Joins no bus yet. Qt keeps connections in one table for the whole process, by name, so fresh
// UUIDs keep the buses of two desktops apart.
AccessibilityBus::AccessibilityBus(const QString &sessionBusAddress)
    : m_sessionName(QStringLiteral("e2e-session-") + QUuid::createUuid().toString())
    , m_busName(QStringLiteral("e2e-a11y-") + QUuid::createUuid().toString())
    , m_sessionAddress(sessionBusAddress)
{ }

AccessibilityBus::~AccessibilityBus()
{
    QDBusConnection::disconnectFromBus(m_busName);
    QDBusConnection::disconnectFromBus(m_sessionName);
}

bool AccessibilityBus::connected()
{
    if (m_joined) {
        return true;
    }
    const QDBusConnection session = QDBusConnection::connectToBus(m_sessionAddress, m_sessionName);
    if (!session.isConnected()) {
        return false;
    }
    const auto address
        = call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (!address) {
        return false;
    }
    const QDBusConnection bus
        = QDBusConnection::connectToBus(address->first().toString(), m_busName);
    if (!bus.isConnected()) {
        // connectToBus() hands back what it already holds under a name, so the failed connection
        // has to go before the next attempt.
        QDBusConnection::disconnectFromBus(m_busName);
        return false;
    }
    m_joined = true;
    return true;
}

std::optional<Accessible> AccessibilityBus::application(const QString &name)
{
    if (!connected()) {
        return std::nullopt;
    }
    // Only picks up the connection that connected() made under this name.
    const QDBusConnection bus(m_busName);
    const auto children
        = call(bus, registry, rootPath, accessibleInterface, QStringLiteral("GetChildren"));
    if (!children) {
        return std::nullopt;
    }
    for (const Reference &reference : references(children->first())) {
        // An application that does not answer gives nothing, which equals no name, and is passed
        // over.
        if (textProperty(bus, reference.service, reference.path, QStringLiteral("Name")) == name) {
            return read(reference.service, reference.path, 0);
        }
    }
    return std::nullopt;
}

// Gives up the whole tree when a required answer is missing for one object in it, for instance
// because a widget went away during the reading, so that no test compares half a tree. Relations
// and extents may be missing and then keep their defaults.
std::optional<Accessible> AccessibilityBus::read(
    const QString &service, const QString &path, int depth)
{
    const QDBusConnection bus(m_busName);
    Accessible object;
    const auto role = call(bus, service, path, accessibleInterface, QStringLiteral("GetRoleName"));
    const auto name = textProperty(bus, service, path, QStringLiteral("Name"));
    const auto description = textProperty(bus, service, path, QStringLiteral("Description"));
    const auto states = call(bus, service, path, accessibleInterface, QStringLiteral("GetState"));
    const auto children
        = call(bus, service, path, accessibleInterface, QStringLiteral("GetChildren"));
    if (!role || !name || !description || !states || !children) {
        return std::nullopt;
    }
    object.path = path;
    object.role = role->first().toString();
    if (const auto relations
        = call(bus, service, path, accessibleInterface, QStringLiteral("GetRelationSet"))) {
        object.relations = relationsOf(relations->first());
    }
    object.name = *name;
    object.description = *description;
    object.states = stateBits(states->first());
    // The application object has no place on the screen.
    if (const auto extents = call(bus, service, path, componentInterface,
            QStringLiteral("GetExtents"), { QVariant::fromValue(screenCoordinates) })) {
        object.extents = rectangle(extents->first());
    }
    // The application is at depth 0, so objects at depth 12 are still read, but without their
    // children.
    if (depth < deepest) {
        for (const Reference &reference : references(children->first())) {
            if (object.children.size() == mostChildren) {
                break;
            }
            std::optional<Accessible> child = read(reference.service, reference.path, depth + 1);
            if (!child) {
                return std::nullopt;
            }
            object.children.push_back(std::move(*child));
        }
    }
    return object;
}

} // namespace tarvolin::e2e
