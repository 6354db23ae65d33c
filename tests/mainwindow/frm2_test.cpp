#include "mainwindow/frm2.h"

#include "platform/drives.h"
#include "platform/permissionguard.h"
#include "platform/toolkit/dirlistbox.h"
#include "platform/toolkit/drivelistbox.h"
#include "platform/toolkit/filelistbox.h"
#include "platform/toolkit/sortedlistbox.h"
#include "support/environmentguard.h"
#include "support/fatmount.h"
#include "support/fixedclock.h"
#include "support/modalanswerer.h"
#include "support/tempdir.h"
#include "support/widgettest.h"
#include "support/windowdriver.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

const QString optkleinTitle = QStringLiteral(
    " alle Dateien eines Ordners in Kleinbuchstaben schreiben       (Tarvolin-Projekt)   V 1.2");
const QString optgroßTitle = QStringLiteral(
    " alle Dateien eines Ordners in Großbuchstaben schreiben       (Tarvolin-Projekt)   V 1.2");
const QString optspaceTitle = QStringLiteral(
    " aus allen Dateien eines Ordners die Leerzeichen entfernen    (Tarvolin-Projekt)   V 1.2");
const QString header
    = QStringLiteral("[Auflistung der Dateien,aus denen Leerzeichen entfernt wurden]\r\n"
                     "[Datum]       [Zeit]        [Pfad und Originalname]\r\n");

// The real window on real folders: it starts in work, its program folder is programDir.
class Frm2Test : public test::WidgetTest
{
protected:
    test::TempDir programDir;
    test::TempDir work;
    test::FixedClock clock;
    std::unique_ptr<test::WindowDriver> driver;
    frm2 *window = nullptr;

    void start()
    {
        driver = std::make_unique<test::WindowDriver>(clock, programDir.path(), work.path());
        window = &driver->window();
    }

    template <typename T> T *control(const char *name) const { return driver->control<T>(name); }

    QString caption(const char *name) const { return control<QLabel>(name)->text(); }

    // Clicks the folder list's entry for path, as a person does.
    void clickFolder(const QByteArray &path) { driver->clickFolder(path); }

    Names files() const { return driver->files(); }

    Names failures() const { return driver->failures(); }
};

TEST_F(Frm2Test, StartsInTheCurrentFolderWithGoDisabled)
{
    work.createFile("b.txt");
    work.createFile("A.txt");
    work.createFile(".versteckt");
    work.createFolder("Unterordner");
    test::ModalAnswerer answerer;
    start();

    EXPECT_EQ(window->windowTitle(), optkleinTitle);
    EXPECT_EQ(caption("lblgesamt"), QStringLiteral(" 2"));
    EXPECT_EQ(caption("xvony"), QStringLiteral("0 von "));
    EXPECT_EQ(caption("Label2"), QStringLiteral("bearbeitet:"));
    EXPECT_EQ(caption("Statuszeile"), QStringLiteral("Wählen Sie zuerst einen Ordner aus."));
    EXPECT_FALSE(control<QPushButton>("cmdgo")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>("optklein")->isChecked());
    EXPECT_EQ(files(), Names({ "A.txt", "b.txt" }));
    EXPECT_TRUE(window->state().pfad.isEmpty());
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
    for (const QSize &size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        sizes << size.width();
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, QList<int>({ 16, 22, 24, 32, 48, 64, 128, 256 }));
    // The folder's outline at the bottom, in the colour of the old icon's.
    EXPECT_EQ(icon.pixmap(256).toImage().pixelColor(128, 231), QColor(0xa0, 0x5a, 0x00));
}

TEST_F(Frm2Test, LeavesAnExistingLogAlone)
{
    programDir.createFile("Mit_Leerzeichen.log", "alte Zeilen\r\n");
    start();
    EXPECT_EQ(programDir.content("Mit_Leerzeichen.log"), QByteArray("alte Zeilen\r\n"));
}

// Where the program's folder cannot be written (a system-wide install), the log goes to the user's
// state folder, made at start with its header, and the restore notice names it there.
TEST_F(Frm2Test, LogInTheStateFolderWhereTheProgramFolderIsReadOnly)
{
    const test::TempDir state;
    const test::EnvironmentGuard xdg("XDG_STATE_HOME", state.path());
    const auto restore = qScopeGuard([&] { ::chmod(programDir.path().constData(), 0755); });
    ASSERT_EQ(::chmod(programDir.path().constData(), 0555), 0);
    const test::PermissionGuard guard;
    const QByteArray ordner = work.createFolder("Ordner");
    test::createFileIn(ordner, "a b");
    test::ModalAnswerer answerer;
    start();
    const QByteArray logPath = state.path() + "tarvolin/Mit_Leerzeichen.log";
    EXPECT_EQ(QString::fromLatin1(test::contentOf(logPath)), header);
    EXPECT_TRUE(answerer.seen().isEmpty());

    clickFolder(ordner);
    control<QRadioButton>("optspace")->click();
    QTest::mouseClick(control<QPushButton>("cmdgo"), Qt::LeftButton);
    ASSERT_TRUE(answerer.waitForSeen(2));
    EXPECT_EQ(answerer.seen().at(1).text,
        QStringLiteral("Die von Leerzeichen befreiten Dateien wurden im Logbuch\n")
            + QString::fromLocal8Bit(logPath)
            + QStringLiteral("\nmit ihren Originalnamen gespeichert."));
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
    start();
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().at(0).text, QStringLiteral("Fehler beim Erstellen des Logbuches"));
    EXPECT_EQ(programDir.entries(), Names());
    EXPECT_EQ(state.entries(), Names());
}

TEST_F(Frm2Test, EveryControlIsWholeInsideTheWindow)
{
    start();
    for (const char *name :
        { "Drive1", "Dir1", "filebox", "Label2", "xvony", "lblgesamt", "listfehler", "Label1",
            "Line1", "Frame1", "Statuszeile", "cmdinfo", "cmdgo", "cmdzurück" }) {
        const QWidget *widget = control<QWidget>(name);
        EXPECT_TRUE(window->rect().contains(widget->geometry())) << name;
    }
    for (const char *name : { "optgroß", "optklein", "optspace", "cmdinfo", "cmdgo", "cmdzurück",
             "Label2", "Statuszeile" }) {
        const QWidget *widget = control<QWidget>(name);
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << name << " cut off";
    }
    EXPECT_EQ(control<QWidget>("cmdgo")->toolTip(), QStringLiteral("Fange an !!"));
    EXPECT_EQ(control<QWidget>("optspace")->toolTip(),
        QStringLiteral("entfernt (unwiderruflich) Leerzeichen "));
    EXPECT_FALSE(window->windowIcon().isNull());
}

struct TitleRow
{
    const char *option;
    QString title;
};

class Frm2Titles : public Frm2Test, public testing::WithParamInterface<TitleRow>
{
};

TEST_P(Frm2Titles, OptionChangesOnlyTheTitle)
{
    work.createFile("a b.txt");
    start();
    control<QRadioButton>("optspace")->click();
    control<QRadioButton>(GetParam().option)->click();
    EXPECT_EQ(window->windowTitle(), GetParam().title);
    EXPECT_EQ(work.entries(), Names({ "a b.txt" }));
}

INSTANTIATE_TEST_SUITE_P(Options, Frm2Titles,
    testing::Values(TitleRow { "optklein", optkleinTitle }, TitleRow { "optgroß", optgroßTitle },
        TitleRow { "optspace", optspaceTitle }),
    [](const testing::TestParamInfo<TitleRow> &info) {
        return info.param.option == std::string("optgroß") ? std::string("optgross")
                                                           : std::string(info.param.option);
    });

TEST_F(Frm2Test, CloseThroughTheFrameIsRefusedEveryTime)
{
    start();
    test::ModalAnswerer answerer;
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->close());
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
    QTimer::singleShot(0, control<QPushButton>("cmdzurück"), &QPushButton::click);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(answerer.seen().isEmpty());
}

TEST_F(Frm2Test, SystemEndClosesWithoutAMessage)
{
    start();
    test::ModalAnswerer answerer;
    window->endBySystem();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(answerer.seen().isEmpty());
}

TEST_F(Frm2Test, FolderClickEnablesGoAndShowsTheFolder)
{
    const QByteArray bilder = work.createFolder("Bilder");
    test::createFileIn(bilder, "x.txt");
    test::createFileIn(bilder, "y.txt");
    start();
    clickFolder(bilder);

    EXPECT_TRUE(control<QPushButton>("cmdgo")->isEnabled());
    EXPECT_EQ(window->state().pfad, bilder);
    EXPECT_EQ(control<DirListBox>("Dir1")->path(), bilder.chopped(1));
    EXPECT_EQ(files(), Names({ "x.txt", "y.txt" }));
    EXPECT_EQ(caption("lblgesamt"), QStringLiteral(" 2"));
    EXPECT_EQ(caption("xvony"), QStringLiteral("0 von "));
    const QString shown = caption("Statuszeile");
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Bilder/"))) << shown.toStdString();
    EXPECT_LE(shown.size(), 31);
}

TEST_F(Frm2Test, RootHasOneSeparator)
{
    start();
    clickFolder("/");
    EXPECT_EQ(window->state().pfad, QByteArray("/"));
    EXPECT_EQ(caption("Statuszeile"), QStringLiteral("/"));
}

TEST_F(Frm2Test, BlankRunThroughTheWindow)
{
    const QByteArray bilder = work.createFolder("Bilder");
    for (const char *name : { "Meine Text Datei.txt", "Meine Textdatei.txt", "Bild 1.JPG", "ok" }) {
        test::createFileIn(bilder, name, name);
    }
    start();
    clickFolder(bilder);
    control<QRadioButton>("optspace")->click();

    test::ModalAnswerer answerer;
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
    const Names renamed = { "Bild1.JPG", "MeineTextDatei.txt", "MeineTextdatei.txt", "ok" };
    EXPECT_EQ(test::entriesOf(bilder), renamed);
    EXPECT_EQ(files(), renamed);
    EXPECT_EQ(caption("xvony"), QStringLiteral(" 3 von "));
    EXPECT_EQ(caption("lblgesamt"), QStringLiteral(" 4"));
    EXPECT_EQ(QString::fromLatin1(programDir.content("Mit_Leerzeichen.log")),
        header + QStringLiteral("07.03.2026    09:05         ") + QString::fromLocal8Bit(bilder)
            + QStringLiteral("Bild 1.JPG\r\n07.03.2026    09:05         ")
            + QString::fromLocal8Bit(bilder)
            + QStringLiteral("Meine Text Datei.txt\r\n07.03.2026    09:05         ")
            + QString::fromLocal8Bit(bilder) + QStringLiteral("Meine Textdatei.txt\r\n"));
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
    control<QPushButton>("cmdgo")->click();
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().size(), 1);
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
            QCoreApplication::postEvent(go,
                new QMouseEvent(type, go->rect().center(), go->mapToGlobal(go->rect().center()),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
    go->click();
    QTest::qWait(100); // gives a wrongly started second run the chance to show its question
    QStringList titles;
    for (const test::SeenModal &seen : answerer.seen()) {
        titles << seen.title;
    }
    EXPECT_EQ(titles,
        QStringList({ QStringLiteral("Aktion Leerzeichen entfernen"),
            QStringLiteral("Hinweis zu Wiederherstellung") }));
    EXPECT_EQ(test::entriesOf(ordner), Names({ "ab" }));
}

TEST_F(Frm2Test, DriveChangeAloneLeavesGoDisabled)
{
    start();
    auto *drives = control<DriveListBox>("Drive1");
    const QByteArray laufwerk = work.createFolder("Laufwerk");
    drives->setDrives({ Drive { "/", QStringLiteral("/") },
        Drive { laufwerk, QString::fromLocal8Bit(laufwerk) } });
    drives->setDrive(laufwerk);
    EXPECT_EQ(window->state().pfad, laufwerk);
    EXPECT_EQ(control<DirListBox>("Dir1")->path(), laufwerk.chopped(1));
    EXPECT_FALSE(control<QPushButton>("cmdgo")->isEnabled());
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
    const QByteArray before = control<DirListBox>("Dir1")->path();
    fat.endDaemon();

    test::ModalAnswerer answerer;
    drives->setDrive(fat.path());
    ASSERT_TRUE(answerer.waitForSeen(1));
    QTest::qWait(50); // a second message would come up within this
    ASSERT_EQ(answerer.seen().size(), 1);
    EXPECT_EQ(answerer.seen().at(0).text, QStringLiteral("Kein Zugriff auf Datenträger möglich!"));
    EXPECT_EQ(answerer.seen().at(0).title, QStringLiteral("Tarvolin"));
    EXPECT_EQ(answerer.seen().at(0).icon, QMessageBox::NoIcon);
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
    ASSERT_TRUE(dir->setPath(fat.path()).ok());
    fat.endDaemon();

    test::ModalAnswerer answerer;
    clickFolder(inner);
    ASSERT_TRUE(answerer.waitForSeen(1));
    EXPECT_EQ(answerer.seen().at(0).text, QStringLiteral("Kein Zugriff auf Datenträger möglich!"));
    EXPECT_TRUE(control<QPushButton>("cmdgo")->isEnabled());
    EXPECT_NE(dir->path(), inner.chopped(1));
    EXPECT_FALSE(dir->path().startsWith(fat.path()));
}

// What the file list tells of its entry at row: its tooltip as shown on hover, the description
// a screen reader reads, and whether it carries the mark.
struct Eintrag
{
    QString tooltip;
    QString beschreibung;
    bool markiert = false;

    friend bool operator==(const Eintrag &, const Eintrag &) = default;
    friend void PrintTo(const Eintrag &e, std::ostream *os)
    {
        *os << e.tooltip.toStdString() << " | " << e.beschreibung.toStdString()
            << (e.markiert ? " | marked" : "");
    }
};

Eintrag eintrag(FileListBox &box, int row)
{
    const QModelIndex index = box.model()->index(row, 0);
    box.scrollTo(index);
    const QPoint at = box.visualRect(index).center();
    QHelpEvent hover(QEvent::ToolTip, at, box.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(box.viewport(), &hover);
    Eintrag e;
    e.tooltip = QToolTip::text();
    QToolTip::hideText();
    // The screen reader's own view of it is the end-to-end tests' business.
    e.beschreibung = index.data(Qt::AccessibleDescriptionRole).toString();
    const bool sign = !index.data(Qt::DecorationRole).value<QPixmap>().isNull();
    const bool colour = index.data(Qt::BackgroundRole).isValid();
    EXPECT_EQ(sign, colour) << "the mark is a sign and a colour together";
    e.markiert = sign && colour;
    return e;
}

TEST_F(Frm2Test, FileListForetellsEachFileAndFollowsTheMode)
{
    const QByteArray ordner = work.createFolder("Ordner");
    for (const char *name : { "A.txt", "a.txt", "b c.txt" }) {
        test::createFileIn(ordner, name, name);
    }
    start();
    clickFolder(ordner);
    auto *box = control<FileListBox>("filebox");
    const auto entries = [&] {
        std::vector<Eintrag> shown;
        for (int row = 0; row < int(box->count()); ++row) {
            shown.push_back(eintrag(*box, row));
        }
        return shown;
    };
    const QString taken = QStringLiteral("wird nicht umbenannt: „a.txt“ gibt es schon");
    EXPECT_EQ(entries(),
        std::vector<Eintrag>({ { QStringLiteral("A.txt\n") + taken, taken, true },
            { QStringLiteral("a.txt\nbleibt unverändert"), QStringLiteral("bleibt unverändert") },
            { QStringLiteral("b c.txt\nbleibt unverändert"),
                QStringLiteral("bleibt unverändert") } }));

    QTest::mouseClick(control<QRadioButton>("optgroß"), Qt::LeftButton);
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
    EXPECT_EQ(files(), Names({ "A.TXT", "a.txt", "B C.TXT" }));
    const QString still = QStringLiteral("wird nicht umbenannt: „A.TXT“ gibt es schon");
    EXPECT_EQ(entries().at(1), (Eintrag { QStringLiteral("a.txt\n") + still, still, true }));
}

} // namespace
} // namespace tarvolin
