/*
 * Starts the program on a desktop, operates it with clicks and keys, and checks its windows and
 * its log byte for byte. A test calls start() before the other steps, since they look for a
 * running program. The waits on controls and message boxes end in waitFor, which reads the
 * accessibility tree into m_lastSeen until a check holds; waitForMain narrows that check to the
 * main window. titleShown asks the window manager instead. Clicks go to points taken from the same
 * tree reading that passed the check, and a wait that fails has already reported it when it
 * returns false.
 */
#include "endtoend.h"

#include "markedprocess.h"

#include "renaming/renamemode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace tarvolin::e2e {

const QByteArray logHeader = "[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]\r\n"
                             "[Datum]       [Zeit]        [Pfad und Originalname]\r\n";

// For 5 March 2024, 14:07 and "/d/a b" the row is "05.03.2024", four spaces, "14:07", nine spaces,
// "/d/a b" and CRLF. The path goes in as raw bytes, so a name that is not valid UTF-8 stays as it
// is.
QByteArray logRow(const QDateTime &at, const QByteArray &path)
{
    return at.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + "    "
        + at.toString(QStringLiteral("hh:mm")).toLatin1() + "         " + path + "\r\n";
}

::testing::AssertionResult logHolds(const QByteArray &log, const std::vector<QByteArray> &paths,
    const QDateTime &before, const QDateTime &after)
{
    // What is left of the log to account for. Each match is cut off its front, which is what
    // enforces the order of the rows; a path given twice needs two rows.
    QByteArray rest = log;
    if (!rest.startsWith(logHeader)) {
        return ::testing::AssertionFailure() << "no header in the log: " << log.toStdString();
    }
    rest.remove(0, logHeader.size());
    for (const QByteArray &path : paths) {
        bool found = false;
        // From the start of before's minute: a row written a moment after before may carry it.
        QDateTime minute = before;
        // Cutting the seconds also keeps the last minute in reach. With before at 14:07:50 and
        // after at 14:08:10, the loop tries 14:07:00 and 14:08:00; from 14:07:50 the next step
        // would be 14:08:50, past after, and a row of 14:08 would find no match.
        minute.setTime(QTime(before.time().hour(), before.time().minute()));
        for (; minute <= after; minute = minute.addSecs(60)) {
            const QByteArray row = logRow(minute, path);
            if (rest.startsWith(row)) {
                rest.remove(0, row.size());
                found = true;
                break;
            }
        }
        if (!found) {
            return ::testing::AssertionFailure()
                << "no row for " << path.toStdString()
                << " where the log goes on with: " << rest.toStdString();
        }
    }
    if (!rest.isEmpty()) {
        return ::testing::AssertionFailure() << "more in the log: " << rest.toStdString();
    }
    return ::testing::AssertionSuccess();
}

const QString frage = QStringLiteral("Aktion Leerzeichen entfernen");
const QString frageText
    = QStringLiteral("Diese Aktion kann mit Strg+Z rückgängig gemacht werden.\nEs "
                     "werden ALLE Leerzeichen aus den Dateinamen "
                     "entfernt.\nAktion durchführen?");
const QString wiederherstellung = QStringLiteral("Hinweis zu Wiederherstellung");

// folder must end with "/", as the log's name is put straight after it: "/p/" gives
// "/p/Mit_Leerzeichen.log" on the second line.
QString wiederherstellungText(const QByteArray &folder)
{
    return QStringLiteral("Die von Leerzeichen befreiten Dateien wurden im Logbuch\n")
        + QFile::decodeName(folder)
        + QStringLiteral("Mit_Leerzeichen.log\nmit ihren "
                         "Originalnamen gespeichert.");
}

// Taken from the program's own titleFor, so a title changed there changes the expectation with it.
const QString titleKlein = tarvolin::titleFor(tarvolin::RenameMode::optklein);
const QString titleGroß = tarvolin::titleFor(tarvolin::RenameMode::optgroß);
const QString titleLeerzeichen = tarvolin::titleFor(tarvolin::RenameMode::optspace);

namespace {

const QString applicationName = QStringLiteral("Tarvolin");

// The folder must exist: Qt gives an empty canonical path for a missing one, and the result would
// be "/".
QByteArray canonicalFolder(const QByteArray &folder)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(folder)).canonicalFilePath()) + '/';
}

} // namespace

// The initializers rely on the order of declaration in the class: m_root has to exist before
// folders are created in it.
EndToEnd::EndToEnd(std::optional<Account> account)
    : m_programFolder(canonicalFolder(m_root.createFolder("programm")))
    , m_dataFolder(canonicalFolder(m_root.createFolder("e2e-daten")))
    , m_desktop(std::move(account))
{ }

void EndToEnd::SetUp()
{
    // Asserted here because a fatal failure in SetUp makes GoogleTest skip the test's body.
    ASSERT_TRUE(m_desktop.ready());
}

bool EndToEnd::start(
    const QByteArray &workingFolder, const QString &executable, const QStringList &arguments)
{
    QString program = executable;
    if (program.isEmpty()) {
        program = copyProgramInto(QFile::decodeName(m_programFolder));
        if (program.isEmpty()) {
            return false;
        }
    }
    // On a second start the new Program is constructed before the assignment destroys the old one,
    // so a test should let the first run end beforehand.
    m_program = std::make_unique<Program>(
        m_desktop, program, QFile::decodeName(workingFolder), arguments);
    if (!m_program->started()) {
        return false;
    }
    const bool up = waitForMain(QStringLiteral("the main window, with the focus"),
        [](const Accessible &window) { return window.has(Accessible::active); });
    if (!up) {
        ADD_FAILURE() << "the program said: " << m_program->errors().toStdString();
    }
    return up;
}

// check may run many times, each time on a fresh tree that replaces the last. It must not keep
// pointers into the tree, and whatever it writes to its captures must bear overwriting. While the
// tree cannot be read, check is not called and the wait goes on.
bool EndToEnd::waitFor(
    const QString &what, const std::function<bool(const Accessible &application)> &check)
{
    const bool seen = waitUntil([&] {
        m_lastSeen = m_desktop.application(applicationName);
        return m_lastSeen && check(*m_lastSeen);
    });
    if (!seen) {
        ADD_FAILURE()
            << "waited in vain for " << what.toStdString() << "; the program showed:\n"
            << (m_lastSeen ? m_lastSeen->dump() : QStringLiteral("nothing")).toStdString();
    }
    return seen;
}

bool EndToEnd::waitForMain(
    const QString &what, const std::function<bool(const Accessible &window)> &check)
{
    return waitFor(what, [&](const Accessible &application) {
        const Accessible *window = mainWindow(application);
        return window && check(*window);
    });
}

bool EndToEnd::shows(const Place &place, const QString &caption)
{
    return waitForMain(
        QStringLiteral("the caption \"%1\"").arg(caption), [&](const Accessible &window) {
            const Accessible *control = controlAt(window, place);
            return control && control->name == caption;
        });
}

bool EndToEnd::lists(const Place &place, const QStringList &entries)
{
    return waitForMain(QStringLiteral("the entries \"%1\"").arg(entries.join(u'|')),
        [&](const Accessible &window) {
            const Accessible *control = controlAt(window, place);
            return control && control->childNames() == entries;
        });
}

bool EndToEnd::titleShown(const QString &title)
{
    const bool shown = waitUntil([&] { return m_desktop.windowTitles().contains(title); });
    if (!shown) {
        // The titles are asked for anew, so the message may differ from what the last try saw.
        ADD_FAILURE() << "no window titled \"" << title.toStdString() << "\"; there are: \""
                      << m_desktop.windowTitles().join(QStringLiteral("\", \"")).toStdString()
                      << '"';
    }
    return shown;
}

// A missing button does not count as disabled: the wait goes on until the button is there in the
// wanted state.
bool EndToEnd::buttonEnabled(const QString &caption, bool enabled)
{
    return waitForMain(QStringLiteral("\"%1\" %2").arg(caption, enabled ? u"enabled" : u"disabled"),
        [&](const Accessible &window) {
            const Accessible *button = window.find(QStringLiteral("push button"), caption);
            return button && button->has(Accessible::enabled) == enabled;
        });
}

bool EndToEnd::clickEntry(const Place &place, const QString &entry)
{
    QPoint at;
    if (!waitForMain(QStringLiteral("the entry \"%1\"").arg(entry), [&](const Accessible &window) {
            const Accessible *list = controlAt(window, place);
            const Accessible *item
                = list ? list->find(QStringLiteral("list item"), entry) : nullptr;
            // An entry scrolled out of view is in the tree without this state; a click at its
            // centre could hit something else. Nothing scrolls here, so such an entry makes the
            // wait fail.
            if (item && item->has(Accessible::showing)) {
                at = item->centre();
            }
            return item && item->has(Accessible::showing);
        })) {
        return false;
    }
    m_desktop.click(at);
    return true;
}

// Unlike clickEntry, this asks only that the control exists, not that it is showing or enabled;
// where that matters, wait with buttonEnabled first.
bool EndToEnd::clickControl(const QString &role, const QString &caption)
{
    QPoint at;
    if (!waitForMain(
            QStringLiteral("the control \"%1\"").arg(caption), [&](const Accessible &window) {
                const Accessible *control = window.find(role, caption);
                if (control) {
                    at = control->centre();
                }
                return control != nullptr;
            })) {
        return false;
    }
    m_desktop.click(at);
    return true;
}

bool EndToEnd::focusByAccelerator(const QString &keys, const QString &role, const QString &caption)
{
    // The entries of a list keep the focus state of the list's current entry after the list
    // has lost the focus; the control with the focus is the one that is not such an entry.
    const auto focused = [](const Accessible &window) {
        return window.find([](const Accessible &object) {
            return object.has(Accessible::focused) && object.role != u"list item";
        });
    };
    // key() names no window, so the main window must have the focus before the first press.
    if (!waitForMain(QStringLiteral("the main window, with the focus"),
            [](const Accessible &window) { return window.has(Accessible::active); })) {
        return false;
    }
    // Two controls share a letter at most here; a third press would be going round.
    for (int press = 0; press < 3; ++press) {
        QString before;
        // This check accepts the first tree it gets: it notes where the focus is before the press,
        // and leaves before empty if no control has it.
        waitForMain(QStringLiteral("a control with the focus"), [&](const Accessible &window) {
            const Accessible *object = focused(window);
            before = object ? object->role + u'/' + object->name : QString();
            return true;
        });
        m_desktop.key(keys);
        bool onTarget = false;
        // Waits for the target or for any change of focus. If two controls A and B share the key,
        // B is wanted and the focus is on C, the first press may reach A, which ends this wait
        // without the target; the next press starts from A and reaches B. A press that moves
        // nothing fails here.
        if (!waitForMain(
                QStringLiteral("the focus to move on %1").arg(keys), [&](const Accessible &window) {
                    const Accessible *object = focused(window);
                    const QString now = object ? object->role + u'/' + object->name : QString();
                    onTarget = object && object->role == role && object->name == caption;
                    return onTarget || now != before;
                })) {
            return false;
        }
        if (onTarget) {
            return true;
        }
    }
    ADD_FAILURE() << keys.toStdString() << " never brought the focus to \"" << caption.toStdString()
                  << '"';
    return false;
}

bool EndToEnd::answerBox(const QString &title, const QString &text, const QString &key)
{
    QString shown;
    if (!waitFor(QStringLiteral("the message box \"%1\"").arg(title),
            [&](const Accessible &application) {
                const Accessible *box
                    = topLevel(application, QStringLiteral("alert message"), title);
                if (box) {
                    shown = messageText(*box);
                }
                return box && box->has(Accessible::active);
            })) {
        return false;
    }
    // An expectation rather than an assertion, so that a wrong text is reported and the box is
    // still answered.
    EXPECT_EQ(shown, text) << "in the message box \"" << title.toStdString() << '"';
    m_desktop.key(key);
    // Needs a readable tree without the box, so a key that ends the program would make this wait
    // fail.
    return waitFor(QStringLiteral("the message box \"%1\" to go").arg(title),
        [&](const Accessible &application) {
            return !topLevel(application, QStringLiteral("alert message"), title);
        });
}

// Looks once, without waiting, so call it when the program has settled, for instance after
// titleShown. An unreadable tree gives false too.
bool EndToEnd::noBoxOpen()
{
    const std::optional<Accessible> application = m_desktop.application(applicationName);
    return application && !application->find([](const Accessible &object) {
        return object.role == u"alert message";
    });
}

QByteArray EndToEnd::log() const
{
    QFile file(QFile::decodeName(m_programFolder + "Mit_Leerzeichen.log"));
    if (!file.open(QIODevice::ReadOnly)) {
        // A log that cannot be opened yields this text instead of an empty array, so a comparison
        // that fails shows the reason and an empty log stays distinguishable.
        return "(no log: " + file.errorString().toUtf8() + ')';
    }
    return file.readAll();
}

} // namespace tarvolin::e2e
