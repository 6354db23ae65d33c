#include "mainwindow/frm2.h"

#include "links/pagereferences.h"
#include "mainwindow/sitereader.h"

#include "platform/drives.h"
#include "platform/filesystem.h"
#include "platform/permissionguard.h"
#include "support/environmentguard.h"
#include "support/exfatmount.h"
#include "support/fatmount.h"
#include "support/fixedclock.h"
#include "support/modalanswerer.h"
#include "support/removetree.h"
#include "support/tempdir.h"
#include "support/widgettest.h"
#include "support/windowdriver.h"
#include "toolkit/dirlistbox.h"
#include "toolkit/drivelistbox.h"
#include "toolkit/filelistbox.h"
#include "toolkit/sortedlistbox.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

const QString optkleinTitle = titleFor(RenameMode::optklein);
const QString optgroßTitle = titleFor(RenameMode::optgroß);
const QString optspaceTitle = titleFor(RenameMode::optspace);
const QString header
    = QStringLiteral("[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]\r\n"
                     "[Datum]       [Zeit]        [Pfad und Originalname]\r\n");

// The real window on real folders: it starts in work, its program folder is programDir.
class Frm2Test : public test::WidgetTest
{
protected:
    // Stands in for the folder the program is installed in; the log is looked for here.
    test::TempDir programDir;
    test::TempDir work;
    test::FixedClock clock;
    // Null until start has run, so control, caption, files and the other helpers need start first.
    // Being declared last of the owners, it goes first: the window is gone before the clock and
    // the folders it works on.
    std::unique_ptr<test::WindowDriver> driver;
    // Belongs to driver and is good as long as that lives.
    frm2 *window = nullptr;

    // Starts the window in folder, work unless given.
    void start(const QByteArray &startFolder = {})
    {
        // An empty folder means work, so most tests just call start() and fill work beforehand.
        driver = std::make_unique<test::WindowDriver>(
            clock, programDir.path(), startFolder.isEmpty() ? work.path() : startFolder);
        window = &driver->window();
    }

    template <typename T> T *control(const char *name) const { return driver->control<T>(name); }

    QString caption(const char *name) const { return control<QLabel>(name)->text(); }

    // Clicks the folder list's entry for path, as a person does.
    void clickFolder(const QByteArray &path) { driver->clickFolder(path); }

    Names files() const { return driver->files(); }

    Names failures() const { return driver->failures(); }

    // The site's pages are read off the window's thread.
    void waitForSite() { driver->waitForSite(); }
};

TEST_F(Frm2Test, StartsInTheCurrentFolderWithGoDisabled)
{
    // Two files that count, a hidden one and a folder that must not: the total below is 2.
    work.createFile("b.txt");
    work.createFile("A.txt");
    work.createFile(".versteckt");
    work.createFolder("Unterordner");
    // Set up before the window, so that a box raised while it starts would be answered and
    // noticed; none is expected.
    test::ModalAnswerer answerer;
    start();

    EXPECT_EQ(window->windowTitle(), optkleinTitle);
    // The total carries a leading blank, and the progress a trailing one, so that the two labels
    // read as one phrase.
    EXPECT_EQ(caption("lblgesamt"), QStringLiteral(" 2"));
    EXPECT_EQ(caption("xvony"), QStringLiteral("0 von "));
    EXPECT_EQ(caption("Label2"), QStringLiteral("bearbeitet:"));
    EXPECT_EQ(caption("Statuszeile"), QStringLiteral("Wählen Sie zuerst einen Ordner aus."));
    EXPECT_FALSE(control<QPushButton>("cmdgo")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>("optklein")->isChecked());
    EXPECT_EQ(files(), Names({ "A.txt", "b.txt" }));
    // The window already shows work, but nothing has been chosen by a click yet; an empty pfad and
    // a disabled "Go" belong together in this state.
    EXPECT_TRUE(window->state().pfad.isEmpty());
    // Temporary folders give their path with a slash at the end and the folder list gives its own
    // without, hence the chopped(1) here and in the tests below.
    EXPECT_EQ(control<DirListBox>("Dir1")->path(), work.path().chopped(1));
    // No log yet: it is made with its header.
    EXPECT_EQ(QString::fromLatin1(programDir.content("Mit_Leerzeichen.log")), header);
    EXPECT_TRUE(answerer.seen().isEmpty());
}

// The drawing rendered at every size of the desktop's icon theme.
TEST_F(Frm2Test, CarriesItsIconAtEverySizeOfTheIconTheme)
{
    start();
    const QIcon icon = window->windowIcon();
    QList<int> sizes;
    // Each size must be square; collecting the widths alone is then enough.
    for (const QSize &size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        sizes << size.width();
    }
    // The sizes are sorted because their order in the icon is of no interest here.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, QList<int>({ 16, 22, 24, 32, 48, 64, 128, 256 }));
    // The folder's outline at the bottom, in the colour of the old icon's.
    EXPECT_EQ(icon.pixmap(256).toImage().pixelColor(128, 231), QColor(0xa0, 0x5a, 0x00));
}

TEST_F(Frm2Test, LeavesAnExistingLogAlone)
{
    // Has to be there before the start, which is when a log would be made. The content must come
    // back unchanged, so neither a second header nor a truncation goes unnoticed.
    programDir.createFile("Mit_Leerzeichen.log", "alte Zeilen\r\n");
    start();
    EXPECT_EQ(programDir.content("Mit_Leerzeichen.log"), QByteArray("alte Zeilen\r\n"));
}

// Where the program's folder cannot be written (a system-wide install), the log goes to the user's
// state folder, made at start with its header, and the restore notice names it there.
TEST_F(Frm2Test, LogInTheStateFolderWhereTheProgramFolderIsReadOnly)
{
    const test::TempDir state;
    // Must be set before start, as the log is made while the window comes up.
    const test::EnvironmentGuard xdg("XDG_STATE_HOME", state.path());
    const auto restore = qScopeGuard([&] { ::chmod(programDir.path().constData(), 0755); });
    // Mode 0555 lets the folder be entered and listed but nothing be created in it. The restoring
    // guard is set up first, so the mode is put back even if an assertion ends the test early.
    ASSERT_EQ(::chmod(programDir.path().constData(), 0555), 0);
    const test::PermissionGuard guard;
    const QByteArray ordner = work.createFolder("Ordner");
    test::createFileIn(ordner, "a b");
    test::ModalAnswerer answerer;
    start();
    // state is empty at first: the subfolder "tarvolin" is made by the program.
    const QByteArray logPath = state.path() + "tarvolin/Mit_Leerzeichen.log";
    EXPECT_EQ(QString::fromLatin1(test::contentOf(logPath)), header);
    EXPECT_TRUE(answerer.seen().isEmpty());

    clickFolder(ordner);
    control<QRadioButton>("optspace")->click();
    QTest::mouseClick(control<QPushButton>("cmdgo"), Qt::LeftButton);
    // The first box is the question before blanks are removed, the second the notice that names
    // the log.
    ASSERT_TRUE(answerer.waitForSeen(2));
    EXPECT_EQ(answerer.seen().at(1).text,
        QStringLiteral("Die von Leerzeichen befreiten Dateien wurden im Logbuch\n")
            + QString::fromLocal8Bit(logPath)
            + QStringLiteral("\nmit ihren Originalnamen gespeichert."));
    // The log holds its header once and then one row: the date and time of the fixed clock and the
    // full path with the name as it was, blank included.
    EXPECT_EQ(QString::fromLatin1(test::contentOf(logPath)),
        header + QStringLiteral("07.03.2026    09:05         ") + QString::fromLocal8Bit(ordner)
            + QStringLiteral("a b\r\n"));
    EXPECT_EQ(programDir.entries(), Names());
}

TEST_F(Frm2Test, MessagesWhereNeitherFolderCanBeWritten)
{
    const test::TempDir state;
    const test::EnvironmentGuard xdg("XDG_STATE_HOME", state.path());
    const auto restore = qScopeGuard([&] {
        ::chmod(programDir.path().constData(), 0755);
        ::chmod(state.path().constData(), 0755);
    });
    ASSERT_EQ(::chmod(programDir.path().constData(), 0555), 0);
    ASSERT_EQ(::chmod(state.path().constData(), 0555), 0);
    const test::PermissionGuard guard;
    test::ModalAnswerer answerer;
    const QByteArray ordner = work.createFolder("Ordner");
    for (const char *name : { "a b", "c d", "e f", "g h" }) {
        test::createFileIn(ordner, name);
    }
    start();
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().at(0).text, QStringLiteral("Fehler beim Erstellen des Logbuches"));

    // A blank removal shows the message for the first row; with no journal of the runs to take
    // its rename either, that file keeps its name, the run stops, and the notice says why.
    clickFolder(ordner);
    control<QRadioButton>("optspace")->click();
    QTest::mouseClick(control<QPushButton>("cmdgo"), Qt::LeftButton);
    ASSERT_TRUE(answerer.waitForSeen(4));
    QStringList texts;
    for (const auto &box : answerer.seen()) {
        texts << box.text;
    }
    EXPECT_EQ(texts.mid(2),
        QStringList({ QStringLiteral("Fehler beim Erstellen des Logbuches"),
            QStringLiteral("Es wurden nicht alle Dateien bearbeitet\nDas Protokoll der Läufe lässt "
                           "sich nicht schreiben: Keine Berechtigung.\nOhne Protokoll ließe sich "
                           "nichts rückgängig machen: die übrigen Dateien wurden nicht "
                           "umbenannt.") }));
    EXPECT_EQ(answerer.seen().last().title, QStringLiteral("Hinweis"));
    EXPECT_EQ(test::entriesOf(ordner), Names({ "a b", "c d", "e f", "g h" }));
    EXPECT_EQ(control<SortedListBox>("listfehler")->count(), 1);
    EXPECT_EQ(programDir.entries(), Names());
    EXPECT_EQ(state.entries(), Names());
}

// A FIFO under the log's name: the window still comes up, with the message, and nothing waits for
// a reader.
TEST_F(Frm2Test, FifoNamedLikeTheLogIsAFailureNotAWait)
{
    // Opening a FIFO for writing blocks while nobody reads from it, so the program must not treat
    // the name as a plain file.
    ASSERT_EQ(::mkfifo((programDir.path() + "Mit_Leerzeichen.log").constData(), 0644), 0);
    test::ModalAnswerer answerer;
    start();
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().at(0).text, QStringLiteral("Fehler beim Erstellen des Logbuches"));
    // Reaching this line at all is half of the test: a start that blocked would never return.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Frm2Test, EveryControlIsWholeInsideTheWindow)
{
    start();
    const char *const names[] = { "Drive1", "Dir1", "filebox", "Label2", "xvony", "lblgesamt",
        "listfehler", "Label1", "Line1", "Frame1", "Statuszeile", "cmdinfo", "cmdgo", "cmdzurück" };
    for (const char *name : names) {
        const QWidget *widget = control<QWidget>(name);
        EXPECT_TRUE(window->rect().contains(widget->geometry())) << name;
        for (const char *other : names) {
            if (other != name && std::string_view(other) != "Line1"
                && std::string_view(name) != "Line1") {
                EXPECT_FALSE(widget->geometry().intersects(control<QWidget>(other)->geometry()))
                    << name << " overlaps " << other;
            }
        }
    }
    for (const char *name : { "optgroß", "optklein", "optspace", "Label2", "Statuszeile" }) {
        const QWidget *widget = control<QWidget>(name);
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << name << " cut off";
    }
    for (const char *name : { "cmdinfo", "cmdgo", "cmdzurück" }) {
        const auto *button = control<QPushButton>(name);
        const QString caption = QString(button->text()).remove(u'&');
        EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(caption))
            << name << " cut off";
    }
    EXPECT_EQ(control<QWidget>("cmdgo")->toolTip(), QStringLiteral("Fange an !!"));
    EXPECT_EQ(control<QWidget>("optspace")->toolTip(),
        QStringLiteral("entfernt Leerzeichen (Strg+Z macht es rückgängig)"));
    EXPECT_FALSE(window->windowIcon().isNull());
}

// The counts are set by the run and by every folder change; the widest of each is measured in
// the labels' own font.
TEST_F(Frm2Test, CountsUpToTenMillionLessOneAreShownWhole)
{
    // No folder of that size is needed: the texts are measured and never set.
    start();
    for (const auto &[name, widest] :
        { std::pair { "xvony", " 9999999 von " }, std::pair { "lblgesamt", " 9999999" } }) {
        // The digits are measured together with the blanks and the word around them, exactly as
        // the window writes the labels.
        const QLabel *label = control<QLabel>(name);
        const QFontMetricsF metrics(label->font());
        // contentsRect is the room left for text inside a frame and margins; the full width would
        // let a text pass that is cut off. QFontMetricsF keeps fractions of a pixel, so nothing is
        // lost to rounding.
        EXPECT_LE(
            metrics.horizontalAdvance(QString::fromLatin1(widest)), label->contentsRect().width())
            << name;
    }
    // Side by side in one line, in reading order.
    const QRect caption = control<QLabel>("Label2")->geometry();
    const QRect progress = control<QLabel>("xvony")->geometry();
    const QRect total = control<QLabel>("lblgesamt")->geometry();
    EXPECT_LE(caption.right(), progress.left());
    EXPECT_LE(progress.right(), total.left());
    EXPECT_EQ(caption.top(), total.top());
    EXPECT_LT(total.right(), control<QWidget>("Frame1")->x());
}

// What a screen reader reads of each control: a role, a name, and which label belongs to which.
TEST_F(Frm2Test, ScreenReadersGetANameForEveryControl)
{
    start();
    const auto face = [&](const char *name) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control<QWidget>(name));
        // A non-fatal check, because the fatal ones return without a value and cannot be used in a
        // function that gives one back.
        EXPECT_NE(face, nullptr) << name;
        return face;
    };
    QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(window);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), optkleinTitle);
    for (const char *name : { "Drive1", "Dir1", "filebox", "Label2", "xvony", "lblgesamt",
             "listfehler", "Label1", "Frame1", "optgroß", "optklein", "optspace", "Statuszeile",
             "cmdinfo", "cmdgo", "cmdzurück" }) {
        // An empty name would leave the control unnamed to a screen reader, even where its picture
        // or place explains it to the eye.
        EXPECT_FALSE(face(name)->text(QAccessible::Name).isEmpty()) << name;
    }
    EXPECT_EQ(face("filebox")->text(QAccessible::Name),
        QStringLiteral("Liste der zu bearbeitenden Dateien"));
    EXPECT_EQ(face("Dir1")->text(QAccessible::Name), QStringLiteral("Ordner auswählen"));
    EXPECT_EQ(
        face("listfehler")->text(QAccessible::Name), QStringLiteral("nicht bearbeitete Dateien"));
    EXPECT_EQ(face("listfehler")->text(QAccessible::Description),
        QStringLiteral("Diese Dateien konnten nicht umbenannt werden"));
    EXPECT_EQ(face("Frame1")->role(), QAccessible::Grouping);
    EXPECT_EQ(face("cmdgo")->text(QAccessible::Name), QStringLiteral("Go !"));
    EXPECT_EQ(face("cmdgo")->text(QAccessible::Description), QStringLiteral("Fange an !!"));
    // The total is read as its own text, so the number itself is heard and not just a fixed name.
    EXPECT_EQ(face("lblgesamt")->text(QAccessible::Name), caption("lblgesamt"));

    // Gives the object names on the other end of a relation. It is asked from both sides below:
    // each count points to "Label2" as its label, and "Label2" lists both counts, so a link set on
    // one side alone would be noticed.
    const auto related = [&](const char *name, QAccessible::Relation relation) {
        QStringList names;
        for (const auto &[other, how] : face(name)->relations(relation)) {
            names << other->object()->objectName();
        }
        return names;
    };
    EXPECT_EQ(related("xvony", QAccessible::Label), QStringList({ QStringLiteral("Label2") }));
    EXPECT_EQ(related("lblgesamt", QAccessible::Label), QStringList({ QStringLiteral("Label2") }));
    EXPECT_EQ(related("Label2", QAccessible::Labelled),
        QStringList({ QStringLiteral("xvony"), QStringLiteral("lblgesamt") }));
    EXPECT_EQ(
        related("Label1", QAccessible::Labelled), QStringList({ QStringLiteral("listfehler") }));
}

TEST_F(Frm2Test, TabEntersTheOptionsAtTheChosenOne)
{
    start();
    auto *failures = control<QWidget>("listfehler");
    // Puts the focus on the list of failures, presses Tab and gives the widget that has the focus
    // then. Starting from the same place each time makes the results comparable.
    const auto tabFromTheFailures = [&] {
        failures->setFocus();
        // Focus can arrive late, as the window system has a say in it; a key sent before would go
        // out from the wrong place.
        EXPECT_TRUE(QTest::qWaitFor([&] { return failures->hasFocus(); }));
        QTest::keyClick(failures, Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tabFromTheFailures(), control<QWidget>("optklein"));
    // The arrow keys move to another option and choose it; Tab then enters there.
    QTest::keyClick(control<QWidget>("optklein"), Qt::Key_Down);
    auto *chosen = qobject_cast<QRadioButton *>(QApplication::focusWidget());
    ASSERT_NE(chosen, nullptr);
    // Which of the other two options the arrow reaches is left open; what counts is that it moved,
    // was chosen and is where Tab comes in next.
    EXPECT_NE(chosen, control<QWidget>("optklein"));
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_EQ(tabFromTheFailures(), chosen);
    // click() chooses the option without giving it the focus, so Tab has to go by the choice and
    // not by the last focus.
    control<QRadioButton>("optspace")->click();
    EXPECT_EQ(tabFromTheFailures(), control<QWidget>("optspace"));
    // Tab leaves the options at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>("cmdinfo"));
}

struct TitleRow
{
    const char *option;
    QString title;
};

// Joins the window's fixture with a parameter, so the helpers and GetParam are both at hand.
class Frm2Titles : public Frm2Test, public testing::WithParamInterface<TitleRow>
{
};

TEST_P(Frm2Titles, OptionChangesOnlyTheTitle)
{
    // The name has a blank and small letters, so removing blanks or writing capitals by mistake
    // would change it.
    work.createFile("a b.txt");
    start();
    // The window starts with "optklein" chosen. Going through "optspace" first makes the title
    // really change in the rows for the other two options.
    control<QRadioButton>("optspace")->click();
    control<QRadioButton>(GetParam().option)->click();
    EXPECT_EQ(window->windowTitle(), GetParam().title);
    EXPECT_EQ(work.entries(), Names({ "a b.txt" }));
}

INSTANTIATE_TEST_SUITE_P(Options, Frm2Titles,
    testing::Values(TitleRow { "optklein", optkleinTitle }, TitleRow { "optgroß", optgroßTitle },
        TitleRow { "optspace", optspaceTitle }),
    [](const testing::TestParamInfo<TitleRow> &info) {
        // The name of a case has to be ASCII, so the "ß" of this one option is replaced.
        return info.param.option == std::string("optgroß") ? std::string("optgross")
                                                           : std::string(info.param.option);
    });

TEST_F(Frm2Test, CloseThroughTheFrameIsRefusedEveryTime)
{
    start();
    test::ModalAnswerer answerer;
    // close() gives false when the window has refused. Asking twice shows that the answer to the
    // first box is not remembered as a consent.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->close());
    // The count is asserted before the loop; with no boxes at all the loop would pass without
    // checking anything.
    ASSERT_EQ(answerer.seen().size(), 2);
    for (const test::SeenModal &box : answerer.seen()) {
        EXPECT_EQ(box.title, QStringLiteral("eine völlig überflüssige Meldung"));
        EXPECT_EQ(box.text,
            QStringLiteral("Hallo!\nIch würde mich ja gerne beenden, aber....\nDer sture "
                           "Programmierer will, dass Sie auf den 'ENDE'- Button drücken.\n"
                           "So was aber auch.. ;-))"));
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.buttons, QStringList({ QStringLiteral("OK") }));
    }
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Frm2Test, EndeEndsTheProgramWithoutAMessage)
{
    start();
    test::ModalAnswerer answerer;
    // The click waits in the event loop and comes only once exec runs: ending the program before
    // its loop has begun would end nothing. exec returning 0 is the proof that the button ended
    // it.
    QTimer::singleShot(0, control<QPushButton>("cmdzurück"), &QPushButton::click);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(answerer.seen().isEmpty());
}

TEST_F(Frm2Test, SystemEndClosesWithoutAMessage)
{
    start();
    test::ModalAnswerer answerer;
    // The same close() that is refused otherwise goes through after this call, without the
    // message.
    window->endBySystem();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(answerer.seen().isEmpty());
}

// The session manager's last word after a log-off; a log-off that was cancelled sends none, and
// the close box keeps asking.
TEST_F(Frm2Test, QuitFromTheSessionClosesWithoutAMessage)
{
    start();
    test::ModalAnswerer answerer;
    // The refusal comes first, to show that the message is still in force before the session ends.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(answerer.seen().size(), 1);
    QEvent quit(QEvent::Quit);
    // sendEvent delivers at once, so the window must be closed when it returns and no waiting is
    // needed. The count of boxes stays at the one from before.
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(answerer.seen().size(), 1);
}

// The pointer as the progress label is painted during a run, and as the boxes come up.
TEST_F(Frm2Test, PointerShowsTheRunBusyButNotInItsBoxes)
{
    const QByteArray ordner = work.createFolder("Ordner");
    for (const char *name : { "a b", "c d" }) {
        test::createFileIn(ordner, name);
    }
    start();
    clickFolder(ordner);
    control<QRadioButton>("optspace")->click();
    // Declared before the watcher, which keeps a reference to it and must not outlive it.
    QList<Qt::CursorShape> painted;
    class PaintWatch : public QObject
    {
    public:
        explicit PaintWatch(QList<Qt::CursorShape> &shapes)
            : m_shapes(shapes)
        { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                const QCursor *cursor = QApplication::overrideCursor();
                // Without an override cursor there is no shape to note; BitmapCursor stands for
                // that case, so the list has one entry for each paint event.
                m_shapes.append(cursor ? cursor->shape() : Qt::BitmapCursor);
            }
            // False passes the event on, so the label is still painted.
            return false;
        }

    private:
        QList<Qt::CursorShape> &m_shapes;
    } watch(painted);
    control<QLabel>("xvony")->installEventFilter(&watch);
    QList<Qt::CursorShape> inBoxes;
    test::ModalAnswerer answerer;
    // One step for each of the two boxes, the question and the notice. Return presses the default
    // button, which is "Ja" in the question.
    for (int box = 0; box < 2; ++box) {
        answerer.act([&](QWidget *shown) {
            // The run's override must still exist while a box is up, with the arrow's shape: the
            // pointer is read straight from it.
            inBoxes.append(QApplication::overrideCursor()->shape());
            QTest::keyClick(shown, Qt::Key_Return);
        });
    }
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(2));
    EXPECT_EQ(inBoxes, QList<Qt::CursorShape>({ Qt::ArrowCursor, Qt::ArrowCursor }));
    ASSERT_FALSE(painted.isEmpty());
    // The first paint after the click is looked at, as it falls into the run; later ones may come
    // when the run has ended.
    EXPECT_EQ(painted.first(), Qt::WaitCursor);
    // Overrides are stacked in Qt, so one left over would keep the whole program under a busy
    // pointer.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(test::entriesOf(ordner), Names({ "ab", "cd" }));
}

TEST_F(Frm2Test, FolderClickEnablesGoAndShowsTheFolder)
{
    const QByteArray bilder = work.createFolder("Bilder");
    test::createFileIn(bilder, "x.txt");
    test::createFileIn(bilder, "y.txt");
    start();
    clickFolder(bilder);

    EXPECT_TRUE(control<QPushButton>("cmdgo")->isEnabled());
    // pfad ends in a slash and the folder list's path does not; both name the same folder.
    EXPECT_EQ(window->state().pfad, bilder);
    EXPECT_EQ(control<DirListBox>("Dir1")->path(), bilder.chopped(1));
    EXPECT_EQ(files(), Names({ "x.txt", "y.txt" }));
    EXPECT_EQ(caption("lblgesamt"), QStringLiteral(" 2"));
    EXPECT_EQ(caption("xvony"), QStringLiteral("0 von "));
    const QString shown = caption("Statuszeile");
    // A long path is shortened at its front: the text has to end in the folder's own name and stay
    // within 31 characters, wherever the temporary folder lies.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Bilder/"))) << shown.toStdString();
    EXPECT_LE(shown.size(), 31);
}

TEST_F(Frm2Test, RootHasOneSeparator)
{
    start();
    clickFolder("/");
    // The root is its own separator. Adding a slash to the path as for other folders would give
    // "//".
    EXPECT_EQ(window->state().pfad, QByteArray("/"));
    EXPECT_EQ(caption("Statuszeile"), QStringLiteral("/"));
}

TEST_F(Frm2Test, BlankRunThroughTheWindow)
{
    const QByteArray bilder = work.createFolder("Bilder");
    // Three names with blanks and one without. Without blanks two of them differ just in the case
    // of one letter, "MeineTextDatei.txt" and "MeineTextdatei.txt", and must not be taken for a
    // collision.
    for (const char *name : { "Meine Text Datei.txt", "Meine Textdatei.txt", "Bild 1.JPG", "ok" }) {
        test::createFileIn(bilder, name, name);
    }
    start();
    clickFolder(bilder);
    control<QRadioButton>("optspace")->click();

    test::ModalAnswerer answerer;
    // Settles the first box, the question. The notice after the run is answered without an order.
    answerer.pressButton(QStringLiteral("Ja"));
    QTest::mouseClick(control<QPushButton>("cmdgo"), Qt::LeftButton);
    ASSERT_TRUE(answerer.waitForSeen(2));

    EXPECT_EQ(answerer.seen().size(), 2);
    EXPECT_EQ(answerer.seen().at(0).title, QStringLiteral("Aktion Leerzeichen entfernen"));
    EXPECT_EQ(answerer.seen().at(0).icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.seen().at(0).defaultButton, QStringLiteral("Ja"));
    EXPECT_EQ(answerer.seen().at(1).title, QStringLiteral("Hinweis zu Wiederherstellung"));
    EXPECT_EQ(answerer.seen().at(1).text,
        QStringLiteral("Die von Leerzeichen befreiten Dateien wurden im Logbuch\n")
            + QString::fromLocal8Bit(programDir.path())
            + QStringLiteral("Mit_Leerzeichen.log\nmit ihren Originalnamen gespeichert."));
    // In byte order, as the folder's entries are compared; the list in the window has to show the
    // new names too, without another click.
    const Names renamed = { "Bild1.JPG", "MeineTextDatei.txt", "MeineTextdatei.txt", "ok" };
    EXPECT_EQ(test::entriesOf(bilder), renamed);
    EXPECT_EQ(files(), renamed);
    // 3 of 4: "ok" had no blank and is not counted as done.
    EXPECT_EQ(caption("xvony"), QStringLiteral(" 3 von "));
    EXPECT_EQ(caption("lblgesamt"), QStringLiteral(" 4"));
    // One row for each file renamed, in the order of the list, with the name it had before. "ok"
    // leaves no row. Names are found again by these rows alone, so the original blanks must be in
    // them.
    EXPECT_EQ(QString::fromLatin1(programDir.content("Mit_Leerzeichen.log")),
        header + QStringLiteral("07.03.2026    09:05         ") + QString::fromLocal8Bit(bilder)
            + QStringLiteral("Bild 1.JPG\r\n07.03.2026    09:05         ")
            + QString::fromLocal8Bit(bilder)
            + QStringLiteral("Meine Text Datei.txt\r\n07.03.2026    09:05         ")
            + QString::fromLocal8Bit(bilder) + QStringLiteral("Meine Textdatei.txt\r\n"));
}

// Ctrl+Z asks, undoes the last run in the folder shown and lists the folder again; a second
// Ctrl+Z undoes the undo. Every name comes back byte for byte.
TEST_F(Frm2Test, UndoKeyUndoesTheLastRunInTheFolderShown)
{
    const QByteArray bilder = work.createFolder("Bilder");
    // In byte order, which puts capitals before small letters. The byte FF cannot occur in UTF-8,
    // so a name that went through a text conversion on the way would not come back the same.
    const Names names
        = { "Bild.JPG", "NOTIZ.TXT", "Notiz.txt", QByteArray("Urlaub\xff.TIF"), "ok.txt" };
    for (const QByteArray &name : names) {
        // Each file holds its own first name, by which it can be known later under any other.
        test::createFileIn(bilder, name, name);
    }
    start();
    clickFolder(bilder);
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("OK"));
    QTest::mouseClick(control<QPushButton>("cmdgo"), Qt::LeftButton);
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().at(0).title, QStringLiteral("Hinweis"));
    // "NOTIZ.TXT" took the lower-case name first: "Notiz.txt" collided.
    const Names renamed
        = { "Notiz.txt", "bild.jpg", "notiz.txt", "ok.txt", QByteArray("urlaub\xff.tif") };
    ASSERT_EQ(test::entriesOf(bilder), renamed);
    // The undo key is the window's, wherever the focus is in it.
    const auto pressUndo = [this] {
        // Keys go to the window that is active, and a box just closed may have left it inactive.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        // The focus can be on no widget; the key then goes to the window itself.
        QWidget *focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : window, QKeySequence::Undo);
    };

    // Declined first: the question is seen, and the folder stays as the run left it.
    answerer.pressButton(QStringLiteral("Nein"));
    pressUndo();
    ASSERT_TRUE(answerer.waitForSeen(2));
    EXPECT_EQ(answerer.seen().at(1).title, QStringLiteral("Rückgängig"));
    EXPECT_TRUE(answerer.seen().at(1).text.startsWith(
        QStringLiteral("Den letzten Lauf in diesem Ordner rückgängig machen?\n„klein“ vom ")));
    // Three files: "Bild.JPG", "NOTIZ.TXT" and the one with the byte FF. "ok.txt" needed no change
    // and "Notiz.txt" found its name taken, so there is nothing to undo for them.
    EXPECT_TRUE(answerer.seen().at(1).text.endsWith(QStringLiteral(" Uhr, 3 Dateien.")));
    EXPECT_EQ(test::entriesOf(bilder), renamed);

    answerer.pressButton(QStringLiteral("Ja"));
    pressUndo();
    ASSERT_TRUE(answerer.waitForSeen(3));
    EXPECT_EQ(test::entriesOf(bilder), names);
    // The list ignores letter case and has "ok.txt" before "Urlaub", while the entries above are
    // in byte order.
    EXPECT_EQ(files(),
        (Names { "Bild.JPG", "NOTIZ.TXT", "Notiz.txt", "ok.txt", QByteArray("Urlaub\xff.TIF") }));
    EXPECT_EQ(caption("xvony"), QStringLiteral(" 3 von "));
    // The names alone would not show it if "NOTIZ.TXT" and "Notiz.txt" had changed places; their
    // contents do.
    for (const QByteArray &name : names) {
        EXPECT_EQ(test::contentOf(bilder + name), name);
    }

    answerer.pressButton(QStringLiteral("Ja"));
    pressUndo();
    ASSERT_TRUE(answerer.waitForSeen(4));
    // The undo is recorded as a run like any other, under a name of its own, which is what makes
    // it possible to undo it in turn.
    EXPECT_TRUE(answerer.seen().at(3).text.contains(QStringLiteral("„das Rückgängigmachen“")));
    EXPECT_EQ(test::entriesOf(bilder), renamed);
    EXPECT_EQ(answerer.seen().size(), 4);
}

// A state folder others may write: "&Go !" and the undo key say why and do nothing, and nothing
// is made in that folder.
// What the undo could not give back is listed, and hovering over it tells why.
TEST_F(Frm2Test, UndoListsWhatItCouldNotGiveBackWithTheReason)
{
    const QByteArray bilder = work.createFolder("Bilder");
    for (const char *name : { "Bild.JPG", "Foto.PNG", "Karte.GIF" }) {
        test::createFileIn(bilder, name, name);
    }
    start();
    clickFolder(bilder);
    QTest::mouseClick(control<QPushButton>("cmdgo"), Qt::LeftButton);
    ASSERT_EQ(test::entriesOf(bilder), Names({ "bild.jpg", "foto.png", "karte.gif" }));
    // Since the run: one file renamed by hand, one deleted.
    ASSERT_TRUE(QFile::rename(
        QFile::decodeName(bilder + "bild.jpg"), QFile::decodeName(bilder + "BILD.jpg")));
    ASSERT_TRUE(QFile::remove(QFile::decodeName(bilder + "foto.png")));

    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Ja"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence::Undo);
    ASSERT_TRUE(answerer.waitForSeen(2));
    EXPECT_EQ(test::entriesOf(bilder), Names({ "BILD.jpg", "Karte.GIF" }));
    EXPECT_EQ(failures(), Names({ "BILD.jpg", "foto.png" }));
    const auto *listfehler = control<SortedListBox>("listfehler");
    EXPECT_EQ(listfehler->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
        QStringLiteral("BILD.jpg\nDie Datei wurde seitdem umbenannt und behält ihren Namen."));
    EXPECT_EQ(listfehler->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
        QStringLiteral("foto.png\nDie Datei gibt es nicht mehr."));
}

TEST_F(Frm2Test, StateFolderOthersMayWriteIsRefusedAndNothingIsDone)
{
    const test::TempDir state;
    const test::EnvironmentGuard xdg("XDG_STATE_HOME", state.path());
    ASSERT_EQ(::chmod(state.path().constData(), 0777), 0);
    const QByteArray bilder = work.createFolder("Bilder");
    test::createFileIn(bilder, "Bild.JPG");
    start();
    clickFolder(bilder);
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("OK"));
    QTest::mouseClick(control<QPushButton>("cmdgo"), Qt::LeftButton);
    ASSERT_TRUE(answerer.waitForSeen(1));
    const QString refusal = QStringLiteral("Der Ordner, in dem Tarvolin die Protokolle der Läufe "
                                           "führt, ")
        + QString::fromLocal8Bit(state.path())
        + QStringLiteral("tarvolin/, oder der Ordner, in dem er "
                         "liegt, gehört nicht Ihnen oder darf "
                         "auch von anderen geändert werden. "
                         "Tarvolin hat nichts getan.");
    EXPECT_EQ(answerer.seen().at(0).text, refusal);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence::Undo);
    ASSERT_TRUE(answerer.waitForSeen(2));
    EXPECT_EQ(answerer.seen().at(1).text, refusal);
    EXPECT_EQ(answerer.seen().at(1).title, QStringLiteral("Rückgängig"));
    EXPECT_EQ(test::entriesOf(bilder), Names({ "Bild.JPG" }));
    EXPECT_EQ(state.entries(), Names());
}

TEST_F(Frm2Test, DeclinedQuestionRenamesNothing)
{
    const QByteArray ordner = work.createFolder("Ordner");
    test::createFileIn(ordner, "a b");
    start();
    clickFolder(ordner);
    control<QRadioButton>("optspace")->click();
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Nein"));
    // The click returns when the question has been answered and the run has ended, so the results
    // can be checked at once.
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().size(), 1);
    // No blank after "von" here, unlike the text after a folder change: this is what the label
    // holds when the question is declined.
    EXPECT_EQ(caption("xvony"), QStringLiteral("0 von"));
    EXPECT_EQ(test::entriesOf(ordner), Names({ "a b" }));
}

TEST_F(Frm2Test, FailuresAreListedUntilTheNextFolderChange)
{
    const QByteArray ordner = work.createFolder("Ordner");
    for (const char *name : { "B.txt", "b.txt", "A.txt", "a.txt", "C.txt" }) {
        test::createFileIn(ordner, name, name);
    }
    start();
    clickFolder(ordner);
    test::ModalAnswerer answerer;
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().at(0).title, QStringLiteral("Hinweis"));
    EXPECT_EQ(answerer.seen().at(0).text,
        QStringLiteral("Es wurden nicht alle Dateien bearbeitet\nEs existiert schon eine "
                       "gleichnamige Datei."));
    EXPECT_EQ(failures(), Names({ "A.txt", "B.txt" }));
    EXPECT_EQ(caption("xvony"), QStringLiteral(" 3 von "));
    EXPECT_EQ(test::entriesOf(ordner), Names({ "A.txt", "B.txt", "a.txt", "b.txt", "c.txt" }));
    // Hovering over a listed name tells why it kept its name.
    const auto *listfehler = control<SortedListBox>("listfehler");
    EXPECT_EQ(listfehler->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
        QStringLiteral("A.txt\nEs existiert schon eine gleichnamige Datei."));
    EXPECT_EQ(
        listfehler->model()->index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("A.txt"));

    clickFolder(work.path());
    EXPECT_EQ(failures(), Names());
    EXPECT_EQ(caption("xvony"), QStringLiteral("0 von "));
}

// Clicks given while a run holds the window wait in the queue; they must not start another.
TEST_F(Frm2Test, InputDuringTheRunIsDropped)
{
    const QByteArray ordner = work.createFolder("Ordner");
    test::createFileIn(ordner, "a b");
    start();
    clickFolder(ordner);
    control<QRadioButton>("optspace")->click();
    auto *go = control<QPushButton>("cmdgo");
    test::ModalAnswerer answerer;
    answerer.act([&](QWidget *box) {
        // While the question is up, clicks on "&Go !" are queued for after the run.
        for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            // postEvent takes the event over and deletes it after delivery, so it has to be made
            // with new.
            QCoreApplication::postEvent(go,
                new QMouseEvent(type, go->rect().center(), go->mapToGlobal(go->rect().center()),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        }
        // Accepts the question, so a real run follows while the clicks are waiting.
        QTest::keyClick(box, Qt::Key_Return);
    });
    go->click();
    QTest::qWait(100); // gives a wrongly started second run the chance to show its question
    QStringList titles;
    for (const test::SeenModal &seen : answerer.seen()) {
        titles << seen.title;
    }
    // With blanks to be removed, a run always begins with its question. A second run would
    // therefore add a title, even though it found nothing left to rename.
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("Aktion Leerzeichen entfernen"),
            QStringLiteral("Hinweis zu Wiederherstellung") }));
    EXPECT_EQ(test::entriesOf(ordner), Names({ "ab" }));
}

TEST_F(Frm2Test, DriveChangeAloneLeavesGoDisabled)
{
    start();
    auto *drives = control<DriveListBox>("Drive1");
    // An ordinary folder can play a drive, since the list is told its drives here.
    const QByteArray laufwerk = work.createFolder("Laufwerk");
    drives->setDrives({ Drive { "/", QStringLiteral("/") },
        Drive { laufwerk, QString::fromLocal8Bit(laufwerk) } });
    // The folder list and pfad follow the drive, but "Go" waits for a folder to be clicked.
    drives->setDrive(laufwerk);
    EXPECT_EQ(window->state().pfad, laufwerk);
    EXPECT_EQ(control<DirListBox>("Dir1")->path(), laufwerk.chopped(1));
    EXPECT_FALSE(control<QPushButton>("cmdgo")->isEnabled());
}

// A folder that cannot be entered: the folder list shows, as the chosen one, the folder that
// "&Go !" works on.
TEST_F(Frm2Test, FolderThatCannotBeEnteredLeavesTheChosenFolderHighlighted)
{
    const QByteArray ordner = work.createFolder("Ordner");
    const QByteArray gesperrt = work.createFolder("Ordner/gesperrt");
    ASSERT_EQ(::chmod(gesperrt.constData(), 0), 0);
    // Set up before the window, so the folder can be entered again at the end however the test
    // goes.
    const auto unlock = qScopeGuard([&] { ::chmod(gesperrt.constData(), 0755); });
    start();
    clickFolder(ordner);
    auto *dir = control<DirListBox>("Dir1");
    // The index is kept, not just the path: the highlight may have moved to the clicked entry and
    // has to be back on this one.
    const int chosen = dir->selectedIndex();
    ASSERT_EQ(dir->entryPath(chosen), ordner.chopped(1));

    // Begins only after the first click and thus covers the one that is meant to fail.
    const test::PermissionGuard guard;
    clickFolder(gesperrt);
    // State, folder list and highlight must all still name the same folder, as "Go" stays enabled
    // and would rename there.
    EXPECT_EQ(window->state().pfad, ordner);
    EXPECT_EQ(dir->path(), ordner.chopped(1));
    EXPECT_EQ(dir->selectedIndex(), chosen);
    EXPECT_TRUE(control<QPushButton>("cmdgo")->isEnabled());
}

// The status line stands at the window's left edge: its first character, a "/", is shown whole.
TEST_F(Frm2Test, StatusLineShowsItsFirstCharacterClearOfTheEdge)
{
    start();
    clickFolder("/");
    auto *status = control<QLabel>("Statuszeile");
    ASSERT_EQ(status->text(), QStringLiteral("/"));
    // The label begins at the window's left edge, so a column of its picture is also the distance
    // from that edge.
    ASSERT_EQ(status->x(), 0);
    const QImage picture = status->grab().toImage();
    int firstInk = -1;
    // Goes through the picture column by column from the left and stops at the first dark pixel.
    // If nothing is drawn, firstInk stays -1 and the check at the end fails as well.
    for (int x = 0; x < picture.width() && firstInk < 0; ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (qGray(picture.pixel(x, y)) < 128) {
                firstInk = x;
                break;
            }
        }
    }
    EXPECT_GE(firstInk, 2);
}

TEST_F(Frm2Test, DriveListFollowsTheFolderListOntoAnotherVolume)
{
    const QByteArray laufwerk = work.createFolder("Laufwerk");
    start();
    auto *drives = control<DriveListBox>("Drive1");
    // The second drive lies inside the first, as a mounted volume lies below the root.
    drives->setDrives({ Drive { "/", QStringLiteral("/") },
        Drive { laufwerk, QString::fromLocal8Bit(laufwerk) } });
    drives->setDrive("/");
    clickFolder(work.path());

    clickFolder(laufwerk);
    // laufwerk is below "/" as well; of the two drives that hold it, the nearer one must be
    // chosen. work lies on "/" alone, so going back there changes the drive again.
    EXPECT_EQ(drives->drive(), laufwerk);
    EXPECT_EQ(window->state().pfad, laufwerk);
    clickFolder(work.path());
    EXPECT_EQ(drives->drive(), QByteArray("/"));
    EXPECT_EQ(window->state().pfad, work.path());
}

// A medium that goes away: the FUSE volume's daemon ends, and the volume answers ENOTCONN.
TEST_F(Frm2Test, DriveWithoutMediumShowsTheMessageOnceAndGoesBack)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    start();
    auto *drives = control<DriveListBox>("Drive1");
    drives->setDrives({ Drive { "/", QStringLiteral("/") },
        Drive { fat.path(), QString::fromLocal8Bit(fat.path()) } });
    // The folder shown before, to which the window has to return after the failure.
    const QByteArray before = control<DirListBox>("Dir1")->path();
    // Ends after the drive has entered the list and before it is chosen, so it is the choice that
    // meets the dead volume.
    fat.endDaemon();

    test::ModalAnswerer answerer;
    drives->setDrive(fat.path());
    ASSERT_TRUE(answerer.waitForSeen(1));
    QTest::qWait(50); // a second message would come up within this
    // Both the drive list and the folder list run into the same failure, but one message is enough
    // for the user.
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen().at(0).text, QStringLiteral("Kein Zugriff auf Datenträger möglich!"));
    EXPECT_EQ(answerer.seen().at(0).title, QStringLiteral("Tarvolin"));
    EXPECT_EQ(answerer.seen().at(0).icon, QMessageBox::NoIcon);
    // The drive goes back to the one before, so the two lists do not contradict each other.
    EXPECT_EQ(drives->drive(), QByteArray("/"));
    EXPECT_EQ(control<DirListBox>("Dir1")->path(), before);
}

TEST_F(Frm2Test, FolderOnAMediumThatWentAwayStaysWhereItWas)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    const QByteArray inner = fat.path() + "innen/";
    ASSERT_EQ(QDir().mkdir(QString::fromLocal8Bit(inner)), true);
    work.createFile("w.txt");
    start();
    clickFolder(work.path());
    auto *dir = control<DirListBox>("Dir1");
    // Goes to the volume without a click, while it still answers, so that its subfolder stands in
    // the list.
    ASSERT_TRUE(dir->setPath(fat.path()).ok());
    fat.endDaemon();

    test::ModalAnswerer answerer;
    // The entry is left over from the last reading; clicking it is what finds the volume gone.
    clickFolder(inner);
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().at(0).text, QStringLiteral("Kein Zugriff auf Datenträger möglich!"));
    EXPECT_TRUE(control<QPushButton>("cmdgo")->isEnabled());
    // The window stays on the folder it shows, the volume's top, and pfad takes that folder over
    // from work. The three views of it must agree, as a run would go by them.
    EXPECT_EQ(window->state().pfad, fat.path());
    EXPECT_EQ(dir->path(), fat.path().chopped(1));
    EXPECT_EQ(control<FileListBox>("filebox")->folder(), fat.path());
}

// The ways a click can fail to enter a folder, and whether a folder was chosen before it.
struct FailedClickRow
{
    const char *name;
    bool chosenBefore;
    bool unreadable; // else the folder has vanished since the list showed it
};

// GoogleTest prints a parameter through this function, so a failed case is named instead of dumped
// as bytes.
void PrintTo(const FailedClickRow &row, std::ostream *os)
{
    *os << row.name;
}

class Frm2FailedClick : public Frm2Test, public testing::WithParamInterface<FailedClickRow>
{
};

// The run afterwards renames in the folder shown and logs that folder: a pfad without its
// separator would log "Fotosa b.txt" beside the folder, a name that never existed.
TEST_P(Frm2FailedClick, LeavesTheWindowOnTheFolderShownAndTheRunThere)
{
    const FailedClickRow &row = GetParam();
    const QByteArray photos = work.createFolder("Fotos");
    test::createFileIn(photos, "a b.txt");
    // Lies inside the folder shown, so it stands in the folder list as an entry to be clicked.
    const QByteArray target = photos + "Ziel/";
    ASSERT_TRUE(QDir().mkdir(QString::fromLocal8Bit(target)));
    test::createFileIn(target, "z z.txt");
    // Either "Fotos" was chosen by a click, or the window started in it and nothing is chosen yet.
    // The outcome below has to be the same for both.
    if (row.chosenBefore) {
        start();
        clickFolder(photos);
    } else {
        start(photos);
    }
    auto *dir = control<DirListBox>("Dir1");
    ASSERT_EQ(dir->path(), photos.chopped(1));

    {
        // The inner block ends before the run: the guard goes first, then the folder's mode comes
        // back, and the run works under normal conditions. For a folder that was removed, the
        // chmod simply fails.
        const auto restore = qScopeGuard([&] { ::chmod(target.constData(), 0755); });
        // Optional, because just the unreadable folder needs it; it is filled after the mode has
        // been changed.
        std::optional<test::PermissionGuard> ordinaryUser;
        if (row.unreadable) {
            ASSERT_EQ(::chmod(target.constData(), 0), 0);
            ordinaryUser.emplace();
        } else {
            // Removed after the list was read, so its entry is still there for the click.
            test::removeTree(target);
        }
        test::ModalAnswerer answerer;
        clickFolder(target);
        EXPECT_TRUE(answerer.seen().isEmpty());
    }

    // "Go" is enabled after a failed first click too, and it then works on the folder shown.
    EXPECT_TRUE(control<QPushButton>("cmdgo")->isEnabled());
    EXPECT_EQ(window->state().pfad, photos);
    EXPECT_EQ(dir->path(), photos.chopped(1));
    EXPECT_EQ(control<FileListBox>("filebox")->folder(), photos);
    EXPECT_EQ(files(), Names({ "a b.txt" }));

    control<QRadioButton>("optspace")->click();
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Ja"));
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(2));
    EXPECT_EQ(answerer.seen().at(1).title, QStringLiteral("Hinweis zu Wiederherstellung"));
    // entriesOf includes folders: the unreadable "Ziel" is still there, untouched, while the
    // vanished one is not.
    EXPECT_EQ(test::entriesOf(photos),
        row.unreadable ? Names({ "Ziel", "ab.txt" }) : Names({ "ab.txt" }));
    EXPECT_EQ(files().front(), QByteArray("ab.txt"));
    const QList<QByteArray> rows = programDir.content("Mit_Leerzeichen.log").split('\n');
    ASSERT_EQ(rows.size(), 4); // two header lines, one row, the empty rest after the last end
    // The path begins at 28: ten characters of date, four blanks, five of time and nine blanks.
    // Splitting at the line feed leaves the carriage return at the end of the row.
    EXPECT_EQ(rows.at(2).mid(28), photos + "a b.txt\r");
    EXPECT_EQ(window->state().pfad, photos);
}

INSTANTIATE_TEST_SUITE_P(Paths, Frm2FailedClick,
    testing::Values(FailedClickRow { "first_click_vanished", false, false },
        FailedClickRow { "first_click_unreadable", false, true },
        FailedClickRow { "later_click_vanished", true, false },
        FailedClickRow { "later_click_unreadable", true, true }),
    [](const testing::TestParamInfo<FailedClickRow> &info) {
        return std::string(info.param.name);
    });

// The folder shown holds what it holds now, not what it held when it was entered.
TEST_F(Frm2Test, ClickOnTheFolderShownReadsItAgain)
{
    const QByteArray photos = work.createFolder("Fotos");
    test::createFileIn(photos, "a.txt");
    start();
    clickFolder(photos);
    ASSERT_EQ(caption("lblgesamt"), QStringLiteral(" 1"));
    test::createFileIn(photos, "b.txt");
    // Set up after the first click, so it counts the second reading alone.
    QSignalSpy reset(control<FileListBox>("filebox")->model(), &QAbstractItemModel::modelReset);

    clickFolder(photos);
    // Once exactly: no reading would leave the new file out, and a second one would be wasted work
    // that also loses the place in the list.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(files(), Names({ "a.txt", "b.txt" }));
    EXPECT_EQ(caption("lblgesamt"), QStringLiteral(" 2"));
    EXPECT_EQ(window->state().pfad, photos);
}

// A change of letter case of folder's oldName killed between its two steps (tarvolin_renameone):
// the file stands under its interrupted name, which the program's record holds.
void killBetweenTheSteps(
    const QByteArray &folder, const QByteArray &oldName, const QByteArray &newName)
{
    // A real process is killed, as nothing inside the test could stop a change halfway without
    // also tidying up after it.
    QProcess renaming;
    renaming.start(QStringLiteral(TARVOLIN_RENAMEONE),
        { QFile::decodeName(folder), QFile::decodeName(oldName), QFile::decodeName(newName),
            QStringLiteral("temporaryNamed"), QFile::decodeName(newName) });
    // A fatal check leaves this helper only, and the test goes on; the test's own look at the
    // folder's entries then stops it.
    ASSERT_TRUE(renaming.waitForFinished(10'000));
    // CrashExit means that a signal ended it. A normal exit would mean the change went through and
    // there is nothing left to finish.
    ASSERT_EQ(renaming.exitStatus(), QProcess::CrashExit) << "not killed between the steps";
}

// Wherever the window reads a folder, at start, at a click on another folder and at a click on
// the folder shown, it first finishes what a run cut short there: the file shows under the name
// it was to get, on the stick as well.
TEST_F(Frm2Test, ShowingAFolderFinishesAChangeOfLetterCaseCutShort)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    exfat.createFile("Bild.JPG", "bild");
    const QByteArray photos = exfat.path() + "Fotos/";
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(photos)));
    test::createFileIn(photos, "Foto.PNG", "foto");
    killBetweenTheSteps(exfat.path(), "Bild.JPG", "bild.jpg");
    killBetweenTheSteps(photos, "Foto.PNG", "foto.png");
    ASSERT_EQ(exfat.entries(), Names({ ".tarvolin~bild.jpg", "Fotos" }));

    start(exfat.path());
    EXPECT_EQ(files(), Names({ "bild.jpg" }));
    EXPECT_EQ(exfat.entries(), Names({ "Fotos", "bild.jpg" }));
    EXPECT_EQ(exfat.content("bild.jpg"), "bild");

    clickFolder(photos);
    EXPECT_EQ(files(), Names({ "foto.png" }));
    EXPECT_EQ(test::entriesOf(photos), Names({ "foto.png" }));

    killBetweenTheSteps(photos, "foto.png", "FOTO.PNG");
    ASSERT_EQ(test::entriesOf(photos), Names({ ".tarvolin~FOTO.PNG" }));
    clickFolder(photos);
    EXPECT_EQ(files(), Names({ "FOTO.PNG" }));
    EXPECT_EQ(test::entriesOf(photos), Names({ "FOTO.PNG" }));
    EXPECT_EQ(test::contentOf(photos + "FOTO.PNG"), "foto");
    // The window lets go of the stick before it is unmounted, as its user closes it before
    // pulling the stick: a volume still in use would wait for its daemon.
    driver.reset();
}

// Another instance is killed between the two steps of its change of letter case in the folder
// shown, while this window's run is under way: when the run reads the folder again, it finishes
// that file first, so that the list shows it under its name.
TEST_F(Frm2Test, ListAfterARunFinishesAChangeOfLetterCaseCutShortMeanwhile)
{
    TARVOLIN_REQUIRE_EXFAT();
    test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    const QByteArray photos = exfat.path() + "Fotos/";
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(photos)));
    test::createFileIn(photos, "Bild.JPG", "bild");
    test::createFileIn(photos, "Foto.PNG", "foto");
    start(exfat.path());
    clickFolder(photos);
    control<QRadioButton>("optklein")->click();
    bool killed = false;
    setRenameMomentHook([&](RenameMoment moment, const QByteArray &name) {
        if (moment == RenameMoment::RowWritten && name == "bild.jpg" && !killed) {
            killed = true;
            test::createFileIn(photos, "Neu.TXT", "neu");
            killBetweenTheSteps(photos, "Neu.TXT", "neu.txt");
        }
    });
    const auto unhook = qScopeGuard([] { setRenameMomentHook({}); });
    QTest::mouseClick(control<QPushButton>("cmdgo"), Qt::LeftButton);
    EXPECT_TRUE(killed);
    EXPECT_EQ(files(), Names({ "bild.jpg", "foto.png", "neu.txt" }));
    EXPECT_EQ(test::entriesOf(photos), Names({ "bild.jpg", "foto.png", "neu.txt" }));
    EXPECT_EQ(test::contentOf(photos + "neu.txt"), "neu");
    // The window lets go of the stick before it is unmounted, as its user closes it before
    // pulling the stick: a volume still in use would wait for its daemon.
    driver.reset();
}

// A click on another folder reads it once too.
TEST_F(Frm2Test, ClickOnAnotherFolderReadsItOnce)
{
    const QByteArray photos = work.createFolder("Fotos");
    start();
    // Watches from after the start on, so the reading at the start is not counted.
    QSignalSpy reset(control<FileListBox>("filebox")->model(), &QAbstractItemModel::modelReset);
    clickFolder(photos);
    // The click passes through several controls, each of which could ask for a reading; one must
    // be enough.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(control<FileListBox>("filebox")->folder(), photos);
}

// A button and the key pressed on it. Return and the keypad's Enter are different keys to Qt, so
// each button gets a row for both.
struct EnterRow
{
    const char *name;
    const char *button;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const EnterRow &row, std::ostream *os)
{
    *os << row.name;
}

class Frm2Enter : public Frm2Test, public testing::WithParamInterface<EnterRow>
{
};

TEST_P(Frm2Enter, PressesTheFocusedButton)
{
    const EnterRow &row = GetParam();
    start();
    // Chooses a folder, since "Go" is disabled before that and a disabled button cannot take the
    // focus.
    clickFolder(work.path());
    auto *button = control<QPushButton>(row.button);
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Answers whatever box the button brings up, which would otherwise hold the test inside the
    // key press.
    test::ModalAnswerer answerer;
    QTest::keyClick(button, row.key, row.modifiers);
    // Exactly once: a key handled both by the button and by the window around it would count
    // twice.
    EXPECT_EQ(clicked.count(), 1);
}

// Keypad Enter comes with the keypad modifier, as from a real keyboard.
INSTANTIATE_TEST_SUITE_P(Buttons, Frm2Enter,
    testing::Values(EnterRow { "info_return", "cmdinfo", Qt::Key_Return, Qt::NoModifier },
        EnterRow { "info_keypad_enter", "cmdinfo", Qt::Key_Enter, Qt::KeypadModifier },
        EnterRow { "go_return", "cmdgo", Qt::Key_Return, Qt::NoModifier },
        EnterRow { "go_keypad_enter", "cmdgo", Qt::Key_Enter, Qt::KeypadModifier },
        EnterRow { "ende_return", "cmdzurück", Qt::Key_Return, Qt::NoModifier },
        EnterRow { "ende_keypad_enter", "cmdzurück", Qt::Key_Enter, Qt::KeypadModifier }),
    [](const testing::TestParamInfo<EnterRow> &info) { return std::string(info.param.name); });

// What the file list tells of its entry at row: its tooltip as shown on hover, the description
// a screen reader reads, and whether it carries the mark.
struct Eintrag
{
    QString tooltip;
    QString beschreibung;
    // The default lets an expected entry without the mark be written with two texts.
    bool markiert = false;

    // Compares all three members, which is also what makes whole vectors of entries comparable.
    friend bool operator==(const Eintrag &, const Eintrag &) = default;
    friend void PrintTo(const Eintrag &e, std::ostream *os)
    {
        *os << e.tooltip.toStdString() << " | " << e.beschreibung.toStdString()
            << (e.markiert ? " | marked" : "");
    }
};

// Asks the list for the entry the way a user would, by hovering over it, and reads the rest from
// the model.
Eintrag eintrag(FileListBox &box, int row)
{
    const QModelIndex index = box.model()->index(row, 0);
    // An entry out of view has no place in the viewport where a pointer could hover, so it is
    // brought there first.
    box.scrollTo(index);
    const QPoint at = box.visualRect(index).center();
    QHelpEvent hover(QEvent::ToolTip, at, box.viewport()->mapToGlobal(at));
    // The event goes to the viewport, which receives the mouse's events in an item view, with the
    // position in its coordinates and on the screen.
    QCoreApplication::sendEvent(box.viewport(), &hover);
    Eintrag e;
    // Read back from the tip on show, then hidden, so the next entry cannot pick up this one's
    // text.
    e.tooltip = QToolTip::text();
    QToolTip::hideText();
    // The screen reader's own view of it is the end-to-end tests' business.
    e.beschreibung = index.data(Qt::AccessibleDescriptionRole).toString();
    const bool sign = !index.data(Qt::DecorationRole).value<QPixmap>().isNull();
    const bool colour = index.data(Qt::BackgroundRole).isValid();
    // A mark by colour alone could not be seen by everyone, so one without the other is a failure
    // even before the expected entry is compared.
    EXPECT_EQ(sign, colour) << "the mark is a sign and a colour together";
    e.markiert = sign && colour;
    return e;
}

TEST_F(Frm2Test, FileListForetellsEachFileAndFollowsTheMode)
{
    const QByteArray ordner = work.createFolder("Ordner");
    // "A.txt" collides with "a.txt" in either direction, and "b c.txt" goes its own way in
    // capitals.
    for (const char *name : { "A.txt", "a.txt", "b c.txt" }) {
        test::createFileIn(ordner, name, name);
    }
    start();
    clickFolder(ordner);
    auto *box = control<FileListBox>("filebox");
    // Reads all entries anew at each call, as the texts change with the mode and after the run.
    const auto entries = [&] {
        std::vector<Eintrag> shown;
        for (int row = 0; row < int(box->count()); ++row) {
            shown.push_back(eintrag(*box, row));
        }
        return shown;
    };
    const QString taken = QStringLiteral("wird nicht umbenannt: „a.txt“ gibt es schon");
    // In lower case just "A.txt" would change, and the name it needs exists. The tooltip begins
    // with the file's name; the description leaves it out, since a screen reader reads the name
    // anyway.
    EXPECT_EQ(entries(),
        std::vector<Eintrag>({ { QStringLiteral("A.txt\n") + taken, taken, true },
            { QStringLiteral("a.txt\nbleibt unverändert"), QStringLiteral("bleibt unverändert") },
            { QStringLiteral("b c.txt\nbleibt unverändert"),
                QStringLiteral("bleibt unverändert") } }));

    QTest::mouseClick(control<QRadioButton>("optgroß"), Qt::LeftButton);
    // "A.TXT" does not exist yet. "A.txt" comes first in the list and takes it, so the text for
    // "a.txt" says "dann schon" and names the file it will come from.
    const QString later
        = QStringLiteral("wird nicht umbenannt: „A.TXT“ gibt es dann schon (aus „A.txt“)");
    EXPECT_EQ(entries(),
        std::vector<Eintrag>(
            { { QStringLiteral("A.txt\nwird zu „A.TXT“"), QStringLiteral("wird zu „A.TXT“") },
                { QStringLiteral("a.txt\n") + later, later, true },
                { QStringLiteral("b c.txt\nwird zu „B C.TXT“"),
                    QStringLiteral("wird zu „B C.TXT“") } }));

    // The run does what was foretold, and the list foretells the next run over what is left.
    test::ModalAnswerer answerer;
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(failures(), Names({ "a.txt" }));
    // The list sorts without regard to letter case, so "a.txt" stays before "B C.TXT".
    EXPECT_EQ(files(), Names({ "A.TXT", "a.txt", "B C.TXT" }));
    // Now the name is really taken, and the text changes from "gibt es dann schon" to "gibt es
    // schon".
    const QString still = QStringLiteral("wird nicht umbenannt: „A.TXT“ gibt es schon");
    EXPECT_EQ(entries().at(1), (Eintrag { QStringLiteral("a.txt\n") + still, still, true }));
}

// A site whose root holds index.html, with its pictures one folder below.
QByteArray siteWithPictures(const test::TempDir &work)
{
    // "Bilder/foto.jpg" misses the file "Foto.jpg" by one letter, "Bilder/Urlaub.JPG" fits, and
    // "x.png" is named nowhere: one file for each kind of outcome. The address on another host
    // ends in a name of the site but must not be counted.
    const QByteArray site = work.createFolder("Homepage");
    test::createFileIn(site, "index.html",
        "<img src=\"Bilder/Urlaub.JPG\"><img src=\"Bilder/foto.jpg\">\n"
        "<a href=\"https://example.org/Bilder/Urlaub.JPG\">x</a>\n");
    test::createFileIn(site, "galerie.html", "<img srcset=\"Bilder/Urlaub.JPG 2x\">\n");
    const QByteArray bilder = site + "Bilder/";
    // A non-fatal check, as this function returns a value.
    EXPECT_EQ(::mkdir(bilder.constData(), 0755), 0);
    for (const char *name : { "Foto.jpg", "Urlaub.JPG", "x.png" }) {
        test::createFileIn(bilder, name, name);
    }
    return bilder;
}

// Each entry's tooltip and description tell what becomes of the site's references to the file;
// a run that breaks some says so in the notice it shows anyway, or in one of its own.
TEST_F(Frm2Test, FileListTellsWhatTheRunDoesToTheSitesReferences)
{
    const QByteArray bilder = siteWithPictures(work);
    start(work.path() + "Homepage/");
    clickFolder(bilder);
    waitForSite();
    auto *box = control<FileListBox>("filebox");
    const QString foto
        = QStringLiteral("wird zu „foto.jpg“\n1 Verweis in index.html: passt danach");
    const QString urlaub = QStringLiteral("wird zu „urlaub.jpg“\n2 Verweise in galerie.html, "
                                          "index.html: passen danach nicht mehr");
    EXPECT_EQ(eintrag(*box, 0), (Eintrag { QStringLiteral("Foto.jpg\n") + foto, foto }));
    EXPECT_EQ(eintrag(*box, 1), (Eintrag { QStringLiteral("Urlaub.JPG\n") + urlaub, urlaub }));
    EXPECT_EQ(eintrag(*box, 2),
        (Eintrag {
            QStringLiteral("x.png\nbleibt unverändert"), QStringLiteral("bleibt unverändert") }));

    QTest::mouseClick(control<QRadioButton>("optgroß"), Qt::LeftButton);
    const QString gross = QStringLiteral("wird zu „FOTO.JPG“\n1 Verweis in index.html: passt "
                                         "auch danach nicht");
    EXPECT_EQ(eintrag(*box, 0).beschreibung, gross);

    QTest::mouseClick(control<QRadioButton>("optklein"), Qt::LeftButton);
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Nein"));
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(2));
    ASSERT_EQ(answerer.seen().size(), 2);
    // Before the run, what it breaks; rename only.
    EXPECT_EQ(answerer.seen().at(0).title, QStringLiteral("Verweise der Website"));
    EXPECT_EQ(answerer.seen().at(0).text,
        QStringLiteral("Die Umbenennung macht 2 Verweise in 2 Seiten kaputt.\nSollen die Seiten "
                       "angepasst werden?"));
    EXPECT_EQ(answerer.seen().at(0).buttons,
        QStringList({ QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen") }));
    EXPECT_EQ(answerer.seen().at(0).defaultButton, QStringLiteral("Ja"));
    // After it, what it did, and the way back.
    EXPECT_EQ(answerer.seen().at(1).title, QStringLiteral("Hinweis"));
    EXPECT_EQ(answerer.seen().at(1).text,
        QStringLiteral("Die Umbenennung hat 2 Verweise in 2 Seiten kaputt gemacht.\n1 Verweis "
                       "findet seine Datei jetzt wieder.\nStrg+Z macht den Lauf rückgängig."));
    EXPECT_EQ(files(), Names({ "foto.jpg", "urlaub.jpg", "x.png" }));
    // The list foretells the next run over what the run left.
    waitForSite();
    EXPECT_EQ(eintrag(*box, 0).beschreibung,
        QStringLiteral("bleibt unverändert\n1 Verweis in index.html: passt auch danach"));
}

// Holds the reading of the site's pages at its first piece, on the reading's own thread, until
// the test lets it go; counts the pieces parsed after that. Unhooked when it goes.
class HeldReading
{
public:
    HeldReading()
    {
        setPieceParsedHook([this](int) {
            std::unique_lock lock(m_mutex);
            if (m_released) {
                ++m_afterRelease;
                return;
            }
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        });
    }
    ~HeldReading()
    {
        release();
        setPieceParsedHook({});
    }
    HeldReading(const HeldReading &) = delete;
    HeldReading &operator=(const HeldReading &) = delete;

    // Until the reading is held.
    bool waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_held; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int parsedAfterRelease()
    {
        const std::lock_guard lock(m_mutex);
        return m_afterRelease;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    int m_afterRelease = 0;
};

// A site that no page of may keep the window from showing: one nested 200,000 deep, a sparse
// terabyte, a link to /proc/self/pagemap. The window shows at once, while the reading is held in
// its first page; the file list tells that the pages are being read, and their references once
// they are, with the pages not read.
TEST_F(Frm2Test, AppearsAtOnceWhateverTheSitesPages)
{
    const QByteArray bilder = siteWithPictures(work);
    const QByteArray site = work.path() + "Homepage/";
    test::createFileIn(site, "tief.html",
        QByteArray("<div>").repeated(200'000) + "<img src=\"Bilder/Urlaub.JPG\">");
    test::createFileIn(site, "riesig.html");
    ASSERT_EQ(::truncate((site + "riesig.html").constData(), qint64(1) << 40), 0);
    ASSERT_EQ(::symlink("/proc/self/pagemap", (site + "pagemap.html").constData()), 0);
    HeldReading held;
    driver = std::make_unique<test::WindowDriver>(clock, programDir.path(), work.path(), bilder);
    window = &driver->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(held.waitUntilHeld());
    EXPECT_TRUE(window->siteReader().reading());
    auto *box = control<FileListBox>("filebox");
    EXPECT_EQ(eintrag(*box, 1).beschreibung,
        QStringLiteral("wird zu „urlaub.jpg“\nDie Seiten der Website werden noch gelesen."));

    QSignalSpy read(&window->siteReader(), &SiteReader::siteRead);
    held.release();
    ASSERT_TRUE(read.wait(20'000));
    EXPECT_EQ(eintrag(*box, 1).beschreibung,
        QStringLiteral("wird zu „urlaub.jpg“\n3 Verweise in galerie.html, index.html, tief.html: "
                       "passen danach nicht mehr\n2 Seiten nicht gelesen: pagemap.html (eine "
                       "Verknüpfung aus der Website hinaus), riesig.html (größer als 64 MiB)."));
}

// A folder of another site chosen while the first is read: the first reading stops, parses
// nothing more, and what it found is never shown (it would have been handed back before the
// second, which the reading's thread takes after it).
TEST_F(Frm2Test, AFolderChosenWhileTheSiteIsReadDropsThatReading)
{
    const QByteArray bilder = siteWithPictures(work);
    const QByteArray andere = work.createFolder("Andere");
    test::createFileIn(andere, "index.html", "<img src=\"Bilder/x.png\">");
    const QByteArray andereBilder = work.createFolder("Andere/Bilder");
    test::createFileIn(andereBilder, "x.png");
    HeldReading held;
    driver = std::make_unique<test::WindowDriver>(clock, programDir.path(), work.path(), bilder);
    window = &driver->window();
    ASSERT_TRUE(held.waitUntilHeld());
    QSignalSpy read(&window->siteReader(), &SiteReader::siteRead);

    driver->enter(andereBilder);
    held.release();
    ASSERT_TRUE(read.wait(20'000));
    // The other site's one page, and nothing of the first.
    EXPECT_EQ(held.parsedAfterRelease(), 1);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.at(0).at(0).toByteArray(), andere);
    EXPECT_EQ(eintrag(*control<FileListBox>("filebox"), 0).beschreibung,
        QStringLiteral("bleibt unverändert\n1 Verweis in index.html: passt auch danach"));
}

TEST_F(Frm2Test, RunThatBreaksNoReferenceShowsNoBox)
{
    const QByteArray bilder = siteWithPictures(work);
    start(work.path() + "Homepage/");
    clickFolder(bilder);
    control<QRadioButton>("optspace")->click();
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Ja"));
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(1));
    // The question, as ever, and nothing was renamed, so no notice of the log.
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen().at(0).text,
        QStringLiteral("Diese Aktion kann mit Strg+Z rückgängig gemacht werden.\nEs werden ALLE "
                       "Leerzeichen aus den Dateinamen entfernt.\nAktion durchführen?"));
}

TEST_F(Frm2Test, QuestionOfTheBlankRuleTellsWhatItBreaks)
{
    const QByteArray bilder = siteWithPictures(work);
    test::createFileIn(bilder, "Meer Blick.png");
    test::createFileIn(bilder + "../", "meer.html", "<img src=\"Bilder/Meer%20Blick.png\">");
    start(work.path() + "Homepage/");
    clickFolder(bilder);
    control<QRadioButton>("optspace")->click();
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Abbrechen"));
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(1));
    ASSERT_EQ(answerer.seen().size(), 1);
    // One question: whether the blanks go, and whether the page is rewritten with them.
    EXPECT_EQ(answerer.seen().at(0).text,
        QStringLiteral("Diese Aktion kann mit Strg+Z rückgängig gemacht werden.\nEs werden ALLE "
                       "Leerzeichen aus den Dateinamen entfernt.\nDie Umbenennung macht 1 Verweis "
                       "in 1 Seite kaputt.\nSoll die Seite angepasst werden?"));
    EXPECT_EQ(answerer.seen().at(0).buttons,
        QStringList({ QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen") }));
    EXPECT_EQ(caption("xvony"), QStringLiteral("0 von"));
    EXPECT_EQ(
        test::entriesOf(bilder), Names({ "Foto.jpg", "Meer Blick.png", "Urlaub.JPG", "x.png" }));
}

// Yes to the question: the run renames, rewrites the pages it breaks (every other byte of them
// as it was), says so, and Ctrl+Z gives every name and every byte of the pages back.
TEST_F(Frm2Test, YesRewritesThePagesAndTheUndoKeyPutsThemBack)
{
    const QByteArray bilder = siteWithPictures(work);
    const QByteArray site = work.path() + "Homepage/";
    const QByteArray index = test::contentOf(site + "index.html");
    const QByteArray galerie = test::contentOf(site + "galerie.html");
    start(site);
    clickFolder(bilder);
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Ja"));
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(2));
    EXPECT_EQ(answerer.seen().at(1).text,
        QStringLiteral("2 Verweise in 2 Seiten wurden an die neuen Namen angepasst.\n1 Verweis "
                       "findet seine Datei jetzt wieder.\nStrg+Z macht den Lauf rückgängig, die "
                       "Seiten mit."));
    EXPECT_EQ(test::entriesOf(bilder), Names({ "foto.jpg", "urlaub.jpg", "x.png" }));
    EXPECT_EQ(test::contentOf(site + "index.html"),
        "<img src=\"Bilder/urlaub.jpg\"><img src=\"Bilder/foto.jpg\">\n"
        "<a href=\"https://example.org/Bilder/Urlaub.JPG\">x</a>\n");
    EXPECT_EQ(test::contentOf(site + "galerie.html"), "<img srcset=\"Bilder/urlaub.jpg 2x\">\n");

    answerer.pressButton(QStringLiteral("Ja"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget *focus = QApplication::focusWidget();
    QTest::keySequence(focus ? focus : window, QKeySequence::Undo);
    ASSERT_TRUE(answerer.waitForSeen(3));
    EXPECT_EQ(answerer.seen().size(), 3);
    EXPECT_EQ(test::entriesOf(bilder), Names({ "Foto.jpg", "Urlaub.JPG", "x.png" }));
    EXPECT_EQ(test::contentOf(site + "index.html"), index);
    EXPECT_EQ(test::contentOf(site + "galerie.html"), galerie);
}

// A later run that renamed nothing and mended the pages an earlier one broke (the terminal's
// run of the same kind) is the newest run of the site: Ctrl+Z in a folder of the site that it
// renamed nothing in takes it and puts the pages back; in a folder outside the site there is none.
TEST_F(Frm2Test, UndoKeyTakesARunThatOnlyMendedThePagesOfTheSite)
{
    const QByteArray bilder = siteWithPictures(work);
    const QByteArray site = work.path() + "Homepage/";
    const QByteArray anderes = work.createFolder("Anderes");
    start(site);
    clickFolder(bilder);
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Nein"));
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(2));
    const Names renamed = { "foto.jpg", "urlaub.jpg", "x.png" };
    ASSERT_EQ(test::entriesOf(bilder), renamed);
    const QByteArray index = test::contentOf(site + "index.html");
    const QByteArray galerie = test::contentOf(site + "galerie.html");

    QProcess mending;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QFile::decodeName(work.path()));
    mending.setProcessEnvironment(environment);
    mending.start(QStringLiteral(TARVOLIN_EXECUTABLE),
        { QStringLiteral("--klein"), QStringLiteral("--verweise-anpassen"),
            QFile::decodeName(bilder) });
    ASSERT_TRUE(mending.waitForFinished(30'000));
    ASSERT_EQ(mending.exitCode(), 0) << mending.readAllStandardOutput().toStdString();
    ASSERT_EQ(test::contentOf(site + "index.html"),
        "<img src=\"Bilder/urlaub.jpg\"><img src=\"Bilder/foto.jpg\">\n"
        "<a href=\"https://example.org/Bilder/Urlaub.JPG\">x</a>\n");
    const auto pressUndo = [this] {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget *focus = QApplication::focusWidget();
        QTest::keySequence(focus ? focus : window, QKeySequence::Undo);
    };

    driver->enter(anderes);
    pressUndo();
    ASSERT_TRUE(answerer.waitForSeen(3));
    EXPECT_EQ(answerer.seen().at(2).text,
        QStringLiteral("In diesem Ordner gibt es keinen Lauf, der sich rückgängig machen lässt."));

    driver->enter(site);
    answerer.pressButton(QStringLiteral("Ja"));
    pressUndo();
    ASSERT_TRUE(answerer.waitForSeen(4));
    EXPECT_TRUE(answerer.seen().at(3).text.startsWith(
        QStringLiteral("Den letzten Lauf in diesem Ordner rückgängig machen?\n„klein“ vom ")))
        << answerer.seen().at(3).text.toStdString();
    EXPECT_TRUE(answerer.seen().at(3).text.endsWith(QStringLiteral(" Uhr, 0 Dateien, 2 Seiten.")))
        << answerer.seen().at(3).text.toStdString();
    EXPECT_EQ(test::contentOf(site + "index.html"), index);
    EXPECT_EQ(test::contentOf(site + "galerie.html"), galerie);
    EXPECT_EQ(test::entriesOf(bilder), renamed);
    EXPECT_EQ(answerer.seen().size(), 4);
}

// Cancel: nothing is renamed and no page changes.
TEST_F(Frm2Test, CancelToTheQuestionRenamesNothing)
{
    const QByteArray bilder = siteWithPictures(work);
    start(work.path() + "Homepage/");
    clickFolder(bilder);
    test::ModalAnswerer answerer;
    answerer.pressButton(QStringLiteral("Abbrechen"));
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(caption("xvony"), QStringLiteral("0 von"));
    EXPECT_EQ(test::entriesOf(bilder), Names({ "Foto.jpg", "Urlaub.JPG", "x.png" }));
}

} // namespace
} // namespace tarvolin
