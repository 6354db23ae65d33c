/*
 * Builds the info window's German help text and breaks lines to a measured width. helpText fills
 * the log's path and the options' captions into a fixed text and gives it "\r\n" line ends;
 * infoform splits it there and passes the lines to linesForWidth together with its font's measure.
 * linesForWidth knows nothing of fonts: it works with whatever width function it is handed, and
 * keeps paragraphs apart by their empty lines.
 */
#include "infowindow/helptext.h"

#include "platform/filesystem.h"
#include "platform/nativename.h"
#include "renaming/renamemode.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvolin {
namespace {

// The options' captions, quoted, as the frame shows them from the top.
QString modeWords()
{
    // A copy is sorted, so allModes keeps its own order.
    std::vector<RenameMode> shown(allModes.begin(), allModes.end());
    std::ranges::sort(shown, {}, [](RenameMode mode) { return modeRow(mode).placeInFrame; });
    QStringList words;
    for (const RenameMode mode : shown) {
        // The "&" only marks the shortcut key in a caption and has no place in running text.
        words << u'„' + optionCaption(mode).remove(u'&') + u'“';
    }
    // The first ends its line, the others begin the next.
    return words.first() + QStringLiteral(",\n")
        + words.sliced(1, words.size() - 2).join(QStringLiteral(", ")) + QStringLiteral(" oder ")
        + words.last();
}

} // namespace

// The raw text has two placeholders: %1 for the path of the log in the user's state folder and %2
// for the captions. The source line holding %2 looks overlong, but modeWords brings a line end of
// its own, which splits it in the result.
QString helpText()
{
    // Written with plain line ends for readability; the text box gets the pairs.
    static const char text[] = R"(Allgemeines:
Wer eine Homepage baut, braucht Dateinamen, die alle auf dieselbe Weise geschrieben sind.
Grafikprogramme speichern Endungen wie *.jpg oder *.tif aber gern in Großbuchstaben, und
das System schreibt den ersten Buchstaben eines Namens oft groß. Auf dem Webserver, der
Groß- und Kleinschreibung unterscheidet, führen Links dann ins Leere.
Tarvolin schreibt die Namen aller Dateien eines ganzen Ordners in Groß- oder in
Kleinbuchstaben, samt Endung. Unterordner und versteckte Dateien bleiben unberührt.
Dateien, die sich nicht umbenennen lassen (etwa weil der neue Name schon vergeben ist oder
die Rechte fehlen), zeigt eine eigene Liste an; auch geöffnete Dateien werden umbenannt.
Außerdem kann Tarvolin die Leerzeichen aus den Dateinamen entfernen. ACHTUNG:
BENUTZEN SIE DIESE FUNKTION NUR FÜR DATEIEN, DEREN NAMEN FÜR KEIN PROGRAMM
VON BEDEUTUNG SIND! SYSTEMORDNER ENTHALTEN VIELE NAMEN MIT LEERZEICHEN.
PROGRAMME UND SYSTEM FINDEN UMBENANNTE DATEIEN NICHT MEHR!
Die Leerzeichen lassen sich von Hand wieder einfügen. Dazu hält die Datei
„Mit_Leerzeichen.log“ im Ordner des Programms zu jeder geänderten Datei Datum, Uhrzeit,
Pfad und alten Namen fest; wo Sie dort nicht schreiben dürfen (etwa nach der Installation
als Paket), in „%1“. Sie lässt sich mit jedem Editor öffnen. Wird
sie zu groß, dürfen Sie sie löschen; beim nächsten Start legt Tarvolin sie neu an. Im
Terminal setzt „tarvolin --wiederherstellen“ die Leerzeichen nach diesem Logbuch wieder
ein; dabei ersetzt es keine Datei.

Noch ein Hinweis:
Liegen in einem Ordner die Dateien „Meine Textdatei.txt“ und „Meine Text Datei.txt“, so
würden beim Entfernen der Leerzeichen beide zu „MeineTextDatei.txt“, wenn der Datenträger
Groß- und Kleinschreibung nicht unterscheidet (etwa ein USB-Stick mit FAT). Eine der
beiden Umbenennungen schlägt dann fehl, die Datei behält ihren Namen, und eine Meldung
weist darauf hin.

Bedienung:
Wählen Sie zuerst ein Laufwerk und einen Ordner aus, dann die Art der Umwandlung: %2; die Titelleiste des Fensters nennt die gewählte Art. Schon
vor dem Start nennt der Tooltip jeder Datei ihren neuen Namen. Rot und mit Ausrufezeichen
markiert sind Dateien, die sich nicht umbenennen lassen werden; ihr Tooltip sagt, warum.
Ein Klick auf „Go !“ benennt alle Dateien des Ordners um. Vor dem Entfernen der
Leerzeichen fragt Tarvolin einmal nach. Das Fenster zeigt an, wie viele Dateien der Ordner
enthält und wie viele davon bearbeitet wurden. Dateien, die sich nicht umbenennen ließen,
stehen in der Liste „nicht bearbeitete Dateien“, ihr Tooltip sagt, warum; ein Hinweis meldet
sie. „Ende“ beendet das Programm, über den Fensterrahmen lässt es sich nicht schließen.
Strg+Z macht nach Rückfrage den letzten Lauf im gezeigten Ordner rückgängig.
Liegt im Ordner oder bis zu drei Ordner darüber eine „index.html“, liest Tarvolin die
Seiten dieser Homepage: Der Tooltip einer Datei nennt die Verweise auf sie und ob sie
danach passen. Macht ein Lauf Verweise kaputt, fragt Tarvolin vorher, ob es sie in den
Seiten anpassen soll; Strg+Z macht auch das rückgängig. Im Terminal prüft
„tarvolin --verweise ORDNER“ die Verweise, „--verweise-anpassen“ passt sie bei einem Lauf an.

Kontakt:
Vorschläge, Hinweise auf Fehler und Fragen sind willkommen: Richten Sie sie an die Stelle,
von der Sie Tarvolin haben. Dort erfahren Sie auch, wenn eine neue Version erscheint.

Das Kleingedruckte:
Tarvolin ist kostenlos. Sie dürfen das Programm frei benutzen und unverändert an andere
weitergeben. Die Benutzung geschieht auf eigene Gefahr: Für Schäden jeder Art, die durch
das Programm oder seine Benutzung entstehen, wird keine Haftung übernommen.)";
    // Both values go in with one arg call, so a "%2" that happened to stand in the path would not
    // be replaced. The line ends are converted last because the captions bring a plain "\n" that
    // must become a pair too.
    return QString::fromUtf8(text)
        .arg(displayPath(userStateFolderInText().toUtf8() + separator + "tarvolin"), modeWords())
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Each input line is joined to what the line before left over and broken at most once; the rest
// waits in carry. With a width of 1 per character and room 10, "aaa bbb ccc" and "ddd" become "aaa
// bbb" and "ccc ddd".
QStringList linesForWidth(
    const QStringList &lines, qreal room, const std::function<qreal(const QString &)> &width)
{
    const auto fits = [&](const QString &line) { return width(line) <= room; };
    // The last blank before which the line fits; -1 where its first word alone does not. A
    // quoted name or command („...“) stays on one line, so that it reads, and copies, whole.
    const auto cutAt = [&](const QString &line) {
        // Goes from the last blank to the left, so the longest fitting piece is found first.
        // Stopping at 0 rules out an empty piece and keeps at - 1 from becoming -1, which
        // lastIndexOf would take as the end of the line.
        for (qsizetype at = line.lastIndexOf(u' '); at > 0; at = line.lastIndexOf(u' ', at - 1)) {
            const QStringView before = QStringView(line).left(at);
            // Equal counts of opening and closing quotes mean that none is open at this blank. In
            // „Go !“ the blank has one opened and none closed before it, so it is passed over.
            if (before.count(u'„') == before.count(u'“') && fits(line.left(at))) {
                return at;
            }
        }
        // Also reached when the only blanks that would fit lie inside a quotation.
        return qsizetype(-1);
    };
    QStringList out;
    QString carry;
    // Writes out the rest of a paragraph, in as many pieces as it needs. Each cut lies beyond
    // position 0, so carry gets shorter every time and the loop ends.
    const auto handOnCarry = [&] {
        while (!carry.isEmpty()) {
            const qsizetype at = fits(carry) ? -1 : cutAt(carry);
            if (at < 0) {
                out.append(std::exchange(carry, QString()));
            } else {
                out.append(carry.left(at));
                // The blank at the cut is dropped: the line break takes its place.
                carry = carry.mid(at + 1);
            }
        }
    };
    for (const QString &line : lines) {
        // The rest must go out before the empty line, or it would slip into the next paragraph.
        if (line.isEmpty()) {
            handOnCarry();
            out.append(line);
            continue;
        }
        const QString current = carry.isEmpty() ? line : carry + u' ' + line;
        // current now holds the rest; left in place, it would be written a second time.
        carry.clear();
        const qsizetype at = fits(current) ? -1 : cutAt(current);
        if (at < 0) {
            out.append(current);
        } else {
            out.append(current.left(at));
            carry = current.mid(at + 1);
        }
    }
    // The last paragraph may have no empty line after it to release its rest.
    handOnCarry();
    return out;
}

} // namespace tarvolin
