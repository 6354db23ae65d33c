// The program as a person meets it: one scenario per mode, the name that is taken, the declined
// question, the refused close through the window frame, the info window and "&Ende".

#include "endtoend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarvolin::e2e {
namespace {

using test::contentOf;
using test::createFileIn;
using test::entriesOf;

const QString hinweis = QStringLiteral("Hinweis");
const QString fehlerMitKollision
    = QStringLiteral("Es wurden nicht alle Dateien bearbeitet\nEs existiert schon eine "
                     "gleichnamige Datei.");
const QString frage = QStringLiteral("Aktion Leerzeichen entfernen");
const QString frageText = QStringLiteral("Diese Aktion kann nicht rückgängig gemacht werden.\nEs "
                                         "werden ALLE Leerzeichen aus den Dateinamen "
                                         "entfernt.\nAktion durchführen?");
const QString wiederherstellung = QStringLiteral("Hinweis zu Wiederherstellung");

QByteArray makeFolder(const QByteArray &in, const QByteArray &name)
{
    EXPECT_TRUE(QDir().mkdir(QFile::decodeName(in + name)));
    return in + name + '/';
}

QString wiederherstellungText(const QByteArray &programFolder)
{
    return QStringLiteral("Die von Leerzeichen befreiten Dateien wurden im Logbuch\n")
        + QFile::decodeName(programFolder)
        + QStringLiteral("Mit_Leerzeichen.log\nmit ihren "
                         "Originalnamen gespeichert.");
}

// Whether log is the header and then one row for each path, in this order, each written at a
// minute from before to after.
::testing::AssertionResult logHolds(const QByteArray &log, const std::vector<QByteArray> &paths,
    const QDateTime &before, const QDateTime &after)
{
    QByteArray rest = log;
    if (!rest.startsWith(logHeader)) {
        return ::testing::AssertionFailure() << "no header in the log: " << log.toStdString();
    }
    rest.remove(0, logHeader.size());
    for (const QByteArray &path : paths) {
        bool found = false;
        for (QDateTime minute = before.addSecs(-before.time().second()); minute <= after;
             minute = minute.addSecs(60)) {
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

TEST_F(EndToEnd, lowerCaseByMouseFromStartToEnd)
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

} // namespace
} // namespace tarvolin::e2e
