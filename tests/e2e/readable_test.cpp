// What a person reads on the main window and what a screen reader tells of it: counts shown
// whole after a large run, and a name for every control, tied to its caption.

#include "endtoend.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <optional>
#include <vector>

namespace tarvolin::e2e {
namespace {

using test::createFileIn;

// The columns of area that hold ink: pixels much darker than the window's light background.
struct Ink
{
    // Both stay -1 where no column holds ink; otherwise first is at most last, counted in the
    // picture's own pixels.
    int first = -1;
    int last = -1;
};

// Goes through the columns from left to right. The first dark pixel settles a column, so first is
// set once and last moves on to the rightmost column with ink: ink in columns 7, 8 and 12 gives 7
// and 12. The area must lie inside the picture, as pixel() has no valid result outside it.
Ink inkIn(const QImage &picture, const QRect &area)
{
    Ink ink;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(picture.pixel(x, y)) < 128) {
                if (ink.first < 0) {
                    ink.first = x;
                }
                ink.last = x;
                break;
            }
        }
    }
    return ink;
}

// Lets both counts grow to five digits in a real run, then looks at the pixels on the screen: the
// accessible text would be whole even where the label is too narrow to paint it.
TEST_F(EndToEnd, CountsOfALargeRunShowWhole)
{
    const QByteArray viele = dataFolder() + "Viele/";
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(viele)));
    constexpr int files = 12'345;
    for (int i = 0; i < files; ++i) {
        // The names run from "Bild 00000.JPG" to "Bild 12344.JPG". Their capitals give the run
        // something to change in every file.
        createFileIn(viele, "Bild " + QByteArray::number(i).rightJustified(5, '0') + ".JPG");
    }
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("Viele")));
    ASSERT_TRUE(shows(places::lblgesamt, QStringLiteral(" 12345")));
    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Go !")));
    // The progress must have reached its final, widest text before it is measured; an earlier
    // count could have fewer digits and fit where this one does not.
    ASSERT_TRUE(shows(places::xvony, QStringLiteral(" 12345 von ")));

    QRect progress;
    QRect total;
    // The extents are copied out, so nothing below depends on the tree handed to the probe. While
    // either label is missing the probe gives false and the wait goes on.
    ASSERT_TRUE(waitForMain(QStringLiteral("the two counts"), [&](const Accessible &window) {
        const Accessible *xvony = controlAt(window, places::xvony);
        const Accessible *lblgesamt = controlAt(window, places::lblgesamt);
        if (xvony && lblgesamt) {
            progress = xvony->extents;
            total = lblgesamt->extents;
        }
        return xvony && lblgesamt;
    }));
    // One grab covers both labels. The extents and row share one coordinate system, while the
    // picture starts at 0,0, so each area is moved back by row's corner: with row starting at x
    // 300, a label at x 380 is found at column 80.
    const QRect row = progress.united(total);
    const QImage picture = m_desktop.grab(row);
    ASSERT_FALSE(picture.isNull());
    // A caption cut off at a side of its label has ink up to that side: the progress stands at
    // the right and is cut at the left, the total the other way round.
    const Ink progressInk = inkIn(picture, progress.translated(-row.topLeft()));
    const Ink totalInk = inkIn(picture, total.translated(-row.topLeft()));
    // Needed before the comparisons: an empty label gives -1, and the check of the total's right
    // side would pass with it.
    ASSERT_GE(progressInk.first, 0) << "nothing shown in xvony";
    ASSERT_GE(totalInk.first, 0) << "nothing shown in lblgesamt";
    // Strict, so at least one column free of ink must remain at the side where the text would be
    // cut. If the total's last column is 99, ink ending at 98 passes and ink at 99 fails.
    EXPECT_GT(progressInk.first, progress.left() - row.left()) << "xvony cut off at its left";
    EXPECT_LT(totalInk.last, total.right() - row.left()) << "lblgesamt cut off at its right";
}

// The rows of area that hold ink, as bands of consecutive pixel rows: one band an entry.
std::vector<QRect> inkBands(const QImage &picture, const QRect &area)
{
    std::vector<QRect> bands;
    int top = -1;
    // Runs one row past the area, where ink stays false, so that a band touching the bottom is
    // closed too. For rows 0 to 9 with ink in 2 to 4 and 8 to 9, y goes up to 10 and the bands are
    // 3 rows from 2 and 2 rows from 8.
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool ink = false;
        // The test of y comes before the pixel is read, which keeps the extra row from being
        // looked up in the picture.
        for (int x = area.left(); y <= area.bottom() && x <= area.right() && !ink; ++x) {
            ink = qGray(picture.pixel(x, y)) < 128;
        }
        if (ink && top < 0) {
            top = y;
        } else if (!ink && top >= 0) {
            // Here y is the first row without ink, so y - top is the band's height without adding
            // one.
            bands.emplace_back(area.left(), top, area.width(), y - top);
            top = -1;
        }
    }
    return bands;
}

// 3,000 long names that begin alike: each entry shows its own end, shortened in the middle,
// where a list cut at its right or scrolled sideways would show the same beginning on every row.
TEST_F(EndToEnd, LongNamesThatBeginAlikeShowTheirDistinctEnds)
{
    const QByteArray urlaub = dataFolder() + "Urlaub/";
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(urlaub)));
    for (int i = 0; i < 3000; ++i) {
        // Padding to four digits makes all names equally long, from 0000 to 2999, so they differ
        // in nothing but the digits just before ".jpg".
        createFileIn(urlaub,
            "Urlaubsfoto vom Strand in Italien im Sommer, Nummer "
                + QByteArray::number(i).rightJustified(4, '0') + ".jpg");
    }
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("Urlaub")));
    ASSERT_TRUE(shows(places::lblgesamt, QStringLiteral(" 3000")));
    QRect list;
    ASSERT_TRUE(waitForMain(QStringLiteral("the file list"), [&](const Accessible &window) {
        const Accessible *filebox = controlAt(window, places::filebox);
        if (filebox) {
            list = filebox->extents;
        }
        return filebox != nullptr;
    }));
    const QImage picture = m_desktop.grab(list);
    ASSERT_FALSE(picture.isNull());
    // Inside the list's frame, left of its vertical scroll bar.
    const QRect inside(4, 4, picture.width() * 3 / 4, picture.height() - 8);
    const std::vector<QRect> bands = inkBands(picture, inside);
    // With fewer than two bands the loop below would compare nothing and the test would pass
    // without having seen a list.
    ASSERT_GE(bands.size(), 10u) << "entries seen";
    // The last third of each entry's row: where the numbers stand.
    std::vector<QImage> ends;
    // For a picture 400 pixels wide, a band starts at 4 and is 300 wide; its last third starts at
    // 204 and is 100 wide.
    for (const QRect &band : bands) {
        ends.push_back(picture.copy(QRect(
            band.left() + band.width() * 2 / 3, band.top(), band.width() / 3, band.height())));
    }
    // Neighbours are the hardest pair to tell apart, as their numbers often differ in one digit
    // only. Writing a + 1 on the left avoids subtracting from an unsigned size.
    for (size_t a = 0; a + 1 < ends.size(); ++a) {
        EXPECT_NE(ends[a], ends[a + 1]) << "entries " << a << " and " << a + 1 << " end alike";
    }
}

TEST_F(EndToEnd, ScreenReaderHearsANameForEveryControl)
{
    ASSERT_TRUE(start(dataFolder()));
    // A snapshot of the accessible tree. The pointers taken below lead into it, so it has to stay
    // in scope as long as they are used.
    const std::optional<Accessible> application = m_desktop.application(QStringLiteral("Tarvolin"));
    ASSERT_TRUE(application);
    const Accessible *window = mainWindow(*application);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role, QStringLiteral("frame"));
    EXPECT_EQ(window->name, titleKlein);

    // Entries are named by what they show; the line is a drawing and has nothing to say.
    QStringList unnamed;
    // Used as a walk rather than a search: the predicate never accepts an object, so find() does
    // not stop early and the unnamed ones are gathered on the way.
    window->find([&](const Accessible &object) {
        if (object.name.isEmpty() && object.role != u"list item" && object.role != u"separator") {
            unnamed << object.role;
        }
        return false;
    });
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString() << " without a name in\n"
                                   << window->dump().toStdString();

    const Accessible *options
        = window->find(QStringLiteral("panel"), QStringLiteral("Art der Umwandlung"));
    ASSERT_NE(options, nullptr) << window->dump().toStdString();
    // Compares the whole list, so an additional option or another order fails as well.
    EXPECT_EQ(options->childNames(),
        QStringList({ QStringLiteral("groß"), QStringLiteral("klein"),
            QStringLiteral("Leerzeichen weg") }));

    const Accessible *failures = controlAt(*window, places::listfehler);
    ASSERT_NE(failures, nullptr);
    EXPECT_EQ(failures->name, QStringLiteral("nicht bearbeitete Dateien"));
    EXPECT_EQ(
        failures->description, QStringLiteral("Diese Dateien konnten nicht umbenannt werden"));
    const Accessible *failuresCaption
        = window->find(QStringLiteral("label"), QStringLiteral("nicht bearbeitete Dateien"));
    ASSERT_NE(failuresCaption, nullptr);
    // The relation is read as the names of its targets. The caption and the list share one name,
    // so this text stands for the list, not for the caption itself.
    EXPECT_EQ(failuresCaption->related(*window, Accessible::labelFor),
        QStringList({ QStringLiteral("nicht bearbeitete Dateien") }));

    const Accessible *countsCaption
        = window->find(QStringLiteral("label"), QStringLiteral("bearbeitet:"));
    ASSERT_NE(countsCaption, nullptr);
    // One caption serves two labels, which appear here by their current text: the zero counts from
    // before a folder with files is chosen. The loop below checks the same tie from the other end.
    EXPECT_EQ(countsCaption->related(*window, Accessible::labelFor),
        QStringList({ QStringLiteral("0 von "), QStringLiteral(" 0") }));
    for (const Place &count : { places::xvony, places::lblgesamt }) {
        const Accessible *label = controlAt(*window, count);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->related(*window, Accessible::labelledBy),
            QStringList({ QStringLiteral("bearbeitet:") }))
            << label->name.toStdString();
    }
    EXPECT_EQ(controlAt(*window, places::filebox)->name,
        QStringLiteral("Liste der zu bearbeitenden Dateien"));
    EXPECT_EQ(controlAt(*window, places::Dir1)->name, QStringLiteral("Ordner auswählen"));
    // The drive list by what it is for, not by the drive it shows.
    EXPECT_NE(
        window->find(QStringLiteral("combo box"), QStringLiteral("Laufwerk auswählen")), nullptr)
        << window->dump().toStdString();
}

TEST_F(EndToEnd, ScreenReaderHearsTheInfoWindow)
{
    ASSERT_TRUE(start(dataFolder()));
    m_desktop.key(QStringLiteral("alt+i"));
    const QString title = QStringLiteral("Info zum Programm Tarvolin");
    // The key press does not wait for the window, so its appearance has to be awaited before a
    // snapshot is taken for the checks.
    ASSERT_TRUE(waitFor(QStringLiteral("the info window"), [&](const Accessible &application) {
        const Accessible *info = topLevel(application, QStringLiteral("dialog"), title);
        return info && info->has(Accessible::showing);
    }));
    const std::optional<Accessible> application = m_desktop.application(QStringLiteral("Tarvolin"));
    ASSERT_TRUE(application);
    const Accessible *info = topLevel(*application, QStringLiteral("dialog"), title);
    ASSERT_NE(info, nullptr);
    QStringList unnamed;
    for (const Accessible &control : info->children) {
        if (control.name.isEmpty() && control.role != u"separator") {
            unnamed << control.role;
        }
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString() << " without a name in\n"
                                   << info->dump().toStdString();
    // Sought by role alone, so that a wrong or missing name shows up in the comparison below
    // instead of as an object not found.
    const Accessible *text
        = info->find([](const Accessible &object) { return object.role == u"text"; });
    ASSERT_NE(text, nullptr) << info->dump().toStdString();
    EXPECT_EQ(text->name, title);
    EXPECT_EQ(text->related(*info, Accessible::labelledBy), QStringList({ title }));
    m_desktop.key(QStringLiteral("alt+z"));
    EXPECT_TRUE(waitForMain(QStringLiteral("the main window back"),
        [](const Accessible &window) { return window.has(Accessible::active); }));
}

// Through the X server, as a person types: Enter on "Go !", the keypad's Enter on "Info" and, in
// the info window, on "zurück".
TEST_F(EndToEnd, EnterPressesTheFocusedButtonInBothWindows)
{
    const QByteArray bilder = dataFolder() + "Bilder/";
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(bilder)));
    createFileIn(bilder, "Bild.JPG");
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("Bilder")));
    // The button has to be enabled first, since a disabled one cannot take the focus.
    ASSERT_TRUE(buttonEnabled(QStringLiteral("Go !"), true));
    ASSERT_TRUE(focusByAccelerator(
        QStringLiteral("alt+g"), QStringLiteral("push button"), QStringLiteral("Go !")));
    m_desktop.key(QStringLiteral("Return"));
    // Waits for the count before the folder is read, as the renaming may still be going on when
    // the key press returns.
    ASSERT_TRUE(shows(places::xvony, QStringLiteral(" 1 von ")));
    EXPECT_EQ(test::entriesOf(bilder), std::vector<QByteArray>({ "bild.jpg" }));

    ASSERT_TRUE(focusByAccelerator(
        QStringLiteral("shift+Tab"), QStringLiteral("push button"), QStringLiteral("Info")));
    m_desktop.key(QStringLiteral("KP_Enter"));
    const QString title = QStringLiteral("Info zum Programm Tarvolin");
    // Gives false while the window or its button is not there yet, so it can be asked at any
    // moment. Both the loop and the final wait below use it.
    const auto backFocused = [&](const Accessible &application) {
        const Accessible *info = topLevel(application, QStringLiteral("dialog"), title);
        const Accessible *back
            = info ? info->find(QStringLiteral("push button"), QStringLiteral("zurück")) : nullptr;
        return back && back->has(Accessible::focused);
    };
    // The window must be active before any further key is sent, or the key could still reach the
    // main window.
    ASSERT_TRUE(waitFor(QStringLiteral("the info window"), [&](const Accessible &application) {
        const Accessible *info = topLevel(application, QStringLiteral("dialog"), title);
        return info && info->has(Accessible::active);
    }));
    // Presses Tab at most three times, and only after a second in which "zurück" did not get the
    // focus. A button focused from the start gets no Tab. After the third Tab the loop ends
    // without looking again, which leaves that to the wait below.
    for (int tabs = 0; tabs < 3
         && !waitUntil(
             [&] {
                 const std::optional<Accessible> shown
                     = m_desktop.application(QStringLiteral("Tarvolin"));
                 return shown && backFocused(*shown);
             },
             1s);
         ++tabs) {
        m_desktop.key(QStringLiteral("Tab"));
    }
    // Unlike the quiet probing in the loop, this one decides: Enter is sent only once the button
    // really has the focus.
    ASSERT_TRUE(waitFor(QStringLiteral("\"zurück\" with the focus"), backFocused));
    m_desktop.key(QStringLiteral("KP_Enter"));
    EXPECT_TRUE(waitForMain(QStringLiteral("the main window back, with the focus"),
        [](const Accessible &window) { return window.has(Accessible::active); }));
}

} // namespace
} // namespace tarvolin::e2e
