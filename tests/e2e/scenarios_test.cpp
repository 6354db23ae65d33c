// The program as a person meets it: one scenario per mode, the name that is taken, the declined
// question, the refused close through the window frame, the info window and "&Ende".

#include "endtoend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>

namespace tarvolin::e2e {
namespace {

using test::contentOf;
using test::createFileIn;
using test::entriesOf;

const QString hinweis = QStringLiteral("Hinweis");
const QString fehlerMitKollision
    = QStringLiteral("Es wurden nicht alle Dateien bearbeitet\nEs existiert schon eine "
                     "gleichnamige Datei.");

QByteArray makeFolder(const QByteArray &in, const QByteArray &name)
{
    EXPECT_TRUE(QDir().mkdir(QFile::decodeName(in + name)));
    return in + name + '/';
}

TEST_F(EndToEnd, LowerCaseByMouseFromStartToEnd)
{
    createFileIn(dataFolder(), "Notiz.TXT", "notiz");
    const QByteArray bilder = makeFolder(dataFolder(), "Urlaubsbilder_2023");
    createFileIn(bilder, "Bild.JPG", "bild");
    createFileIn(bilder, "brief-01_A.txt", "brief");
    createFileIn(bilder, "Urlaub am Meer.PNG", "meer");
    createFileIn(bilder, "schon klein.txt", "klein");
    ASSERT_TRUE(start(dataFolder()));

    // At start: the current folder counted, no folder chosen yet, a new log with its header.
    ASSERT_TRUE(titleShown(titleKlein));
    EXPECT_TRUE(shows(places::lblgesamt, QStringLiteral(" 1")));
    EXPECT_TRUE(shows(places::xvony, QStringLiteral("0 von ")));
    EXPECT_TRUE(shows(places::Statuszeile, QStringLiteral("Wählen Sie zuerst einen Ordner aus.")));
    EXPECT_TRUE(lists(places::filebox, { QStringLiteral("Notiz.TXT") }));
    EXPECT_TRUE(buttonEnabled(QStringLiteral("Go !"), false));
    EXPECT_EQ(log(), logHeader);

    // Choosing a mode changes the title and nothing else.
    ASSERT_TRUE(clickControl(QStringLiteral("radio button"), QStringLiteral("groß")));
    ASSERT_TRUE(titleShown(titleGroß));
    ASSERT_TRUE(clickControl(QStringLiteral("radio button"), QStringLiteral("Leerzeichen weg")));
    ASSERT_TRUE(titleShown(titleLeerzeichen));
    ASSERT_TRUE(clickControl(QStringLiteral("radio button"), QStringLiteral("klein")));
    ASSERT_TRUE(titleShown(titleKlein));
    EXPECT_EQ(entriesOf(bilder),
        (std::vector<QByteArray> {
            "Bild.JPG", "Urlaub am Meer.PNG", "brief-01_A.txt", "schon klein.txt" }));

    // One click on a folder enters it. Its path is longer than 30 characters: the status line
    // keeps the root and the end from a separator on.
    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("Urlaubsbilder_2023")));
    EXPECT_TRUE(shows(places::Statuszeile, QStringLiteral("/.../Urlaubsbilder_2023/")));
    EXPECT_TRUE(shows(places::lblgesamt, QStringLiteral(" 4")));
    EXPECT_TRUE(lists(places::filebox,
        { QStringLiteral("Bild.JPG"), QStringLiteral("brief-01_A.txt"),
            QStringLiteral("schon klein.txt"), QStringLiteral("Urlaub am Meer.PNG") }));
    ASSERT_TRUE(buttonEnabled(QStringLiteral("Go !"), true));

    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Go !")));
    ASSERT_TRUE(shows(places::xvony, QStringLiteral(" 4 von ")));
    EXPECT_TRUE(lists(places::filebox,
        { QStringLiteral("bild.jpg"), QStringLiteral("brief-01_a.txt"),
            QStringLiteral("schon klein.txt"), QStringLiteral("urlaub am meer.png") }));
    EXPECT_TRUE(lists(places::listfehler, {}));
    // No notice: the window takes the next click at once.
    ASSERT_TRUE(clickControl(QStringLiteral("radio button"), QStringLiteral("groß")));
    ASSERT_TRUE(titleShown(titleGroß));
    EXPECT_TRUE(noBoxOpen());

    EXPECT_EQ(entriesOf(bilder),
        (std::vector<QByteArray> {
            "bild.jpg", "brief-01_a.txt", "schon klein.txt", "urlaub am meer.png" }));
    EXPECT_EQ(contentOf(bilder + "bild.jpg"), "bild");
    EXPECT_EQ(contentOf(bilder + "brief-01_a.txt"), "brief");
    EXPECT_EQ(contentOf(bilder + "urlaub am meer.png"), "meer");
    EXPECT_EQ(contentOf(bilder + "schon klein.txt"), "klein");
    EXPECT_EQ(log(), logHeader);

    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
    EXPECT_EQ(m_program->waitForEnd(), 0);
}

// On a store that keeps letter case both "brief.txt" and "BRIEF.TXT" exist; the upper-case rule
// would give the first the name of the second, and nothing is replaced.
TEST_F(EndToEnd, UpperCaseByAcceleratorsListsTheNameThatIsTaken)
{
    const QByteArray texte = makeFolder(dataFolder(), "Texte");
    createFileIn(texte, "Anlage 1.pdf", "anlage");
    createFileIn(texte, "brief.txt", "klein geschrieben");
    createFileIn(texte, "BRIEF.TXT", "GROSS GESCHRIEBEN");
    createFileIn(texte, "notiz.md", "notiz");
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("Texte")));
    ASSERT_TRUE(shows(places::lblgesamt, QStringLiteral(" 4")));

    // "&groß" and "&Go !" share the G: each Alt+G brings the focus to the next of the two, and
    // the space bar then chooses the option or presses the button.
    ASSERT_TRUE(focusByAccelerator(
        QStringLiteral("alt+g"), QStringLiteral("radio button"), QStringLiteral("groß")));
    m_desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(titleShown(titleGroß));
    ASSERT_TRUE(focusByAccelerator(
        QStringLiteral("alt+g"), QStringLiteral("push button"), QStringLiteral("Go !")));
    m_desktop.key(QStringLiteral("space"));

    ASSERT_TRUE(answerBox(hinweis, fehlerMitKollision, QStringLiteral("Return")));
    EXPECT_TRUE(shows(places::xvony, QStringLiteral(" 3 von ")));
    EXPECT_TRUE(lists(places::listfehler, { QStringLiteral("brief.txt") }));
    EXPECT_EQ(entriesOf(texte),
        (std::vector<QByteArray> { "ANLAGE 1.PDF", "BRIEF.TXT", "NOTIZ.MD", "brief.txt" }));
    EXPECT_EQ(contentOf(texte + "brief.txt"), "klein geschrieben");
    EXPECT_EQ(contentOf(texte + "BRIEF.TXT"), "GROSS GESCHRIEBEN");
    EXPECT_EQ(contentOf(texte + "ANLAGE 1.PDF"), "anlage");
    EXPECT_EQ(contentOf(texte + "NOTIZ.MD"), "notiz");
    EXPECT_TRUE(noBoxOpen());

    // Going to another folder clears the failures and the progress.
    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("e2e-daten")));
    EXPECT_TRUE(shows(places::lblgesamt, QStringLiteral(" 0")));
    EXPECT_TRUE(lists(places::listfehler, {}));
    EXPECT_TRUE(shows(places::xvony, QStringLiteral("0 von ")));
    EXPECT_EQ(log(), logHeader);
}

TEST_F(EndToEnd, BlankRemovalLogsEveryFileFreedOfBlanks)
{
    const QByteArray fotos = makeFolder(dataFolder(), "Fotos");
    createFileIn(fotos, "Brief an Oma.txt", "brief");
    createFileIn(fotos, "ohne.txt", "ohne");
    createFileIn(fotos, " Urlaub am Meer .png", "meer");
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("Fotos")));
    ASSERT_TRUE(shows(places::lblgesamt, QStringLiteral(" 3")));
    // The accelerator of "&Leerzeichen weg" is its own: it chooses the option at once.
    m_desktop.key(QStringLiteral("alt+l"));
    ASSERT_TRUE(titleShown(titleLeerzeichen));
    EXPECT_EQ(entriesOf(fotos),
        (std::vector<QByteArray> { " Urlaub am Meer .png", "Brief an Oma.txt", "ohne.txt" }));

    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Go !")));
    // Yes is the default answer.
    ASSERT_TRUE(answerBox(frage, frageText, QStringLiteral("Return")));
    // No failure notice comes first: the restore notice is the first box after the question.
    ASSERT_TRUE(answerBox(
        wiederherstellung, wiederherstellungText(programFolder()), QStringLiteral("Return")));
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_TRUE(shows(places::xvony, QStringLiteral(" 2 von ")));
    EXPECT_TRUE(lists(places::listfehler, {}));
    EXPECT_TRUE(lists(places::filebox,
        { QStringLiteral("BriefanOma.txt"), QStringLiteral("ohne.txt"),
            QStringLiteral("UrlaubamMeer.png") }));
    EXPECT_EQ(entriesOf(fotos),
        (std::vector<QByteArray> { "BriefanOma.txt", "UrlaubamMeer.png", "ohne.txt" }));
    EXPECT_EQ(contentOf(fotos + "BriefanOma.txt"), "brief");
    EXPECT_EQ(contentOf(fotos + "UrlaubamMeer.png"), "meer");
    EXPECT_EQ(contentOf(fotos + "ohne.txt"), "ohne");
    // In the order of the file list, which sorts the leading blank first.
    EXPECT_TRUE(logHolds(
        log(), { fotos + " Urlaub am Meer .png", fotos + "Brief an Oma.txt" }, before, after));
    EXPECT_TRUE(noBoxOpen());
}

TEST_F(EndToEnd, DeclinedBlankRemovalRenamesNothing)
{
    const QByteArray fotos = makeFolder(dataFolder(), "Fotos");
    createFileIn(fotos, "Brief an Oma.txt", "brief");
    createFileIn(fotos, "Urlaub am Meer.png", "meer");
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(clickEntry(places::Dir1, QStringLiteral("Fotos")));
    ASSERT_TRUE(shows(places::lblgesamt, QStringLiteral(" 2")));
    m_desktop.key(QStringLiteral("alt+l"));
    ASSERT_TRUE(titleShown(titleLeerzeichen));
    ASSERT_TRUE(focusByAccelerator(
        QStringLiteral("alt+g"), QStringLiteral("push button"), QStringLiteral("Go !")));
    m_desktop.key(QStringLiteral("space"));

    // Escape answers no.
    ASSERT_TRUE(answerBox(frage, frageText, QStringLiteral("Escape")));
    EXPECT_TRUE(shows(places::xvony, QStringLiteral("0 von")));
    // No notice follows: the window takes the next click at once.
    ASSERT_TRUE(clickControl(QStringLiteral("radio button"), QStringLiteral("klein")));
    ASSERT_TRUE(titleShown(titleKlein));
    EXPECT_TRUE(noBoxOpen());
    EXPECT_TRUE(lists(places::listfehler, {}));
    EXPECT_EQ(
        entriesOf(fotos), (std::vector<QByteArray> { "Brief an Oma.txt", "Urlaub am Meer.png" }));
    EXPECT_EQ(log(), logHeader);
}

// The typical request: on an exFAT stick, which ignores letter case, "Meine Text Datei.txt" and
// "Meine Textdatei.txt" would both become "MeineTextDatei.txt".
TEST_F(EndToEnd, BlankRemovalOnAStoreThatIgnoresCaseListsTheSecondName)
{
    TARVOLIN_REQUIRE_EXFAT();
    m_exfat.emplace();
    ASSERT_TRUE(m_exfat->mounted());
    m_exfat->createFile("Meine Text Datei.txt", "erste");
    m_exfat->createFile("Meine Textdatei.txt", "zweite");
    QByteArray stick = m_exfat->path();
    const QByteArray above = stick.left(stick.lastIndexOf('/', stick.size() - 2) + 1);
    const QString mountName = QFile::decodeName(stick.mid(above.size()).chopped(1));
    ASSERT_TRUE(start(above));
    ASSERT_TRUE(clickEntry(places::Dir1, mountName));
    ASSERT_TRUE(shows(places::lblgesamt, QStringLiteral(" 2")));
    m_desktop.key(QStringLiteral("alt+l"));
    ASSERT_TRUE(titleShown(titleLeerzeichen));

    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Go !")));
    ASSERT_TRUE(answerBox(frage, frageText, QStringLiteral("Return")));
    ASSERT_TRUE(answerBox(hinweis, fehlerMitKollision, QStringLiteral("Return")));
    // Escape closes a box with one button as well.
    ASSERT_TRUE(answerBox(
        wiederherstellung, wiederherstellungText(programFolder()), QStringLiteral("Escape")));
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_TRUE(shows(places::xvony, QStringLiteral(" 1 von ")));
    EXPECT_TRUE(lists(places::listfehler, { QStringLiteral("Meine Textdatei.txt") }));
    EXPECT_TRUE(lists(places::filebox,
        { QStringLiteral("Meine Textdatei.txt"), QStringLiteral("MeineTextDatei.txt") }));
    EXPECT_EQ(m_exfat->entries(),
        (std::vector<QByteArray> { "Meine Textdatei.txt", "MeineTextDatei.txt" }));
    EXPECT_EQ(m_exfat->content("MeineTextDatei.txt"), "erste");
    EXPECT_EQ(m_exfat->content("Meine Textdatei.txt"), "zweite");
    EXPECT_TRUE(logHolds(log(), { stick + "Meine Text Datei.txt" }, before, after));

    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
    EXPECT_EQ(m_program->waitForEnd(), 0);
}

// Before "&Go !" the file list tells of every file what the run will do with it, on a stick
// that ignores letter case too: the second of two names that become one is refused, and the
// outcomes follow the mode.
TEST_F(EndToEnd, FileListForetellsTheNameThatWillBeTaken)
{
    TARVOLIN_REQUIRE_EXFAT();
    m_exfat.emplace();
    ASSERT_TRUE(m_exfat->mounted());
    m_exfat->createFile("Bild.jpg", "bild");
    m_exfat->createFile("Meine Text Datei.txt", "erste");
    m_exfat->createFile("Meine Textdatei.txt", "zweite");
    const QByteArray stick = m_exfat->path();
    const QByteArray above = stick.left(stick.lastIndexOf('/', stick.size() - 2) + 1);
    ASSERT_TRUE(start(above));
    ASSERT_TRUE(clickEntry(places::Dir1, QFile::decodeName(stick.mid(above.size()).chopped(1))));
    ASSERT_TRUE(lists(places::filebox,
        { QStringLiteral("Bild.jpg"), QStringLiteral("Meine Text Datei.txt"),
            QStringLiteral("Meine Textdatei.txt") }));
    // What a screen reader says of each entry.
    const auto foretells = [&](const QStringList &outcomes) {
        return waitForMain(QStringLiteral("the outcomes \"%1\"").arg(outcomes.join(u'|')),
            [&](const Accessible &window) {
                const Accessible *list = controlAt(window, places::filebox);
                if (!list || list->children.size() != size_t(outcomes.size())) {
                    return false;
                }
                for (size_t k = 0; k < list->children.size(); ++k) {
                    if (list->children[k].description != outcomes.at(qsizetype(k))) {
                        return false;
                    }
                }
                return true;
            });
    };
    EXPECT_TRUE(foretells(
        { QStringLiteral("wird zu „bild.jpg“"), QStringLiteral("wird zu „meine text datei.txt“"),
            QStringLiteral("wird zu „meine textdatei.txt“") }));

    m_desktop.key(QStringLiteral("alt+l"));
    ASSERT_TRUE(titleShown(titleLeerzeichen));
    EXPECT_TRUE(foretells(
        { QStringLiteral("bleibt unverändert"), QStringLiteral("wird zu „MeineTextDatei.txt“"),
            QStringLiteral("wird nicht umbenannt: „MeineTextDatei.txt“ gibt es dann schon (aus "
                           "„Meine Text Datei.txt“), und auf diesem Datenträger ist "
                           "„MeineTextdatei.txt“ derselbe Name") }));
    // Nothing was renamed by looking.
    EXPECT_EQ(m_exfat->entries(),
        (std::vector<QByteArray> { "Bild.jpg", "Meine Text Datei.txt", "Meine Textdatei.txt" }));

    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Go !")));
    ASSERT_TRUE(answerBox(frage, frageText, QStringLiteral("Return")));
    ASSERT_TRUE(answerBox(hinweis, fehlerMitKollision, QStringLiteral("Return")));
    ASSERT_TRUE(answerBox(
        wiederherstellung, wiederherstellungText(programFolder()), QStringLiteral("Return")));
    EXPECT_TRUE(lists(places::listfehler, { QStringLiteral("Meine Textdatei.txt") }));
    EXPECT_TRUE(foretells({ QStringLiteral("bleibt unverändert"),
        QStringLiteral("wird nicht umbenannt: „MeineTextDatei.txt“ gibt es schon, und auf "
                       "diesem Datenträger ist „MeineTextdatei.txt“ derselbe Name"),
        QStringLiteral("bleibt unverändert") }));

    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
    EXPECT_EQ(m_program->waitForEnd(), 0);
}

// The frame's close is refused each time with the same message; the info window stands in for
// the main window and gives it back as it was; only "&Ende" ends the program, without a word.
TEST_F(EndToEnd, OnlyEndEndsTheProgram)
{
    createFileIn(dataFolder(), "Notiz.txt", "notiz");
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(clickControl(QStringLiteral("radio button"), QStringLiteral("groß")));
    ASSERT_TRUE(titleShown(titleGroß));

    const QString überflüssig = QStringLiteral("eine völlig überflüssige Meldung");
    const QString hallo = QStringLiteral("Hallo!\nIch würde mich ja gerne beenden, aber....\nDer "
                                         "sture Programmierer will, dass Sie auf den 'ENDE'- "
                                         "Button drücken.\nSo was aber auch.. ;-))");
    for (const QString &key : { QStringLiteral("Return"), QStringLiteral("Escape") }) {
        m_desktop.closeWindow(titleGroß);
        ASSERT_TRUE(answerBox(überflüssig, hallo, key));
        ASSERT_TRUE(titleShown(titleGroß));
        ASSERT_TRUE(m_program->running());
    }

    m_desktop.key(QStringLiteral("alt+i"));
    ASSERT_TRUE(
        waitFor(QStringLiteral("the info window, with the focus, instead of the main window"),
            [](const Accessible &application) {
                const Accessible *info = application.find(
                    QStringLiteral("label"), QStringLiteral("Info zum Programm Tarvolin"));
                return info && !mainWindow(application)
                    && application.find(QStringLiteral("push button"), QStringLiteral("zurück"))
                    && std::any_of(application.children.begin(), application.children.end(),
                        [](const Accessible &window) { return window.has(Accessible::active); });
            }));
    EXPECT_FALSE(m_desktop.windowTitles().contains(titleGroß));
    m_desktop.key(QStringLiteral("alt+z"));
    ASSERT_TRUE(titleShown(titleGroß));
    ASSERT_TRUE(
        waitForMain(QStringLiteral("the main window as it was"), [](const Accessible &window) {
            const Accessible *groß
                = window.find(QStringLiteral("radio button"), QStringLiteral("groß"));
            return groß && groß->has(Accessible::checked);
        }));
    EXPECT_TRUE(shows(places::lblgesamt, QStringLiteral(" 1")));
    EXPECT_TRUE(shows(places::Statuszeile, QStringLiteral("Wählen Sie zuerst einen Ordner aus.")));

    // A message box would keep the program from ending.
    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
    EXPECT_EQ(m_program->waitForEnd(), 0);
    EXPECT_EQ(log(), logHeader);
}

// The window cannot grow, so the window manager lets no one maximise or resize it; moving and
// closing it through the frame it allows (the close is then refused by the program).
TEST_F(EndToEnd, TheWindowThatCannotGrowCannotBeMaximised)
{
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(titleShown(titleKlein));
    const QStringList actions = m_desktop.allowedActions(titleKlein);
    ASSERT_TRUE(actions.contains(QStringLiteral("MOVE"))) << actions.join(u' ').toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("CLOSE"))) << actions.join(u' ').toStdString();
    for (const char *refused : { "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE" }) {
        EXPECT_FALSE(actions.contains(QString::fromUtf8(refused)))
            << refused << " in " << actions.join(u' ').toStdString();
    }
    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
    EXPECT_EQ(m_program->waitForEnd(), 0);
}

// The system may end the program at any time, also in the middle of its work: SIGTERM closes the
// window without the message that a close through the frame gets.
TEST_F(EndToEnd, SystemEndClosesWithoutAMessage)
{
    ASSERT_TRUE(start(dataFolder()));
    ASSERT_TRUE(titleShown(titleKlein));
    m_program->terminate();
    // A message box would keep the program from ending.
    EXPECT_EQ(m_program->waitForEnd(), 0);
    EXPECT_EQ(log(), logHeader);
}

// The system ends the program in the middle of a long run on a stick: the run stops after the
// file in hand, the program ends, and the log holds exactly the files renamed.
TEST_F(EndToEnd, SystemEndDuringARunStopsAfterTheFileInHand)
{
    TARVOLIN_REQUIRE_EXFAT();
    m_exfat.emplace();
    ASSERT_TRUE(m_exfat->mounted());
    constexpr int files = 2'000;
    for (int k = 0; k < files; ++k) {
        m_exfat->createFile("Datei " + QByteArray::number(k).rightJustified(4, '0'));
    }
    const QByteArray stick = m_exfat->path();
    const QByteArray above = stick.left(stick.lastIndexOf('/', stick.size() - 2) + 1);
    ASSERT_TRUE(start(above));
    ASSERT_TRUE(clickEntry(places::Dir1, QFile::decodeName(stick.mid(above.size()).chopped(1))));
    ASSERT_TRUE(shows(places::lblgesamt, QStringLiteral(" 2000")));
    m_desktop.key(QStringLiteral("alt+l"));
    ASSERT_TRUE(titleShown(titleLeerzeichen));
    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Go !")));
    ASSERT_TRUE(waitFor(QStringLiteral("the question"), [](const Accessible &application) {
        const Accessible *box = topLevel(application, QStringLiteral("alert message"), frage);
        return box && box->has(Accessible::active);
    }));
    m_desktop.key(QStringLiteral("Return"));
    // The log grows row by row while the run goes on. The stick's daemon held still, the
    // program is sure to be in the middle of the run when the system ends it.
    const QDeadlineTimer bound(20'000);
    while (log().count('\n') < 2 + 20 && !bound.hasExpired()) {
        QThread::msleep(1);
    }
    const pid_t daemon = m_exfat->daemonPid();
    ASSERT_NE(daemon, 0);
    ::kill(daemon, SIGSTOP);
    m_program->terminate();
    ::kill(daemon, SIGCONT);
    EXPECT_EQ(m_program->waitForEnd(), 0);

    QByteArray rows;
    qsizetype untouched = 0;
    for (const QByteArray &name : m_exfat->entries()) {
        if (name.contains(' ')) {
            ++untouched;
        } else {
            rows += stick + "Datei " + name.mid(5) + '\n';
        }
    }
    EXPECT_GT(untouched, 0) << "the run went on to the end";
    QByteArray logged;
    for (const QByteArray &row : log().split('\n').mid(2)) {
        if (!row.isEmpty()) {
            logged += row.mid(28).chopped(1) + '\n';
        }
    }
    EXPECT_EQ(logged, rows);
}

} // namespace
// "tarvolin ORDNER", as from a terminal or "Öffnen mit": the window starts in that folder as if
// it had been clicked, and "Go !" works on it at once.
TEST_F(EndToEnd, FolderArgumentStartsTheWindowInThatFolder)
{
    createFileIn(dataFolder(), "Notiz.TXT", "notiz");
    const QByteArray bilder = makeFolder(dataFolder(), "Urlaubsbilder_2023");
    createFileIn(bilder, "Bild.JPG", "bild");
    createFileIn(bilder, "Karte.PNG", "karte");
    ASSERT_TRUE(start(dataFolder(), QString(), { QStringLiteral("Urlaubsbilder_2023") }));

    EXPECT_TRUE(shows(places::Statuszeile, QStringLiteral("/.../Urlaubsbilder_2023/")));
    EXPECT_TRUE(shows(places::lblgesamt, QStringLiteral(" 2")));
    EXPECT_TRUE(shows(places::xvony, QStringLiteral("0 von ")));
    EXPECT_TRUE(
        lists(places::filebox, { QStringLiteral("Bild.JPG"), QStringLiteral("Karte.PNG") }));
    ASSERT_TRUE(buttonEnabled(QStringLiteral("Go !"), true));
    EXPECT_TRUE(noBoxOpen());

    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Go !")));
    ASSERT_TRUE(shows(places::xvony, QStringLiteral(" 2 von ")));
    EXPECT_EQ(entriesOf(bilder), (std::vector<QByteArray> { "bild.jpg", "karte.png" }));
    EXPECT_EQ(
        entriesOf(dataFolder()), (std::vector<QByteArray> { "Notiz.TXT", "Urlaubsbilder_2023" }));

    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
    EXPECT_EQ(m_program->waitForEnd(), 0);
}

// A folder that is not there: the window starts as without one, in the current folder.
TEST_F(EndToEnd, MissingFolderArgumentStartsAsWithoutOne)
{
    createFileIn(dataFolder(), "Notiz.TXT", "notiz");
    ASSERT_TRUE(start(dataFolder(), QString(), { QStringLiteral("gibt-es-nicht") }));
    EXPECT_TRUE(shows(places::Statuszeile, QStringLiteral("Wählen Sie zuerst einen Ordner aus.")));
    EXPECT_TRUE(shows(places::lblgesamt, QStringLiteral(" 1")));
    EXPECT_TRUE(lists(places::filebox, { QStringLiteral("Notiz.TXT") }));
    EXPECT_TRUE(buttonEnabled(QStringLiteral("Go !"), false));
    EXPECT_TRUE(noBoxOpen());
    ASSERT_TRUE(clickControl(QStringLiteral("push button"), QStringLiteral("Ende")));
    EXPECT_EQ(m_program->waitForEnd(), 0);
}

} // namespace tarvolin::e2e
