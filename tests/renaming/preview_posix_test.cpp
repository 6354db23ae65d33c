#include "predictandrun.h"

#include "support/exfatmount.h"
#include "support/tempdir.h"
#include "support/teststores.h"

#include "platform/storeprobe.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// Forecasts against real runs on the stores of Linux: names that are not UTF-8, exFAT's own table
// of letter case.
namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

const test::Alphabet anyName { { "a", "A", "b", "B", " ", "  ", ".txt", ".TXT", "\xc3\x9f",
                                   "\xc3\xa4", "\xc3\x84", "\xc9\x90", "\xc8\xba", "1", "-", "\xff",
                                   "." },
    true };
// exFAT's own table of letter case knows "ä" and "Ä", not the letters whose pairs came into
// Unicode later ("ɐ" and "Ɐ" are two names there); names that are not UTF-8 it refuses.
const test::Alphabet exfatName { { "a", "A", "b", "B", " ", "  ", ".txt", ".TXT", "\xc3\x9f",
                                     "\xc3\xa4", "\xc3\x84", "1", "-", "." },
    true };

TEST(PredictionOnDisk, RandomFoldersOnACaseSensitiveStore)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const Names files = test::randomFiles(random, anyName, 12);
        for (const RenameMode mode : test::modes) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", mode " + std::to_string(int(mode)));
            const test::TempDir folder;
            test::predictAndRun(folder.path(), files, mode);
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(PredictionOnDisk, RandomFoldersOnExfat)
{
    TARVOLIN_REQUIRE_EXFAT();
    const test::ExfatMount exfat;
    ASSERT_TRUE(exfat.mounted());
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        const Names files = test::randomFiles(random, exfatName, 12);
        for (const RenameMode mode : test::modes) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", mode " + std::to_string(int(mode)));
            const QByteArray folder
                = exfat.path() + "r" + QByteArray::number(seed) + QByteArray::number(int(mode));
            ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
            test::predictAndRun(folder + '/', files, mode);
            if (testing::Test::HasFailure()) {
                return;
            }
        }
    }
}
// At the store's limit of a name: "ɐ" takes two bytes and its upper case "Ɐ" three, so that upper
// case makes a name that fits into one one over the limit, where the store counts bytes. What the
// forecast says of each is what the run does.
class PredictionAtTheNameLimit : public testing::TestWithParam<test::TestStore>
{
};

TEST_P(PredictionAtTheNameLimit, ForetellsWhatTheStoreTakes)
{
    const test::TestStore &kind = GetParam();
    if (const std::string skip = kind.skipReason(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const std::unique_ptr<test::StoreFolder> store = kind.make();
    ASSERT_TRUE(store);
    const Result<StoreTraits> traits = probeStore(store->path(), NameIndex(), {});
    ASSERT_TRUE(traits.ok());
    ASSERT_TRUE(traits->nameMax.has_value());
    const qsizetype limit = *traits->nameMax;
    const auto repeated = [](QByteArrayView piece, qsizetype count) {
        QByteArray name;
        for (qsizetype k = 0; k < count; ++k) {
            name += piece;
        }
        return name;
    };
    const Names files { repeated("\xc9\x90", limit / 3),
        repeated("\xc9\x90", limit / 2 - 2) + "a.b", repeated("x", limit - 4) + " 1.b" };
    for (const RenameMode mode : test::modes) {
        SCOPED_TRACE("mode " + std::to_string(int(mode)));
        const QByteArray folder = store->path() + QByteArray::number(int(mode)) + '/';
        test::createFoldersAt(folder);
        test::predictAndRun(folder, files, mode);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, PredictionAtTheNameLimit,
    testing::ValuesIn(test::everyStore()), [](const testing::TestParamInfo<test::TestStore> &info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace tarvolin
