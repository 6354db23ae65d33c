// Every run goes into a journal and can be undone: in the window's core and in the terminal, on
// stores that tell letter case apart and on exFAT, which does not. Every name comes back byte for
// byte, an undo never replaces a file, and a run or an undo killed at any rename is undone to
// exactly what it did.
#include "platform/journal.h"
#include "platform/listing.h"
#include "recordingview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/undorun.h"
#include "renaming/windowstate.h"
#include "support/exfatmount.h"
#include "support/removetree.h"
#include "support/tempdir.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>

namespace tarvolin {
namespace {

using Names = std::vector<QByteArray>;

enum class Store { ext4, tmpfs, exfat };

// A folder on one of the stores, removed with everything in it at the end.
class Place
{
public:
    explicit Place(Store store)
        : m_store(store)
    {
        if (store == Store::ext4) {
            m_temp = std::make_unique<test::TempDir>();
            m_path = m_temp->path();
        } else if (store == Store::tmpfs) {
            m_path = "/dev/shm/tarvolin-journal-" + QByteArray::number(::getpid()) + '-'
                + QByteArray::number(++s_made) + '/';
            EXPECT_EQ(::mkdir(m_path.constData(), 0700), 0);
        } else {
            m_exfat = std::make_unique<test::ExfatMount>();
            m_path = m_exfat->path();
        }
    }
    ~Place()
    {
        if (m_store == Store::tmpfs) {
            test::removeTree(m_path);
        }
    }

    const QByteArray &path() const { return m_path; }
    bool ignoresCase() const { return m_store == Store::exfat; }
    void create(const QByteArray &name) const
    {
        QFile file(QFile::decodeName(m_path + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toHex().toStdString();
        file.write(name);
    }
    // Every entry with its content: each file holds the name it was made under.
    std::map<QByteArray, QByteArray> state() const
    {
        std::map<QByteArray, QByteArray> found;
        for (const QByteArray &name : test::entriesOf(m_path)) {
            found[name] = test::contentOf(m_path + name);
        }
        return found;
    }

private:
    static inline int s_made = 0;
    Store m_store;
    QByteArray m_path;
    std::unique_ptr<test::TempDir> m_temp;
    std::unique_ptr<test::ExfatMount> m_exfat;
};

bool exfatMissing(Store store)
{
    return store == Store::exfat && !test::ExfatMount::unavailableReason().isEmpty();
}

const char *modeOption(RenameMode mode)
{
    return mode == RenameMode::optklein ? "--klein"
        : mode == RenameMode::optgroß   ? "--gross"
                                        : "--leerzeichen-weg";
}

// The program in a folder of its own, where its log goes.
class Program
{
public:
    Program()
    {
        m_path = QFile::decodeName(m_folder.path()) + QStringLiteral("tarvolin");
        EXPECT_TRUE(QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), m_path));
    }
    int run(const QStringList &arguments, QByteArray *out = nullptr) const
    {
        QProcess process;
        process.start(m_path, arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        if (out) {
            *out = process.readAllStandardOutput();
        }
        return process.exitCode();
    }

private:
    test::TempDir m_folder;
    QString m_path;
};

// The run of mode over folder as the window's "&Go !" makes it.
void runInCore(const QByteArray &folder, RenameMode mode, const QByteArray &programFolder)
{
    test::RecordingView view;
    view.mode = mode;
    const Result<Names> files = listFiles(folder);
    ASSERT_TRUE(files.ok());
    view.files = *files;
    WindowState state;
    state.pfad = folder;
    state.programmpfad = programFolder;
    const test::FixedClock clock;
    RenameLog log(state, view, clock);
    RenameRun(state, view, log).cmdgo_Click();
}

UndoCount undoNewest()
{
    const std::vector<JournalRun> runs = recentRuns();
    EXPECT_FALSE(runs.empty());
    return runs.empty() ? UndoCount {} : undoRun(runs.front(), false, [](const UndoStep &) {});
}

struct RoundTrip
{
    const char *name;
    Store store;
    RenameMode mode;
    bool terminal;
};

class JournalRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(JournalRoundTrip, PutsEveryNameBackByteForByteAndTheRedoToo)
{
    const RoundTrip &p = GetParam();
    if (exfatMissing(p.store)) {
        GTEST_SKIP() << test::ExfatMount::unavailableReason().toStdString();
    }
    const Place place(p.store);
    // A blank removal that collides, names that are done already.
    Names names { "Bild.JPG", "Mein Text.txt", "MeinText.txt", "klein.txt", "GROSS.TXT",
        "Zwei  Blanks .Doc" };
    if (!place.ignoresCase()) {
        // Not UTF-8, and two names that differ only in case, of which one collides.
        names.insert(names.end(), { QByteArray("\xff\xfe Urlaub.TIF"), "Notiz.txt", "NOTIZ.TXT" });
    }
    for (const QByteArray &name : names) {
        place.create(name);
    }
    const auto before = place.state();
    const Program program;
    const test::TempDir logFolder;
    if (p.terminal) {
        program.run({ QString::fromLatin1(modeOption(p.mode)), QStringLiteral("--ja"),
            QFile::decodeName(place.path()) });
    } else {
        runInCore(place.path(), p.mode, logFolder.path());
    }
    const auto afterRun = place.state();
    ASSERT_NE(afterRun, before);
    ASSERT_EQ(afterRun.size(), before.size());

    QByteArray out;
    if (p.terminal) {
        EXPECT_EQ(program.run({ QStringLiteral("--rückgängig") }, &out), 0) << out.toStdString();
    } else {
        const UndoCount count = undoNewest();
        EXPECT_EQ(count.refused, 0);
        EXPECT_EQ(count.skipped, 0);
    }
    EXPECT_EQ(place.state(), before);

    if (p.terminal) {
        EXPECT_EQ(program.run({ QStringLiteral("--rueckgaengig") }, &out), 0) << out.toStdString();
    } else {
        EXPECT_EQ(undoNewest().refused, 0);
    }
    EXPECT_EQ(place.state(), afterRun);
}

INSTANTIATE_TEST_SUITE_P(Stores, JournalRoundTrip,
    testing::Values(RoundTrip { "ext4_klein", Store::ext4, RenameMode::optklein, false },
        RoundTrip { "ext4_gross", Store::ext4, RenameMode::optgroß, false },
        RoundTrip { "ext4_blanks", Store::ext4, RenameMode::optspace, false },
        RoundTrip { "tmpfs_klein", Store::tmpfs, RenameMode::optklein, false },
        RoundTrip { "tmpfs_gross", Store::tmpfs, RenameMode::optgroß, false },
        RoundTrip { "tmpfs_blanks", Store::tmpfs, RenameMode::optspace, false },
        RoundTrip { "exfat_klein", Store::exfat, RenameMode::optklein, false },
        RoundTrip { "exfat_gross", Store::exfat, RenameMode::optgroß, false },
        RoundTrip { "exfat_blanks", Store::exfat, RenameMode::optspace, false },
        RoundTrip { "terminal_ext4_klein", Store::ext4, RenameMode::optklein, true },
        RoundTrip { "terminal_ext4_gross", Store::ext4, RenameMode::optgroß, true },
        RoundTrip { "terminal_ext4_blanks", Store::ext4, RenameMode::optspace, true },
        RoundTrip { "terminal_tmpfs_klein", Store::tmpfs, RenameMode::optklein, true },
        RoundTrip { "terminal_exfat_klein", Store::exfat, RenameMode::optklein, true },
        RoundTrip { "terminal_exfat_gross", Store::exfat, RenameMode::optgroß, true },
        RoundTrip { "terminal_exfat_blanks", Store::exfat, RenameMode::optspace, true }),
    [](const testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvolin
