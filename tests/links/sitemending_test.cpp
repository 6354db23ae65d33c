// The site's pages mended after a run, each replaced whole with its old content in the run's
// journal first: killed at any moment of a replacement, every page is as it was or as mended,
// and the undo of the run puts back what the run changed, and only that.
#include "links/sitemending.h"

#include "platform/journal.h"
#include "platform/sitefolder.h"
#include "renaming/undorun.h"
#include "support/tempdir.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

// A site of one page with a reference that a lower-case run over its root breaks, the run's
// rename made.
class MendedSite : public testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path();
        dir.createFile("index.html", page);
        dir.createFile("Bild.JPG", "bild");
        Result<SiteLinks> read = readSiteLinks(root);
        ASSERT_TRUE(read);
        site = std::move(read).value();
        renames.add({}, "Bild.JPG", "bild.jpg");
        ASSERT_EQ(::rename((root + "Bild.JPG").constData(), (root + "bild.jpg").constData()), 0);
    }

    // Mends the site into a journal of its own, and returns the pages' outcomes.
    std::vector<PageMending::Outcome> mend()
    {
        RunJournal journal("klein");
        std::vector<PageMending::Outcome> outcomes;
        const SiteMending mending(site, renames);
        EXPECT_TRUE(mendSite(root, mending, &journal, false,
            [&](const PageMending &page) { outcomes.push_back(page.outcome); }));
        return outcomes;
    }

    // Undoes the newest run kept, and returns what became of its pages.
    std::vector<PageUndoOutcome> undoNewest()
    {
        std::vector<JournalRun> runs = recentRuns();
        EXPECT_FALSE(runs.empty());
        std::vector<PageUndoOutcome> outcomes;
        if (!runs.empty()) {
            EXPECT_EQ(runs.front().pages.size(), 1u);
            undoRun(
                runs.front(), false, [](const UndoStep &) {},
                [&](const PageUndoStep &step) { outcomes.push_back(step.outcome); });
        }
        return outcomes;
    }

    const QByteArray page = "<p>Ein Bild:\n<img src=\"Bild.JPG\" alt=\"Bild.JPG\">\n";
    const QByteArray mended = "<p>Ein Bild:\n<img src=\"bild.jpg\" alt=\"Bild.JPG\">\n";
    const test::TempDir dir;
    QByteArray root;
    SiteLinks site;
    SiteRenames renames;
};

TEST_F(MendedSite, TheUndoPutsThePageBack)
{
    EXPECT_EQ(mend(), std::vector<PageMending::Outcome>({ PageMending::Outcome::Mended }));
    EXPECT_EQ(dir.content("index.html"), mended);
    EXPECT_EQ(undoNewest(), std::vector<PageUndoOutcome>({ PageUndoOutcome::Restored }));
    EXPECT_EQ(dir.content("index.html"), page);
    EXPECT_EQ(dir.entries(), Names({ "bild.jpg", "index.html" }));
}

// Another program writes the page between its reading and its replacement: the page keeps what
// it wrote, the mending says so, and the undo leaves the page alone.
TEST_F(MendedSite, APageChangedMeanwhileIsLeftAndSaidSo)
{
    const QByteArray other = "<p>von einem anderen Programm\n";
    setReplaceMomentHook([&](ReplaceMoment moment, const QByteArray &) {
        if (moment == ReplaceMoment::TemporaryWritten) {
            QFile file(QFile::decodeName(root + "index.html"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(other);
        }
    });
    const auto unhook = qScopeGuard([] { setReplaceMomentHook({}); });
    EXPECT_EQ(mend(), std::vector<PageMending::Outcome>({ PageMending::Outcome::Changed }));
    EXPECT_EQ(dir.content("index.html"), other);
    EXPECT_EQ(undoNewest(), std::vector<PageUndoOutcome>({ PageUndoOutcome::ChangedSince }));
    EXPECT_EQ(dir.content("index.html"), other);
    EXPECT_EQ(dir.entries(), Names({ "bild.jpg", "index.html" }));
}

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
