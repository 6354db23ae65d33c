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

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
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

// A site of many pages, more than are written before they are flushed, each with a reference
// that a lower-case run over its pictures breaks.
class ManyPages : public testing::Test
{
protected:
    static constexpr int count = 150;

    void SetUp() override
    {
        root = dir.path();
        ASSERT_EQ(::mkdir((root + "seiten").constData(), 0755), 0);
        for (int k = 0; k < count; ++k) {
            dir.createFile(pictureOf(k), "bild");
            dir.createFile(pageOf(k), pageText(k, false));
        }
        dir.createFile("index.html", "<a href=\"seiten/seite-0.html\">Start</a>");
        Result<SiteLinks> read = readSiteLinks(root);
        ASSERT_TRUE(read);
        site = std::move(read).value();
        for (int k = 0; k < count; ++k) {
            renames.add({}, pictureOf(k), pictureOf(k).toLower());
            ASSERT_EQ(::rename((root + pictureOf(k)).constData(),
                          (root + pictureOf(k).toLower()).constData()),
                0);
        }
    }

    static QByteArray pictureOf(int k) { return "Bild-" + QByteArray::number(k) + ".JPG"; }
    static QByteArray pageOf(int k) { return "seiten/seite-" + QByteArray::number(k) + ".html"; }
    static QByteArray pageText(int k, bool mended)
    {
        const QByteArray picture = mended ? pictureOf(k).toLower() : pictureOf(k);
        return "<p>Seite " + QByteArray::number(k) + "\n<img src=\"../" + picture + "\">\n";
    }

    const test::TempDir dir;
    QByteArray root;
    SiteLinks site;
    SiteRenames renames;
};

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
        EXPECT_EQ(dir.content(pageOf(k)), pageText(k, true)) << k;
    }
    EXPECT_EQ(test::entriesOf(root + "seiten/").size(), size_t(count));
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
        const QByteArray content = dir.content(pageOf(k));
        const bool isMended = content == pageText(k, true);
        EXPECT_TRUE(isMended || content == pageText(k, false)) << k;
        EXPECT_EQ(isMended, std::find(told.begin(), told.end(), pageOf(k)) != told.end()) << k;
        mended += isMended;
    }
    EXPECT_EQ(mended, int(told.size()));
    EXPECT_EQ(recorded, mended);
    EXPECT_EQ(test::entriesOf(root + "seiten/").size(), size_t(count));
    std::vector<JournalRun> runs = recentRuns();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().pages.size(), size_t(mended));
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
