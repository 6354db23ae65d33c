/*
 * Checks NameIndex first with a few fixed names, then by driving it with seeded random names next
 * to a simpler model. In the large test that model is a std::set changed in step with the index.
 * For blockedRenames it is a copy of the index in which the renames are really carried out one at
 * a time. The names are kept few and alike, so that exact matches and spellings differing only in
 * case come up often.
 */
#include "platform/nameindex.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace tarvolin {
namespace {

TEST(NameIndex, TellsExactNamesAndOtherSpellings)
{
    NameIndex index;
    index.insert("Bild.JPG");
    index.insert("bild.jpg");
    index.insert("Ärger.txt");

    EXPECT_TRUE(index.contains("Bild.JPG"));
    EXPECT_FALSE(index.contains("BILD.JPG"));
    // The second argument is left out of the answer: both stored spellings match "BILD.JPG", and
    // with "Bild.JPG" excluded only "bild.jpg" remains. Below, "Ärger.txt" matches "ärger.TXT", so
    // letters outside ASCII are folded too.
    EXPECT_EQ(index.otherSpelling("BILD.JPG", "Bild.JPG"), QByteArray("bild.jpg"));
    EXPECT_EQ(index.otherSpelling("ärger.TXT", "Ärger.txt"), std::nullopt);
    EXPECT_EQ(index.otherSpelling("ärger.TXT", "x"), QByteArray("Ärger.txt"));
    EXPECT_EQ(index.size(), 3);
}

TEST(NameIndex, FollowsRenames)
{
    NameIndex index;
    index.insert("A.txt");
    // Inserting a name twice keeps one entry: the size is 1 after the rename, and a single erase
    // empties the index.
    index.insert("A.txt");
    index.rename("A.txt", "a.txt");

    EXPECT_FALSE(index.contains("A.txt"));
    EXPECT_TRUE(index.contains("a.txt"));
    // A rename that left the old entry behind would show here, as "A.txt" would be found as
    // another spelling.
    EXPECT_EQ(index.otherSpelling("A.TXT", "a.txt"), std::nullopt);
    EXPECT_EQ(index.size(), 1);

    index.erase("a.txt");
    EXPECT_EQ(index.otherSpelling("A.TXT", "x"), std::nullopt);
    EXPECT_EQ(index.size(), 0);
}

// Many inserts, erases and renames against a plain set: the flat table must never lose a name
// or keep one, also where probes run into each other and wrap around its end.
TEST(NameIndex, AgreesWithAPlainSetOverManyChanges)
{
    // The seed is fixed, so the step number in a failure message can be reached again.
    std::mt19937 random(7);
    // There are 300 numbers with two letters each, so 600 names such as "17A" and "17a". Over
    // 20000 steps, names are inserted again while present and erased while absent.
    const auto nameOf
        = [&] { return QByteArray::number(random() % 300) + (random() % 2 ? "A" : "a"); };
    NameIndex index;
    std::set<QByteArray> model;
    for (int step = 0; step < 20000; ++step) {
        const QByteArray name = nameOf();
        switch (random() % 3) {
        case 0:
            index.insert(name);
            model.insert(name);
            break;
        case 1:
            index.erase(name);
            model.erase(name);
            break;
        default: {
            const QByteArray to = nameOf();
            // Renames are tried only from a present name to a free one, which also rules out
            // renaming a name to itself.
            if (model.contains(name) && !model.contains(to)) {
                index.rename(name, to);
                model.erase(name);
                model.insert(to);
            }
        }
        }
        const QByteArray probe = nameOf();
        ASSERT_EQ(index.contains(probe), model.contains(probe)) << "step " << step;
        ASSERT_EQ(index.size(), qsizetype(model.size())) << "step " << step;
    }
    for (const QByteArray &name : model) {
        EXPECT_TRUE(index.contains(name));
        // Only the last letter has a case, so each name has exactly one possible partner.
        QByteArray otherCase = name;
        otherCase.back() = name.back() == 'a' ? 'A' : 'a';
        // "-" excludes none of the names, so where both spellings are present either may come
        // back. Excluding the name itself below leaves only the partner.
        const std::optional<QByteArray> any = index.otherSpelling(name, "-");
        EXPECT_TRUE(any == name || (model.contains(otherCase) && any == otherCase));
        EXPECT_EQ(index.otherSpelling(name, name),
            model.contains(otherCase) ? std::optional(otherCase) : std::nullopt);
    }
}

// The series as a whole tells the same as renaming one after the other in a copy of the index,
// each rename asking first whether its name is taken, with names that often meet: few letters,
// both cases.
TEST(NameIndex, BlockedRenamesAgreeWithRenamingOneAfterTheOther)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        const auto nameOf = [&] {
            QByteArray name;
            // The length is drawn once, before the loop. One or two letters out of four give 20
            // names, or 6 when case is ignored, so 12 draws collide often.
            for (unsigned k = 0, length = 1 + random() % 2; k < length; ++k) {
                name += "aAbB"[random() % 4];
            }
            return name;
        };
        for (const bool ignoringCase : { false, true }) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (ignoringCase ? ", case ignored" : ""));
            NameIndex index;
            std::vector<QByteArray> from;
            for (int k = 0; k < 12; ++k) {
                const QByteArray name = nameOf();
                // A store that ignores case cannot hold two spellings of one name, so the starting
                // set must not either.
                if (!index.contains(name) && (!ignoringCase || !index.otherSpelling(name, {}))) {
                    index.insert(name);
                    from.push_back(name);
                }
            }
            // Some entries are not renamed at all, as folders or hidden entries.
            const size_t others = from.size() / 3;
            from.resize(from.size() - others);
            std::vector<QByteArray> to;
            std::vector<char> tries;
            for (size_t k = 0; k < from.size(); ++k) {
                to.push_back(nameOf());
                // An entry whose name would not change is never tried, and about one in five of
                // the rest is passed over. It keeps its old name, which can block others.
                tries.push_back(to.back() != from[k] && random() % 5 != 0);
            }

            NameIndex copy = index;
            std::vector<std::pair<qsizetype, QByteArray>> oneByOne;
            for (size_t k = 0; k < from.size(); ++k) {
                if (!tries[k]) {
                    continue;
                }
                // With case ignored, the entry's own old name is excluded, so that "a" to "A" is
                // not blocked by itself. Otherwise only the exact name counts as taken.
                const std::optional<QByteArray> holder = ignoringCase
                    ? copy.otherSpelling(to[k], from[k])
                    : (copy.contains(to[k]) ? std::optional(to[k]) : std::nullopt);
                // A blocked entry keeps its old name in the copy and so can block later ones. With
                // case respected, "a" to "b" followed by "b" to "a" blocks both: the first is held
                // up by "b", the second by the "a" that stayed.
                if (holder) {
                    oneByOne.emplace_back(qsizetype(k), *holder);
                } else {
                    copy.rename(from[k], to[k]);
                }
            }
            std::vector<std::pair<qsizetype, QByteArray>> series;
            for (const NameIndex::Blocked &b :
                index.blockedRenames(from, to, tries, ignoringCase)) {
                series.emplace_back(b.k, b.holder);
                // Where madeBy is not negative, it is the position of an earlier rename whose new
                // name is the holder.
                if (b.madeBy >= 0) {
                    EXPECT_LT(b.madeBy, b.k);
                    EXPECT_EQ(to[size_t(b.madeBy)], b.holder);
                }
            }
            ASSERT_EQ(series, oneByOne);
        }
    }
}

} // namespace
} // namespace tarvolin
