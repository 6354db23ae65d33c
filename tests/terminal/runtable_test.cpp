#include "terminal/terminalmodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvolin {
namespace {

JournalRun run(const char *id, const char *date, const char *time, const char *mode,
    const char *undoes, const char *folder, int files)
{
    JournalRun made;
    made.id = id;
    made.date = date;
    made.time = time;
    made.mode = mode;
    made.undoes = undoes;
    made.enterFolder(folder);
    for (int k = 0; k < files; ++k) {
        made.addRow("A" + QByteArray::number(k), "a" + QByteArray::number(k), std::nullopt);
    }
    return made;
}

std::vector<std::string> lines(const QByteArrayList &table)
{
    std::vector<std::string> out;
    for (const QByteArray &line : table) {
        out.push_back(line.toStdString());
    }
    return out;
}

// The columns line up whatever the modes' names: an undo of a run in the list names it by its
// number, one of a run no longer kept by its id, which widens its column for every row; counts
// stand to the right, with the dot of the thousands; the folders come last, as long as they are.
TEST(RunTable, LinesUpLongAndShortModesWithGermanDatesAndTimes)
{
    const std::vector<JournalRun> runs {
        run("20270104-103000-1-7-0", "2027-01-04", "10:30:00", "rückgängig",
            "20270104-093000-1-6-0", "/home/anna/Homepage/Bilder/", 2),
        run("20270104-093000-1-6-0", "2027-01-04", "09:30:00", "groß", "",
            "/home/anna/Homepage/Bilder/", 1234),
        run("20261231-235959-1-5-0", "2026-12-31", "23:59:59", "rückgängig",
            "20261230-120000-1-4-0", "/home/anna/Ü/", 1),
        run("20261230-120000-1-4-0", "2026-12-30", "12:00:00", "Leerzeichen", "", "/tmp/x/", 3),
    };
    EXPECT_EQ(lines(runTable(runs)),
        (std::vector<std::string> {
            "Nr.  Datum       Zeit      Dateien  Art                   Lauf                   "
            "Ordner",
            "  1  04.01.2027  10:30:00        2  rückgängig von Nr. 2  20270104-103000-1-7-0  "
            "/home/anna/Homepage/Bilder/",
            "  2  04.01.2027  09:30:00    1.234  groß                  20270104-093000-1-6-0  "
            "/home/anna/Homepage/Bilder/",
            "  3  31.12.2026  23:59:59        1  rückgängig von Nr. 4  20261231-235959-1-5-0  "
            "/home/anna/Ü/",
            "  4  30.12.2026  12:00:00        3  Leerzeichen           20261230-120000-1-4-0  "
            "/tmp/x/",
        }));
}

TEST(RunTable, AShortListIsAsNarrowAsItsWords)
{
    const std::vector<JournalRun> runs {
        run("20270104-103000-1-7-0", "2027-01-04", "10:30:00", "rückgängig",
            "20260101-000000-1-1-0", "/a/", 1),
        run("20270104-093000-1-6-0", "2027-01-04", "09:30:00", "klein", "", "/a/", 12),
    };
    EXPECT_EQ(lines(runTable(runs)),
        (std::vector<std::string> {
            "Nr.  Datum       Zeit      Dateien  Art                                   Lauf        "
            "           Ordner",
            "  1  04.01.2027  10:30:00        1  rückgängig von 20260101-000000-1-1-0  "
            "20270104-103000-1-7-0  /a/",
            "  2  04.01.2027  09:30:00       12  klein                                 "
            "20270104-093000-1-6-0  /a/",
        }));
}

} // namespace
} // namespace tarvolin
