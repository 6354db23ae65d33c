#include "toolkit/dirlistbox.h"
#include "toolkit/drivelistbox.h"
#include "toolkit/filelistbox.h"
#include "toolkit/sortedlistbox.h"

#include "platform/nativename.h"

#include "permissionguard.h"
#include "support/fatmount.h"
#include "support/tempdir.h"
#include "support/widgettest.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
using test::TempDir;

// Drops the last byte without looking at it, so the path must end in a separator: "/tmp/x/"
// becomes "/tmp/x", but "/" would become empty. The argument is a copy, so the caller's path keeps
// its separator.
QByteArray withoutSeparator(QByteArray path)
{
    path.chop(1);
    return path;
}

// The folders from the root down to folder (given with its separator), as the list writes them.
Names ancestorsOf(const QByteArray &folder)
{
    // The root goes in by hand because left(0) would give an empty path for the slash at index 0;
    // the loop therefore starts at 1. "/tmp/ab/" gives "/", "/tmp" and "/tmp/ab". The folder
    // itself comes last, so size() - 1 is its row in the list and size() is the row of its first
    // subfolder.
    Names paths { "/" };
    for (qsizetype k = 1; k < folder.size(); ++k) {
        if (folder.at(k) == '/') {
            paths.push_back(folder.left(k));
        }
    }
    return paths;
}

// Reads the rows in list order. The failure tests take this copy before the call and compare it
// afterwards to show that no entry was lost, added or moved.
Names entryPaths(const DirListBox &box)
{
    Names paths;
    for (int k = 0; k < box.count(); ++k) {
        paths.push_back(box.entryPath(k));
    }
    return paths;
}

// Asks the model for the text, so the result is neither shortened to the width of the view nor the
// stored bytes: a name with an invalid byte differs here from what entryPath() returns.
QString shownText(const QAbstractItemView &view, int row)
{
    return view.model()->index(row, 0).data(Qt::DisplayRole).toString();
}

// QIcon has no comparison, so the icon is drawn at 16 pixels and returned as an image, which
// compares pixel by pixel.
QImage shownIcon(const QAbstractItemView &view, int row)
{
    return qvariant_cast<QIcon>(view.model()->index(row, 0).data(Qt::DecorationRole))
        .pixmap(16)
        .toImage();
}

enum class Clicks {
    Single,
    Double,
};

// Clicks through the window system, which is what tells a double-click from two clicks.
void click(QAbstractItemView &view, int row, Clicks clicks = Clicks::Single)
{
    // visualRect() gives viewport coordinates, while the event goes to the window, so the point is
    // mapped from one to the other. The row must already be in view, as nothing scrolls here.
    const QPoint inViewport = view.visualRect(view.model()->index(row, 0)).center();
    const QPoint inWindow = view.viewport()->mapTo(view.window(), inViewport);
    QWindow *window = view.window()->windowHandle();
    // windowHandle() is null until the top-level widget has a native window, so the view must be
    // shown first. A failed ASSERT leaves this helper but not the calling test, which goes on with
    // the failure recorded.
    ASSERT_NE(window, nullptr);
    if (clicks == Clicks::Double) {
        QTest::mouseDClick(window, Qt::LeftButton, {}, inWindow);
    } else {
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow);
    }
}

void showAndWait(QWidget &widget, QSize size)
{
    // The size is set before showing so that the first layout already has it; the tests that
    // follow depend on how many rows and columns fit.
    widget.resize(size);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

using test::WidgetTest;

// DirListBox

class DirListBoxTest : public WidgetTest
{
};

TEST_F(DirListBoxTest, RootKeepsItsSeparator)
{
    DirListBox box;
    ASSERT_TRUE(box.setPath("/"));
    EXPECT_EQ(box.path(), "/");
    EXPECT_EQ(box.entryPath(0), "/");
    EXPECT_EQ(shownText(box, 0), u"/"_qs);
    EXPECT_EQ(box.selectedIndex(), 0);
    // Below the root, an entry must have exactly one slash, as in "/usr". Joining the root's own
    // separator with another one would give "//usr".
    for (int k = 1; k < box.count(); ++k) {
        const QByteArray path = box.entryPath(k);
        EXPECT_TRUE(path.startsWith('/') && !path.endsWith('/') && !path.contains("//"))
            << path.constData();
        EXPECT_EQ(path.count('/'), 1) << path.constData();
    }
}

TEST_F(DirListBoxTest, OtherFoldersHaveNoSeparatorAtTheEnd)
{
    TempDir dir;
    DirListBox box;
    ASSERT_TRUE(box.setPath(dir.path()));
    EXPECT_EQ(box.path(), withoutSeparator(dir.path()));
    // With two separators at the end, removing a single byte would still leave one. Both must go:
    // "Unter//" is shown as "Unter".
    const QByteArray doubled = dir.path() + "Unter//";
    dir.createFolder("Unter");
    ASSERT_TRUE(box.setPath(doubled));
    EXPECT_EQ(box.path(), dir.path() + "Unter");
}

TEST_F(DirListBoxTest, ShowsTheFoldersAboveThenTheSubfoldersSorted)
{
    TempDir dir;
    dir.createFolder("Gamma");
    dir.createFolder("alpha");
    dir.createFolder("Beta");
    dir.createFolder(".versteckt");
    dir.createFile("datei.txt");

    DirListBox box;
    ASSERT_TRUE(box.setPath(dir.path()));

    Names expected = ancestorsOf(dir.path());
    // The folder shown is the last of its ancestors. For "/tmp/x/" the rows are "/", "/tmp",
    // "/tmp/x", so shownRow is 2 and the subfolders follow at rows 3 to 5.
    const int shownRow = int(expected.size()) - 1;
    for (const char *name : { "alpha", "Beta", "Gamma" }) {
        expected.push_back(dir.path() + name);
    }
    // The order ignores case: by byte values "alpha" would come after "Beta" and "Gamma". The
    // hidden folder and the file are in neither list, so showing one of them would fail the
    // comparison.
    EXPECT_EQ(entryPaths(box), expected);
    EXPECT_EQ(box.selectedIndex(), shownRow);
    EXPECT_EQ(shownText(box, shownRow + 1), u"alpha"_qs);
    EXPECT_EQ(shownText(box, shownRow + 3), u"Gamma"_qs);
}

TEST_F(DirListBoxTest, OpenIconsAboveClosedIconsBelow)
{
    TempDir dir;
    dir.createFolder("Unter");
    DirListBox box;
    ASSERT_TRUE(box.setPath(dir.path()));
    const QImage open = folderIcon(true).pixmap(16).toImage();
    const QImage closed = folderIcon(false).pixmap(16).toImage();
    ASSERT_FALSE(open.isNull());
    ASSERT_NE(open, closed);
    const int last = box.count() - 1;
    for (int k = 0; k < last; ++k) {
        EXPECT_EQ(shownIcon(box, k), open) << k;
    }
    EXPECT_EQ(shownIcon(box, last), closed);
}

TEST_F(DirListBoxTest, EachLevelIndentedOneStepFurther)
{
    TempDir dir;
    dir.createFolder("x");
    dir.createFolder("x/x");
    dir.createFolder("x/x/x");
    DirListBox box;
    ASSERT_TRUE(box.setPath(dir.path() + "x/x"));

    // The last three entries carry the same text at three depths.
    const int last = box.count() - 1;
    QStyleOptionViewItem option;
    option.initFrom(&box);
    const auto width = [&](int row) {
        return box.itemDelegate()->sizeHint(option, box.model()->index(row, 0)).width();
    };
    // The rows are x, x/x and x/x/x, and the second is the folder shown, which the list marks with
    // a bold font. Both differences must still be equal, so the bold letter must not make its row
    // wider than its depth calls for.
    const int step = width(last) - width(last - 1);
    EXPECT_GT(step, 0);
    EXPECT_EQ(width(last - 1) - width(last - 2), step);
}

TEST_F(DirListBoxTest, NameNotValidUtf8ShowsReplacementAndKeepsItsBytes)
{
    TempDir dir;
    // The byte 0xFC is "ü" in Latin-1 but not valid UTF-8. The hex escape ends there because "l"
    // is no hex digit.
    const QByteArray latin1("M\xfcll");
    dir.createFolder(latin1);
    DirListBox box;
    ASSERT_TRUE(box.setPath(dir.path()));
    const int last = box.count() - 1;
    EXPECT_EQ(shownText(box, last), u"M\uFFFDll"_qs);
    EXPECT_EQ(box.entryPath(last), dir.path() + latin1);
    // The folder can be opened by its stored bytes alone. The text shown holds U+FFFD instead of
    // 0xFC, and turning it back into bytes would name a folder that does not exist.
    ASSERT_TRUE(box.setPath(box.entryPath(last)));
    EXPECT_EQ(box.path(), dir.path() + latin1);
}

TEST_F(DirListBoxTest, AnotherFolderRaisesPathChangedOnceItIsShown)
{
    TempDir dir;
    dir.createFolder("Unter");
    dir.createFolder("Unter/Innen");
    DirListBox box;
    ASSERT_TRUE(box.setPath(dir.path()));

    QSignalSpy spy(&box, &DirListBox::pathChanged);
    QByteArray pathAtSignal;
    QByteArray lastEntryAtSignal;
    // The state is copied while the signal is being raised. Looking after setPath() has returned
    // could not tell a signal sent before the list was filled from one sent afterwards.
    QObject::connect(&box, &DirListBox::pathChanged, &box, [&] {
        pathAtSignal = box.path();
        lastEntryAtSignal = box.entryPath(box.count() - 1);
    });
    ASSERT_TRUE(box.setPath(dir.path() + "Unter"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(pathAtSignal, dir.path() + "Unter");
    // The last entry proves that the rows, and not just the path, already belong to the new folder
    // when a receiver reads them.
    EXPECT_EQ(lastEntryAtSignal, dir.path() + "Unter/Innen");
}

TEST_F(DirListBoxTest, SameFolderRaisesNothing)
{
    TempDir dir;
    DirListBox box;
    ASSERT_TRUE(box.setPath(dir.path()));
    QSignalSpy spy(&box, &DirListBox::pathChanged);
    EXPECT_TRUE(box.setPath(dir.path()));
    // The path with and without its separator names the same folder, so the second spelling must
    // not count as a change either.
    EXPECT_TRUE(box.setPath(withoutSeparator(dir.path())));
    EXPECT_EQ(spy.count(), 0);
}

// The keys move the highlight; the folder shown keeps its mark, and setting it again brings the
// highlight back to it.
TEST_F(DirListBoxTest, FolderShownStaysMarkedWhereverTheHighlightIs)
{
    TempDir dir;
    dir.createFolder("Eins");
    dir.createFolder("Zwei");
    DirListBox box;
    showAndWait(box, QSize(200, 300));
    ASSERT_TRUE(box.setPath(dir.path()));
    const Names paths = entryPaths(box);
    // Two subfolders lie below the folder shown, which puts it third from the end: with 5 rows,
    // row 2. The next line confirms this before the test relies on it.
    const int shown = int(paths.size()) - 3;
    ASSERT_EQ(paths[size_t(shown)], withoutSeparator(dir.path()));
    ASSERT_EQ(box.selectedIndex(), shown);

    box.setFocus();
    // Two steps down from the folder shown lead to the last row, so the highlight and the mark are
    // on different rows and can be told apart.
    QTest::keyClick(&box, Qt::Key_Down);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.selectedIndex(), shown + 2);
    for (int row = 0; row < box.count(); ++row) {
        const QModelIndex index = box.model()->index(row, 0);
        SCOPED_TRACE(row);
        if (row == shown) {
            EXPECT_EQ(index.data(Qt::BackgroundRole).value<QColor>(), QColor(255, 236, 160));
            EXPECT_TRUE(index.data(Qt::FontRole).value<QFont>().bold());
            EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(),
                QStringLiteral("gewählter Ordner"));
        } else {
            // Other rows give no value at all for these roles, so the view draws them with its own
            // font and background.
            EXPECT_FALSE(index.data(Qt::BackgroundRole).isValid());
            EXPECT_FALSE(index.data(Qt::FontRole).isValid());
        }
    }
    // What the eye sees: the colour behind the entry shown, not behind the others.
    const QImage picture = box.grab().toImage();
    // The point lies near the right end of the row, where the background is expected rather than a
    // letter. It is mapped into the box because grab() takes the whole widget, with its frame,
    // while visualRect() starts at the viewport.
    const QRect shownRect = box.visualRect(box.model()->index(shown, 0));
    const QPoint inside
        = box.viewport()->mapTo(&box, QPoint(shownRect.right() - 3, shownRect.center().y()));
    EXPECT_EQ(picture.pixelColor(inside), QColor(255, 236, 160));

    QSignalSpy spy(&box, &DirListBox::pathChanged);
    // Setting the same folder again moves the highlight from the last row back to the folder
    // shown, but raises no pathChanged, since the folder has not changed.
    EXPECT_TRUE(box.setPath(dir.path()));
    EXPECT_EQ(box.selectedIndex(), shown);
    EXPECT_EQ(spy.count(), 0);
}

// The keyboard focus on a list shows as a frame in the highlight colour along its edges, and
// goes with the focus.
TEST_F(DirListBoxTest, FocusShowsAsAFrameOnTheFolderAndTheDriveList)
{
    TempDir dir;
    QWidget window;
    // The window is their parent and deletes both lists, so they are created with new and not
    // freed here.
    auto *folders = new DirListBox(&window);
    auto *drives = new DriveListBox(&window);
    folders->setGeometry(10, 10, 150, 150);
    drives->setGeometry(10, 170, 150, 24);
    ASSERT_TRUE(folders->setPath(dir.path()));
    showAndWait(window, QSize(200, 220));
    const QColor highlight = window.palette().color(QPalette::Active, QPalette::Highlight);
    // Takes the pixel halfway down the left edge and the one halfway along the bottom edge. Both
    // lie on the outermost line of the widget, where the frame is drawn.
    const auto edgeColours = [&](QWidget &list) {
        const QImage picture = list.grab().toImage();
        return std::vector<QColor> { picture.pixelColor(0, picture.height() / 2),
            picture.pixelColor(picture.width() / 2, picture.height() - 1) };
    };
    for (QWidget *list : std::initializer_list<QWidget *> { folders, drives }) {
        SCOPED_TRACE(list->metaObject()->className());
        list->setFocus();
        // Focus arrives once the window is active, which the window system may do later, so the
        // test waits for it before taking the picture.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }));
        for (const QColor &edge : edgeColours(*list)) {
            EXPECT_EQ(edge, highlight);
        }
        // The focus moves to the other list instead of being cleared, so the window stays in use
        // and just this list loses its frame. The cast is needed because the two branches have
        // unrelated pointer types and ?: needs a common one.
        QWidget *other = list == folders ? static_cast<QWidget *>(drives) : folders;
        other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
        for (const QColor &edge : edgeColours(*list)) {
            EXPECT_NE(edge, highlight);
        }
    }
}

// A path that setPath() must refuse, with the errno value it has to report.
struct DirFailureCase
{
    const char *name;
    QByteArray folder; // below the temporary folder
    int systemError;
};

// Found by GoogleTest through argument-dependent lookup, so a failure prints the case's name
// instead of the bytes of the struct.
void PrintTo(const DirFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class DirListBoxFailure : public WidgetTest, public testing::WithParamInterface<DirFailureCase>
{
};

// A failed setPath() must leave path, entries and signals alone, with one exception: the highlight
// returns to the folder shown, as the list must not point at a folder that was not entered.
TEST_P(DirListBoxFailure, LeavesTheListAsItWasWithTheHighlightOnTheFolderShown)
{
    TempDir dir;
    dir.createFolder("Eins");
    dir.createFolder("Zwei");
    dir.createFolder("gesperrt");
    dir.createFolder("gesperrt/innen");
    dir.createFile("datei.txt");
    // Mode 0 takes away both reading and passing through, so the folder itself and
    // "gesperrt/innen" below it fail with EACCES.
    ASSERT_EQ(::chmod((dir.path() + "gesperrt").constData(), 0), 0);
    // Gives the folder its rights back so that the temporary folder can be cleared away. The guard
    // is declared after dir and is therefore destroyed before it, also when an ASSERT ends the
    // test early.
    const auto unlock = qScopeGuard([&] { ::chmod((dir.path() + "gesperrt").constData(), 0755); });

    DirListBox box;
    ASSERT_TRUE(box.setPath(dir.path()));
    // Moves the highlight to the last subfolder first. Without this it would already be on the
    // folder shown, and the check of selectedIndex() below would prove nothing.
    box.setCurrentIndex(box.model()->index(box.count() - 1, 0));
    const Names before = entryPaths(box);
    const int shown = int(
        std::find(before.begin(), before.end(), withoutSeparator(dir.path())) - before.begin());
    QSignalSpy spy(&box, &DirListBox::pathChanged);

    const test::PermissionGuard guard;
    const Status status = box.setPath(dir.path() + GetParam().folder);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().kind, FailureKind::Other);
    EXPECT_EQ(status.failure().systemError, GetParam().systemError);
    EXPECT_EQ(box.path(), withoutSeparator(dir.path()));
    EXPECT_EQ(entryPaths(box), before);
    EXPECT_EQ(box.selectedIndex(), shown);
    EXPECT_EQ(spy.count(), 0);
}

// The names become part of the test names, where GoogleTest accepts letters, digits and
// underscores, hence "a_file" and not "a file".
INSTANTIATE_TEST_SUITE_P(Folders, DirListBoxFailure,
    testing::Values(DirFailureCase { "missing", "gibt-es-nicht", ENOENT },
        DirFailureCase { "unreadable", "gesperrt", EACCES },
        DirFailureCase { "inside_unreadable", "gesperrt/innen", EACCES },
        DirFailureCase { "a_file", "datei.txt", ENOTDIR }),
    [](const testing::TestParamInfo<DirFailureCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(DirListBoxTest, MediumGoneIsDeviceUnavailableAndTheListStays)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    // The folder must exist before the list is read, so that there is still an entry to choose
    // once the medium has gone.
    ASSERT_EQ(::mkdir((fat.path() + "Fotos").constData(), 0755), 0);
    DirListBox box;
    ASSERT_TRUE(box.setPath(fat.path()));
    const Names before = entryPaths(box);
    ASSERT_EQ(before.back(), fat.path() + "Fotos");
    QSignalSpy spy(&box, &DirListBox::pathChanged);

    // The mount point remains but nothing answers behind it, so the system reports ENOTCONN. That
    // must come out as DeviceUnavailable, unlike the missing and locked folders above, which are
    // of kind Other.
    fat.endDaemon();
    const Status status = box.setPath(box.entryPath(box.count() - 1));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().kind, FailureKind::DeviceUnavailable);
    EXPECT_EQ(status.failure().systemError, ENOTCONN);
    EXPECT_EQ(box.path(), withoutSeparator(fat.path()));
    EXPECT_EQ(entryPaths(box), before);
    EXPECT_EQ(spy.count(), 0);
}

// A shown list with the subfolders Alpha, Beta and Gamma, for the tests that use mouse and keys.
// The rows above them depend on how deep the temporary folder lies, so tests count from
// firstSubfolder: Alpha is at +0, Beta at +1, Gamma at +2.
class DirListBoxInput : public WidgetTest
{
protected:
    void SetUp() override
    {
        for (const char *name : { "Alpha", "Beta", "Gamma" }) {
            dir.createFolder(name);
        }
        // Beta gets subfolders so that entering it puts a new folder under the mouse. With three
        // ancestors, Beta is at row 4; after entering, Beta itself is the fourth ancestor at row 3
        // and b1 takes row 4.
        for (const char *name : { "b1", "b2", "b3", "b4" }) {
            dir.createFolder(QByteArray("Beta/") + name);
        }
        ASSERT_TRUE(box.setPath(dir.path()));
        firstSubfolder = int(ancestorsOf(dir.path()).size());
        showAndWait(box, QSize(240, 400));
    }

    TempDir dir;
    DirListBox box;
    int firstSubfolder = 0;
};

// A click highlights the entry and reports it, but the list does not enter the folder by itself.
TEST_F(DirListBoxInput, ClickRaisesEntryClickedForTheEntry)
{
    QSignalSpy clicked(&box, &DirListBox::entryClicked);
    QSignalSpy changed(&box, &DirListBox::pathChanged);
    click(box, firstSubfolder + 1);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(box.selectedIndex(), firstSubfolder + 1);
    EXPECT_EQ(box.entryPath(box.selectedIndex()), dir.path() + "Beta");
    // Entering is the owner's decision.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(box.path(), withoutSeparator(dir.path()));
}

TEST_F(DirListBoxInput, ArrowKeysOnlyMoveTheHighlightEnterChooses)
{
    QSignalSpy clicked(&box, &DirListBox::entryClicked);
    // The highlight starts on the folder shown, so two steps down reach Beta and one up goes back
    // to Alpha, the entry that Return and Enter then choose.
    const int start = box.selectedIndex();
    QTest::keyClick(&box, Qt::Key_Down);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.selectedIndex(), start + 2);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(box.selectedIndex(), start + 1);
    EXPECT_EQ(clicked.count(), 0);

    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    // Key_Enter is the key on the number pad and has a code of its own, so it is checked besides
    // Key_Return.
    QTest::keyClick(&box, Qt::Key_Enter);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(box.entryPath(box.selectedIndex()), dir.path() + "Alpha");
}

// Sends the events of a double-click straight to the list, with the second press delivered as
// a press and then a double-click, as some platforms deliver it.
void pressThenDoubleClick(QAbstractItemView &view, int row)
{
    // The position is worked out once, before the first event. A receiver may fill the list anew
    // between the events, and the later ones must still land on the same spot, as a resting mouse
    // would.
    const QPoint at = view.visualRect(view.model()->index(row, 0)).center();
    const QPoint global = view.viewport()->mapToGlobal(at);
    for (const auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
             QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
        // The event carries the buttons still down after it: none after a release, the left one
        // after a press. The button that caused the event is the left one throughout.
        const Qt::MouseButtons held
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        // Item views take mouse events at their viewport. sendEvent() delivers at once and passes
        // by the window system, which would otherwise decide for itself what counts as a
        // double-click.
        QApplication::sendEvent(view.viewport(), &event);
    }
}

// One way of delivering a double-click to a row. A plain function pointer is enough, since the
// lambda used below captures nothing and converts to it.
struct DoubleClickCase
{
    const char *name;
    void (*doubleClick)(QAbstractItemView &view, int row);
};

void PrintTo(const DoubleClickCase &c, std::ostream *os)
{
    *os << c.name;
}

class DirListBoxDoubleClick : public DirListBoxInput,
                              public testing::WithParamInterface<DoubleClickCase>
{
};

TEST_P(DirListBoxDoubleClick, EntersOnlyTheFolderClicked)
{
    // The owner enters what is clicked, as the main window does.
    QObject::connect(&box, &DirListBox::entryClicked, &box,
        [&] { ASSERT_TRUE(box.setPath(box.entryPath(box.selectedIndex()))); });
    QSignalSpy clicked(&box, &DirListBox::entryClicked);
    QSignalSpy changed(&box, &DirListBox::pathChanged);

    GetParam().doubleClick(box, firstSubfolder + 1);

    // After entering Beta, its first subfolder lies under the mouse; it must stay unentered.
    ASSERT_EQ(box.entryPath(firstSubfolder + 1), dir.path() + "Beta/b1");
    // The second press falls on Beta/b1, which has moved under the mouse. If it were reported too,
    // the owner would enter b1, both counts would be 2 and the path would be one level too deep.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(box.path(), dir.path() + "Beta");
}

// The same expectation is run for both deliveries, because they differ in whether an extra press
// comes before the double-click event.
INSTANTIATE_TEST_SUITE_P(Deliveries, DirListBoxDoubleClick,
    testing::Values(
        DoubleClickCase { "through_the_window_system",
            [](QAbstractItemView &view, int row) { click(view, row, Clicks::Double); } },
        DoubleClickCase { "press_then_double_click", &pressThenDoubleClick }),
    [](const testing::TestParamInfo<DoubleClickCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(DirListBoxInput, ClickAfterADoubleClickWorksAgain)
{
    QSignalSpy clicked(&box, &DirListBox::entryClicked);
    // No one is connected to enter the folder here, so the rows stay in place and +2 is still
    // Gamma. The double-click gives one signal and the later click the second: ignoring the second
    // press must not swallow the next real click.
    click(box, firstSubfolder, Clicks::Double);
    click(box, firstSubfolder + 2);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(box.entryPath(box.selectedIndex()), dir.path() + "Gamma");
}

// FileListBox

class FileListBoxTest : public WidgetTest
{
};

// Collects the stored bytes of the names, not the text shown, so a byte that is not valid UTF-8 is
// compared as it is on disk.
Names namesOf(const FileListBox &box)
{
    Names names;
    for (qsizetype k = 0; k < box.count(); ++k) {
        names.push_back(box.name(k));
    }
    return names;
}

TEST_F(FileListBoxTest, ListsTheFileNamesAsStored)
{
    TempDir dir;
    for (const QByteArray &name : { QByteArray("Zebra.TXT"), QByteArray("apfel.txt"),
             QByteArray("Äpfel.txt"), QByteArray("caf\xe9.txt"), QByteArray(".versteckt"),
             QByteArray("zeile\nneu\t\x7f.txt") }) {
        dir.createFile(name);
    }
    dir.createFolder("Ordner");

    FileListBox box;
    ASSERT_TRUE(box.setFolder(dir.path()));
    EXPECT_EQ(box.folder(), dir.path());
    // Case is ignored and "Ä" sorts beside "a". By byte values "Zebra.TXT" would come first and
    // "Äpfel.txt" last. The hidden file and the folder are left out.
    EXPECT_EQ(namesOf(box),
        (Names { "apfel.txt", "Äpfel.txt", "caf\xe9.txt", "Zebra.TXT", "zeile\nneu\t\x7f.txt" }));
    EXPECT_EQ(shownText(box, 2), u"caf\uFFFD.txt"_qs);
    EXPECT_EQ(shownText(box, 1), u"Äpfel.txt"_qs);
    // A line feed in a name would make one file look like two.
    EXPECT_EQ(shownText(box, 4), u"zeile\\nneu\\t\\x7f.txt"_qs);
}

TEST_F(FileListBoxTest, ReadsTheFolderAgainOnlyOnRequest)
{
    TempDir dir;
    dir.createFile("ALT.TXT");
    dir.createFile("bleibt.txt");
    FileListBox box;
    ASSERT_TRUE(box.setFolder(dir.path()));

    // The new name differs from the old in case alone, so a list that compared names without
    // regard to case could miss the change.
    ASSERT_EQ(
        ::rename((dir.path() + "ALT.TXT").constData(), (dir.path() + "alt.txt").constData()), 0);
    dir.createFile("neu.txt");
    EXPECT_EQ(namesOf(box), (Names { "ALT.TXT", "bleibt.txt" }));
    // Setting the folder it already lists is no request to read it again.
    ASSERT_TRUE(box.setFolder(dir.path().chopped(1)));
    EXPECT_EQ(namesOf(box), (Names { "ALT.TXT", "bleibt.txt" }));

    // A refresh reads the folder again: the renamed file appears under its new spelling and the
    // added one joins it. The model's row count is checked too, since the view draws from it.
    ASSERT_TRUE(box.refresh());
    EXPECT_EQ(namesOf(box), (Names { "alt.txt", "bleibt.txt", "neu.txt" }));
    EXPECT_EQ(box.model()->rowCount(), 3);
}

// A list of the folder before would send a run to names that are not in the folder set.
TEST_F(FileListBoxTest, AFolderThatCannotBeReadIsSetAndShownWithoutNames)
{
    TempDir dir;
    dir.createFile("a.txt");
    FileListBox box;
    ASSERT_TRUE(box.setFolder(dir.path()));

    const QByteArray later = dir.path() + "gibt-es-noch-nicht/";
    // The call reports the failure and still takes the folder over, leaving the list empty. This
    // differs from DirListBox, which stays on its old folder when setPath() fails.
    const Status missing = box.setFolder(later);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.failure().kind, FailureKind::Other);
    EXPECT_EQ(missing.failure().systemError, ENOENT);
    EXPECT_EQ(box.folder(), later);
    EXPECT_EQ(namesOf(box), Names {});

    // Once the folder exists, refresh() is enough to fill the list, because the box kept the path
    // it could not read before.
    test::createFileIn(dir.createFolder("gibt-es-noch-nicht"), "b.txt");
    ASSERT_TRUE(box.refresh());
    EXPECT_EQ(namesOf(box), (Names { "b.txt" }));
}

TEST_F(FileListBoxTest, MediumGoneOnRefreshIsDeviceUnavailable)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    fat.createFile("BILD.JPG");
    FileListBox box;
    ASSERT_TRUE(box.setFolder(fat.path()));
    EXPECT_EQ(namesOf(box), (Names { "BILD.JPG" }));

    fat.endDaemon();
    // A refresh that fails keeps the names already listed, whereas setFolder() with an unreadable
    // folder empties the list: here the names still belong to the folder that is set.
    const Status status = box.refresh();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().kind, FailureKind::DeviceUnavailable);
    EXPECT_EQ(namesOf(box), (Names { "BILD.JPG" }));
}

TEST_F(FileListBoxTest, ClearEmptiesTheList)
{
    TempDir dir;
    dir.createFile("a.txt");
    FileListBox box;
    ASSERT_TRUE(box.setFolder(dir.path()));
    box.clear();
    EXPECT_EQ(box.count(), 0);
    // The box's own count and the model's rows must both be 0, or the view would go on drawing
    // rows that the box no longer has.
    EXPECT_EQ(box.model()->rowCount(), 0);
}

// Slow by what it tests: 70,000 files made and listed, about 2.5 s on two processors.
TEST_F(FileListBoxTest, CountsPastSixteenBits)
{
    TempDir dir;
    // A 16-bit count ends at 65,535 and would wrap to 70,000 - 65,536 = 4,464.
    constexpr int files = 70'000;
    for (int i = 0; i < files; ++i) {
        // Padding to five digits makes the order of the names the order of the numbers, so the
        // name at index 65,536 must be "f65536", the first one past the 16-bit range.
        dir.createFile("f" + QByteArray::number(i).rightJustified(5, '0'));
    }
    FileListBox box;
    ASSERT_TRUE(box.setFolder(dir.path()));
    ASSERT_EQ(box.count(), files);
    EXPECT_EQ(box.name(0), "f00000");
    EXPECT_EQ(box.name(65'536), "f65536");
    EXPECT_EQ(box.name(files - 1), "f69999");
}

// SortedListBox

class SortedListBoxTest : public WidgetTest
{
};

// Reads the items in list order, for comparison with the expected order in one step.
Names itemsOf(const SortedListBox &box)
{
    Names items;
    for (qsizetype k = 0; k < box.count(); ++k) {
        items.push_back(box.item(k));
    }
    return items;
}

// The names come one by one and out of order, with no closing call to sort them, so addItem() has
// to find the right place itself. README and readme differ in case alone, and the upper-case one
// is expected first.
TEST_F(SortedListBoxTest, KeepsTheNamesSortedAsTheyCome)
{
    SortedListBox box;
    for (const char *name : { "Zebra.txt", "apfel.txt", "Äpfel.txt", "README", "readme", "b 2" }) {
        box.addItem(name);
    }
    EXPECT_EQ(
        itemsOf(box), (Names { "apfel.txt", "Äpfel.txt", "b 2", "README", "readme", "Zebra.txt" }));
    EXPECT_EQ(shownText(box, 1), u"Äpfel.txt"_qs);
}

// The list is not a set: an equal name gets a row of its own next to the first.
TEST_F(SortedListBoxTest, SameNameTwiceIsListedTwice)
{
    SortedListBox box;
    box.addItem("a.txt");
    box.addItem("a.txt");
    EXPECT_EQ(itemsOf(box), (Names { "a.txt", "a.txt" }));
}

TEST_F(SortedListBoxTest, ClearEmptiesTheList)
{
    SortedListBox box;
    box.addItem("a.txt");
    box.clear();
    EXPECT_EQ(box.count(), 0);
    // Adding after clear() shows that the list can be used again and that the old name does not
    // come back.
    box.addItem("b.txt");
    EXPECT_EQ(itemsOf(box), (Names { "b.txt" }));
}

// Each name goes to the top of the list: 0.1 s, but 2.5 s sanitized, which checks each move.
TEST_F(SortedListBoxTest, TenThousandInReverseOrder)
{
    SortedListBox box;
    constexpr int items = 10'000;
    // Each new name sorts before those already there, so every insertion goes to the front. Padded
    // numbers make the row equal to the number: item(4321) is "Datei 04321".
    for (int i = items - 1; i >= 0; --i) {
        box.addItem("Datei " + QByteArray::number(i).rightJustified(5, '0'));
    }
    ASSERT_EQ(box.count(), items);
    EXPECT_EQ(box.item(0), "Datei 00000");
    EXPECT_EQ(box.item(4321), "Datei 04321");
    EXPECT_EQ(box.item(items - 1), "Datei 09999");
}

TEST_F(SortedListBoxTest, ColumnsAsWideAsTheListSideBySide)
{
    SortedListBox box;
    for (int i = 0; i < 30; ++i) {
        box.addItem("n" + QByteArray::number(i).rightJustified(2, '0'));
    }
    // At 80 pixels high the list cannot show 30 rows below one another, so it has to go on in
    // further columns.
    showAndWait(box, QSize(120, 80));

    const auto rect = [&](int row) { return box.visualRect(box.model()->index(row, 0)); };
    const int columnWidth = box.viewport()->width();
    EXPECT_EQ(rect(0).width(), columnWidth);
    EXPECT_EQ(rect(1).left(), rect(0).left());
    EXPECT_GT(rect(1).top(), rect(0).top());

    int secondColumn = 1;
    // How many rows fit in a column depends on the font, so the first row whose left edge differs
    // from row 0 is searched for. The check against count() ends the search when there is just one
    // column.
    while (secondColumn < box.count() && rect(secondColumn).left() == rect(0).left()) {
        ++secondColumn;
    }
    ASSERT_LT(secondColumn, box.count()) << "everything in one column";
    // The second column starts one viewport width further right and at the height of row 0. With a
    // viewport 100 pixels wide and row 0 at x = 0, its left edge is at 100.
    EXPECT_EQ(rect(secondColumn).left(), rect(0).left() + columnWidth);
    EXPECT_EQ(rect(secondColumn).top(), rect(0).top());
    EXPECT_TRUE(box.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(box.verticalScrollBar()->isVisible());
}

// What hovering over the entry at row shows.
QString toolTipAt(QListView &list, int row)
{
    const QModelIndex index = list.model()->index(row, 0);
    // Scrolls first, so that the centre of the row lies inside the viewport and the hover event
    // hits this entry.
    list.scrollTo(index);
    const QPoint at = list.visualRect(index).center();
    // A help event sent straight to the viewport asks for the tooltip at once, without the delay
    // of a resting mouse.
    QHelpEvent hover(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &hover);
    const QString text = QToolTip::text();
    // Asks the tip to close once its text has been copied, so the next hover starts from a new
    // request.
    QToolTip::hideText();
    return text;
}

// Failed files often differ only towards the end of long names, which the column shortens.
TEST_F(SortedListBoxTest, LongNamesShowTheirEndsAndWholeOnHovering)
{
    SortedListBox box;
    // The list has a tooltip of its own. Over an entry, the entry's name must take its place.
    box.setToolTip(QStringLiteral("Diese Dateien konnten nicht umbenannt werden"));
    // Both names share this stem and differ in the last digit before ".JPG". Cutting at the right
    // would make them look the same in a narrow column; cutting in the middle keeps the end
    // visible.
    const QByteArray stem = "Bild Nummer 0000 aus dem Urlaub am Meer im Sommer";
    for (const char *end : { " 1.JPG", " 2.JPG" }) {
        box.addItem(stem + end);
    }
    showAndWait(box, QSize(120, 80));
    EXPECT_EQ(box.textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(toolTipAt(box, 0), QString::fromUtf8(stem + " 1.JPG"));
    EXPECT_EQ(toolTipAt(box, 1), QString::fromUtf8(stem + " 2.JPG"));
}

// The end of each row shown, as the eye sees it: the right half of its rectangle.
std::vector<QImage> shownEnds(QListView &list, int rows)
{
    // The viewport is grabbed, not the whole list, so the rectangles from visualRect() fit the
    // picture without mapping.
    const QImage picture = list.viewport()->grab().toImage();
    std::vector<QImage> ends;
    for (int row = 0; row < rows; ++row) {
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        // A row at x = 0 and 100 wide gives the strip from 50 to 99. The rows asked for must be in
        // view: QImage::copy() fills what lies outside the picture with empty pixels, and two such
        // rows would look alike.
        ends.push_back(picture.copy(
            QRect(rect.left() + rect.width() / 2, rect.top(), rect.width() / 2, rect.height())));
    }
    return ends;
}

// Names that begin alike, in a list too narrow for them, with a sideways scroll bar where the
// list has columns: every row is as wide as the list and shows its own end.
TEST_F(FileListBoxTest, LongNamesThatBeginAlikeShowTheirEndsInANarrowList)
{
    TempDir dir;
    // Adding 10 gives the numbers 10 to 49, all of two digits, so the names are equally long and
    // neighbours differ near the end, not in length.
    for (int i = 0; i < 40; ++i) {
        dir.createFile(
            "Urlaubsfoto vom Strand in Italien, Nummer " + QByteArray::number(i + 10) + ".jpg");
    }
    FileListBox box;
    ASSERT_TRUE(box.setFolder(dir.path()));
    showAndWait(box, QSize(120, 120));
    EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
    EXPECT_EQ(box.visualRect(box.model()->index(0, 0)).width(), box.viewport()->width());
    const std::vector<QImage> ends = shownEnds(box, 5);
    // Compares neighbours: rows 0 and 1, then 1 and 2, up to the last pair. Writing a + 1 < size()
    // instead of a < size() - 1 avoids the wrap of an unsigned 0 - 1 if the vector were empty.
    // Equal pictures mean that the number has been cut away.
    for (size_t a = 0; a + 1 < ends.size(); ++a) {
        EXPECT_NE(ends[a], ends[a + 1]) << "rows " << a << " and " << a + 1 << " end alike";
    }
}

TEST_F(SortedListBoxTest, LongNamesThatBeginAlikeShowTheirEndsBesideASidewaysScrollBar)
{
    SortedListBox box;
    for (int i = 0; i < 40; ++i) {
        box.addItem(
            "Urlaubsfoto vom Strand in Italien, Nummer " + QByteArray::number(i + 10) + ".jpg");
    }
    showAndWait(box, QSize(120, 80));
    EXPECT_TRUE(box.horizontalScrollBar()->isVisible());
    // Although the list scrolls sideways, a row must not grow to the length of its name; otherwise
    // its end would lie outside the view.
    EXPECT_EQ(box.visualRect(box.model()->index(0, 0)).width(), box.viewport()->width());
    // Three rows rather than five, because this list is lower and the scroll bar takes part of its
    // height.
    const std::vector<QImage> ends = shownEnds(box, 3);
    for (size_t a = 0; a + 1 < ends.size(); ++a) {
        EXPECT_NE(ends[a], ends[a + 1]) << "rows " << a << " and " << a + 1 << " end alike";
    }
}

// A note too long for one line of the screen goes into short lines, a quoted name whole on one.
TEST_F(FileListBoxTest, TooltipPutsALongNoteIntoShortLines)
{
    TempDir dir;
    dir.createFile("Bild.JPG");
    struct Notes : EntryNotes
    {
        // Gives the same note for whichever row is asked, as the list holds a single file.
        QString note(qsizetype) const override
        {
            return QStringLiteral("wird nicht umbenannt: „bild.jpg“ gibt es dann schon (aus "
                                  "„Bild.jpg“), und auf diesem Datenträger ist „bild.jpg“ "
                                  "derselbe Name");
        }
        bool marked(qsizetype) const override { return true; }
    } notes;
    FileListBox box;
    ASSERT_TRUE(box.setFolder(dir.path()));
    // The box gets a pointer. Since notes is declared before box, it is destroyed after it and
    // stays valid as long as the box exists.
    box.setNotes(&notes);
    showAndWait(box, QSize(120, 80));
    // The name stands on a line of its own. The note is then broken at a space: its first line
    // runs to 69 characters, and the quoted names stay whole on their lines.
    EXPECT_EQ(toolTipAt(box, 0),
        QStringLiteral("Bild.JPG\n"
                       "wird nicht umbenannt: „bild.jpg“ gibt es dann schon (aus „Bild.jpg“),\n"
                       "und auf diesem Datenträger ist „bild.jpg“ derselbe Name"));
}

TEST_F(FileListBoxTest, HoveringAnEntryShowsItsWholeName)
{
    TempDir dir;
    const QByteArray name = "Bild Nummer 0000 aus dem Urlaub am Meer im Sommer 7.JPG";
    dir.createFile(name);
    FileListBox box;
    box.setToolTip(QStringLiteral("Liste der zu bearbeitenden Dateien"));
    ASSERT_TRUE(box.setFolder(dir.path()));
    showAndWait(box, QSize(120, 80));
    EXPECT_EQ(box.textElideMode(), Qt::ElideMiddle);
    // Without notes the tooltip is the name and nothing else, with no line break after it and not
    // the tooltip set for the list.
    EXPECT_EQ(toolTipAt(box, 0), QString::fromUtf8(name));
}

TEST_F(DirListBoxTest, HoveringAnEntryShowsItsWholeName)
{
    TempDir dir;
    const QByteArray name = "Bilder aus dem Urlaub am Meer im Sommer 2023 mit allen Kindern";
    dir.createFolder(name);
    DirListBox box;
    box.setToolTip(QStringLiteral("Ordner auswählen"));
    ASSERT_TRUE(box.setPath(dir.path()));
    showAndWait(box, QSize(120, 200));
    // The one subfolder is in the last row. Its tooltip is the folder's name alone, while
    // entryPath() for the same row gives the full path.
    EXPECT_EQ(toolTipAt(box, box.count() - 1), QString::fromUtf8(name));
}

// DriveListBox

class DriveListBoxTest : public WidgetTest
{
protected:
    // Builds a drive table from the root and two temporary folders, so the tests need no real
    // mounts. A path inside a temporary folder also begins with "/", so the box has to choose the
    // longest drive that fits and not the first.
    void SetUp() override
    {
        drives = { { "/", u"/"_qs }, { first.path(), u"Erstes"_qs },
            { second.path(), u"Zweites"_qs } };
    }

    TempDir first;
    TempDir second;
    std::vector<Drive> drives;
};

TEST_F(DriveListBoxTest, StartsOnTheDriveOfTheCurrentFolder)
{
    const QByteArray startFolder = QFile::encodeName(QDir::currentPath());
    DriveListBox box;
    ASSERT_GE(box.count(), 1);
    // The separator is added before comparing because drives end in one: a current folder "/mnt"
    // would otherwise not begin with the drive "/mnt/", although it is its top folder.
    EXPECT_TRUE(withTrailingSeparator(startFolder).startsWith(box.drive()))
        << box.drive().constData();
    EXPECT_TRUE(box.drive().endsWith('/'));
    EXPECT_EQ(box.currentFolder(), startFolder);
}

TEST_F(DriveListBoxTest, SetDriveRaisesDriveChangedWhenTheChoiceChanges)
{
    DriveListBox box;
    box.setDrives(drives);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(1), u"Erstes"_qs);
    QSignalSpy spy(&box, &DriveListBox::driveChanged);

    box.setDrive(first.path());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(box.drive(), first.path());
    EXPECT_EQ(box.currentText(), u"Erstes"_qs);

    // Choosing the same drive again, with or without its separator, is no change, so the count
    // stays at 1.
    box.setDrive(first.path());
    box.setDrive(withoutSeparator(first.path()));
    EXPECT_EQ(spy.count(), 1);

    // This path lies below "/", but setDrive() takes drives and not folders inside them, so an
    // entry missing from the table leaves the choice alone. followFolder() is the call that
    // accepts any folder.
    box.setDrive("/gibt/es/nicht/");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(box.drive(), first.path());
}

TEST_F(DriveListBoxTest, ChoosingWithTheKeyboardRaisesDriveChanged)
{
    DriveListBox box;
    box.setDrives(drives);
    // Sets a known starting row before the spy exists, so this change is not counted. One step
    // down then leads from "/" to the first temporary folder.
    box.setDrive("/");
    QSignalSpy spy(&box, &DriveListBox::driveChanged);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(box.drive(), first.path());
}

TEST_F(DriveListBoxTest, EachDriveRemembersItsFolder)
{
    const QByteArray inside = first.createFolder("Projekt");
    const QByteArray started = QFile::encodeName(QDir::currentPath());
    // The box takes its first folder from the process's current folder, so that is moved into the
    // first drive before the box is made.
    ASSERT_TRUE(QDir::setCurrent(QString::fromLocal8Bit(inside)));
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow. The guard runs before the fixture removes its temporary folders, so the process is
    // no longer inside one of them.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(QString::fromLocal8Bit(started)); });

    DriveListBox box;
    box.setDrives(drives);
    EXPECT_EQ(box.drive(), first.path());
    EXPECT_EQ(box.currentFolder(), withoutSeparator(inside));

    // A drive not visited yet starts at its top folder, which keeps its separator, unlike the
    // remembered folder inside the first drive.
    box.setDrive(second.path());
    EXPECT_EQ(box.currentFolder(), second.path());
    box.setDrive("/");
    EXPECT_EQ(box.currentFolder(), "/");

    // A folder is noted for the drive that holds it, whichever is chosen: "/usr/share" goes to "/"
    // and "Fotos" to the second drive. The choice stays on "/", so currentFolder() gives
    // "/usr/share" until the drive is switched.
    box.noteFolder("/usr/share");
    box.noteFolder(second.path() + "Fotos");
    EXPECT_EQ(box.currentFolder(), "/usr/share");
    box.setDrive(second.path());
    EXPECT_EQ(box.currentFolder(), second.path() + "Fotos");
    box.setDrive(first.path());
    EXPECT_EQ(box.currentFolder(), withoutSeparator(inside));
}

// The folder list walks from one volume into another one mounted inside it.
TEST_F(DriveListBoxTest, FollowsTheFolderListOntoAnotherDrive)
{
    DriveListBox box;
    box.setDrives(drives);
    box.setDrive("/");
    QSignalSpy changed(&box, &DriveListBox::driveChanged);

    // The test does not create "Fotos": the drive is found by comparing paths, without the folder
    // having to exist.
    box.followFolder(second.path() + "Fotos");
    EXPECT_EQ(box.drive(), second.path());
    EXPECT_EQ(box.currentText(), u"Zweites"_qs);
    EXPECT_EQ(box.currentFolder(), second.path() + "Fotos");
    // Without its separator the path is still the top of the second drive, not a folder on "/".
    box.followFolder(withoutSeparator(second.path()));
    EXPECT_EQ(box.drive(), second.path());
    box.followFolder("/usr");
    EXPECT_EQ(box.drive(), QByteArray("/"));
    // Following the folder list changes drive and folder silently, in contrast to setDrive(),
    // which reports a new choice.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(DriveListBoxTest, DriveOfFindsTheDriveHoldingAPath)
{
    DriveListBox box;
    box.setDrives(drives);
    EXPECT_EQ(box.driveOf(first.path() + "a/b"), first.path());
    // A drive's own path without the separator must match that drive. A plain prefix test against
    // "/…/" would miss it and fall back to "/".
    EXPECT_EQ(box.driveOf(withoutSeparator(second.path())), second.path());
    EXPECT_EQ(box.driveOf("/usr"), "/");
}

TEST_F(DriveListBoxTest, FuseVolumeAsADrive)
{
    TARVOLIN_REQUIRE_FUSE();
    test::FatMount fat;
    ASSERT_TRUE(fat.mounted());
    DriveListBox box;
    box.setDrives({ { "/", u"/"_qs }, { fat.path(), u"FAT"_qs } });
    // Starts from "/" before the spy is attached, so choosing the mounted volume is a real change
    // and gives exactly one signal.
    box.setDrive("/");
    QSignalSpy spy(&box, &DriveListBox::driveChanged);
    box.setDrive(fat.path());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(box.currentFolder(), fat.path());
}

TEST_F(DriveListBoxTest, OpeningTheListReadsTheTableAndKeepsTheChoice)
{
    DriveListBox box;
    showAndWait(box, QSize(200, 30));
    const QByteArray chosen = box.drive();
    QSignalSpy spy(&box, &DriveListBox::driveChanged);
    // Opening the popup fills the list anew, which must neither lose the chosen drive or its
    // folder nor look like a choice by the user; hence no driveChanged is expected.
    box.showPopup();
    EXPECT_EQ(box.drive(), chosen);
    EXPECT_EQ(box.currentFolder(), QFile::encodeName(QDir::currentPath()));
    EXPECT_EQ(spy.count(), 0);
    box.hidePopup();
}

} // namespace
} // namespace tarvolin
