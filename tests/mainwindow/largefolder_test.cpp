#include "mainwindow/frm2.h"

#include "support/fixedclock.h"
#include "support/modalanswerer.h"
#include "support/tempdir.h"
#include "support/widgettest.h"
#include "support/windowdriver.h"
#include "toolkit/filelistbox.h"
#include "toolkit/sortedlistbox.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace tarvolin {
namespace {

// Far past what 16 bits can count, signed or not.
constexpr int fileCount = 100'000;

QByteArray numbered(const char *pattern, int k)
{
    char name[64];
    std::snprintf(name, sizeof name, pattern, k);
    return QByteArray(name);
}

QByteArray oldName(int k)
{
    return numbered("Bild Nummer %06d Urlaub.JPG", k);
}

QByteArray newName(int k)
{
    return numbered("bild nummer %06d urlaub.jpg", k);
}

using LargeFolder = test::WidgetTest;

// A folder of 100,000 files through the real window: listed, renamed to lower case, counted and
// read again. Slow by what it tests: about 4.5 s on two processors, 6 s sanitized.
TEST_F(LargeFolder, HundredThousandFilesAreListedRunCountedAndReadAgain)
{
    test::TempDir programDir;
    test::TempDir work;
    const QByteArray bilder = work.createFolder("Bilder");
    for (int k = 1; k <= fileCount; ++k) {
        test::createFileIn(bilder, oldName(k));
    }

    test::FixedClock clock;
    test::WindowDriver driver(clock, programDir.path(), work.path());
    const frm2 &window = driver.window();
    auto *filebox = driver.control<FileListBox>("filebox");
    auto *listfehler = driver.control<SortedListBox>("listfehler");
    auto *xvony = driver.control<QLabel>("xvony");
    auto *lblgesamt = driver.control<QLabel>("lblgesamt");
    auto *cmdgo = driver.control<QPushButton>("cmdgo");
    ASSERT_TRUE(filebox && listfehler && xvony && lblgesamt && cmdgo);
    test::ModalAnswerer answerer;

    // A click on the folder's entry, as a person enters it.
    driver.clickFolder(bilder);
    ASSERT_EQ(window.state().pfad, bilder);

    ASSERT_EQ(filebox->count(), fileCount);
    EXPECT_EQ(filebox->model()->rowCount(), fileCount);
    EXPECT_EQ(lblgesamt->text(), QStringLiteral(" 100000"));
    EXPECT_EQ(filebox->name(0), oldName(1));
    EXPECT_EQ(filebox->name(32'767), oldName(32'768));
    EXPECT_EQ(filebox->name(65'536), oldName(65'537));
    EXPECT_EQ(filebox->name(fileCount - 1), oldName(fileCount));
    // The last row lies far below 32,767 pixels, and the view still reaches it.
    const QModelIndex last = filebox->model()->index(fileCount - 1, 0);
    filebox->scrollTo(last);
    EXPECT_TRUE(filebox->viewport()->rect().intersects(filebox->visualRect(last)));
    EXPECT_EQ(filebox->indexAt(filebox->visualRect(last).center()), last);

    cmdgo->click();

    EXPECT_EQ(xvony->text(), QStringLiteral(" 100000 von "));
    EXPECT_EQ(lblgesamt->text(), QStringLiteral(" 100000"));
    EXPECT_EQ(listfehler->count(), 0);
    EXPECT_TRUE(answerer.seen().isEmpty());
    ASSERT_EQ(filebox->count(), fileCount);
    EXPECT_EQ(filebox->name(0), newName(1));
    EXPECT_EQ(filebox->name(65'536), newName(65'537));
    EXPECT_EQ(filebox->name(fileCount - 1), newName(fileCount));

    const std::vector<QByteArray> onDisk = test::entriesOf(bilder);
    ASSERT_EQ(onDisk.size(), size_t(fileCount));
    for (int k = 1; k <= fileCount; ++k) {
        // Zero-padded numbers sort by their bytes in the order of the numbers.
        ASSERT_EQ(onDisk[size_t(k - 1)], newName(k));
    }
}

} // namespace
} // namespace tarvolin
