// One rename run over a folder, as the window would start it, without a display: for tests that
// kill or end the program in the middle of a run. The system-end signals are watched as in the
// program. Usage: tarvolin_runfolder FOLDER klein|gross|space|undo PROGRAM-FOLDER [MOMENT NAME].
// Prints "file N" before each file and "ended" when the run returns; answers yes to the question.
// "undo" undoes the newest run kept instead. With MOMENT (placeholderMade, temporaryNamed or
// rowWritten) and NAME, the process kills itself at that moment of a rename, where it is about
// that name: a crash at exactly that point.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/listing.h"
#include "platform/nativename.h"
#include "platform/systemend.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/renameview.h"
#include "renaming/runplace.h"
#include "renaming/undorun.h"
#include "support/killself.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class ConsoleView final : public tarvolin::RenameView
{
public:
    ConsoleView(std::vector<QByteArray> files, tarvolin::RenameMode mode)
        : m_files(std::move(files))
        , m_mode(mode)
    { }

    qsizetype fileCount() const override { return qsizetype(m_files.size()); }
    QByteArray fileName(qsizetype k) const override
    {
        std::printf("file %lld\n", static_cast<long long>(k));
        std::fflush(stdout);
        return m_files.at(size_t(k));
    }
    tarvolin::RenameMode chosenMode() const override { return m_mode; }
    void setProgress(const QString &) override { }
    void clearFailures() override { }
    void addFailure(const QByteArray &, const QString &) override { }
    void refreshFiles() override { }
    void showMessage(const QString &text, tarvolin::MessageIcon, const QString &) override
    {
        std::printf("message %s\n", text.toLocal8Bit().constData());
    }
    int ask(const QString &, tarvolin::MessageIcon, const QString &) override
    {
        return tarvolin::answerYes;
    }

private:
    std::vector<QByteArray> m_files;
    tarvolin::RenameMode m_mode;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr,
            "usage: tarvolin_runfolder FOLDER klein|gross|space PROGRAM-FOLDER [MOMENT NAME]\n");
        return 2;
    }
    if (argc == 6) {
        const tarvolin::RenameMoment moment = std::strcmp(argv[4], "placeholderMade") == 0
            ? tarvolin::RenameMoment::PlaceholderMade
            : std::strcmp(argv[4], "rowWritten") == 0 ? tarvolin::RenameMoment::RowWritten
                                                      : tarvolin::RenameMoment::TemporaryNamed;
        const QByteArray name = tarvolin::programArguments(argc, argv)[5];
        tarvolin::setRenameMomentHook(
            [moment, name](tarvolin::RenameMoment reached, const QByteArray &about) {
                if (reached == moment && about == name) {
                    tarvolin::test::killThisProcess();
                }
            });
    }
    tarvolin::watchSystemEnd();
    if (std::strcmp(argv[2], "undo") == 0) {
        const std::vector<tarvolin::JournalRun> runs = tarvolin::recentRuns();
        if (runs.empty()) {
            std::fprintf(stderr, "no run to undo\n");
            return 1;
        }
        tarvolin::undoRun(runs.front(), false, [](const tarvolin::UndoStep &) {});
        std::printf("ended\n");
        return 0;
    }
    // On Windows the arguments are the wide command line's, as the program takes them.
    const std::vector<QByteArray> arguments = tarvolin::programArguments(argc, argv);
    const QByteArray folder = tarvolin::withTrailingSeparator(arguments[1]);
    const tarvolin::RenameMode mode = std::strcmp(argv[2], "klein") == 0
        ? tarvolin::RenameMode::optklein
        : std::strcmp(argv[2], "space") == 0 ? tarvolin::RenameMode::optspace
                                             : tarvolin::RenameMode::optgroß;
    tarvolin::tidyLeftOversIn(folder);
    auto files = tarvolin::listFiles(folder);
    if (!files) {
        std::fprintf(stderr, "cannot list %s\n", argv[1]);
        return 1;
    }
    ConsoleView view(std::move(files).value(), mode);
    tarvolin::RunPlace state;
    state.pfad = folder;
    state.programmpfad = tarvolin::withTrailingSeparator(arguments[3]);
    const tarvolin::SystemClock clock;
    tarvolin::RenameLog log(state, view, clock);
    tarvolin::RenameRun(state, view, log).run();
    std::printf("ended\n");
    return 0;
}
