// A page's replacement killed at each of its moments, in a process of the test's own.
#include "mendedsite.h"

#include "platform/sitefolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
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
    EXPECT_EQ(dir.entries(), Names({ ".tarvolin-neu.index.html", "bild.jpg", "index.html" }));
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

} // namespace
} // namespace tarvolin
