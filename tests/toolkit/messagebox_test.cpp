/*
 * Opens real message boxes and checks their texts, buttons, icons and answers. A box blocks its
 * caller until it is closed, so each test first creates a ModalAnswerer, queues answers or actions
 * on it where needed, and only then opens the box; afterwards it reads from seen() what was shown
 * and pressed. Tables of named rows drive the tests that repeat one check with different values.
 * The last tests turn to the answerer itself, using a plain dialog.
 */
#include "toolkit/messagebox.h"

#include "support/modalanswerer.h"
#include "support/widgettest.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

// Shows texts in failure messages as text rather than as bytes.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tarvolin {
namespace {

using test::ModalAnswerer;
using test::SeenModal;
using testing::UnorderedElementsAre;

using Boxes = test::WidgetTest;

// The common fixture for the tables. A row type needs a member called name for rowName and a
// PrintTo for readable failures.
template <typename Row> class BoxRows : public Boxes, public testing::WithParamInterface<Row>
{
};

template <typename Row> std::string rowName(const testing::TestParamInfo<Row> &info)
{
    // The name becomes part of the test's name, so it must be unique within its table and consist
    // of ASCII letters, digits and underscores.
    return info.param.name;
}

struct TitleRow
{
    friend void PrintTo(const TitleRow &row, std::ostream *out) { *out << row.name; }

    const char *name;
    const char *given;
    const char *shown;
};

const TitleRow titleRows[] = {
    { "none_given_shows_the_program_name", "", "Tarvolin" },
    { "given_is_shown", "Hinweis zu Wiederherstellung", "Hinweis zu Wiederherstellung" },
};

using Title = BoxRows<TitleRow>;

TEST_P(Title, IsShownOnNoticeAndQuestion)
{
    ModalAnswerer answerer;
    const QString title = QString::fromUtf8(GetParam().given);
    showMessageBox(nullptr, QStringLiteral("Text"), MessageIcon::None, title);
    // With nothing queued, the answerer closes both boxes through their default buttons.
    askYesNo(nullptr, QStringLiteral("Text"), MessageIcon::None, title);

    ASSERT_EQ(answerer.seen().size(), 2);
    EXPECT_EQ(answerer.seen()[0].title, QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(answerer.seen()[1].title, QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Rows, Title, testing::ValuesIn(titleRows), rowName<TitleRow>);

struct TextRow
{
    friend void PrintTo(const TextRow &row, std::ostream *out) { *out << row.name; }

    const char *name;
    const char *given;
    const char *shown;
};

// A lone carriage return becomes a line feed, and a carriage return with a line feed becomes one
// line feed, not two. Markup has to reach the screen as typed, because file names may contain it.
const TextRow textRows[] = {
    { "carriage_return_starts_a_new_line",
        "Es wurden nicht alle Dateien bearbeitet\rEs existiert "
        "schon eine gleichnamige Datei.",
        "Es wurden nicht alle Dateien bearbeitet\nEs existiert schon eine gleichnamige Datei." },
    { "leading_carriage_return", "\rEs existiert schon eine gleichnamige Datei.",
        "\nEs existiert schon eine gleichnamige Datei." },
    { "carriage_return_and_line_feed_make_one_break", "Zeile eins\r\nZeile zwei",
        "Zeile eins\nZeile zwei" },
    { "two_carriage_returns_leave_an_empty_line", "oben\r\runten", "oben\n\nunten" },
    { "markup_in_a_file_name_stays_text", "C:/<b>Ordner</b>/a&b.txt", "C:/<b>Ordner</b>/a&b.txt" },
    { "umlauts_are_kept", "Aktion durchführen?", "Aktion durchführen?" },
};

using Text = BoxRows<TextRow>;

TEST_P(Text, IsShownWithItsLineBreaks)
{
    ModalAnswerer answerer;
    QString labelText;
    // Stays empty if the label is not found, so the comparison below fails instead of passing by a
    // start value.
    std::optional<Qt::TextFormat> labelFormat;
    // The label exists only while the box is open, so it is read inside the action.
    // "qt_msgbox_label" is the name that QMessageBox gives to its text label.
    answerer.act([&](QWidget *box) {
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            labelText = label->text();
            labelFormat = label->textFormat();
        }
        box->close();
    });
    showMessageBox(nullptr, QString::fromUtf8(GetParam().given), MessageIcon::Information, {});

    const QString shown = QString::fromUtf8(GetParam().shown);
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen()[0].text, shown);
    EXPECT_EQ(labelText, shown);
    // Without the plain format, Qt could take a name such as "<b>Ordner</b>" for rich text and
    // swallow the tags.
    EXPECT_EQ(labelFormat, Qt::PlainText);
}

INSTANTIATE_TEST_SUITE_P(Rows, Text, testing::ValuesIn(textRows), rowName<TextRow>);

TEST_F(Boxes, NoticeHasOneOkButtonThatIsTheDefault)
{
    ModalAnswerer answerer;
    showMessageBox(nullptr, QStringLiteral("Fertig"), MessageIcon::Information, {});

    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_TRUE(answerer.seen()[0].isMessageBox);
    EXPECT_EQ(answerer.seen()[0].buttons, QStringList({ QStringLiteral("OK") }));
    EXPECT_EQ(answerer.seen()[0].defaultButton, QStringLiteral("OK"));
    EXPECT_EQ(answerer.seen()[0].pressed, QStringLiteral("OK"));
}

TEST_F(Boxes, QuestionHasGermanYesAndNoWithYesTheDefault)
{
    ModalAnswerer answerer;
    askYesNo(nullptr, QStringLiteral("Aktion durchführen?"), MessageIcon::Stop, {});

    ASSERT_EQ(answerer.seen().size(), 1);
    // Compared without regard to order, since the style of the platform decides which button comes
    // first.
    EXPECT_THAT(answerer.seen()[0].buttons,
        UnorderedElementsAre(QStringLiteral("Ja"), QStringLiteral("Nein")));
    EXPECT_EQ(answerer.seen()[0].defaultButton, QStringLiteral("Ja"));
}

// How a person answers the question, and what the program reads.
struct AnswerRow
{
    friend void PrintTo(const AnswerRow &row, std::ostream *out) { *out << row.name; }

    const char *name;
    std::optional<Qt::Key> key;
    const char *button; // pressed by text where no key is given; nullptr: close the box
    bool leftAlone; // no answer queued: the answerer's default
    int expected;
    const char *pressed;
};

// The first three rows use keys, the next two press a button by its text. Then the box is closed
// through its frame, which counts as "Nein", and in the last row the answerer is left to its
// default.
const AnswerRow answerRows[] = {
    { "enter_answers_yes", Qt::Key_Return, nullptr, false, answerYes, "Ja" },
    { "keypad_enter_answers_yes", Qt::Key_Enter, nullptr, false, answerYes, "Ja" },
    { "escape_answers_no", Qt::Key_Escape, nullptr, false, answerNo, "Nein" },
    { "ja_answers_yes", std::nullopt, "Ja", false, answerYes, "Ja" },
    { "nein_answers_no", std::nullopt, "Nein", false, answerNo, "Nein" },
    { "close_box_answers_no", std::nullopt, nullptr, false, answerNo, "Nein" },
    { "default_button_answers_yes", std::nullopt, nullptr, true, answerYes, "Ja" },
};

using Answer = BoxRows<AnswerRow>;

TEST_P(Answer, IsReadAsYesOrNo)
{
    const AnswerRow &row = GetParam();
    ModalAnswerer answerer;
    // A key goes before a button text, and a row with neither closes the box unless leftAlone is
    // set. In that last case nothing is queued.
    if (row.key) {
        answerer.pressKey(*row.key);
    } else if (row.button) {
        answerer.pressButton(QString::fromUtf8(row.button));
    } else if (!row.leftAlone) {
        answerer.act([](QWidget *box) { box->close(); });
    }

    const int answer = askYesNo(nullptr, QStringLiteral("Aktion durchführen?"), MessageIcon::Stop,
        QStringLiteral("Aktion Leerzeichen entfernen"));

    EXPECT_EQ(answer, row.expected);
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen()[0].pressed, QString::fromUtf8(row.pressed));
}

INSTANTIATE_TEST_SUITE_P(Rows, Answer, testing::ValuesIn(answerRows), rowName<AnswerRow>);

struct IconRow
{
    friend void PrintTo(const IconRow &row, std::ostream *out) { *out << row.name; }

    const char *name;
    MessageIcon given;
    QMessageBox::Icon shown;
};

// Stop is shown with the icon that Qt calls Critical.
const IconRow iconRows[] = {
    { "none", MessageIcon::None, QMessageBox::NoIcon },
    { "information", MessageIcon::Information, QMessageBox::Information },
    { "stop", MessageIcon::Stop, QMessageBox::Critical },
};

using Icon = BoxRows<IconRow>;

TEST_P(Icon, IsShownOnNoticeAndQuestion)
{
    ModalAnswerer answerer;
    showMessageBox(nullptr, QStringLiteral("Text"), GetParam().given, {});
    askYesNo(nullptr, QStringLiteral("Text"), GetParam().given, {});

    ASSERT_EQ(answerer.seen().size(), 2);
    EXPECT_EQ(answerer.seen()[0].icon, GetParam().shown);
    EXPECT_EQ(answerer.seen()[1].icon, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, Icon, testing::ValuesIn(iconRows), rowName<IconRow>);

// The icon is a picture: a screen reader learns what it stands for by its name.
TEST_F(Boxes, IconHasANameForScreenReaders)
{
    // MessageIcon::None is left out because there is no picture to name.
    for (const auto &[icon, name] : { std::pair { MessageIcon::Information, "Information" },
             std::pair { MessageIcon::Stop, "Stopp" } }) {
        ModalAnswerer answerer;
        QString heard;
        answerer.act([&](QWidget *box) {
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"))) {
                QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(label);
                // Without an accessible interface heard stays empty, and the comparison fails with
                // a readable text instead of a crash.
                heard = reader ? reader->text(QAccessible::Name) : QString();
            }
            box->close();
        });
        showMessageBox(nullptr, QStringLiteral("Text"), icon, {});
        EXPECT_EQ(heard, QString::fromUtf8(name));
    }
}

// The refusal to close through the frame: each of its lines stands whole on a line of the box.
TEST_F(Boxes, LinesOfAMessageAreNotBrokenAgain)
{
    // Three carriage returns make four lines.
    const QString text = QStringLiteral(
        "Hallo!\rIch würde mich ja gerne beenden, aber....\rDer sture Programmierer will, dass "
        "Sie auf den 'ENDE'- Button drücken.\rSo was aber auch.. ;-))");
    ModalAnswerer answerer;
    int rows = 0;
    answerer.act([&](QWidget *box) {
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            // The whole number of text lines that fit the label's height. If one of the four lines
            // were wrapped, the label would be taller and the result would be 5 or more.
            rows = label->height() / label->fontMetrics().lineSpacing();
        }
        box->close();
    });
    showMessageBox(nullptr, text, MessageIcon::Information,
        QStringLiteral("eine völlig überflüssige Meldung"));
    EXPECT_EQ(rows, 4);
}

TEST_F(Boxes, BoxBelongsToItsParentWindowAndBlocksIt)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Hauptfenster"));
    window.show();
    ModalAnswerer answerer;
    QWidget *parentSeen = nullptr;
    bool windowBlocked = false;
    // Parent and modality are noted while the box is open; once showMessageBox has returned there
    // is no box left to ask.
    answerer.act([&](QWidget *box) {
        parentSeen = box->parentWidget();
        windowBlocked = QApplication::activeModalWidget() == box && box->isModal();
        box->close();
    });

    showMessageBox(&window, QStringLiteral("Text"), MessageIcon::None, {});

    EXPECT_EQ(parentSeen, &window);
    EXPECT_TRUE(windowBlocked);
}

// The answerer itself, on modal windows that are not message boxes.
class Probe : public QDialog
{
public:
    // A modal window with a single button that accepts it, so the result of exec() tells whether
    // the button was really pressed. The ampersand makes Alt+W its accelerator.
    Probe()
    {
        setObjectName(QStringLiteral("probe"));
        setWindowTitle(QStringLiteral("Probe"));
        auto *layout = new QVBoxLayout(this);
        auto *next = new QPushButton(QStringLiteral("&Weiter"), this);
        layout->addWidget(next);
        connect(next, &QPushButton::clicked, this, &QDialog::accept);
    }
};

TEST_F(Boxes, AnswererPressesAButtonOfAnyModalWindowByItsText)
{
    ModalAnswerer answerer;
    // The text is matched with its ampersand, as the button itself reports it.
    answerer.pressButton(QStringLiteral("&Weiter"));

    Probe probe;
    EXPECT_EQ(probe.exec(), QDialog::Accepted);
    ASSERT_EQ(answerer.seen().size(), 1);
    const SeenModal &seen = answerer.seen()[0];
    EXPECT_FALSE(seen.isMessageBox);
    EXPECT_EQ(seen.className, QStringLiteral("QDialog")); // Probe has no meta-object of its own
    EXPECT_EQ(seen.objectName, QStringLiteral("probe"));
    EXPECT_EQ(seen.title, QStringLiteral("Probe"));
}

TEST_F(Boxes, AnswererPressesAnAcceleratorInAnyModalWindow)
{
    ModalAnswerer answerer;
    answerer.pressKey(Qt::Key_W, Qt::AltModifier);

    Probe probe;
    EXPECT_EQ(probe.exec(), QDialog::Accepted);
    EXPECT_EQ(answerer.seen().size(), 1);
}

// A dialog that is no message box is closed rather than confirmed when nothing is queued, so
// exec() returns Rejected although the button would accept.
TEST_F(Boxes, AnswererClosesAModalWindowLeftWithoutAnswer)
{
    ModalAnswerer answerer;
    Probe probe;
    EXPECT_EQ(probe.exec(), QDialog::Rejected);
    EXPECT_EQ(answerer.seen().size(), 1);
}

TEST_F(Boxes, AnswererAnswersABoxThatAnActionBringsUp)
{
    ModalAnswerer answerer;
    int question = 0;
    // The question opens while the dialog is still up, so the answerer must handle a second modal
    // window from within its own action.
    answerer.act([&](QWidget *dialog) {
        question = askYesNo(dialog, QStringLiteral("Wirklich?"), MessageIcon::None, {});
        dialog->close();
    });
    // Answers are used in the order they were queued: the action goes to the dialog and this one
    // to the question it opens. It has to be queued before exec(), which blocks.
    answerer.pressButton(QStringLiteral("Nein"));

    Probe probe;
    probe.exec();

    EXPECT_EQ(question, answerNo);
    ASSERT_EQ(answerer.seen().size(), 2);
    EXPECT_EQ(answerer.seen()[1].text, QStringLiteral("Wirklich?"));
    EXPECT_EQ(answerer.seen()[1].pressed, QStringLiteral("Nein"));
}

TEST_F(Boxes, AnswererWaitsForABoxThatComesLater)
{
    ModalAnswerer answerer;
    int answer = 0;
    // The timer fires only once an event loop runs, so there is no box yet when the wait below
    // begins.
    QTimer::singleShot(50,
        [&answer] { answer = askYesNo(nullptr, QStringLiteral("Später"), MessageIcon::None, {}); });

    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen()[0].text, QStringLiteral("Später"));
    // When the wait returns, the box has been not only seen but also answered with its default
    // button.
    EXPECT_EQ(answer, answerYes);
}

} // namespace
} // namespace tarvolin
