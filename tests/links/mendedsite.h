#pragma once

// A site of one page mended after a run, for the suites of both systems.
#include "links/sitemending.h"

#include "platform/filesystem.h"
#include "platform/journal.h"
#include "renaming/undorun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin::test {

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
        Result<Folder> folder = Folder::open(root);
        ASSERT_TRUE(folder);
        ASSERT_TRUE(folder->rename("Bild.JPG", "bild.jpg").ok());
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
    const TempDir dir;
    QByteArray root;
    SiteLinks site;
    SiteRenames renames;
};

} // namespace tarvolin::test
