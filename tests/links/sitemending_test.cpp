// The site's pages mended after a run, each replaced whole with its old content in the run's
// journal first: killed at any moment of a replacement, every page is as it was or as mended,
// and the undo of the run puts back what the run changed, and only that.
#include "mendedsite.h"

#include "platform/nativename.h"
#include "platform/sitefolder.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;
using test::ManyPages;
using test::MendedSite;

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

// Every page is mended and told of once, in the site's order.
TEST_F(ManyPages, AreMendedAndToldInOrder)
{
    RunJournal journal("klein");
    std::vector<QByteArray> told;
    const SiteMending mending(site, renames);
    EXPECT_TRUE(mendSite(root, mending, &journal, false, [&](const PageMending &page) {
        EXPECT_EQ(page.outcome, PageMending::Outcome::Mended) << page.page.toStdString();
        told.push_back(page.page);
    }));
    std::vector<QByteArray> expected;
    for (const QByteArray &page : site.pageNames) {
        if (page.startsWith("seiten/")) {
            expected.push_back(page);
        }
    }
    EXPECT_EQ(told, expected);
    for (int k = 0; k < count; ++k) {
        EXPECT_EQ(dir.content(fileOf(k)), pageText(k, true)) << k;
    }
    EXPECT_EQ(test::entriesOf(root + "seiten" + separator).size(), size_t(count));
}

// Asked to stop while pages are made ready ahead of their replacement: what was begun is
// finished, every page is as it was or as mended and told of if mended, nothing is left beside
// a page, and the journal has a row for each page mended.
TEST_F(ManyPages, StoppedInTheMiddleFinishesWhatItBegan)
{
    std::atomic<int> recorded = 0;
    setReplaceMomentHook([&](ReplaceMoment moment, const QByteArray &) {
        if (moment == ReplaceMoment::Recorded) {
            ++recorded;
        }
    });
    const auto unhook = qScopeGuard([] { setReplaceMomentHook({}); });
    std::vector<QByteArray> told;
    {
        RunJournal journal("klein");
        const SiteMending mending(site, renames);
        EXPECT_FALSE(mendSite(
            root, mending, &journal, false,
            [&](const PageMending &page) {
                EXPECT_EQ(page.outcome, PageMending::Outcome::Mended);
                told.push_back(page.page);
            },
            [&] { return recorded >= 70; }));
    }
    EXPECT_GE(told.size(), 1u);
    EXPECT_LT(told.size(), size_t(count));
    int mended = 0;
    for (int k = 0; k < count; ++k) {
        const QByteArray content = dir.content(fileOf(k));
        const bool isMended = content == pageText(k, true);
        EXPECT_TRUE(isMended || content == pageText(k, false)) << k;
        EXPECT_EQ(isMended, std::find(told.begin(), told.end(), pageOf(k)) != told.end()) << k;
        mended += isMended;
    }
    EXPECT_EQ(mended, int(told.size()));
    EXPECT_EQ(recorded, mended);
    EXPECT_EQ(test::entriesOf(root + "seiten" + separator).size(), size_t(count));
    std::vector<JournalRun> runs = recentRuns();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().pages.size(), size_t(mended));
}

} // namespace
} // namespace tarvolin
