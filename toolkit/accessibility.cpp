#include "accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace tarvolin {
namespace {

// Dynamic properties that the factory looks for.
constexpr char roleProperty[] = "tarvolinAccessibleRole";
constexpr char captionProperty[] = "tarvolinAccessibleCaption";
constexpr char captionedProperty[] = "tarvolinAccessibleCaptioned";
constexpr char namedProperty[] = "tarvolinAccessibleNamed";

using Widgets = QList<QPointer<QWidget>>;

void relationsTo(const Widgets &widgets, QAccessible::Relation relation,
    QAccessible::Relation match, QList<QPair<QAccessibleInterface *, QAccessible::Relation>> &out)
{
    if (match & relation) {
        for (const QPointer<QWidget> &widget : widgets) {
            if (QAccessibleInterface *other = QAccessible::queryAccessibleInterface(widget)) {
                out.append({ other, relation });
            }
        }
    }
}

// A label that captions other widgets, or a label captioned by another: it reads its text, and
// the relations both ways.
class CaptionLabel : public QAccessibleWidget
{
public:
    CaptionLabel(QLabel *label, Widgets labels, Widgets labelled)
        : QAccessibleWidget(label, QAccessible::StaticText)
        , m_labels(std::move(labels))
        , m_labelled(std::move(labelled))
    { }

    QString text(QAccessible::Text t) const override
    {
        const auto *label = static_cast<const QLabel *>(widget());
        if (t == QAccessible::Name && label->accessibleName().isEmpty()) {
            return label->text();
        }
        return QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> out;
        relationsTo(m_labels, QAccessible::Label, match, out);
        relationsTo(m_labelled, QAccessible::Labelled, match, out);
        return out;
    }

private:
    Widgets m_labels;
    Widgets m_labelled;
};

// The toolkit's reader of a drop-down list gives, on this system, the choice shown as its name.
// A list given a name reads by it, with the choice as its value.
class NamedDropDown : public QAccessibleWidget
{
public:
    explicit NamedDropDown(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    { }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return box()->accessibleName();
        case QAccessible::Value:
            return box()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The choices, as the toolkit's own reader has them.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList { showMenuAction() } + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction()) {
            box()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

Widgets widgetsOf(const QObject &object, const char *property)
{
    return object.property(property).value<Widgets>();
}

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget) {
        return nullptr;
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        Widgets labels = widgetsOf(*label, captionProperty);
        Widgets labelled = widgetsOf(*label, captionedProperty);
        if (!labels.isEmpty() || !labelled.isEmpty()) {
            return new CaptionLabel(label, std::move(labels), std::move(labelled));
        }
        return nullptr;
    }
    if (auto *box = qobject_cast<QComboBox *>(widget);
        box && box->property(namedProperty).toBool()) {
        return new NamedDropDown(box);
    }
    if (const QVariant role = widget->property(roleProperty); role.isValid()) {
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    }
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    static_cast<void>(installed);
}

// The toolkit makes a widget's reader as soon as the widget changes its text, and keeps it: one
// made before the widget was given its role or caption is dropped, so the next is made anew.
void forgetReader(QWidget &widget)
{
    if (QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(&widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(reader));
    }
}

} // namespace

void setAccessibleRole(QWidget &widget, QAccessible::Role role)
{
    installFactory();
    widget.setProperty(roleProperty, int(role));
    forgetReader(widget);
}

void setAccessibleDropDownName(QComboBox &box, const QString &name)
{
    installFactory();
    box.setAccessibleName(name);
    box.setProperty(namedProperty, true);
    forgetReader(box);
}

void setAccessibleCaption(QLabel &caption, std::initializer_list<QWidget *> widgets)
{
    installFactory();
    Widgets captioned = widgetsOf(caption, captionedProperty);
    for (QWidget *widget : widgets) {
        captioned.append(widget);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            Widgets labels = widgetsOf(*label, captionProperty);
            labels.append(&caption);
            label->setProperty(captionProperty, QVariant::fromValue(labels));
            forgetReader(*label);
        }
    }
    caption.setProperty(captionedProperty, QVariant::fromValue(captioned));
    forgetReader(caption);
    // The toolkit's own readers of other widgets take their label from a label's buddy.
    if (captioned.size() == 1 && !qobject_cast<QLabel *>(captioned.front())) {
        caption.setBuddy(captioned.front());
    }
}

} // namespace tarvolin
