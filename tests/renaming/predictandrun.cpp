/*
 * Checks the forecast of a rename run against a real run on a real folder, with random names as
 * input. One function draws the names from a seeded generator, the other creates them, predicts,
 * runs and compares. Each file's content is the name it was created with, so a file can be
 * followed through its renaming. The forecast has to be made before the run, from the folder as it
 * then stands.
 */
#include "predictandrun.h"

#include "recordingview.h"

#include "platform/listing.h"
#include "platform/nativename.h"
#include "renaming/preview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvolin::test {

std::vector<QByteArray> randomFiles(std::mt19937 &random, const Alphabet &alphabet, int count)
{
    // Draws from 0 to n - 1, so n must be at least 1: for 0 the upper bound would wrap around.
    const auto pick
        = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<QByteArray> names;
    // Rejected draws are not counted, so the alphabet must be able to yield count different names
    // or this never ends.
    while (int(names.size()) < count) {
        QByteArray name;
        if (!names.empty() && pick(3) == 0) {
            // Another spelling or other blanks of a name already there.
            name = names[pick(names.size())];
            for (char &c : name) {
                if (c >= 'a' && c <= 'z' && pick(2) == 0) {
                    c = char(c - 32);
                } else if (c >= 'A' && c <= 'Z' && pick(2) == 0) {
                    c = char(c + 32);
                }
            }
            // The + 1 lets the blank also go behind the last byte: "ab" has the places 0, 1 and 2.
            name.insert(qsizetype(pick(size_t(name.size()) + 1)), ' ');
        } else {
            const size_t length = 1 + pick(5);
            for (size_t k = 0; k < length; ++k) {
                name += alphabet.pieces[pick(alphabet.pieces.size())];
            }
            if (alphabet.longNames && pick(6) == 0) {
                // Near the limit: case mapping may make it longer than the store takes.
                name = QByteArray(qsizetype(240 + pick(10)), 'x') + name;
                // Cuts bytes, not characters: 248 "x" and five "ß" make 258 bytes, and the cut at
                // 255 leaves half of the fourth "ß".
                name.truncate(255);
            }
        }
        if (isPlainName(name) && !name.startsWith('.') && name.size() <= 255
            && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

void predictAndRun(const QByteArray &folder, const std::vector<QByteArray> &files, RenameMode mode)
{
    for (const QByteArray &name : files) {
        // The store may refuse a name (fusefat, "ß" on FAT, one spelling of two where it ignores
        // letter case); the folder holds what it took.
        tryCreateFileIn(folder, name, name);
    }
    const Result<FolderListing> listing = listFolder(folder, LeftOversShown::AsTidied);
    ASSERT_TRUE(listing.ok());
    const Result<FolderState> before = folderState(folder, listing->files, listing->others);
    ASSERT_TRUE(before.ok());
    const std::vector<Forecast> predicted = forecast(mode, listing->files, *before);

    // A folder of its own keeps the program's files out of the entries compared below.
    const TempDir programDir;
    RecordingView view;
    view.files = listing->files;
    view.mode = mode;
    RunPlace state;
    state.pfad = folder;
    state.programmpfad = programDir.path();
    const FixedClock clock;
    RenameLog log(state, view, clock);
    RenameRun(state, view, log).run();

    std::vector<QByteArray> refused;
    // Entries the run is not given must still be there afterwards under their old names.
    std::vector<QByteArray> after = listing->others;
    for (size_t k = 0; k < predicted.size(); ++k) {
        const QByteArray &altname = listing->files[k];
        const Forecast &v = predicted[k];
        if (v.refused()) {
            refused.push_back(altname);
        }
        const QByteArray name = v.outcome == Outcome::Renamed ? v.neuername : altname;
        after.push_back(name);
        EXPECT_EQ(contentOf(folder + name), altname)
            << "the file once called " << altname.constData();
    }
    // Vectors compare element by element, so order counts.
    std::sort(refused.begin(), refused.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(view.failures, refused);
    EXPECT_EQ(entriesOf(folder), after);
}

} // namespace tarvolin::test
