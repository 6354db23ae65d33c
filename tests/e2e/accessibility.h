#pragma once

#include <QDBusConnection>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tarvolin::e2e {

// One object of a program's accessibility tree, as a screen reader meets it over AT-SPI: its
// role, the text a person reads on it (a label's or a button's caption, a list entry, a window's
// title), its tooltip, where it is on the screen and its states.
struct Accessible
{
    // AT-SPI's state numbers, those the tests look at.
    enum State : int {
        active = 1,
        checked = 4,
        enabled = 8,
        focused = 12,
        selected = 23,
        sensitive = 24,
        showing = 25,
    };

    // AT-SPI's relation types, those the tests look at.
    enum RelationType : uint {
        labelFor = 1,
        labelledBy = 2,
    };
    struct Relation
    {
        uint type;
        QStringList paths; // object paths of the objects related, within the same program
    };

    QString path; // its object path, by which relations name it
    QString role; // AT-SPI's role name: "push button", "label", "list item", "alert message", ...
    QString name;
    QString description;
    QRect extents;
    quint64 states = 0;
    std::vector<Accessible> children;
    std::vector<Relation> relations;

    bool has(State state) const { return (states >> state) & 1; }
    QPoint centre() const { return extents.center(); }

    // The first object, this one or below it, depth first, for which matches is true.
    const Accessible *find(const std::function<bool(const Accessible &)> &matches) const;
    // The first one of role with that name.
    const Accessible *find(const QString &role, const QString &name) const;
    // The names of the direct children, in their order.
    QStringList childNames() const;
    // The names of the objects below root related to this one by type, in their order.
    QStringList related(const Accessible &root, RelationType type) const;

    // The tree as indented lines, for a failure message.
    QString dump(int depth = 0) const;
};

// The accessibility bus of one desktop, reached through its session bus.
class AccessibilityBus
{
public:
    explicit AccessibilityBus(const QString &sessionBusAddress);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // Whether the accessibility bus runs and could be joined; retried on every call until then.
    bool connected();

    // The whole tree of the application of that name (the application's object, its top-level
    // windows as children); nothing while no such application is registered or while it does
    // not answer, as during a run that holds its window thread.
    std::optional<Accessible> application(const QString &name);

private:
    std::optional<Accessible> read(const QString &service, const QString &path, int depth);

    QString m_sessionName;
    QString m_busName;
    QString m_sessionAddress;
    bool m_joined = false;
};

} // namespace tarvolin::e2e
