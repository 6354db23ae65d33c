#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace tarvolin::test {

// What a person sees of one modal window when it comes up, and what was done with it.
struct SeenModal
{
    bool isMessageBox = false;
    QString className; // e.g. "QMessageBox"
    QString objectName;
    QString title;
    // Message boxes only.
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // texts, from left to right
    QString defaultButton; // the text of the button that Enter presses, empty when none
    QString pressed; // the text of the button the answer pressed, empty when none
};

// Answers the modal windows that come up while it lives, as a person would (under the offscreen
// platform, where nobody else can). It looks for QApplication::activeModalWidget() with a short
// timer, which also runs inside the windows' own event loops, records each window once, and
// answers it with the next answer queued, or by default: a message box with its default button,
// any other window by closing it. A window still up a few seconds after its answer is a fault and
// is answered by default, so that a test that misses never hangs. A window is also looked at as
// soon as it is shown, so that a benchmark measures what the window costs, not the timer's wait.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    // Runs with the window that came up; it is expected to make the window go.
    using Action = std::function<void(QWidget *)>;
    // Told of each fault: an answer that missed, or answers queued for windows that never came.
    using FaultReporter = std::function<void(const std::string &)>;

    // Where every answerer reports its faults; without one a fault ends the process.
    static void setFaultReporter(FaultReporter reporter);

    explicit ModalAnswerer(QObject *parent = nullptr);
    // Reports answers that were queued but never used: a window that did not come up.
    ~ModalAnswerer() override;

    // Queue the answer to the next window: press the button with this text ("Ja", "&zurück"), or
    // the key (Qt::Key_Return, Qt::Key_Escape, Alt+Z) in the window, or run action with it.
    void pressButton(const QString &text);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void act(Action action);

    // Every window seen so far, in the order they came up.
    const QList<SeenModal> &seen() const { return m_seen; }
    // Handles events until count windows were seen and answered, or the bound runs out.
    [[nodiscard]] bool waitForSeen(
        qsizetype count, std::chrono::milliseconds bound = std::chrono::seconds(10));

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    using Answer = std::variant<QString, Key, Action>;

    void look();
    void answer(QWidget *window, qsizetype seenIndex, const std::optional<Answer> &next);

    QTimer m_timer;
    std::deque<Answer> m_answers;
    QList<SeenModal> m_seen;
    // Windows answered and not yet gone, so that each is answered once.
    struct Answered
    {
        QPointer<QWidget> window;
        // Still up after this, the answer missed; forever while the answer runs.
        QDeadlineTimer stuckAfter { QDeadlineTimer::Forever };
    };
    QList<Answered> m_answered;
    qsizetype m_done = 0;
};

} // namespace tarvolin::test
