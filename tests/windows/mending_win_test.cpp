// A page's replacement killed at each of its moments, in a process of its own
// (tests/windows/mendsite.cpp): the page is as it was or as mended, and the undo gives it its old
// content and takes away what the replacement made beside it.
#include "links/mendedsite.h"
#include "platform/sitefolder.h"
#include "platform/win.h"
#include "process.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

struct Kill
{
    const char *name;
    ReplaceMoment moment;
};

class WindowsKilledMending : public test::MendedSite, public testing::WithParamInterface<Kill>
{
};

TEST_P(WindowsKilledMending, LeavesThePageWholeAndTheUndoPutsItBack)
{
    std::wstring command = L"\"" + win::toWide(TARVOLIN_MENDSITE) + L"\" \""
        + win::toWide(root.chopped(1)) + L"\" " + win::toWide(GetParam().name);
    const std::optional<unsigned long> code = test::exitCodeOf(std::move(command));
    ASSERT_TRUE(code.has_value());
    ASSERT_EQ(*code, 137u);
    // ReplaceFileW takes the new content's file away with the swap.
    const bool swapped = GetParam().moment == ReplaceMoment::Swapped;
    EXPECT_EQ(dir.content("index.html"), swapped ? mended : page);
    EXPECT_EQ(dir.entries(),
        swapped ? Names({ "bild.jpg", "index.html" })
                : Names({ ".tarvolin-neu.index.html", "bild.jpg", "index.html" }));
    EXPECT_EQ(undoNewest(),
        std::vector<PageUndoOutcome>(
            { swapped ? PageUndoOutcome::Restored : PageUndoOutcome::AlreadyBack }));
    EXPECT_EQ(dir.content("index.html"), page);
    EXPECT_EQ(dir.entries(), Names({ "bild.jpg", "index.html" }));
}

INSTANTIATE_TEST_SUITE_P(Moments, WindowsKilledMending,
    testing::Values(Kill { "recorded", ReplaceMoment::Recorded },
        Kill { "temporaryWritten", ReplaceMoment::TemporaryWritten },
        Kill { "swapped", ReplaceMoment::Swapped }),
    [](const testing::TestParamInfo<Kill> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvolin
