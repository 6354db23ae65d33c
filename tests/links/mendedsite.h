#pragma once

// Sites mended after a run, for the suites of both systems.
#include "links/sitemending.h"

#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/nativename.h"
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

// A site of many pages, more than are written before they are flushed, each with a reference
// that a lower-case run over its pictures breaks.
class ManyPages : public testing::Test
{
protected:
    static constexpr int count = 150;

    void SetUp() override
    {
        root = dir.path();
        dir.createFolder("seiten");
        for (int k = 0; k < count; ++k) {
            dir.createFile(pictureOf(k), "bild");
            dir.createFile(fileOf(k), pageText(k, false));
        }
        dir.createFile("index.html", "<a href=\"seiten/seite-0.html\">Start</a>");
        Result<SiteLinks> read = readSiteLinks(root);
        ASSERT_TRUE(read);
        site = std::move(read).value();
        Result<Folder> folder = Folder::open(root);
        ASSERT_TRUE(folder);
        for (int k = 0; k < count; ++k) {
            renames.add({}, pictureOf(k), pictureOf(k).toLower());
            ASSERT_TRUE(folder->rename(pictureOf(k), pictureOf(k).toLower()).ok());
        }
    }

    static QByteArray pictureOf(int k) { return "Bild-" + QByteArray::number(k) + ".JPG"; }
    // The page's path from the site's root, as the site names it, and as the system does.
    static QByteArray pageOf(int k) { return "seiten/seite-" + QByteArray::number(k) + ".html"; }
    static QByteArray fileOf(int k)
    {
        return QByteArray("seiten") + separator + "seite-" + QByteArray::number(k) + ".html";
    }
    static QByteArray pageText(int k, bool mended)
    {
        const QByteArray picture = mended ? pictureOf(k).toLower() : pictureOf(k);
        return "<p>Seite " + QByteArray::number(k) + "\n<img src=\"../" + picture + "\">\n";
    }

    const TempDir dir;
    QByteArray root;
    SiteLinks site;
    SiteRenames renames;
};

} // namespace tarvolin::test
