// A page's replacement killed at each of its moments, and a site's mending killed in the middle
// of a group, in a process of the test's own.
#include "mendedsite.h"

#include "platform/sitefolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
using test::ManyPages;
using test::MendedSite;

// Killed at each moment of the page's replacement: the page is as it was or as mended, the
// journal has its row, and the undo gives the page its old content and takes away the file the
// replacement made beside it.
class KilledMending : public MendedSite, public testing::WithParamInterface<ReplaceMoment>
{
};

TEST_P(KilledMending, LeavesThePageWholeAndTheUndoPutsItBack)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setReplaceMomentHook([](ReplaceMoment moment, const QByteArray &) {
            if (moment == GetParam()) {
                std::raise(SIGKILL);
            }
        });
        mend();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dir.content("index.html"), GetParam() == ReplaceMoment::Swapped ? mended : page);
    // Before its content is written the new file has no name (on this store).
    EXPECT_EQ(dir.entries(),
        GetParam() == ReplaceMoment::Recorded
            ? Names({ "bild.jpg", "index.html" })
            : Names({ ".tarvolin-neu.index.html", "bild.jpg", "index.html" }));
    const std::vector<PageUndoOutcome> undone = undoNewest();
    EXPECT_EQ(undone,
        std::vector<PageUndoOutcome>(
            { GetParam() == ReplaceMoment::Swapped ? PageUndoOutcome::Restored
                                                   : PageUndoOutcome::AlreadyBack }));
    EXPECT_EQ(dir.content("index.html"), page);
    EXPECT_EQ(dir.entries(), Names({ "bild.jpg", "index.html" }));
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledMending,
    testing::Values(
        ReplaceMoment::Recorded, ReplaceMoment::TemporaryWritten, ReplaceMoment::Swapped),
    [](const testing::TestParamInfo<ReplaceMoment> &info) {
        switch (info.param) {
        case ReplaceMoment::Recorded:
            return std::string("Recorded");
        case ReplaceMoment::TemporaryWritten:
            return std::string("TemporaryWritten");
        case ReplaceMoment::Swapped:
            return std::string("Swapped");
        }
        return std::string();
    });

// Killed while the pages of a group are put in place on several threads, in the second group:
// every page is as it was or as mended, and the undo gives each its old content and takes away
// what the replacements left beside them.
TEST_F(ManyPages, KilledInTheMiddleOfAGroupLeavesEveryPageWholeAndTheUndoPutsThemBack)
{
    constexpr int killedAt = 70;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> swapped = 0;
        setReplaceMomentHook([&](ReplaceMoment moment, const QByteArray &) {
            if (moment == ReplaceMoment::Swapped && ++swapped == killedAt) {
                std::raise(SIGKILL);
            }
        });
        RunJournal journal("klein");
        const SiteMending mending(site, renames);
        mendSite(root, mending, &journal, false, [](const PageMending &) {});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    int mended = 0;
    for (int k = 0; k < count; ++k) {
        const QByteArray content = dir.content(fileOf(k));
        EXPECT_TRUE(content == pageText(k, true) || content == pageText(k, false)) << k;
        mended += content == pageText(k, true);
    }
    EXPECT_GE(mended, killedAt);
    EXPECT_LT(mended, count);
    std::vector<JournalRun> runs = recentRuns();
    ASSERT_FALSE(runs.empty());
    int restored = 0;
    undoRun(
        runs.front(), false, [](const UndoStep &) {},
        [&](const PageUndoStep &step) {
            EXPECT_TRUE(step.outcome == PageUndoOutcome::Restored
                || step.outcome == PageUndoOutcome::AlreadyBack);
            restored += step.outcome == PageUndoOutcome::Restored;
        });
    EXPECT_EQ(restored, mended);
    for (int k = 0; k < count; ++k) {
        EXPECT_EQ(dir.content(fileOf(k)), pageText(k, false)) << k;
    }
    EXPECT_EQ(test::entriesOf(root + "seiten/").size(), size_t(count));
}

} // namespace
} // namespace tarvolin
