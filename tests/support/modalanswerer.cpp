/*
 * Answers modal windows during a test, so that code blocked in a window's own event loop goes on.
 * A repeating timer and an application-wide event filter both lead to look(), which takes the
 * active modal window, records it once, takes the front queued answer and posts answer() to the
 * event loop. answer() clicks, sends a key or runs an action, then starts the clock by which a
 * later look() finds a window that stayed open. The fault reporter is shared by the whole process,
 * while the queue, the records and the count of finished answers belong to one answerer.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tarvolin::test {

namespace {

// Short, so that a test does not sit idle, and long enough not to keep the processor busy.
constexpr int lookIntervalMs = 10;
// How long a window may take to go after its answer: far longer than any window needs.
constexpr int stuckBoundMs = 5'000;

ModalAnswerer::FaultReporter &faultReporter()
{
    // Handed out by reference, so that setFaultReporter() assigns to this one object. It starts
    // empty, which reportFault() tests for.
    static ModalAnswerer::FaultReporter reporter;
    return reporter;
}

void reportFault(const std::string &fault)
{
    if (const ModalAnswerer::FaultReporter &reporter = faultReporter()) {
        reporter(fault);
        return;
    }
    std::fprintf(stderr, "modal window answerer: %s\n", fault.c_str());
    std::abort();
}

QStringList buttonTextsFromLeft(const QMessageBox &box)
{
    QList<QAbstractButton *> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(), [&box](QAbstractButton *a, QAbstractButton *b) {
        // A button's own x() counts from its direct parent, which need not be the box; mapping to
        // the box gives positions that can be compared.
        return a->mapTo(&box, QPoint()).x() < b->mapTo(&box, QPoint()).x();
    });
    QStringList texts;
    for (const QAbstractButton *button : buttons) {
        texts.append(button->text());
    }
    return texts;
}

QAbstractButton *defaultButtonOf(const QMessageBox &box)
{
    for (QAbstractButton *button : box.buttons()) {
        if (const auto *push = qobject_cast<QPushButton *>(button); push && push->isDefault()) {
            return button;
        }
    }
    return nullptr;
}

// Taken before the window is answered, since it may be gone afterwards. The field pressed stays
// empty here; answer() fills it in.
SeenModal describe(QWidget *window)
{
    SeenModal seen;
    seen.className = QString::fromLatin1(window->metaObject()->className());
    seen.objectName = window->objectName();
    seen.title = window->windowTitle();
    if (const auto *box = qobject_cast<QMessageBox *>(window)) {
        seen.isMessageBox = true;
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = buttonTextsFromLeft(*box);
        if (const QAbstractButton *button = defaultButtonOf(*box)) {
            seen.defaultButton = button->text();
        }
    }
    return seen;
}

// What a person does who just wants the window gone: Enter on a message box, the close box on
// anything else.
void answerByDefault(QWidget *window)
{
    auto *box = qobject_cast<QMessageBox *>(window);
    QAbstractButton *button = box ? defaultButtonOf(*box) : nullptr;
    if (!button && box) {
        // With neither a default nor an escape button, the box is closed like any other window.
        button = box->escapeButton();
    }
    if (button) {
        button->click();
    } else {
        window->close();
    }
}

QAbstractButton *buttonWithText(QWidget *window, const QString &text)
{
    const auto *box = qobject_cast<QMessageBox *>(window);
    const QList<QAbstractButton *> buttons
        = box ? box->buttons() : window->findChildren<QAbstractButton *>();
    // The text must match exactly, with the mnemonic's ampersand: "zurück" does not find
    // "&zurück". Hidden buttons are passed over.
    const auto found = std::find_if(buttons.begin(), buttons.end(),
        [&text](QAbstractButton *b) { return b->text() == text && b->isVisible(); });
    return found == buttons.end() ? nullptr : *found;
}

} // namespace

void ModalAnswerer::setFaultReporter(FaultReporter reporter)
{
    faultReporter() = std::move(reporter);
}

ModalAnswerer::ModalAnswerer(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::look);
    m_timer.start(lookIntervalMs);
    qApp->installEventFilter(this);
}

ModalAnswerer::~ModalAnswerer()
{
    qApp->removeEventFilter(this);
    if (!m_answers.empty()) {
        reportFault(std::to_string(m_answers.size()) + " queued answer(s) found no modal window");
    }
}

bool ModalAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow()) {
        // Modal only once it is up, from inside its own event loop.
        QMetaObject::invokeMethod(this, &ModalAnswerer::look, Qt::QueuedConnection);
    }
    // The event is only watched; true would keep it from its receiver.
    return false;
}

void ModalAnswerer::pressButton(const QString &text)
{
    m_answers.emplace_back(text);
}

void ModalAnswerer::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    m_answers.emplace_back(Key { key, modifiers });
}

void ModalAnswerer::act(Action action)
{
    m_answers.emplace_back(std::move(action));
}

bool ModalAnswerer::waitForSeen(qsizetype count, std::chrono::milliseconds bound)
{
    // look() adds to m_seen before the answer runs, so m_done is needed too: after one window is
    // seen, a wait for 1 goes on until its answer returns and the pressed button is recorded.
    return QTest::qWaitFor(
        [&] { return m_seen.size() >= count && m_done >= count; }, int(bound.count()));
}

void ModalAnswerer::look()
{
    // Forgets windows destroyed or hidden, so a window object shown a second time counts as new
    // and takes another answer.
    m_answered.removeIf(
        [](const Answered &answered) { return !answered.window || !answered.window->isVisible(); });
    QWidget *window = QApplication::activeModalWidget();
    if (!window) {
        return;
    }
    const auto known = std::find_if(m_answered.begin(), m_answered.end(),
        [window](const Answered &answered) { return answered.window == window; });
    if (known != m_answered.end()) {
        if (known->stuckAfter.hasExpired()) {
            reportFault(
                '"' + window->windowTitle().toStdString() + "\" is still open after its answer");
            // Without this the next look, 10 ms later, would report the same fault again.
            known->stuckAfter = QDeadlineTimer(QDeadlineTimer::Forever);
            QMetaObject::invokeMethod(
                this,
                [target = QPointer<QWidget>(window)] {
                    if (target) {
                        answerByDefault(target);
                    }
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // Entered before the answer is posted, so that further looks find the window known and take no
    // second answer from the queue.
    m_answered.append(Answered { window });
    m_seen.append(describe(window));
    std::optional<Answer> next;
    if (!m_answers.empty()) {
        next = std::move(m_answers.front());
        m_answers.pop_front();
    }
    // Answered from the event loop rather than from this slot: an answer that brings up another
    // modal window would otherwise block here, and a timer does not fire again while its own
    // slot still runs, so that window would never be answered.
    QMetaObject::invokeMethod(
        this,
        [this, target = QPointer<QWidget>(window), index = m_seen.size() - 1, next] {
            answer(target, index, next);
        },
        Qt::QueuedConnection);
}

void ModalAnswerer::answer(QWidget *window, qsizetype seenIndex, const std::optional<Answer> &next)
{
    // The answer may delete the window, so what follows goes through this guard instead of the
    // bare pointer.
    const QPointer<QWidget> guard(window);
    if (!window) {
        // It went by itself before its turn.
        ++m_done;
        return;
    }
    if (!next) {
        answerByDefault(window);
    } else if (const auto *text = std::get_if<QString>(&*next)) {
        if (QAbstractButton *button = buttonWithText(window, *text)) {
            button->click();
        } else {
            reportFault("no button \"" + text->toStdString() + "\" in \""
                + window->windowTitle().toStdString() + '"');
            answerByDefault(window);
        }
    } else if (const auto *key = std::get_if<Key>(&*next)) {
        // Where a person's key goes: to the focused control, else to the window itself.
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != window) {
            target = window;
        }
        QTest::keyClick(target, key->key, key->modifiers);
    } else {
        const Action &action = std::get<Action>(*next);
        action(window);
    }
    if (const auto *box = qobject_cast<QMessageBox *>(guard.data())) {
        if (const QAbstractButton *clicked = box->clickedButton()) {
            m_seen[seenIndex].pressed = clicked->text();
        }
    }
    // The clock starts only now, so time spent in the answer itself does not count. The entry is
    // searched for again because looks during the answer may have added or removed entries.
    for (Answered &answered : m_answered) {
        if (guard && answered.window == guard) {
            answered.stuckAfter = QDeadlineTimer(stuckBoundMs);
        }
    }
    ++m_done;
}

} // namespace tarvolin::test
