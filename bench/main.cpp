// Measures the program against the floor of bare system calls, side by side in one run, on tmpfs
// and on a disk-backed file system. Prints the ratios as a Markdown table. The exit status says
// whether the benchmark ran, never whether a target was met.

#include "benchroot.h"
#include "firstframe.h"
#include "floor.h"
#include "measuring.h"
#include "peers.h"
#include "report.h"
#include "stillview.h"

#include "links/linkforecast.h"
#include "mainwindow/previewlist.h"
#include "platform/casemapping.h"
#include "platform/clock.h"
#include "platform/filesystem.h"
#include "platform/journal.h"
#include "platform/listing.h"
#include "renaming/preview.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/runplace.h"
#include "support/exfatvolume.h"
#include "support/windowdriver.h"
#include "terminal/commandline.h"
#include "terminal/lineoutput.h"
#include "terminal/renametree.h"
#include "terminal/terminalmodes.h"
#include "terminal/terminalview.h"
#include "toolkit/filelistbox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin::bench {
namespace {

[[noreturn]] void usage()
{
    std::fputs(
        "usage: tarvolin_bench [--repetitions R] [--sizes N,N,...] [--blank-sizes N,N,...] "
        "[--case-sizes N,N,...] [--peer-sizes N,N,...] [--list N] [--failures N] "
        "[--site N] [--tree N] [--depth N] [--memory N] [--nestings N,N,...] [--page-megabytes N] "
        "[--files N] [--only TEXT] [--shm FOLDER] [--disk FOLDER]\n"
        "  --files N sets every size to N, for a quick check.\n"
        "  --only TEXT measures only the rows whose text holds TEXT, with what they are "
        "measured against, and the start and the peak memories only where their text "
        "(\"start: tarvolin --version\", \"peak memory of the terminal\", \"peak memory "
        "of the window\", \"the link check of a deep or large page\", \"peak memory of "
        "mending a site\") holds it; it may be given more than once.\n",
        stderr);
    std::exit(2);
}

Options parseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        const QString &option = arguments.at(k);
        if (k + 1 >= arguments.size()) {
            usage();
        }
        const QString value = arguments.at(++k);
        bool ok = true;
        if (option == QLatin1String("--repetitions")) {
            options.repetitions = value.toInt(&ok);
        } else if (option == QLatin1String("--sizes") || option == QLatin1String("--blank-sizes")
            || option == QLatin1String("--case-sizes") || option == QLatin1String("--peer-sizes")) {
            std::vector<int> &sizes = option == QLatin1String("--sizes") ? options.sizes
                : option == QLatin1String("--blank-sizes")               ? options.blankSizes
                : option == QLatin1String("--case-sizes")                ? options.caseSizes
                                                                         : options.peerSizes;
            sizes.clear();
            for (const QString &size : value.split(u',')) {
                sizes.push_back(size.toInt(&ok));
                if (!ok) {
                    break;
                }
            }
        } else if (option == QLatin1String("--list")) {
            options.listSize = value.toInt(&ok);
        } else if (option == QLatin1String("--failures")) {
            options.failureSize = value.toInt(&ok);
        } else if (option == QLatin1String("--site")) {
            options.siteSize = value.toInt(&ok);
        } else if (option == QLatin1String("--tree")) {
            options.treeSize = value.toInt(&ok);
        } else if (option == QLatin1String("--depth")) {
            options.depth = value.toInt(&ok);
        } else if (option == QLatin1String("--memory")) {
            options.memorySize = value.toInt(&ok);
        } else if (option == QLatin1String("--nestings")) {
            options.nestings.clear();
            for (const QString &depth : value.split(u',')) {
                options.nestings.push_back(depth.toInt(&ok));
                if (!ok) {
                    break;
                }
            }
        } else if (option == QLatin1String("--page-megabytes")) {
            options.pageMegabytes = value.toInt(&ok);
        } else if (option == QLatin1String("--files")) {
            const int n = value.toInt(&ok);
            options.sizes = options.blankSizes = options.caseSizes = options.peerSizes = { n };
            options.listSize = options.failureSize = options.memorySize = options.siteSize
                = options.treeSize = options.depth = n;
            options.nestings = { 100 * n };
            options.pageMegabytes = 1;
        } else if (option == QLatin1String("--only")) {
            options.only.push_back(value.toStdString());
        } else if (option == QLatin1String("--shm")) {
            options.shm = QFile::encodeName(value);
        } else if (option == QLatin1String("--disk")) {
            options.disk = QFile::encodeName(value);
        } else {
            usage();
        }
        const auto valid = [](const std::vector<int> &sizes) {
            return !sizes.empty()
                && std::all_of(sizes.begin(), sizes.end(), [](int n) { return n >= 1; });
        };
        const bool sizesValid = valid(options.sizes) && valid(options.blankSizes)
            && valid(options.caseSizes) && valid(options.peerSizes) && options.listSize >= 1
            && options.failureSize >= 1 && options.memorySize >= 1 && options.siteSize >= 1
            && options.treeSize >= 1 && options.depth >= 1;
        if (!ok || options.repetitions < 1 || !sizesValid) {
            usage();
        }
    }
    for (std::vector<int> *sizes :
        { &options.sizes, &options.blankSizes, &options.caseSizes, &options.peerSizes }) {
        std::sort(sizes->begin(), sizes->end());
        sizes->erase(std::unique(sizes->begin(), sizes->end()), sizes->end());
    }
    return options;
}

// The rename run behind "&Go !" through a view that does nothing.
double programRun(
    Stage &stage, const QByteArray &folder, RenameMode mode, qsizetype expectedFailures)
{
    Result<std::vector<QByteArray>> names = listFiles(folder);
    check(names.ok(), "the folder can be listed");
    StillView view(std::move(names).value(), mode);
    RunPlace state;
    state.pfad = folder;
    state.programmpfad = stage.root.path();
    const SystemClock clock;
    RenameLog log(state, view, clock);
    RenameRun renaming(state, view, log);
    const double seconds = secondsOf([&] { renaming.run(); });
    check(view.failures() == expectedFailures, "the number of failures of the run");
    return seconds;
}

double windowRun(Stage &stage, const QByteArray &folder, RenameMode mode)
{
    // Entering the folder fills the window's list before the clock starts. The time then covers
    // the click and what the window does in answer to it, which is why this row is compared with
    // the renames plus a listing.
    stage.window.enter(folder);
    stage.window.choose(mode);
    // Titles of earlier message boxes are dropped here, so that the checks after the run see only
    // the boxes this run raised.
    stage.forgetBoxes();
    // What the window shows before the click, a person sees painted before clicking.
    QCoreApplication::processEvents();
    return secondsOf([&] { stage.window.go(); });
}

// A program run by the rule of mode, in which every file succeeds, or every file fails.
Work programRunOf(RenameMode mode, bool everyFileFails = false)
{
    return [mode, everyFileFails](Stage &stage, const QByteArray &folder) {
        // The number of files is read from the stage when the work runs, not when the table is
        // built, since one entry serves folders of several sizes.
        return programRun(stage, folder, mode, everyFileFails ? stage.n : 0);
    };
}

Work windowRunOf(RenameMode mode)
{
    return
        [mode](Stage &stage, const QByteArray &folder) { return windowRun(stage, folder, mode); };
}

// The built program in a terminal, started where it was built: copied onto a FUSE store, it
// would be read through the store at every start. For the rules that write no log.
Work builtTerminalRunOf(const QStringList &arguments)
{
    return [arguments](Stage &, const QByteArray &folder) {
        return tarvolinInTerminal(folder, QStringLiteral(TARVOLIN_EXECUTABLE), arguments);
    };
}

// The program in a terminal with arguments, as a script runs it. The built program is copied
// into the benchmark's folder first, so that its log goes where the run's does.
Work terminalRunOf(const QStringList &arguments)
{
    return [arguments](Stage &stage, const QByteArray &folder) {
        const QString program = QFile::decodeName(stage.root.path()) + QStringLiteral("tarvolin");
        // The first run copies the program and the later ones find it there. The copy is finished
        // before tarvolinInTerminal is called, so it does not count in the time that function
        // returns.
        check(QFile::exists(program) || QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), program),
            "the program copied into the benchmark's folder");
        return tarvolinInTerminal(folder, program, arguments);
    };
}

// The terminal modes in this process, as the program runs them, their lines sent nowhere.
class NowhereConsole
{
public:
    NowhereConsole()
        : m_out(QStringLiteral("/dev/null"))
        , m_err(QStringLiteral("/dev/null"))
    {
        // The members already refer to these devices when the body runs; they only have to be open
        // before the first line is written. The input is an empty buffer, so a question would read
        // the end of input at once instead of waiting.
        check(m_out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                && m_err.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                && m_in.open(QIODevice::ReadOnly),
            "the console's devices");
    }

    Console &console() { return m_console; }

private:
    QFile m_out;
    QFile m_err;
    QBuffer m_in;
    // Members are built in the order of their declaration: the devices first, then the lines that
    // write to m_out, then the console that refers to all of them. Moving one up would hand out a
    // reference to an object not yet built.
    LineOutput m_lines { m_out, false };
    Console m_console { m_lines, m_err, m_in, false };
};

// Fills in by hand what a call with --klein and a folder would ask for, so the in-process runs
// need no parsing. The other fields keep their defaults; treeRun sets its two flags on top.
CommandLine lowerCaseLine(const QByteArray &folder)
{
    CommandLine line;
    line.action = CommandLine::Action::Rename;
    line.mode = RenameMode::optklein;
    line.path = folder;
    return line;
}

// tarvolin --klein over each folder of the tree, its root first, one after the other; the
// folders are named (not timed) as a person would type them.
double perFolderRuns(Stage &stage, const QByteArray &tree)
{
    std::vector<QByteArray> folders = { tree };
    for (const QByteArray &name : entriesOf(tree)) {
        // Every entry of the tree's root is taken for a folder, which holds because addTreeFolders
        // puts nothing else there. The separator is added as the runs and the checks join names to
        // it directly.
        folders.push_back(tree + name + '/');
    }
    NowhereConsole nowhere;
    const SystemClock clock;
    double seconds = 0;
    for (const QByteArray &folder : folders) {
        const CommandLine line = lowerCaseLine(folder);
        // Only the runs are summed. Each has to end with exitDone, also the one over the root,
        // which holds folders but no files of its own.
        seconds += secondsOf([&] {
            check(renameInTerminal(line, clock, stage.root.path(), nowhere.console()) == exitDone,
                "a folder's run");
        });
    }
    return seconds;
}

// tarvolin --klein --unterordner over the tree, with --ordnernamen where folderNames, with
// --probe where probe.
double treeRun(Stage &stage, const QByteArray &tree, bool folderNames, bool probe = false)
{
    CommandLine line = lowerCaseLine(tree);
    line.subfolders = true;
    line.folderNames = folderNames;
    line.probe = probe;
    NowhereConsole nowhere;
    const SystemClock clock;
    return secondsOf([&] {
        check(renameTreeInTerminal(line, clock, stage.root.path(), nowhere.console()) == exitDone,
            "the tree's run");
    });
}

// Every file of the tree in lower case, and its folders where folderNames.
void expectTreeLower(const Stage &stage, const QByteArray &tree, bool folderNames)
{
    // The same arithmetic as in addTreeFolders: for 1000 files 10 folders with 100 names each, for
    // 30 files one folder with 30. A change there has to be repeated here, or the check fails.
    const int folders = std::max(1, stage.n / 100);
    std::vector<QByteArray> expectedFolders;
    std::vector<QByteArray> expectedFiles;
    for (int k = 1; k <= folders; ++k) {
        expectedFolders.push_back(folderNames ? folderName(k).toLower() : folderName(k));
    }
    for (const QByteArray &name : bildNames(std::min(stage.n, 100))) {
        expectedFiles.push_back(name.toLower());
    }
    // entriesOf returns names in byte order, so the expected lists are sorted the same way before
    // they are compared.
    std::sort(expectedFolders.begin(), expectedFolders.end());
    std::sort(expectedFiles.begin(), expectedFiles.end());
    // The folders' names are compared first, because the loop below opens them by the expected
    // names: "ordner nummer 0001" after a run with folder names, "Ordner Nummer 0001" otherwise.
    check(entriesOf(tree) == expectedFolders, "the tree's folders");
    for (const QByteArray &folder : expectedFolders) {
        check(entriesOf(tree + folder + '/') == expectedFiles, "every file of the tree renamed");
    }
}

void expectDeepLower(const Stage &stage, const QByteArray &tree)
{
    check(deepTreeHolds(tree, stage.n, "a.txt"), "the file in every folder renamed");
}

void expectDeepAsMade(const Stage &stage, const QByteArray &tree)
{
    check(deepTreeHolds(tree, stage.n, "A.TXT"), "every file as it was");
}

// The folder's names on standard input, one a line, for perl rename.
QByteArray nameLines(const QByteArray &folder)
{
    QByteArray lines;
    for (const QByteArray &name : bareListing(folder)) {
        lines += name + '\n';
    }
    return lines;
}

// A peer that renames the folder it is started in.
Work peerRunOf(double (*peer)(const QByteArray &folder))
{
    return [peer](Stage &, const QByteArray &folder) { return peer(folder); };
}

// perl rename, handed the folder's names (listed before the clock starts).
Work perlRunOf(double (*perl)(const QByteArray &folder, const QByteArray &lines))
{
    // The lines are an argument of the call, so the folder is listed completely before perl's
    // clock can start.
    return [perl](Stage &, const QByteArray &folder) { return perl(folder, nameLines(folder)); };
}

double listing(Stage &stage, const QByteArray &folder)
{
    // The count is checked inside the clock, which costs next to nothing and makes sure the
    // listing is really used. An unreadable folder gives an empty list and fails here.
    return secondsOf([&] { check(bareListing(folder).size() == size_t(stage.n), "listing"); });
}

// Applies rule to the names the folder was made with and compares the outcome with what is there
// now. Since entriesOf also returns hidden names, a temporary file left behind by a run fails the
// check just as a missing or wrongly named file does.
void expectNames(const Stage &stage, const QByteArray &folder,
    const std::function<QByteArray(QByteArrayView)> &rule, const char *what)
{
    std::vector<QByteArray> expected;
    for (const QByteArray &name : bildNames(stage.n)) {
        expected.push_back(rule(name));
    }
    // A rule can change the order of the names, so the expected list is sorted only after it has
    // been applied.
    std::sort(expected.begin(), expected.end());
    check(entriesOf(folder) == expected, std::string("every file renamed by ") + what);
}

// The names are ASCII, so QByteArray's own case mapping gives what the rules must give.
void expectLower(const Stage &stage, const QByteArray &folder)
{
    expectNames(
        stage, folder, [](QByteArrayView name) { return name.toByteArray().toLower(); },
        "the lower-case rule");
}

void expectUpper(const Stage &stage, const QByteArray &folder)
{
    expectNames(
        stage, folder, [](QByteArrayView name) { return name.toByteArray().toUpper(); },
        "the upper-case rule");
}

void expectBlanksGone(const Stage &stage, const QByteArray &folder)
{
    expectNames(
        stage, folder, [](QByteArrayView name) { return name.toByteArray().replace(' ', ""); },
        "the blank rule");
}

const std::string floorLower = "floor: renameat2 to lower case";
const std::string floorBlanksBare = "floor: renameat2 without blanks";
const std::string floorListing = "floor: readdir + sortNames";
const std::string mmvLower = "mmv '*' '#l1'";
const std::string perlLower = "perl rename 'y/A-Z/a-z/'";
const std::string mmvUpper = "mmv '*' '#u1'";
const std::string perlUpper = "perl rename 'y/a-z/A-Z/'";
const std::string mmvBlanks = "mmv '* * * *' '#1#2#3#4' (no log)";
const std::string perlBlanks = "perl rename 's/ //g' (no log)";
const std::string terminalKlein = "terminal klein (tarvolin --klein, a process)";
const std::string terminalBlanks
    = "terminal Leerzeichen weg (tarvolin --leerzeichen-weg --ja, a process)";
const QStringList kleinArguments = { QStringLiteral("--klein") };
const QStringList grossArguments = { QStringLiteral("--gross") };
const QStringList blankArguments = { QStringLiteral("--leerzeichen-weg"), QStringLiteral("--ja") };
const std::string floorCaseThroughTemporary
    = "floor: 2 renameat to lower case through a temporary name";
const std::string floorCaseReserved
    = "floor: mknodat + renameat, twice, to lower case through the interrupted name";
const std::string terminalKleinOnStick
    = "terminal klein on a store that ignores case (tarvolin --klein, a process)";
const std::string fileListFill = "file list fill (FileListBox::setFolder)";
const std::string floorDeepRun = "floor: readdir + renameat2 + openat down the tree";
const std::string floorDeepProbe = "floor: readdir + openat down the tree";
const std::string perFolderKlein = "per-folder runs klein (tarvolin --klein in each folder)";

// The file list filled with folder (not timed), then the time to work out and show what a run
// would do with each file: of klein, or of groß once klein is shown.
double preview(Stage &stage, const QByteArray &folder, bool modeChange)
{
    // The list belongs to the stage and is reused by several measurements, while the preview's
    // notes live in this function only. That is why the notes are taken off the list again before
    // it returns.
    FileListBox &list = stage.fileList();
    check(list.setFolder(folder).ok(), "the file list is filled");
    // Lets the list finish the layout and painting that filling it has queued; otherwise this work
    // would fall into the time of the forecast.
    QCoreApplication::processEvents();
    PreviewList forecastList;
    if (modeChange) {
        // For a mode change the list has to show the outcomes of the first mode already, painted,
        // so that the clock sees only the switch to the second.
        forecastList.forecast(list, RenameMode::optklein);
        QCoreApplication::processEvents();
    }
    const RenameMode mode = modeChange ? RenameMode::optgroß : RenameMode::optklein;
    const double seconds = secondsOf([&] {
        forecastList.forecast(list, mode);
        QCoreApplication::processEvents();
    });
    // Has to be read before the notes are taken off, since the text comes from them. Row 0 is file
    // 1, because the numbers are padded with zeros and the list is sorted.
    const QString first = list.model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString();
    list.setNotes(nullptr);
    // For klein the note must read: wird zu „bild nummer 00001 urlaub.jpg“. The comparison proves
    // that the timed work really produced the outcome for the chosen mode.
    const QByteArray expected
        = modeChange ? upperCaseName(bildName(1)) : lowerCaseName(bildName(1));
    check(first == QStringLiteral("wird zu „") + QString::fromUtf8(expected) + u'“',
        "the first file's outcome");
    return seconds;
}

// The file list's prediction as PreviewList makes it, without the look for the site the folder
// belongs to: what a folder without pages cost before the site's references were told.
class PredictionOnly final : public EntryNotes
{
public:
    void forecast(FileListBox &list, RenameMode mode)
    {
        Result<FolderState> state = folderState(list.folder(), list.names(), list.otherEntries());
        check(state.ok(), "the folder's state");
        // The state is kept as a member because outcomeText needs its store long after this call,
        // each time the list asks for a note.
        m_state = std::move(state).value();
        // The qualified name is needed: inside the class a plain forecast would find this member
        // function and not the free one.
        tarvolin::forecast(mode, list.names(), m_state, m_forecasts);
        // Comes last, once m_forecasts has an entry for each name, because note and marked index
        // it by row without a check. The list must let go of this object before it is destroyed.
        list.setNotes(this);
    }
    QString note(qsizetype k) const override
    {
        return outcomeText(m_forecasts[size_t(k)], m_state.store);
    }
    bool marked(qsizetype k) const override { return m_forecasts[size_t(k)].refused(); }

private:
    FolderState m_state;
    std::vector<Forecast> m_forecasts;
};

double predictionOnly(Stage &stage, const QByteArray &folder)
{
    FileListBox &list = stage.fileList();
    check(list.setFolder(folder).ok(), "the file list is filled");
    QCoreApplication::processEvents();
    // Declared outside the timed part, so building and destroying the object does not count. The
    // same events are processed as in preview, which makes the two times differ by the look for
    // the site alone.
    PredictionOnly notes;
    const double seconds = secondsOf([&] {
        notes.forecast(list, RenameMode::optklein);
        QCoreApplication::processEvents();
    });
    list.setNotes(nullptr);
    return seconds;
}

const std::string floorSite = "floor: readdir of the tree + read of every page";

double bareSite(Stage &stage, const QByteArray &folder)
{
    // One page was made for every ten files and at least one, so 1000 files must give 100 pages. A
    // page that could not be opened is not counted and fails the check.
    return secondsOf(
        [&] { check(bareSiteRead(folder) == std::max(1, stage.n / 10), "every page read"); });
}

// An index page in folder, so that a run there takes it for the site's root.
void makeSiteRoot(BenchRoot &root, const QByteArray &folder)
{
    QFile index(QFile::decodeName(folder + "index.html"));
    check(index.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            && index.write(
                   "<!doctype html>\n<title>Urlaub</title>\n<a href=\"seiten-1/seite-1.html\">"
                   "Bilder</a>\n")
                > 0,
        "the site's index page");
    index.close();
    root.sync();
}

const std::string siteKlein
    = "terminal klein over a site's pictures, its references told (tarvolin --klein, a process)";
const std::string pagesCopy = "cp -r of the site's pages (a process)";

// The terminal with arguments on the pictures of a site whose root they lie in.
Work siteRunOf(const QStringList &arguments)
{
    return [run = terminalRunOf(arguments)](Stage &stage, const QByteArray &folder) {
        makeSiteRoot(stage.root, folder);
        return run(stage, folder);
    };
}

// The site's pages, each as it was or as the mending of a lower-case run leaves it; the pictures
// in lower case.
void expectSite(int n, const QByteArray &folder, bool mended)
{
    const int pages = std::max(1, n / 10);
    for (const int page : { 0, pages - 1 }) {
        QFile file(QFile::decodeName(folder + sitePagePath(page)));
        check(file.open(QIODevice::ReadOnly) && file.readAll() == sitePage(page, n, mended),
            mended ? "every page mended" : "every page as it was");
    }
    for (const int k : { 1, n }) {
        check(QFile::exists(QFile::decodeName(folder + bildName(k).toLower())),
            "every picture in lower case");
    }
}

double copyOfPages(Stage &stage, const QByteArray &folder)
{
    std::vector<QByteArray> pageFolders;
    for (const QByteArray &name : entriesOf(folder)) {
        if (name.startsWith("seiten-")) {
            pageFolders.push_back(name);
        }
    }
    const QByteArray copy = folder + "kopie/";
    check(::mkdir(copy.constData(), 0755) == 0, "the folder for the copy");
    stage.root.sync();
    return copyInto(folder, pageFolders, copy);
}

// Reads the site's pages and, where given, foretells what the run of preview does to their
// references.
double siteCheck(Stage &stage, const QByteArray &folder, const Preview *preview)
{
    // Both results are filled inside the clock but live outside it, so that the checks can read
    // them afterwards and their destruction is not timed.
    std::optional<Result<SiteLinks>> site;
    std::optional<LinkForecast> forecast;
    const double seconds = secondsOf([&] {
        site.emplace(readSiteLinks(folder));
        if (preview && site->ok()) {
            // Only pointers to the preview's files and forecasts are passed, so the preview has to
            // outlive this call. Without a readable site the forecast stays empty, and the check
            // below throws before anything uses it.
            forecast = forecastLinks(**site, { {}, &preview->files, &preview->forecasts });
        }
    });
    const int pages = std::max(1, stage.n / 10);
    // The test of ok comes first, so that a site that could not be read is never dereferenced,
    // neither here nor in the lines that follow.
    check(site->ok() && (*site)->pages == pages, "every page read");
    // Ten links and ten pictures a page, and its style sheet; the other host left out.
    check((*site)->links.size() == size_t(pages) * 21, "every reference into the site");
    if (preview) {
        const auto count = [&](LinkFate fate) {
            return std::count(forecast->fates.begin(), forecast->fates.end(), fate);
        };
        // Each page names one of its ten files in lower case, once as a link and once as a
        // picture: those 2 start to match after the run. The other 18 lose their file. With the
        // style sheet, which counts as neither, that makes the 21 references of a page.
        check(count(LinkFate::Mended) == 2 * pages, "the links in lower case mended");
        check(count(LinkFate::Broken) == 18 * pages, "the others broken");
    }
    return seconds;
}

// Throws unless the log holds a row of date, time and old path for every file of the folder, after
// a header of headerSize bytes.
void expectLogRows(const Stage &stage, const QByteArray &folder, qint64 headerSize = 0)
{
    // Compares sizes only. For a folder path of 40 bytes and a name of 28 a row has 28 + 40 + 28 +
    // 2 = 98 bytes. Rows of an earlier run still in the log would make it too long and fail the
    // check as well.
    qint64 size = headerSize;
    for (const QByteArray &name : bildNames(stage.n)) {
        // The 28 bytes are the date with 10, four blanks, the time with 5 and nine blanks; the 2
        // at the end are the line's carriage return and newline.
        size += 28 + folder.size() + name.size() + 2;
    }
    check(QFile(QFile::decodeName(stage.root.path() + logFileName)).size() == size,
        "a log row for every file");
}

void expectBlanksGoneAndLogged(Stage &stage, const QByteArray &folder)
{
    expectBlanksGone(stage, folder);
    // In a terminal the program starts a new log with a header, so its length is added; the rows
    // of RenameRun with the still view are checked without one.
    expectLogRows(stage, folder, logHeader().size());
}

// What is measured, against what, to which target, and how its outcome is checked. A row of the
// printed table for each shown measurement; the sized ones also get a row of their cost per file.
const std::vector<Measurement> measurements = {
    {
        .label = floorLower,
        .work =
            [](Stage &, const QByteArray &folder) {
                // The names are listed before the clock starts, so this floor holds the renames
                // alone. Rows that also list the folder name the listing floor as a second
                // reference.
                const std::vector<QByteArray> names = bareListing(folder);
                return secondsOf([&] { check(floorLowerCase(folder, names) == 0, "floor"); });
            },
        .check = expectLower,
    },
    { .label = floorListing, .work = listing },
    // What the journal of a run costs: its row a rename, beside the bare renames alone, which
    // cost less than the run itself.
    {
        .label = "floor + the run's journal, a row a rename",
        .against = "renameat2 to lower case",
        .references = { floorLower },
        .target = 1.05,
        .work =
            [](Stage &, const QByteArray &folder) {
                const std::vector<QByteArray> names = bareListing(folder);
                return secondsOf([&] {
                    // The journal is made and destroyed within the timed part, so its opening and
                    // its end count as well as the row for each rename.
                    RunJournal journal("klein");
                    check(floorLowerCase(folder, names, &journal) == 0, "floor");
                });
            },
        .check = expectLower,
        .growth = false,
    },
    {
        .label = "run klein (RenameRun, still view)",
        .against = "renameat2 to lower case",
        .references = { floorLower },
        .target = 1.1,
        .work = programRunOf(RenameMode::optklein),
        .check = expectLower,
    },
    {
        .label = "run groß (RenameRun, still view)",
        .against = "renameat2 to lower case",
        .references = { floorLower },
        .target = 1.1,
        .work = programRunOf(RenameMode::optgroß),
        .check = expectUpper,
    },
    {
        .label = "window run klein (frm2)",
        .against = "renameat2 to lower case + readdir + sortNames",
        .references = { floorLower, floorListing },
        .target = 1.2,
        .work = windowRunOf(RenameMode::optklein),
        .check =
            [](Stage &stage, const QByteArray &folder) {
                expectLower(stage, folder);
                // After a run the window reads the folder again. A full count proves that this
                // happened within the measured time, which is why the listing belongs to the floor
                // of this row.
                check(stage.window.fileCount() == stage.n, "the file list read again");
                check(stage.boxTitles().isEmpty(), "no notice");
            },
    },
    {
        .label = "window run groß (frm2)",
        .against = "renameat2 to lower case + readdir + sortNames",
        .references = { floorLower, floorListing },
        .target = 1.2,
        .work = windowRunOf(RenameMode::optgroß),
        .check = expectUpper,
    },
    // The program in a terminal against the floor: it lists the folder, as the window does.
    {
        .label = terminalKlein,
        .against = "renameat2 to lower case + readdir + sortNames",
        .references = { floorLower, floorListing },
        .target = 1.2,
        .work = terminalRunOf(kleinArguments),
        .check = expectLower,
    },
    // The blank rule with its log, against the bare renames without any log.
    {
        .label = floorBlanksBare,
        .series = Series::Blanks,
        .work =
            [](Stage &, const QByteArray &folder) {
                const std::vector<QByteArray> names = bareListing(folder);
                return secondsOf([&] { check(floorBlanks(folder, names) == 0, "floor"); });
            },
        .check = expectBlanksGone,
    },
    { .label = floorListing, .series = Series::Blanks, .work = listing, .shown = false },
    {
        .label = "run Leerzeichen weg (RenameRun, still view)",
        .series = Series::Blanks,
        .against = "renameat2 without blanks",
        .references = { floorBlanksBare },
        .target = 1.15,
        .work =
            [](Stage &stage, const QByteArray &folder) {
                // No file may fail here. The log is written into the stage's root during the timed
                // click, so the ratio to the bare renames contains the whole cost of logging.
                return programRun(stage, folder, RenameMode::optspace, 0);
            },
        .check =
            [](Stage &stage, const QByteArray &folder) {
                expectBlanksGone(stage, folder);
                expectLogRows(stage, folder);
            },
    },
    {
        .label = "window run Leerzeichen weg (frm2)",
        .series = Series::Blanks,
        .against = "renameat2 without blanks + readdir + sortNames",
        .references = { floorBlanksBare, floorListing },
        .target = 1.2,
        .work = windowRunOf(RenameMode::optspace),
        .check =
            [](Stage &stage, const QByteArray &folder) {
                expectBlanksGone(stage, folder);
                // The order counts: first the question before the run, then the notice about
                // restoring after it. A further box, for example about failures, would make the
                // lists differ.
                check(stage.boxTitles()
                        == QStringList({ QStringLiteral("Aktion Leerzeichen entfernen"),
                            QStringLiteral("Hinweis zu Wiederherstellung") }),
                    "the question and the restore notice");
                // For 100 files the label reads " 100 von ", with a blank at both ends, and so
                // shows that the counter reached the last file.
                check(stage.window.progress()
                        == QLatin1Char(' ') + QString::number(stage.n) + QStringLiteral(" von "),
                    "the progress label");
            },
    },
    {
        .label = "floor + open, append and close of a log row a file",
        .series = Series::Blanks,
        .against = "renameat2 without blanks",
        .references = { floorBlanksBare },
        .work =
            [](Stage &stage, const QByteArray &folder) {
                const std::vector<QByteArray> names = bareListing(folder);
                // The log lies beside the run's folder and not in it, so it does not turn up among
                // the names expectBlanksGone compares.
                const QByteArray logPath = stage.root.path() + logFileName;
                return secondsOf([&] { check(floorBlanks(folder, names, logPath) == 0, "floor"); });
            },
        .check = expectBlanksGone,
        .growth = false,
    },
    {
        .label = terminalBlanks,
        .series = Series::Blanks,
        .against = "renameat2 without blanks + readdir + sortNames",
        .references = { floorBlanksBare, floorListing },
        .target = 1.2,
        .work = terminalRunOf(blankArguments),
        .check = expectBlanksGoneAndLogged,
    },
    // The program in a terminal beside the command-line renamers a user would otherwise pick, each
    // on a fresh folder of the same names, the programs' order turned with each repetition. From
    // 1,000 files on the program aims at a tenth less than mmv; at 100 its start weighs most.
    {
        .label = mmvLower,
        .series = Series::Peers,
        .work = peerRunOf(mmvToLowerCase),
        .check = expectLower,
        .growth = false,
    },
    {
        .label = perlLower,
        .series = Series::Peers,
        .work = perlRunOf(perlRenameToLowerCase),
        .check = expectLower,
        .growth = false,
    },
    {
        .label = "terminal klein beside mmv",
        .series = Series::Peers,
        .against = mmvLower,
        .references = { mmvLower },
        .target = 0.9,
        .smallFolderTarget = 1.0,
        .work = terminalRunOf(kleinArguments),
        .check = expectLower,
        .growth = false,
        .slopeTarget = 0.9,
    },
    {
        .label = "terminal klein beside perl rename",
        .series = Series::Peers,
        .against = perlLower,
        .references = { perlLower },
        .target = 1.0,
        .work = terminalRunOf(kleinArguments),
        .check = expectLower,
        .growth = false,
    },
    {
        .label = mmvUpper,
        .series = Series::Peers,
        .work = peerRunOf(mmvToUpperCase),
        .check = expectUpper,
        .growth = false,
    },
    {
        .label = perlUpper,
        .series = Series::Peers,
        .work = perlRunOf(perlRenameToUpperCase),
        .check = expectUpper,
        .growth = false,
    },
    {
        .label = "terminal groß beside mmv",
        .series = Series::Peers,
        .against = mmvUpper,
        .references = { mmvUpper },
        .target = 0.9,
        .smallFolderTarget = 1.0,
        .work = terminalRunOf(grossArguments),
        .check = expectUpper,
        .growth = false,
        .slopeTarget = 0.9,
    },
    {
        .label = "terminal groß beside perl rename",
        .series = Series::Peers,
        .against = perlUpper,
        .references = { perlUpper },
        .target = 1.0,
        .work = terminalRunOf(grossArguments),
        .check = expectUpper,
        .growth = false,
    },
    {
        .label = mmvBlanks,
        .series = Series::Peers,
        .work = peerRunOf(mmvWithoutBlanks),
        .check = expectBlanksGone,
        .growth = false,
    },
    {
        .label = perlBlanks,
        .series = Series::Peers,
        .work = perlRunOf(perlRenameWithoutBlanks),
        .check = expectBlanksGone,
        .growth = false,
    },
    {
        .label = "terminal Leerzeichen weg, with its log, beside mmv",
        .series = Series::Peers,
        .against = mmvBlanks,
        .references = { mmvBlanks },
        .target = 0.9,
        .smallFolderTarget = 1.0,
        .work = terminalRunOf(blankArguments),
        .check = expectBlanksGoneAndLogged,
        .growth = false,
        .slopeTarget = 0.9,
    },
    {
        .label = "terminal Leerzeichen weg, with its log, beside perl rename",
        .series = Series::Peers,
        .against = perlBlanks,
        .references = { perlBlanks },
        .target = 1.0,
        .work = terminalRunOf(blankArguments),
        .check = expectBlanksGoneAndLogged,
        .growth = false,
    },
    // The blank rule with its log against the program's own lower-case run on the same names:
    // what the log costs where the start weighs most.
    {
        .label = "terminal Leerzeichen weg, with its log, beside terminal klein",
        .series = Series::Peers,
        .against = "terminal klein beside mmv",
        .references = { "terminal klein beside mmv" },
        .target = 1.1,
        .targetUpTo = 1'000,
        .work = terminalRunOf(blankArguments),
        .check = expectBlanksGoneAndLogged,
        .growth = false,
    },
    // A change of letter case on exFAT through FUSE, which ignores case and knows neither
    // RENAME_NOREPLACE nor hard links: two renames a file, each over a placeholder. Beside it
    // two plain renames and mmv's one, which cannot promise not to replace.
    {
        .label = floorCaseReserved,
        .series = Series::CaseChange,
        .work =
            [](Stage &, const QByteArray &folder) {
                const std::vector<QByteArray> names = bareListing(folder);
                // Making the placeholders is part of the timed work, as the program has to make
                // them too on a store without a rename that refuses to replace.
                return secondsOf([&] {
                    check(floorLowerCaseReservedThroughTemporary(folder, names) == 0, "floor");
                });
            },
        .check = expectLower,
    },
    {
        .label = floorCaseThroughTemporary,
        .series = Series::CaseChange,
        .work =
            [](Stage &, const QByteArray &folder) {
                const std::vector<QByteArray> names = bareListing(folder);
                // Only two calls a file and no guard against replacing, so this is the lower of
                // the two floors for a change of case.
                return secondsOf(
                    [&] { check(floorLowerCaseThroughTemporary(folder, names) == 0, "floor"); });
            },
        .check = expectLower,
    },
    {
        .label = mmvLower,
        .series = Series::CaseChange,
        .work = peerRunOf(mmvToLowerCase),
        .check = expectLower,
        .growth = false,
    },
    {
        .label = "run klein on a store that ignores case (RenameRun, still view)",
        .series = Series::CaseChange,
        .against = "mknodat + renameat, twice",
        .references = { floorCaseReserved },
        .target = 1.15,
        .work = programRunOf(RenameMode::optklein),
        .check = expectLower,
    },
    {
        .label = terminalKleinOnStick,
        .series = Series::CaseChange,
        .against = "mknodat + renameat, twice",
        .references = { floorCaseReserved },
        .target = 1.15,
        .work = builtTerminalRunOf(kleinArguments),
        .check = expectLower,
        .growth = false,
    },
    {
        .label = "terminal klein on a store that ignores case beside 2 plain renames",
        .series = Series::CaseChange,
        .against = "2 renameat through a temporary name",
        .references = { floorCaseThroughTemporary },
        .work = builtTerminalRunOf(kleinArguments),
        .check = expectLower,
        .growth = false,
    },
    {
        .label = "terminal klein on a store that ignores case beside mmv",
        .series = Series::CaseChange,
        .against = mmvLower,
        .references = { mmvLower },
        .work = builtTerminalRunOf(kleinArguments),
        .check = expectLower,
        .growth = false,
    },
    { .label = floorListing, .series = Series::FileList, .work = listing, .shown = false },
    {
        .label = fileListFill,
        .series = Series::FileList,
        .against = "readdir + sortNames",
        .references = { floorListing },
        .target = 2.0,
        .work =
            [](Stage &stage, const QByteArray &folder) {
                // The list is fetched from the stage before the clock starts, so that nothing but
                // filling and showing it is measured.
                FileListBox &list = stage.fileList();
                return secondsOf([&] {
                    // As the window shows a folder: what a run cut short there is tidied first.
                    tidyLeftOversIn(folder);
                    check(list.setFolder(folder).ok(), "the file list is filled");
                    // The view lays its items out and paints them once control returns to the
                    // loop.
                    QCoreApplication::processEvents();
                });
            },
        .check =
            [](Stage &stage, const QByteArray &) {
                // Checked after the timing: an empty list would be filled and painted very quickly
                // and would give a flattering ratio.
                check(stage.fileList().count() == stage.n, "the file list's count");
            },
    },
    {
        .label = "preview of a folder just listed (PreviewList, klein)",
        .series = Series::FileList,
        .against = "file list fill",
        .references = { fileListFill },
        .target = 0.3,
        .work
        = [](Stage &stage, const QByteArray &folder) { return preview(stage, folder, false); },
    },
    {
        .label = "preview after a mode change (PreviewList, klein to groß)",
        .series = Series::FileList,
        .against = "file list fill",
        .references = { fileListFill },
        .target = 0.5,
        .work = [](Stage &stage, const QByteArray &folder) { return preview(stage, folder, true); },
    },
    {
        .label = "prediction without the look for a site (folderState + forecast)",
        .series = Series::FileList,
        .work = predictionOnly,
        .shown = false,
    },
    {
        .label = "preview of a folder without pages (PreviewList, klein)",
        .series = Series::FileList,
        .against = "the same without the look for a site",
        .references = { "prediction without the look for a site (folderState + forecast)" },
        .target = 1.05,
        .work
        = [](Stage &stage, const QByteArray &folder) { return preview(stage, folder, false); },
    },
    { .label = floorSite,
        .series = Series::Site,
        .work = bareSite,
        .folder = Measurement::Folder::Site },
    {
        .label = "site check (readSiteLinks)",
        .series = Series::Site,
        .against = floorSite,
        .references = { floorSite },
        .work
        = [](Stage &stage, const QByteArray &folder) { return siteCheck(stage, folder, nullptr); },
        .folder = Measurement::Folder::Site,
    },
    {
        .label = "site check and forecast of a klein run over its pictures (+ forecastLinks)",
        .series = Series::Site,
        .work =
            [](Stage &stage, const QByteArray &folder) {
                // The preview is worked out before siteCheck starts its clock, so the time covers
                // reading the pages and the forecast for their links only. It stays alive until
                // the call returns, as siteCheck keeps pointers into it.
                const Result<Preview> preview = previewFolder(folder, RenameMode::optklein);
                check(preview.ok(), "the preview of the pictures");
                return siteCheck(stage, folder, &*preview);
            },
        .folder = Measurement::Folder::Site,
    },
    // A run over a site's pictures that breaks every page's references, told them, against the
    // same run mending the pages, and a copy of those pages.
    {
        .label = siteKlein,
        .series = Series::Site,
        .work = siteRunOf(kleinArguments),
        .check = [](Stage &stage, const QByteArray &folder) { expectSite(stage.n, folder, false); },
        .folder = Measurement::Folder::Site,
    },
    {
        .label = pagesCopy,
        .series = Series::Site,
        .work = copyOfPages,
        .check =
            [](Stage &stage, const QByteArray &folder) {
                QFile copy(QFile::decodeName(folder + "kopie/" + sitePagePath(0)));
                check(copy.open(QIODevice::ReadOnly) && copy.readAll() == sitePage(0, stage.n),
                    "the pages copied");
            },
        .folder = Measurement::Folder::Site,
    },
    {
        .label = "terminal klein mending the site's pages (tarvolin --klein --verweise-anpassen, "
                 "a process)",
        .series = Series::Site,
        .against = "the same without mending + cp -r of the pages",
        .references = { siteKlein, pagesCopy },
        .target = 1.5,
        .work = siteRunOf(kleinArguments + QStringList { QStringLiteral("--verweise-anpassen") }),
        .check = [](Stage &stage, const QByteArray &folder) { expectSite(stage.n, folder, true); },
        .folder = Measurement::Folder::Site,
    },
    // A whole site: a tree of folders of 100 files, in one run against a run for each folder.
    {
        .label = perFolderKlein,
        .series = Series::Tree,
        .work = perFolderRuns,
        .check = [](Stage &stage, const QByteArray &tree) { expectTreeLower(stage, tree, false); },
        .folder = Measurement::Folder::Tree,
    },
    {
        .label = "tree run klein (tarvolin --klein --unterordner)",
        .series = Series::Tree,
        .against = "the per-folder runs",
        .references = { perFolderKlein },
        .target = 1.2,
        .work = [](Stage &stage, const QByteArray &tree) { return treeRun(stage, tree, false); },
        .check = [](Stage &stage, const QByteArray &tree) { expectTreeLower(stage, tree, false); },
        .folder = Measurement::Folder::Tree,
    },
    {
        .label = "tree run klein with folder names (tarvolin --klein --unterordner --ordnernamen)",
        .series = Series::Tree,
        .against = "the per-folder runs",
        .references = { perFolderKlein },
        .target = 1.2,
        .work = [](Stage &stage, const QByteArray &tree) { return treeRun(stage, tree, true); },
        .check = [](Stage &stage, const QByteArray &tree) { expectTreeLower(stage, tree, true); },
        .folder = Measurement::Folder::Tree,
    },
    // A tree of folders inside each other, a file in each: what grows with the depth, the
    // paths, must not make the run or its probe grow faster than the tree.
    {
        .label = floorDeepRun,
        .series = Series::DeepTree,
        .work =
            [](Stage &stage, const QByteArray &tree) {
                return secondsOf([&] {
                    check(floorDeepTree(tree, true) == stage.n, "every folder gone through");
                });
            },
        .check = expectDeepLower,
        .folder = Measurement::Folder::DeepTree,
    },
    {
        .label = floorDeepProbe,
        .series = Series::DeepTree,
        .work =
            [](Stage &stage, const QByteArray &tree) {
                return secondsOf([&] {
                    check(floorDeepTree(tree, false) == stage.n, "every folder gone through");
                });
            },
        .check = expectDeepAsMade,
        .folder = Measurement::Folder::DeepTree,
    },
    {
        .label = "tree run klein, folders inside each other (tarvolin --klein --unterordner)",
        .series = Series::DeepTree,
        .against = "readdir + renameat2 + openat down the tree",
        .references = { floorDeepRun },
        .target = 3.0,
        .work = [](Stage &stage, const QByteArray &tree) { return treeRun(stage, tree, false); },
        .check = expectDeepLower,
        .folder = Measurement::Folder::DeepTree,
    },
    {
        .label = "tree probe, folders inside each other (tarvolin --klein --unterordner --probe)",
        .series = Series::DeepTree,
        .against = "readdir + openat down the tree",
        .references = { floorDeepProbe },
        .target = 3.0,
        .work
        = [](Stage &stage, const QByteArray &tree) { return treeRun(stage, tree, false, true); },
        .check = expectDeepAsMade,
        .folder = Measurement::Folder::DeepTree,
    },
    {
        .label = "run klein, every file succeeds",
        .series = Series::Failures,
        .work = programRunOf(RenameMode::optklein),
        .shown = false,
    },
    {
        .label = "run klein, every file fails",
        .series = Series::Failures,
        .against = "every file succeeds",
        .references = { "run klein, every file succeeds" },
        .target = 1.5,
        .work = programRunOf(RenameMode::optklein, true),
        .folder = Measurement::Folder::NewNamesTaken,
    },
    {
        .label = "window run klein, every file succeeds",
        .series = Series::Failures,
        .work = windowRunOf(RenameMode::optklein),
        .shown = false,
    },
    {
        .label = "window run klein, every file fails",
        .series = Series::Failures,
        .against = "every file succeeds",
        .references = { "window run klein, every file succeeds" },
        .target = 1.5,
        .work = windowRunOf(RenameMode::optklein),
        .check =
            [](Stage &stage, const QByteArray &) {
                // All files have to be listed as failed, and the single notice has to be the one
                // about failures. Otherwise the row would compare a run that partly succeeded with
                // one that did entirely.
                check(stage.window.failureCount() == stage.n, "every file in the failure list");
                check(stage.boxTitles() == QStringList({ QStringLiteral("Hinweis") }),
                    "the failure notice");
            },
        .folder = Measurement::Folder::NewNamesTaken,
    },
};

// The measurements printed below the table, each by its label.
const std::string startLabel = "start: tarvolin --version against an empty Qt Core program";
const std::string windowStartLabel
    = "start: the window to its first frame against an empty Qt Widgets window";
const std::string peersMemoryLabel = "peak memory of the terminal beside mmv";
// The terminal's peak beside mmv's, at the largest size.
constexpr double memoryTarget = 0.9;
const std::string windowMemoryLabel = "peak memory of the window";
const std::string pagesLabel = "the link check of a deep or large page";
const std::string mendingMemoryLabel = "peak memory of mending a site";
const std::vector<std::string> sections = { startLabel, windowStartLabel, peersMemoryLabel,
    windowMemoryLabel, pagesLabel, mendingMemoryLabel };

// Whether --only asks for the measurement called label, or is not given.
bool wanted(const Options &options, const std::string &label)
{
    // A plain search for the text anywhere in the label, with upper and lower case told apart:
    // "memory" asks for both peak memories, "Memory" for neither.
    return options.only.empty()
        || std::any_of(options.only.begin(), options.only.end(),
            [&](const std::string &text) { return label.find(text) != std::string::npos; });
}

// The median of values, with their lowest and highest.
std::string spreadOf(const std::vector<double> &values, const char *pattern)
{
    return format(pattern, median(values)) + " ("
        + format(pattern, *std::min_element(values.begin(), values.end())) + "–"
        + format(pattern, *std::max_element(values.begin(), values.end())) + ")";
}

// Two starts in turns, each pair in the other order than the one before; the ratios of the pairs.
void inTurns(int pairs, const std::function<double()> &program, const std::function<double()> &peer,
    std::vector<double> &own, std::vector<double> &theirs, std::vector<double> &ratios)
{
    for (int k = 0; k < pairs; ++k) {
        if (k % 2 == 0) {
            own.push_back(program());
            theirs.push_back(peer());
        } else {
            theirs.push_back(peer());
            own.push_back(program());
        }
        ratios.push_back(own.back() / theirs.back());
    }
}

// Seconds shown in milliseconds, with their spread.
std::string millisecondsOf(std::vector<double> seconds)
{
    for (double &s : seconds) {
        s *= 1e3;
    }
    return spreadOf(seconds, "%.2f");
}

std::string ratioText(const std::vector<double> &ratios, double target)
{
    const std::string text = spreadOf(ratios, "%.2f");
    return median(ratios) <= target ? text : "**" + text + "**";
}

// The program's start where it needs no window: `tarvolin --version` against a program that
// links Qt Core and prints one line, in turns, the ratio of each pair.
void measureStart(const Options &options)
{
    std::fprintf(stderr, "  start\n");
    std::vector<double> program;
    std::vector<double> empty;
    std::vector<double> ratios;
    const int pairs = 5 * options.repetitions;
    inTurns(
        pairs,
        [] {
            return runProgram(QStringLiteral(TARVOLIN_EXECUTABLE), { QStringLiteral("--version") });
        },
        [] { return runProgram(QStringLiteral(TARVOLIN_EMPTY_CORE), {}); }, program, empty, ratios);
    std::printf("\nStart (%d pairs in turns, medians with the lowest and highest): `tarvolin "
                "--version` %s ms, an empty Qt Core program %s ms: %s (target ≤ 1.15).\n",
        pairs, millisecondsOf(program).c_str(), millisecondsOf(empty).c_str(),
        ratioText(ratios, 1.15).c_str());
}

// The window's start, from the program's start to its first frame on an X display of the
// benchmark's own, against a window of Qt Widgets that shows nothing; both started in an empty
// folder, in turns.
void measureWindowStart(const Options &options)
{
    std::fprintf(stderr, "  the window's start\n");
    BenchRoot root(options.shm);
    const QByteArray folder = root.makeFolder({});
    FrameDisplay display;
    std::vector<double> program;
    std::vector<double> empty;
    std::vector<double> ratios;
    const int pairs = 5 * options.repetitions;
    inTurns(
        pairs,
        [&] { return display.secondsToFirstFrame(QStringLiteral(TARVOLIN_EXECUTABLE), folder); },
        [&] { return display.secondsToFirstFrame(QStringLiteral(TARVOLIN_EMPTY_WIDGETS), folder); },
        program, empty, ratios);
    // Beside it, what a line of text adds to the empty window: the font configuration and a face.
    std::vector<double> text;
    std::vector<double> emptyBeside;
    std::vector<double> textRatios;
    inTurns(
        pairs,
        [&] {
            return display.secondsToFirstFrame(
                QStringLiteral(TARVOLIN_EMPTY_WIDGETS), folder, { QStringLiteral("--text") });
        },
        [&] { return display.secondsToFirstFrame(QStringLiteral(TARVOLIN_EMPTY_WIDGETS), folder); },
        text, emptyBeside, textRatios);
    std::printf(
        "\nThe window's start to its first frame (Xvfb, %d pairs in turns, medians with the "
        "lowest and highest): the window %s ms, an empty Qt Widgets window %s ms: %s "
        "(target ≤ 1.3). Beside it, the empty window with one line of text %s ms against "
        "the empty one's %s ms: %s.\n",
        pairs, millisecondsOf(program).c_str(), millisecondsOf(empty).c_str(),
        ratioText(ratios, 1.3).c_str(), millisecondsOf(text).c_str(),
        millisecondsOf(emptyBeside).c_str(), spreadOf(textRatios, "%.2f").c_str());
    root.removeFolder(folder);
}

// Peak memory of the program in a terminal on the largest folder beside the peers, against mmv's
// on a fresh folder of the same names, in turns.
void measurePeersMemory(const Options &options)
{
    const int n = options.peerSizes.back();
    std::fprintf(stderr, "  peak memory at %d files\n", n);
    BenchRoot root(options.shm);
    const QString program = QFile::decodeName(root.path()) + QStringLiteral("tarvolin");
    check(QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), program),
        "the program copied into the benchmark's folder");
    struct Job
    {
        const char *name;
        QStringList arguments;
        QStringList mmvArguments;
    };
    const Job jobs[] = {
        { "--klein", kleinArguments, { QStringLiteral("*"), QStringLiteral("#l1") } },
        { "--leerzeichen-weg --ja", blankArguments,
            { QStringLiteral("* * * *"), QStringLiteral("#1#2#3#4") } },
    };
    std::string text;
    for (const Job &job : jobs) {
        std::vector<double> own;
        std::vector<double> mmv;
        for (int repetition = 0; repetition < std::min(options.repetitions, 3); ++repetition) {
            QByteArray folder = root.makeFolder(bildNames(n));
            own.push_back(double(peakKiBOf(
                folder, program, job.arguments + QStringList { QFile::decodeName(folder) })));
            root.removeFolder(folder);
            folder = root.makeFolder(bildNames(n));
            mmv.push_back(double(peakKiBOf(folder, QStringLiteral("mmv"), job.mmvArguments)));
            root.removeFolder(folder);
        }
        const double ratio = median(own) / median(mmv);
        const auto mebibytes = [](const std::vector<double> &kib) {
            const auto [least, most] = std::minmax_element(kib.begin(), kib.end());
            return format("%.1f MiB", median(kib) / 1024) + format(" (%.1f–", *least / 1024)
                + format("%.1f)", *most / 1024);
        };
        text += std::string("; `tarvolin ") + job.name + "` " + mebibytes(own) + " against mmv's "
            + mebibytes(mmv) + ": "
            + (ratio <= memoryTarget ? format("%.2f", ratio) : "**" + format("%.2f", ratio) + "**");
    }
    std::printf("\nPeak memory (the children's maxrss) at %d files, on tmpfs%s (target ≤ %.1f).\n",
        n, text.c_str(), memoryTarget);
}

// Peak memory of a lower-case run over the pictures of a site with and without mending its pages,
// in turns, on a site a tenth of --site's size and on one of its size: what mending adds is to
// grow with the largest page, not with the site.
void measureMendingMemory(const Options &options)
{
    std::fprintf(stderr, "  peak memory of mending\n");
    BenchRoot root(options.shm);
    const QString program = QFile::decodeName(root.path()) + QStringLiteral("tarvolin");
    check(QFile::copy(QStringLiteral(TARVOLIN_EXECUTABLE), program),
        "the program copied into the benchmark's folder");
    std::string text;
    for (const int n : { std::max(10, options.siteSize / 10), options.siteSize }) {
        std::vector<double> mending;
        std::vector<double> plain;
        for (int repetition = 0; repetition < std::min(options.repetitions, 3); ++repetition) {
            for (const bool mend : { repetition % 2 == 0, repetition % 2 != 0 }) {
                const QByteArray folder = root.makeFolder(bildNames(n));
                addSitePages(folder, n);
                makeSiteRoot(root, folder);
                QStringList arguments = kleinArguments;
                if (mend) {
                    arguments << QStringLiteral("--verweise-anpassen");
                }
                (mend ? mending : plain)
                    .push_back(
                        double(peakKiBOf(folder, program, arguments << QFile::decodeName(folder))));
                expectSite(n, folder, mend);
                root.removeFolder(folder);
            }
        }
        const int pages = std::max(1, n / 10);
        const double pageKiB = double(sitePage(0, n).size()) / 1024;
        text += (text.empty() ? "" : "; ") + std::to_string(pages) + " pages ("
            + format("%.1f MiB", double(pages) * pageKiB / 1024) + " of pages, "
            + format("%.1f KiB", pageKiB) + " each): " + format("%.1f MiB", median(mending) / 1024)
            + " with mending, " + format("%.1f MiB", median(plain) / 1024) + " without, "
            + format("%.1f MiB", (median(mending) - median(plain)) / 1024) + " more";
    }
    std::printf("\nPeak memory (the children's maxrss) of `tarvolin --klein "
                "--verweise-anpassen` over the pictures of a site against `tarvolin --klein`, "
                "on tmpfs, a page for every ten pictures: %s.\n",
        text.c_str());
}

// The measurements whose label holds one of --only's texts, with those they are measured against;
// all of them where --only is not given.
std::vector<Measurement> chosen(const Options &options)
{
    const std::vector<std::string> &only = options.only;
    if (only.empty()) {
        return measurements;
    }
    // The rows asked for, then what they are measured against, and what that is measured
    // against in turn.
    std::vector<bool> taken(measurements.size());
    for (size_t k = 0; k < measurements.size(); ++k) {
        taken[k] = std::any_of(only.begin(), only.end(), [&](const std::string &text) {
            return measurements[k].label.find(text) != std::string::npos;
        });
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t k = 0; k < measurements.size(); ++k) {
            for (size_t r = 0; r < measurements.size() && taken[k]; ++r) {
                const Measurement &m = measurements[k];
                if (!taken[r] && measurements[r].series == m.series
                    && std::count(
                        m.references.begin(), m.references.end(), measurements[r].label)) {
                    taken[r] = grew = true;
                }
            }
        }
    }
    std::vector<Measurement> table;
    for (size_t k = 0; k < measurements.size(); ++k) {
        if (taken[k]) {
            table.push_back(measurements[k]);
        }
    }
    check(!table.empty()
            || std::any_of(sections.begin(), sections.end(),
                [&](const std::string &label) { return wanted(options, label); }),
        "a row whose text holds what --only asks for");
    return table;
}

// The peak of this process's resident memory, in KiB.
long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line looks like "VmHWM:     51200 kB": cutting the 6 bytes of the label and trimming
        // leaves "51200 kB", whose first part is the number. A missing line gives -1, which
        // memoryOf refuses.
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// The child's part of the memory measurement: the window lists folder and runs over it twice.
int memoryChild(const QByteArray &root, const QByteArray &folder)
{
    // Two runs, first klein and then the removal of blanks, so that the peak includes reading the
    // folder again between them. The second still finds work, since klein leaves the blanks in the
    // names.
    BenchWindow window(root);
    window.driver.enter(folder);
    window.driver.choose(RenameMode::optklein);
    window.driver.go();
    window.driver.choose(RenameMode::optspace);
    window.driver.go();
    // The figure is all that memoryOf expects on standard output. Anything else printed there
    // would make its conversion to a number fail.
    std::printf("%ld\n", peakResidentKiB());
    return 0;
}

// Peak memory of the program in a process of its own, with a folder of n files.
long memoryOf(BenchRoot &root, int n)
{
    // A process of its own is needed because the peak never falls: measured in the benchmark
    // itself, it would show the largest folder handled so far, and a run with no files could not
    // be told from a full one.
    const QByteArray folder = root.makeFolder(bildNames(n));
    QProcess child;
    // Error output goes straight through to the terminal, while standard output is kept back to be
    // read as the figure.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--memory-child"), QFile::decodeName(root.path()),
            QFile::decodeName(folder) });
    // Waits without a time limit, as a large folder may take long. A crash, a failed start and an
    // exit status other than 0 all end the benchmark here.
    check(child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit
            && child.exitCode() == 0,
        "the memory measurement's process");
    root.removeFolder(folder);
    bool ok = false;
    const long kib = child.readAllStandardOutput().trimmed().toLong(&ok);
    check(ok && kib > 0, "the peak memory figure");
    return kib;
}

// A site of one page holding a picture's reference after depth elements: nested, each inside
// the one before, or side by side.
QByteArray pageOfDepth(BenchRoot &root, int depth, bool nested)
{
    const QByteArray folder = root.makeFolder({ "a.png" });
    QFile page(QFile::decodeName(folder + "index.html"));
    check(page.open(QIODevice::WriteOnly)
            && page.write("<html><body>"
                   + QByteArray(nested ? "<div>" : "<div></div>").repeated(depth)
                   + "<img src=\"a.png\">")
                > 0,
        "the page written");
    return folder;
}

// A site of one page of megabytes MB, of paragraphs with a reference in each.
QByteArray largePage(BenchRoot &root, int megabytes)
{
    const QByteArray folder = root.makeFolder({ "a.png" });
    QFile page(QFile::decodeName(folder + "index.html"));
    check(page.open(QIODevice::WriteOnly), "the page opened");
    const QByteArray paragraphs
        = QByteArray("<p>Ein Absatz mit etwas Text und <a href=\"a.png\">einem Verweis</a> "
                     "darin.</p>\n")
              .repeated(13'000);
    for (qint64 written = 0; written < qint64(megabytes) * 1'000'000;
         written += paragraphs.size()) {
        check(page.write(paragraphs) == paragraphs.size(), "the page written");
    }
    return folder;
}

// The child's part of the large page's measurement: the site read with at most bound bytes a page,
// and where that is raised, any number of references.
int pageChild(const QByteArray &folder, qint64 bound)
{
    SiteReading reading;
    reading.maxPageBytes = bound;
    if (bound > maxPageBytes) {
        reading.maxPageReferences = std::numeric_limits<qsizetype>::max();
    }
    const Result<SiteLinks> site = readSiteLinks(folder, reading);
    check(site.ok(), "the site read");
    std::printf("%ld %zu\n", peakResidentKiB(), site->links.size());
    return 0;
}

// The peak memory of reading folder's site in a process of its own, in KiB, and how many
// references it found.
std::pair<long, long> pageMemoryOf(const QByteArray &folder, qint64 bound)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--page-child"), QFile::decodeName(folder), QString::number(bound) });
    check(child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit
            && child.exitCode() == 0,
        "the page's measurement process");
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    check(figures.size() == 2, "the peak memory figure");
    return { figures[0].toLong(), figures[1].toLong() };
}

// `tarvolin --verweise` on a page nested deep against the same elements side by side, in turns;
// and the peak memory of reading a large page, against its size.
void measurePages(const Options &options)
{
    std::fprintf(stderr, "  deep and large pages\n");
    BenchRoot root(options.disk);
    std::printf("\n| `tarvolin --verweise` on a page of | against the same elements side by side "
                "| nested | side by side | target |\n|---|---|---:|---:|---|\n");
    for (const int depth : options.nestings) {
        const QByteArray nested = pageOfDepth(root, depth, true);
        const QByteArray flat = pageOfDepth(root, depth, false);
        std::vector<double> deep;
        std::vector<double> wide;
        std::vector<double> ratios;
        for (int repetition = 0; repetition < options.repetitions; ++repetition) {
            const auto once = [&](const QByteArray &folder, std::vector<double> &to) {
                to.push_back(runProgram(QStringLiteral(TARVOLIN_EXECUTABLE),
                    { QStringLiteral("--verweise"), QFile::decodeName(folder) }));
            };
            if (repetition % 2 == 0) {
                once(nested, deep);
                once(flat, wide);
            } else {
                once(flat, wide);
                once(nested, deep);
            }
            ratios.push_back(deep.back() / wide.back());
        }
        const double ratio = median(ratios);
        std::printf("| %d elements nested | %s | %.3f s | %.3f s | ≤ 2.0 |\n", depth,
            (ratio <= 2.0 ? format("%.2f", ratio) : "**" + format("%.2f", ratio) + "**").c_str(),
            median(deep), median(wide));
        root.removeFolder(nested);
        root.removeFolder(flat);
    }
    const QByteArray large = largePage(root, options.pageMegabytes);
    const qint64 size = QFileInfo(QFile::decodeName(large + "index.html")).size();
    const QByteArray empty = root.makeFolder({ "a.png" });
    const long baseKiB = pageMemoryOf(empty, maxPageBytes).first;
    root.removeFolder(empty);
    const auto [readKiB, references] = pageMemoryOf(large, qint64(1) << 40);
    const auto [boundKiB, withinBound] = pageMemoryOf(large, maxPageBytes);
    const bool tooLarge = size > maxPageBytes;
    check(references > 0 && (tooLarge ? withinBound == 0 : withinBound == references),
        "the page read only where it is within the bound");
    const double times = double(readKiB - baseKiB) * 1024 / double(size);
    std::printf("\nPeak memory (VmHWM) of reading a site of one page of %.0f MB with %ld "
                "references, the program's bound of %lld MiB a page raised for it: %.1f MiB, "
                "%.1f MiB more than a site without pages, %s × the page (target ≤ 3.0)%s.\n",
        double(size) / 1e6, references, static_cast<long long>(maxPageBytes >> 20),
        double(readKiB) / 1024, double(readKiB - baseKiB) / 1024,
        (times <= 3.0 ? format("%.2f", times) : "**" + format("%.2f", times) + "**").c_str(),
        tooLarge
            ? format("; with the bound it is not read: %.1f MiB", double(boundKiB) / 1024).c_str()
            : "");
    root.removeFolder(large);
}

QByteArray cpuModel()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
            // The line repeats for each processor and the first one is taken. Some architectures
            // have no such line, and the report then says "unknown".
            if (line.startsWith("model name")) {
                return line.mid(line.indexOf(':') + 1).trimmed();
            }
        }
    }
    return "unknown";
}

// Every request to a FUSE store is a round trip to its daemon: it runs on the processors the
// benchmark was given, beside the measured programs, not wherever the machine's other work is.
void keepOnOwnProcessors(pid_t daemon)
{
    cpu_set_t own;
    // Takes the set of processors this process may use itself, so a restriction set from outside,
    // with taskset for example, is passed on to the daemon.
    check(daemon > 0 && ::sched_getaffinity(0, sizeof own, &own) == 0, "the store's daemon");
    // The call sets the affinity of one thread, not of a whole process, so every thread listed
    // under task is set. Threads started later inherit the set from the one that creates them. A
    // thread that has ended meanwhile is passed over, as the result is not looked at.
    for (const QString &thread : QDir(QStringLiteral("/proc/%1/task").arg(daemon))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ::sched_setaffinity(pid_t(thread.toInt()), sizeof own, &own);
    }
}

int run(const Options &options)
{
    std::string repetitions;
    for (const auto &[sizes, name] :
        { std::pair(&options.sizes, ""), std::pair(&options.blankSizes, "; the blank rule's "),
            std::pair(&options.peerSizes, "; beside the peers ") }) {
        std::string series;
        for (const int n : *sizes) {
            series += (series.empty() ? "" : ", ")
                + std::to_string(repetitionsFor(options, Series::Sizes, n)) + " of "
                + std::to_string(n);
        }
        repetitions += name + series;
    }
    std::printf("Machine: %ld processors, %s; Qt %s, platform %s. Medians of the repetitions "
                "(%s files; %d of the others), each ratio the median of the ratios within one "
                "repetition.\n\n",
        ::sysconf(_SC_NPROCESSORS_ONLN), cpuModel().constData(), qVersion(),
        qPrintable(QGuiApplication::platformName()), repetitions.c_str(), options.repetitions);
    const std::vector<Measurement> table = chosen(options);
    const auto ofCaseChange = [&](bool wanted) {
        std::vector<Measurement> part;
        std::copy_if(table.begin(), table.end(), std::back_inserter(part),
            [&](const Measurement &m) { return (m.series == Series::CaseChange) == wanted; });
        return part;
    };
    std::vector<Row> rows;
    std::string fileSystems;
    const auto measureOn = [&](const std::vector<Measurement> &part, const QByteArray &parent) {
        if (part.empty()) {
            return;
        }
        const Measurements m = measure(part, options, parent);
        if (parent == options.disk && m.fileSystem.startsWith("tmpfs")) {
            std::fprintf(stderr,
                "warning: %s is on tmpfs, not on a disk; choose another with --disk\n",
                parent.constData());
        }
        for (Row &row : rowsOf(part, options, m)) {
            rows.push_back(std::move(row));
        }
        fileSystems += (fileSystems.empty() ? "" : ", ") + m.fileSystem.toStdString();
    };
    for (const QByteArray &parent : { options.shm, options.disk }) {
        measureOn(ofCaseChange(false), parent);
    }
    // The changes of letter case on a stick: exFAT through FUSE on a loop device, which needs
    // root.
    std::string caseChangeLeftOut;
    if (const std::vector<Measurement> part = ofCaseChange(true); !part.empty()) {
        if (const QString why = test::ExfatVolume::unavailableReason(); !why.isEmpty()) {
            caseChangeLeftOut = "The rows on exFAT are left out: " + why.toStdString() + ".\n\n";
        } else {
            const std::unique_ptr<test::ExfatVolume> stick = test::ExfatVolume::take();
            check(stick->mounted(), "an exFAT volume: " + stick->failure().toStdString());
            keepOnOwnProcessors(stick->daemonPid());
            measureOn(part, stick->mountPoint());
        }
    }

    if (!rows.empty()) {
        std::printf("File systems: %s.\n\n%s", fileSystems.c_str(), caseChangeLeftOut.c_str());
        printTable(rows);
    }
    if (wanted(options, startLabel)) {
        measureStart(options);
    }
    if (wanted(options, windowStartLabel)) {
        measureWindowStart(options);
    }
    if (wanted(options, peersMemoryLabel)) {
        measurePeersMemory(options);
    }
    if (wanted(options, pagesLabel)) {
        measurePages(options);
    }
    if (wanted(options, mendingMemoryLabel)) {
        measureMendingMemory(options);
    }
    if (!wanted(options, windowMemoryLabel)) {
        return 0;
    }
    std::fprintf(stderr, "  peak memory\n");
    BenchRoot root(options.shm);
    std::vector<double> empty;
    std::vector<double> full;
    for (int repetition = 0; repetition < std::min(options.repetitions, 3); ++repetition) {
        empty.push_back(double(memoryOf(root, 0)));
        full.push_back(double(memoryOf(root, options.memorySize)));
    }
    const double grownMiB = (median(full) - median(empty)) / 1024;
    std::printf("\nPeak memory (VmHWM) of the window listing and running a folder: %.1f MiB with "
                "%d files, %.1f MiB with none: %.1f MiB more (target ≤ 64 MiB%s).\n",
        median(full) / 1024, options.memorySize, median(empty) / 1024, grownMiB,
        grownMiB <= 64 ? "" : ", **missed**");
    return 0;
}

} // namespace
} // namespace tarvolin::bench

int main(int argc, char **argv)
{
    // The runs' journals go into a state folder of the benchmark's own, the programs it starts
    // included: the pruning that keeps the newest runs would otherwise drop the user's own.
    const QTemporaryDir state;
    if (!state.isValid()) {
        std::fprintf(stderr, "tarvolin_bench: no temporary folder for the journals\n");
        return 1;
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    // Offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    try {
        if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--page-child")) {
            return tarvolin::bench::pageChild(
                QFile::encodeName(arguments.at(2)), arguments.at(3).toLongLong());
        }
        if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--memory-child")) {
            return tarvolin::bench::memoryChild(
                QFile::encodeName(arguments.at(2)), QFile::encodeName(arguments.at(3)));
        }
        return tarvolin::bench::run(tarvolin::bench::parseOptions(arguments));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvolin_bench: %s\n", e.what());
        return 1;
    }
}
