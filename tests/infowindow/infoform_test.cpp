/*
 * Drives the info window and its help text through Qt's simulated input and checks both what a
 * person sees and what is left behind. The behaviour tests arm a WhenInfoWindowUp first and then
 * call infoform::showFor, which blocks; the armed action runs inside that call and has to make the
 * window go. Afterwards acted() proves that the action ran, and the fixture compares the main
 * window with the state SetUp gave it. The look tests show an infoform without blocking and
 * measure its controls, while the last groups test linesForWidth and helpText without opening the
 * window.
 */
#include "infowindow/infoform.h"

#include "infowindow/helptext.h"
#include "renaming/renamemode.h"
#include "support/modalanswerer.h"
#include "support/widgettest.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvolin {
namespace {

// infoform::zeigen blocks in the info window's modal loop, so the test acts from inside that
// loop: once the window is up and active, `act` runs on it. Should the window not come, not
// become active, or still be there some seconds after `act`, the test fails and the window is
// closed, so that a window that does not go ends the test instead of hanging it.
class WhenInfoWindowUp
{
public:
    // Has to be constructed before the call that shows the window, since that call does not return
    // until the window has gone.
    explicit WhenInfoWindowUp(std::function<void(infoform &)> act)
    {
        // The closure keeps this, so the object must stay alive and in place until the showing is
        // over; a local declared ahead of showFor in the same scope does.
        m_answerer.act([this, act = std::move(act)](QWidget *up) {
            // A widget of another class gives null here, and the short circuit then skips the wait
            // that would dereference it. Closing the widget in the failure branch lets the blocked
            // call return, with acted() still false.
            auto *window = qobject_cast<infoform *>(up);
            if (!window || !QTest::qWaitFor([window] { return window->isActiveWindow(); }, 5000)) {
                ADD_FAILURE() << "the info window did not become active";
                up->close();
                return;
            }
            // Set before act runs, so it records that the action was started, not that its checks
            // passed. An ASSERT that leaves act early still counts as acted.
            m_acted = true;
            act(*window);
        });
    }

    // To be checked after each showing: the expectations inside the action do not run at all if
    // the window fails to come up, and the test would otherwise pass without them.
    bool acted() const { return m_acted; }

private:
    test::ModalAnswerer m_answerer;
    bool m_acted = false;
};

// Where a key typed into the info window arrives.
QWidget &keyTarget(infoform &window)
{
    // Looked up afresh on each call, because an earlier key such as Tab may have moved the focus.
    // With no focused child the window itself takes the key.
    return window.focusWidget() ? *window.focusWidget() : window;
}

// Searches the children at any depth by object name and type. The result is null when either does
// not match, so callers check it before use.
template <typename T> T *control(QWidget &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

// A missing control shows as an empty rectangle.
QRect geometryOf(QWidget &window, const char *name)
{
    // Asking for a plain QWidget matches a control of whatever widget class. The rectangle is
    // relative to the control's parent.
    QWidget *found = control<QWidget>(window, name);
    return found ? found->geometry() : QRect();
}

// The ASSERT leaves this helper alone, not the test; with no button the window stays up and the
// time limit of WhenInfoWindowUp ends it.
void clickZurueck(infoform &window)
{
    auto *button = control<QPushButton>(window, "cmdinfende");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Tab to "&zurück", as a person does, then the key.
void pressOnFocusedButton(infoform &window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    auto *button = control<QPushButton>(window, "cmdinfende");
    ASSERT_NE(button, nullptr);
    // Sends no Tab if the button already has the focus, and gives up after five, so a button left
    // out of the tab order fails the ASSERT below instead of looping forever.
    for (int tabs = 0; tabs < 5 && !button->hasFocus(); ++tabs) {
        QTest::keyClick(&keyTarget(window), Qt::Key_Tab);
    }
    ASSERT_TRUE(button->hasFocus());
    QTest::keyClick(button, key, modifiers);
}

// allWidgets also lists hidden widgets, so a window that was merely hidden and not destroyed still
// counts.
bool anInfoWindowExists()
{
    // Kept in a local because each call builds a new list; begin and end taken from two calls
    // would not belong together.
    const QWidgetList widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(),
        [](QWidget *w) { return qobject_cast<infoform *>(w) != nullptr; });
}

// A plain window standing in for the main window, with controls whose state must survive a
// visit to the info window.
class InfoformTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        // The layout hands the widgets added to it to mainWindow as their parent, which deletes
        // them. The fixture's pointers only borrow them.
        auto *layout = new QVBoxLayout(&mainWindow);
        folder = new QLineEdit(QStringLiteral("/home/anna/Bilder/Urlaub/"));
        lower = new QRadioButton(QStringLiteral("&klein"));
        upper = new QRadioButton(QStringLiteral("&groß"));
        failures = new QListWidget;
        progress = new QLabel(QStringLiteral(" 3 von "));
        layout->addWidget(folder);
        layout->addWidget(lower);
        layout->addWidget(upper);
        layout->addWidget(failures);
        layout->addWidget(progress);
        // Picks the second option and the second row, so that a main window reset to its first
        // entries would show up in the comparison.
        upper->setChecked(true);
        failures->addItems({ QStringLiteral("Bild 1.JPG"), QStringLiteral("Strand.TIF") });
        failures->setCurrentRow(1);

        mainWindow.show();
        // The order matters: a widget reports focus only while its window is active, and the
        // geometry is recorded once the window has been shown and activated.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        failures->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return failures->hasFocus(); }));
        geometryBefore = mainWindow.geometry();
    }

    // Runs after the test body's own objects are gone, so it checks for each test of this fixture
    // that the showing destroyed its window.
    void TearDown() override { EXPECT_FALSE(anInfoWindowExists()); }

    // Compares against the literal values from SetUp, so a change there has to be repeated here.
    void expectMainWindowAsBefore()
    {
        EXPECT_TRUE(mainWindow.isVisible());
        EXPECT_EQ(mainWindow.geometry(), geometryBefore);
        EXPECT_EQ(folder->text(), QStringLiteral("/home/anna/Bilder/Urlaub/"));
        EXPECT_TRUE(upper->isChecked());
        EXPECT_FALSE(lower->isChecked());
        // Stops here on a wrong count, since item(0) and item(1) below would be null in a shorter
        // list.
        ASSERT_EQ(failures->count(), 2);
        EXPECT_EQ(failures->item(0)->text(), QStringLiteral("Bild 1.JPG"));
        EXPECT_EQ(failures->item(1)->text(), QStringLiteral("Strand.TIF"));
        EXPECT_EQ(failures->currentRow(), 1);
        EXPECT_EQ(progress->text(), QStringLiteral(" 3 von "));
        // Activation and focus come back through the window system after showFor has returned, so
        // both are waited for and not read at once.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        EXPECT_TRUE(QTest::qWaitFor([this] { return failures->hasFocus(); }));
    }

    QWidget mainWindow;
    QLineEdit *folder = nullptr;
    QRadioButton *lower = nullptr;
    QRadioButton *upper = nullptr;
    QListWidget *failures = nullptr;
    QLabel *progress = nullptr;
    QRect geometryBefore;
};

TEST_F(InfoformTest, StandsInForTheMainWindowModalFramelessAndCentred)
{
    WhenInfoWindowUp up([this](infoform &window) {
        EXPECT_FALSE(mainWindow.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &window);
        EXPECT_NE(window.windowModality(), Qt::NonModal);
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        // A tool window has no task-bar entry, and no minimize or maximize button.
        EXPECT_EQ(window.windowType(), Qt::Tool);
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Info zum Programm Tarvolin"));
        // The available geometry leaves out panels and docks. The length is the sum of both
        // offsets, so one pixel off in each direction gives 2 and passes, while 2 and 1 give 3 and
        // fail.
        const QPoint offCentre
            = window.frameGeometry().center() - window.screen()->availableGeometry().center();
        EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << ", " << offCentre.y();
        clickZurueck(window);
    });
    infoform::showFor(mainWindow);
    EXPECT_TRUE(up.acted());
    expectMainWindowAsBefore();
}

// One way to leave the window. The name becomes part of the test's name, so it must be unique
// among the rows and hold just letters, digits and underscores.
struct WayOut
{
    const char *name;
    std::function<void(infoform &)> leave;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of WayOut.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const WayOut &w, std::ostream *os)
{
    *os << w.name;
}

// InfoformTest already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class InfoformWayOutTest : public InfoformTest, public testing::WithParamInterface<WayOut>
{
};

TEST_P(InfoformWayOutTest, BringsTheMainWindowBackAsItWas)
{
    WhenInfoWindowUp up(GetParam().leave);
    infoform::showFor(mainWindow);
    EXPECT_TRUE(up.acted());
    expectMainWindowAsBefore();
}

// The last argument names each test after its row, for example
// Ways/InfoformWayOutTest.BringsTheMainWindowBackAsItWas/escape, so a single way can be run with a
// filter.
INSTANTIATE_TEST_SUITE_P(Ways, InfoformWayOutTest,
    testing::Values(WayOut { "button_zurueck_clicked", clickZurueck },
        WayOut { "accelerator_alt_z",
            [](infoform &w) { QTest::keyClick(&keyTarget(w), Qt::Key_Z, Qt::AltModifier); } },
        WayOut { "escape", [](infoform &w) { QTest::keyClick(&keyTarget(w), Qt::Key_Escape); } },
        // The window's one button is its default.
        WayOut { "return", [](infoform &w) { QTest::keyClick(&keyTarget(w), Qt::Key_Return); } },
        WayOut { "return_on_the_focused_button",
            [](infoform &w) { pressOnFocusedButton(w, Qt::Key_Return, Qt::NoModifier); } },
        WayOut { "keypad_enter_on_the_focused_button",
            [](infoform &w) { pressOnFocusedButton(w, Qt::Key_Enter, Qt::KeypadModifier); } },
        // The close request a window manager sends, through the window system.
        WayOut { "window_manager_close", [](infoform &w) { w.windowHandle()->close(); } }),
    [](const testing::TestParamInfo<WayOut> &info) { return std::string(info.param.name); });

TEST_F(InfoformTest, ClosedByTheWindowManagerLeavesTheProgramRunning)
{
    // Only a running application loop reports the last window as closed and ends the program.
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
    WhenInfoWindowUp up([](infoform &w) { w.windowHandle()->close(); });
    // The timer fires once exec() below is running, so the window's modal loop nests inside the
    // application loop. exit(0) comes after showFor, because an exit requested before exec()
    // starts would have no effect.
    QTimer::singleShot(0, &mainWindow, [this] {
        infoform::showFor(mainWindow);
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(up.acted());
    // The main window is hidden while the info window is up, so closing the info window could be
    // mistaken for closing the last one. The main window must come back without that signal.
    EXPECT_EQ(lastWindowClosed.count(), 0);
    expectMainWindowAsBefore();
}

// The first visit leaves a selection, a scrolled box and a property behind; the second must find
// none of them.
TEST_F(InfoformTest, IsBuiltAnewForEveryShowing)
{
    WhenInfoWindowUp first([](infoform &w) {
        auto *text = control<QPlainTextEdit>(w, "Text1");
        ASSERT_NE(text, nullptr);
        text->selectAll();
        text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
        // An undeclared name becomes a dynamic property of this one object, so a new window lacks
        // it even if it lands at the same address.
        w.setProperty("seen", true);
        QTest::keyClick(&keyTarget(w), Qt::Key_Escape);
    });
    infoform::showFor(mainWindow);
    // Fatal, because without the marks of the first visit the second would prove nothing.
    ASSERT_TRUE(first.acted());
    expectMainWindowAsBefore();

    // Armed after the first showing has ended, so that it acts on the second window.
    WhenInfoWindowUp second([](infoform &w) {
        auto *text = control<QPlainTextEdit>(w, "Text1");
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(w.property("seen").isValid());
        EXPECT_FALSE(text->textCursor().hasSelection());
        EXPECT_EQ(text->verticalScrollBar()->value(), 0);
        QTest::keyClick(&keyTarget(w), Qt::Key_Escape);
    });
    infoform::showFor(mainWindow);
    EXPECT_TRUE(second.acted());
    expectMainWindowAsBefore();
}

// The info window shown on its own, not modal, to look at.
class InfoformLookTest : public test::WidgetTest
{
protected:
    // Waits for exposure, not activation, as these tests mostly read geometry and pixels.
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        label = control<QLabel>(window, "Label1");
        shape = control<QFrame>(window, "Shape1");
        text = control<QPlainTextEdit>(window, "Text1");
        button = control<QPushButton>(window, "cmdinfende");
        // A missing control ends the test before its body runs, so the bodies use these pointers
        // unchecked.
        ASSERT_TRUE(label && shape && text && button);
    }

    infoform window;
    QLabel *label = nullptr;
    QFrame *shape = nullptr;
    QPlainTextEdit *text = nullptr;
    QPushButton *button = nullptr;
};

TEST_F(InfoformLookTest, ControlsSitAtTheirTwipsIn96DpiPixels)
{
    // A twip is 1/1440 inch, so at 96 DPI a pixel is 15 twips and the width of 495 pixels stands
    // for 7425. At another density the same twips give other pixel values.
    if (window.screen()->logicalDotsPerInch() != 96) {
        GTEST_SKIP() << "the pixel values below hold at 96 DPI";
    }
    EXPECT_EQ(window.size(), QSize(495, 325));
    EXPECT_EQ(geometryOf(window, "Label1"), QRect(0, 0, 497, 25));
    EXPECT_EQ(geometryOf(window, "Shape1"), QRect(1, 26, 494, 298));
    EXPECT_EQ(geometryOf(window, "Text1"), QRect(16, 42, 458, 243));
    EXPECT_EQ(geometryOf(window, "cmdinfende"), QRect(408, 288, 73, 25));
}

TEST_F(InfoformLookTest, ShowsItsColoursCaptionsAndOutline)
{
    EXPECT_EQ(label->text(), QStringLiteral("Info zum Programm Tarvolin"));
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->font().pointSizeF(), 12.0);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
    EXPECT_EQ(button->text(), QStringLiteral("&zurück"));

    // grab() renders the widget and its children itself, so other windows lying over it do not
    // affect the pixels.
    const QImage image = window.grab().toImage();
    // Beside the text box, inside the outline: the window's own colour.
    const QPoint inside(shape->x() + (text->x() - shape->x()) / 2, text->geometry().center().y());
    // With the 96 DPI geometry, the outline starts at x 1 and the text box at 16, so x is 1 + 15 /
    // 2 = 8, clear of both.
    EXPECT_EQ(image.pixelColor(inside), QColor(255, 224, 192));
    // A corner of Label1, away from its centred caption, so this reads the label's background.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(192, 192, 255));
    // The outline, two pixels wide.
    EXPECT_EQ(image.pixelColor(shape->x(), inside.y()), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(shape->x() + 1, inside.y()), QColor(Qt::black));
    // The first pixel past the outline: with the shape at x 1, columns 1 and 2 are black and
    // column 3 has the window's colour again.
    EXPECT_EQ(image.pixelColor(shape->x() + 2, inside.y()), QColor(255, 224, 192));
}

TEST_F(InfoformLookTest, CutsOffNoCaption)
{
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_LE(label->sizeHint().height(), label->height());

    QStyleOptionButton option;
    // Fills in the state, rectangle and font metrics common to widgets, but not the caption, which
    // is therefore set by hand.
    option.initFrom(button);
    option.text = button->text();
    const QRect room
        = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // With this flag the ampersand is not measured as a character: "&zurück" takes the width of
    // "zurück".
    const QSize caption = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    EXPECT_LE(caption.width(), room.width());
    EXPECT_LE(caption.height(), room.height());
}

TEST_F(InfoformLookTest, TextCannotBeEditedAndScrollsVertically)
{
    const QString before = text->toPlainText();
    EXPECT_TRUE(text->isReadOnly());
    // The keys go to the focused box, so the unchanged text shows that it refuses typing and both
    // ways of deleting.
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("xyz"));
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->toPlainText(), before);

    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(text->verticalScrollBar()->isVisible());
    // Above zero means that the text is taller than the box. Otherwise the scroll value after the
    // jump to the end would stay 0.
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
    // The keys reach the end of the text, and the box scrolls down to show it.
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(text->textCursor().atEnd());
    EXPECT_GT(text->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(text->viewport()->rect().contains(text->cursorRect()));
}

TEST_F(InfoformLookTest, EveryLineOfTheTextShowsWholeOnOneRow)
{
    QAbstractTextDocumentLayout *layout = text->document()->documentLayout();
    // The document keeps its margin on the left and the right, so twice the margin is lost from
    // the viewport's width.
    const qreal room = text->viewport()->width() - 2 * text->document()->documentMargin();
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        // Lays the block out, as painting it would.
        layout->blockBoundingRect(block);
        // Guards lineAt(0) below. The two checks after it complement each other: a wrapped line
        // gives a count above 1, while an overlong line with wrapping off keeps the count at 1 but
        // exceeds the room.
        ASSERT_GE(block.layout()->lineCount(), 1);
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
        EXPECT_LE(block.layout()->lineAt(0).naturalTextWidth(), room) << block.text().toStdString();
    }
}

TEST_F(InfoformLookTest, TextStandsAtTheFormsSizeInTheFormsFace)
{
    EXPECT_EQ(text->font().pointSizeF(), 8.25);
    EXPECT_EQ(text->font().weight(), QFont::Normal);
    // QFontInfo names the font really in use, where font().family() would repeat the requested
    // name even if another had been substituted.
    EXPECT_EQ(QFontInfo(text->font()).family(), QStringLiteral("Liberation Sans"));
    // Every word of the help text is shown, in its order.
    EXPECT_EQ(text->toPlainText().simplified(),
        helpText().replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified());
}

// A command and a file name stand whole on one line, as they are typed.
TEST_F(InfoformLookTest, QuotedNamesAndCommandsAreNotBrokenAcrossLines)
{
    const QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
    // The quotation marks are outside ASCII, so the literals have to be decoded as UTF-8 before
    // the search.
    for (const char *quoted : { "„tarvolin --wiederherstellen“", "„Meine Text Datei.txt“",
             "„nicht bearbeitete Dateien“", "„Go !“", "„Leerzeichen weg“" }) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.contains(QString::fromUtf8(quoted));
        })) << quoted;
    }
}

TEST_F(InfoformLookTest, TextHasTheFiveSectionsInOrderInShortLines)
{
    const QString shown = text->toPlainText();
    EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
    const QStringList lines = shown.split(QLatin1Char('\n'));

    const QStringList headings = { QStringLiteral("Allgemeines:"),
        QStringLiteral("Noch ein Hinweis:"), QStringLiteral("Bedienung:"),
        QStringLiteral("Kontakt:"), QStringLiteral("Das Kleingedruckte:") };
    qsizetype previous = -1;
    for (const QString &heading : headings) {
        // Matches whole lines, so a heading's words within a sentence do not count.
        const qsizetype at = lines.indexOf(heading);
        ASSERT_GE(at, 0) << heading.toStdString();
        EXPECT_GT(at, previous) << heading.toStdString();
        previous = at;
    }
    EXPECT_EQ(lines.first(), headings.first());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 92) << lines[i].toStdString();
        if (lines[i].isEmpty()) {
            ASSERT_LT(i + 1, lines.size());
            EXPECT_TRUE(headings.contains(lines[i + 1]))
                << "empty line before " << lines[i + 1].toStdString();
        } else if (i > 0 && headings.contains(lines[i])) {
            EXPECT_TRUE(lines[i - 1].isEmpty())
                << "no empty line before " << lines[i].toStdString();
        }
    }
}

// One case for linesForWidth: the lines given, and the lines expected back.
struct LayoutRow
{
    const char *name;
    std::vector<const char *> lines;
    std::vector<const char *> laidOut;
};

// Decoding matters for the widths too: an opening quotation mark is three bytes in UTF-8 but one
// character in a QString.
QStringList listOf(const std::vector<const char *> &lines)
{
    QStringList list;
    for (const char *line : lines) {
        list.append(QString::fromUtf8(line));
    }
    return list;
}

void PrintTo(const LayoutRow &row, std::ostream *os)
{
    *os << row.name;
}

class HelpTextLayout : public testing::TestWithParam<LayoutRow>
{
};

// Each character one unit wide, in a box ten wide.
TEST_P(HelpTextLayout, BreaksOnlyWhatDoesNotFit)
{
    // Stands in for font metrics, so the expected breaks can be counted by hand and do not depend
    // on installed fonts.
    const auto width = [](const QString &line) { return qreal(line.size()); };
    EXPECT_EQ(linesForWidth(listOf(GetParam().lines), 10, width), listOf(GetParam().laidOut));
}

// For example, "aaa bbb ccc" is 11 wide, so "ccc" moves down and joins "dd" as "ccc dd". "abcde
// fghi" is exactly 10 and stays. In "abc „de fg“ h" the quote would end at 11, so it moves down
// whole, blank included, and "„de fg“ h" is 9 wide.
INSTANTIATE_TEST_SUITE_P(Rows, HelpTextLayout,
    testing::Values(LayoutRow { "fitting_lines_stay", { "Kopf:", "ab cd", "", "ef" },
                        { "Kopf:", "ab cd", "", "ef" } },
        LayoutRow { "exactly_the_width_stays", { "abcde fghi" }, { "abcde fghi" } },
        LayoutRow {
            "rest_goes_before_the_next_line", { "aaa bbb ccc", "dd" }, { "aaa bbb", "ccc dd" } },
        LayoutRow { "rest_runs_on_until_it_fits", { "aaa bbb ccc", "dddd eeee", "f" },
            { "aaa bbb", "ccc dddd", "eeee f" } },
        LayoutRow { "rest_stops_at_the_paragraph_end", { "aaa bbb ccc ddd eee", "", "Kopf:" },
            { "aaa bbb", "ccc ddd", "eee", "", "Kopf:" } },
        LayoutRow { "rest_of_the_last_line", { "aaa bbb ccc" }, { "aaa bbb", "ccc" } },
        LayoutRow { "a_word_wider_than_the_box", { "abcdefghijkl mn" }, { "abcdefghijkl mn" } },
        LayoutRow { "a_wide_word_after_others", { "ab abcdefghijkl" }, { "ab", "abcdefghijkl" } },
        LayoutRow { "a_quote_stays_whole", { "abc „de fg“ h" }, { "abc", "„de fg“ h" } },
        LayoutRow { "a_quote_wider_than_the_box", { "a „bc de fg hi“" }, { "a", "„bc de fg hi“" } },
        LayoutRow { "after_a_quote", { "„a b“ cd ef" }, { "„a b“ cd", "ef" } }),
    [](const testing::TestParamInfo<LayoutRow> &info) { return std::string(info.param.name); });

using HelpText = test::WidgetTest;

TEST_F(HelpText, EndsItsLinesWithCarriageReturnAndLineFeed)
{
    const QString text = helpText();
    // Equal counts mean that no line feed stands without its carriage return, and the next line
    // checks the reverse. A text such as "a\r\nb\n" would give 1 against 2 here.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(QLatin1Char('\n')));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(QLatin1Char('\r')));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    // About 2,900 characters, and the paragraph on the site's references and their mending.
    EXPECT_GE(text.size(), 2600);
    EXPECT_LE(text.size(), 3750);
}

TEST_F(HelpText, NamesWhatThePersonNeedsToKnow)
{
    const QString text = helpText();
    // The phrases are sought in the raw text with its line ends, so rewrapping the help text in
    // the middle of one makes this fail.
    for (const char *phrase :
        { "*.jpg", "*.tif", "samt Endung", "Mit_Leerzeichen.log", "Meine Textdatei.txt",
            "Meine Text Datei.txt", "MeineTextDatei.txt", "Go !", "von der Sie Tarvolin haben",
            "Fensterrahmen", "Haftung", "~/.local/state/tarvolin" }) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase;
    }
    // Each mode by its option's caption, as the frame shows it.
    for (const RenameMode mode : allModes) {
        // The ampersand marks the accelerator key and is not part of the visible caption, so
        // "&klein" would be sought as „klein“. Looping over allModes makes a mode added there fail
        // until the help text names it.
        const QString caption = u'„' + optionCaption(mode).remove(u'&') + u'“';
        EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
    }
    // The way back: the undo's keys, the restore and the references' commands.
    for (const char *phrase :
        { "Strg+Z macht nach Rückfrage den letzten Lauf", "„tarvolin --wiederherstellen“",
            "„tarvolin --verweise ORDNER“", "„--verweise-anpassen“" }) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase;
    }
    // Where the log goes, and that the frame does not close the window.
    EXPECT_TRUE(text.contains(QStringLiteral("„Mit_Leerzeichen.log“ im Ordner des Programms")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("über den Fensterrahmen lässt es sich nicht schließen")));
    // The warning against removing blanks stands in capitals.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        // Comparing with toUpper() lets digits and punctuation pass. A line with "ß" would not
        // match, since its upper case is "SS".
        return line.contains(QStringLiteral("LEERZEICHEN")) && line == line.toUpper();
    }));
    // No address of anyone: the project's tracker is the one place named.
    EXPECT_FALSE(text.contains(QLatin1Char('@')));
    EXPECT_FALSE(text.contains(QStringLiteral("http")));
    EXPECT_FALSE(text.contains(QStringLiteral("www.")));
}

} // namespace
} // namespace tarvolin
