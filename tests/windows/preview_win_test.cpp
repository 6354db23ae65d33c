/*
 * Puts one file name at a time through a forecast, a probe and a real renaming on disk, and checks
 * that they agree on whether Windows can hold the new name. The forecast comes first because the
 * run changes the folder, and both terminal views are then built from its file list. The probe and
 * the run write into separate buffers, so their lines can be compared byte for byte. The folder's
 * entries finally show what really happened.
 */
#include "renaming/preview.h"
#include "renaming/recordingview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "support/tempdir.h"
#include "terminal/renametree.h"
#include "terminal/terminalview.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

struct UnreachableRow
{
    const char *tag;
    RenameMode mode;
    QByteArray file;
    QString reason; // empty: renamed
};

// The new name decides, not the old one: optgroß turns "com1" into "COM1", which is a device, and
// "CON .txt" becomes one only when its blank goes. The last three rows are near misses that must
// be renamed: a dot inside the name, a word that merely begins with CON, and "com10", one digit
// longer than a device.
const UnreachableRow unreachableRows[] = {
    { "device_once_the_blank_goes", RenameMode::optspace, "CON .txt",
        QStringLiteral("„CON.txt“ ist unter Windows der Name eines Geräts") },
    { "dot_once_the_blank_goes", RenameMode::optspace, "name .",
        QStringLiteral("„name.“ endet auf einen Punkt, den Windows abschneidet") },
    { "blank_at_the_end", RenameMode::optgroß, "Bild ",
        QStringLiteral("„BILD “ endet auf ein Leerzeichen, das Windows abschneidet") },
    { "device_in_lower_case", RenameMode::optklein, "NUL.TXT",
        QStringLiteral("„nul.txt“ ist unter Windows der Name eines Geräts") },
    { "numbered_device", RenameMode::optgroß, "com1",
        QStringLiteral("„COM1“ ist unter Windows der Name eines Geräts") },
    { "dot_inside", RenameMode::optspace, "Ordner. txt", QString() },
    { "longer_than_a_device", RenameMode::optgroß, "console.txt", QString() },
    { "device_number_too_large", RenameMode::optgroß, "com10", QString() },
};

class Unreachable : public testing::TestWithParam<UnreachableRow>
{
};

// The forecast, the probe's line and the run's refusal name the same reason in the same words.
TEST_P(Unreachable, NamesAreRefusedAlikeByTheForecastAndTheRun)
{
    const UnreachableRow &row = GetParam();
    const test::TempDir dir;
    dir.createFile(row.file, "Inhalt");
    const Result<Preview> preview = previewFolder(dir.path(), row.mode);
    ASSERT_TRUE(preview.ok());
    // Guards the forecasts[0] used from here on.
    ASSERT_EQ(preview->forecasts.size(), 1u);
    const QString foretold = outcomeText(preview->forecasts[0], StoreTraits());
    EXPECT_EQ(foretold.toStdString(),
        (row.reason.isEmpty() ? QStringLiteral("wird zu „")
                    + QString::fromUtf8(preview->forecasts[0].neuername) + u'“'
                              : QStringLiteral("wird nicht umbenannt: ") + row.reason)
            .toStdString());

    QBuffer none;
    ASSERT_TRUE(none.open(QIODevice::ReadWrite));
    QBuffer probed;
    ASSERT_TRUE(probed.open(QIODevice::WriteOnly));
    {
        // The inner block ends the view and its output before the buffer is read, so anything they
        // write on their way out is included.
        LineOutput lineOutput(probed, false);
        Console console { lineOutput, none, none, false };
        TerminalView view(preview->files, row.mode, true, console);
        (void)foretellInTerminal(preview->files, preview->forecasts, row.mode, view);
    }
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    {
        LineOutput lineOutput(out, false);
        Console console { lineOutput, none, none, false };
        TerminalView view(preview->files, row.mode, true, console);
        RunPlace state;
        state.pfad = dir.path();
        // A folder of its own keeps whatever the run stores under programmpfad out of dir, which
        // must hold exactly one entry at the end.
        const test::TempDir programDir;
        state.programmpfad = programDir.path();
        const test::FixedClock clock;
        RenameLog log(state, view, clock);
        RenameRun(state, view, log).run();
    }
    const QByteArray first = out.data().left(out.data().indexOf('\n'));
    // The run may write more lines after its first, but the probe's whole output has to be that
    // one line.
    EXPECT_EQ(probed.data().toStdString(), (first + '\n').toStdString());
    if (row.reason.isEmpty()) {
        EXPECT_EQ(first.toStdString(),
            (row.file + " -> " + preview->forecasts[0].neuername).toStdString());
        EXPECT_EQ(dir.entries(), std::vector<QByteArray> { preview->forecasts[0].neuername });
    } else {
        EXPECT_EQ(QString::fromUtf8(first).toStdString(),
            (QString::fromUtf8(row.file) + QStringLiteral(": nicht umbenannt: ") + row.reason
                + u'.')
                .toStdString());
        EXPECT_EQ(dir.entries(), std::vector<QByteArray> { row.file });
    }
}

// The tag becomes part of the test's name, so it must be unique and made of ASCII letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Unreachable, testing::ValuesIn(unreachableRows),
    [](const testing::TestParamInfo<UnreachableRow> &info) { return std::string(info.param.tag); });

} // namespace
} // namespace tarvolin
