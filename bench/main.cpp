// Measures the program against the floor of bare system calls, side by side in one run, on tmpfs
// and on a disk-backed file system. Prints the ratios as a Markdown table. The exit status says
// whether the benchmark ran, never whether a target was met.

#include "benchfolder.h"
#include "floor.h"
#include "stillview.h"
#include "windowdriver.h"

#include "platform/clock.h"
#include "platform/listing.h"
#include "platform/toolkit/filelistbox.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/windowstate.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvolin::bench {
namespace {

struct Options
{
    std::vector<int> sizes { 1'000, 10'000, 50'000 };
    int repetitions = 5;
    int listSize = 50'000;
    int failureSize = 10'000;
    int memorySize = 50'000;
    QByteArray shm = "/dev/shm";
    QByteArray disk = "/var/tmp";
};

[[noreturn]] void usage()
{
    std::fputs("usage: tarvolin_bench [--repetitions R] [--sizes N,N,...] [--list N] "
               "[--failures N] [--memory N] [--files N] [--shm FOLDER] [--disk FOLDER]\n"
               "  --files N sets every size to N, for a quick check.\n",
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
        } else if (option == QLatin1String("--sizes")) {
            options.sizes.clear();
            for (const QString &size : value.split(u',')) {
                options.sizes.push_back(size.toInt(&ok));
                if (!ok) {
                    break;
                }
            }
        } else if (option == QLatin1String("--list")) {
            options.listSize = value.toInt(&ok);
        } else if (option == QLatin1String("--failures")) {
            options.failureSize = value.toInt(&ok);
        } else if (option == QLatin1String("--memory")) {
            options.memorySize = value.toInt(&ok);
        } else if (option == QLatin1String("--files")) {
            const int n = value.toInt(&ok);
            options.sizes = { n };
            options.listSize = options.failureSize = options.memorySize = n;
        } else if (option == QLatin1String("--shm")) {
            options.shm = QFile::encodeName(value);
        } else if (option == QLatin1String("--disk")) {
            options.disk = QFile::encodeName(value);
        } else {
            usage();
        }
        const bool sizesValid
            = std::all_of(options.sizes.begin(), options.sizes.end(), [](int n) { return n >= 1; })
            && options.listSize >= 1 && options.failureSize >= 1 && options.memorySize >= 1;
        if (!ok || options.repetitions < 1 || options.sizes.empty() || !sizesValid) {
            usage();
        }
    }
    std::sort(options.sizes.begin(), options.sizes.end());
    options.sizes.erase(
        std::unique(options.sizes.begin(), options.sizes.end()), options.sizes.end());
    return options;
}

// Smaller folders get more runs: one run varies by some 15 % from the next on a busy machine, and
// the runs of small folders cost little.
int repetitionsFor(const Options &options, int n)
{
    const int r = options.repetitions;
    return std::clamp(int(qint64(r) * 25'000 / n), r, 5 * r);
}

template <typename F> double secondsOf(F &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void check(bool condition, const std::string &what)
{
    if (!condition) {
        throw std::runtime_error("not as expected: " + what);
    }
}

// The measured things, each a row of the table.
enum class What {
    FloorLower,
    FloorBlanksLog,
    Listing,
    RunKlein,
    RunGroß,
    RunSpace,
    WindowKlein,
    WindowGroß,
    WindowSpace,
    ListingBesideFill,
    ListFill,
    RunAllSucceed,
    RunAllFail,
    WindowAllSucceed,
    WindowAllFail,
};

const char *describe(What what)
{
    switch (what) {
    case What::FloorLower:
        return "floor: renameat2 to lower case";
    case What::FloorBlanksLog:
        return "floor: renameat2 without blanks + log row";
    case What::Listing:
        return "floor: readdir + sortNames";
    case What::RunKlein:
        return "run klein (RenameRun, still view)";
    case What::RunGroß:
        return "run groß (RenameRun, still view)";
    case What::RunSpace:
        return "run Leerzeichen weg (RenameRun, still view)";
    case What::WindowKlein:
        return "window run klein (frm2)";
    case What::WindowGroß:
        return "window run groß (frm2)";
    case What::WindowSpace:
        return "window run Leerzeichen weg (frm2)";
    case What::ListingBesideFill:
        return "floor: readdir + sortNames";
    case What::ListFill:
        return "file list fill (FileListBox::setFolder)";
    case What::RunAllSucceed:
        return "run klein, every file succeeds";
    case What::RunAllFail:
        return "run klein, every file fails";
    case What::WindowAllSucceed:
        return "window run klein, every file succeeds";
    case What::WindowAllFail:
        return "window run klein, every file fails";
    }
    return "";
}

// One file system's measurements: seconds of each repetition, by what and size.
struct Measurements
{
    QByteArray fileSystem;
    std::map<std::pair<What, int>, std::vector<double>> seconds;

    const std::vector<double> &of(What what, int n) const { return seconds.at({ what, n }); }
};

// The rename run behind "&Go !" through a view that does nothing.
double programRun(
    BenchRoot &root, const QByteArray &folder, RenameMode mode, qsizetype expectedFailures)
{
    Result<std::vector<QByteArray>> names = listFiles(folder);
    check(names.ok(), "the folder can be listed");
    StillView view(std::move(names).value(), mode);
    WindowState state;
    state.pfad = folder;
    state.programmpfad = root.path();
    const SystemClock clock;
    RenameLog log(state, view, clock);
    RenameRun run(state, view, log);
    const double seconds = secondsOf([&] { run.cmdgo_Click(); });
    check(view.failures() == expectedFailures, "the number of failures of the run");
    return seconds;
}

double windowRun(WindowDriver &window, const QByteArray &folder, RenameMode mode)
{
    window.enter(folder);
    window.choose(mode);
    window.forgetBoxes();
    return secondsOf([&] { window.go(); });
}

class Bench
{
public:
    explicit Bench(const Options &options)
        : m_options(options)
    { }

    Measurements measure(const QByteArray &parent);

private:
    void measureSizes(BenchRoot &root, WindowDriver &window, Measurements &m, int repetition);
    void measureListFill(BenchRoot &root, Measurements &m);
    void measureFailures(BenchRoot &root, WindowDriver &window, Measurements &m);

    // Makes a fresh folder of n files, measures work on it, checks it, and removes it.
    void once(BenchRoot &root, Measurements &m, What what, int n,
        const std::function<double(const QByteArray &)> &work,
        const std::function<void(const QByteArray &)> &verify = {})
    {
        const QByteArray folder = root.makeFolder(bildNames(n));
        QFile::remove(QFile::decodeName(root.path() + logFileName));
        m.seconds[{ what, n }].push_back(work(folder));
        if (verify) {
            verify(folder);
        }
        root.removeFolder(folder);
        root.sync();
    }

    const Options &m_options;
};

void expectNames(const QByteArray &folder, const std::function<QByteArray(QByteArrayView)> &rule,
    int n, const char *what)
{
    std::vector<QByteArray> expected;
    for (const QByteArray &name : bildNames(n)) {
        expected.push_back(rule(name));
    }
    std::sort(expected.begin(), expected.end());
    check(entriesOf(folder) == expected, std::string("every file renamed by ") + what);
}

// The names are ASCII, so QByteArray's own case mapping gives what the rules must give.
void expectLower(const QByteArray &folder, int n)
{
    expectNames(
        folder, [](QByteArrayView name) { return name.toByteArray().toLower(); }, n,
        "the lower-case rule");
}

void expectUpper(const QByteArray &folder, int n)
{
    expectNames(
        folder, [](QByteArrayView name) { return name.toByteArray().toUpper(); }, n,
        "the upper-case rule");
}

void expectBlanksGone(const QByteArray &folder, int n)
{
    expectNames(
        folder, [](QByteArrayView name) { return name.toByteArray().replace(' ', ""); }, n,
        "the blank rule");
}

Measurements Bench::measure(const QByteArray &parent)
{
    BenchRoot root(parent);
    Measurements m;
    m.fileSystem = root.fileSystem();
    std::fprintf(stderr, "measuring on %s\n", m.fileSystem.constData());
    WindowDriver window(root.path());
    const int most = repetitionsFor(m_options, m_options.sizes.front());
    for (int repetition = 0; repetition < most; ++repetition) {
        measureSizes(root, window, m, repetition);
    }
    measureListFill(root, m);
    measureFailures(root, window, m);
    return m;
}

void Bench::measureSizes(BenchRoot &root, WindowDriver &window, Measurements &m, int repetition)
{
    const QByteArray logPath = root.path() + logFileName;
    for (const int n : m_options.sizes) {
        if (repetition >= repetitionsFor(m_options, n)) {
            continue;
        }
        std::fprintf(stderr, "  repetition %d, %d files\n", repetition + 1, n);
        const std::vector<std::function<void()>> runs = {
            [&] {
                once(
                    root, m, What::FloorLower, n,
                    [&](const QByteArray &folder) {
                        const std::vector<QByteArray> names = bareListing(folder);
                        return secondsOf(
                            [&] { check(floorLowerCase(folder, names) == 0, "floor"); });
                    },
                    [&](const QByteArray &folder) { expectLower(folder, n); });
            },
            [&] {
                once(
                    root, m, What::FloorBlanksLog, n,
                    [&](const QByteArray &folder) {
                        const std::vector<QByteArray> names = bareListing(folder);
                        return secondsOf([&] {
                            check(floorBlanksWithLog(folder, names, logPath) == 0, "floor");
                        });
                    },
                    [&](const QByteArray &folder) { expectBlanksGone(folder, n); });
            },
            [&] {
                once(root, m, What::Listing, n, [&](const QByteArray &folder) {
                    return secondsOf(
                        [&] { check(bareListing(folder).size() == size_t(n), "listing"); });
                });
            },
            [&] {
                once(
                    root, m, What::RunKlein, n,
                    [&](const QByteArray &folder) {
                        return programRun(root, folder, RenameMode::optklein, 0);
                    },
                    [&](const QByteArray &folder) { expectLower(folder, n); });
            },
            [&] {
                once(
                    root, m, What::RunGroß, n,
                    [&](const QByteArray &folder) {
                        return programRun(root, folder, RenameMode::optgroß, 0);
                    },
                    [&](const QByteArray &folder) { expectUpper(folder, n); });
            },
            [&] {
                once(
                    root, m, What::RunSpace, n,
                    [&](const QByteArray &folder) {
                        return programRun(root, folder, RenameMode::optspace, 0);
                    },
                    [&](const QByteArray &folder) { expectBlanksGone(folder, n); });
            },
            [&] {
                once(
                    root, m, What::WindowKlein, n,
                    [&](const QByteArray &folder) {
                        return windowRun(window, folder, RenameMode::optklein);
                    },
                    [&](const QByteArray &folder) {
                        expectLower(folder, n);
                        check(window.fileCount() == n, "the file list read again");
                        check(window.boxTitles().isEmpty(), "no notice");
                    });
            },
            [&] {
                once(
                    root, m, What::WindowGroß, n,
                    [&](const QByteArray &folder) {
                        return windowRun(window, folder, RenameMode::optgroß);
                    },
                    [&](const QByteArray &folder) { expectUpper(folder, n); });
            },
            [&] {
                once(
                    root, m, What::WindowSpace, n,
                    [&](const QByteArray &folder) {
                        return windowRun(window, folder, RenameMode::optspace);
                    },
                    [&](const QByteArray &folder) {
                        expectBlanksGone(folder, n);
                        check(window.boxTitles()
                                == QStringList({ QStringLiteral("Aktion Leerzeichen entfernen"),
                                    QStringLiteral("Hinweis zu Wiederherstellung") }),
                            "the question and the restore notice");
                        check(window.progress()
                                == QLatin1Char(' ') + QString::number(n) + QStringLiteral(" von "),
                            "the progress label");
                    });
            },
        };
        // A different order each time, so that no variant always follows the same one.
        for (size_t k = 0; k < runs.size(); ++k) {
            runs[(k + size_t(repetition)) % runs.size()]();
        }
    }
}

void Bench::measureListFill(BenchRoot &root, Measurements &m)
{
    const int n = m_options.listSize;
    std::fprintf(stderr, "  file list of %d files\n", n);
    // A list of its own, shown as large as in the window; each fill goes to a fresh folder.
    FileListBox list;
    list.resize(161, 214);
    list.show();
    check(QTest::qWaitForWindowExposed(&list), "the file list is shown");
    for (int repetition = 0; repetition < m_options.repetitions; ++repetition) {
        once(root, m, What::ListingBesideFill, n, [&](const QByteArray &folder) {
            return secondsOf([&] { check(bareListing(folder).size() == size_t(n), "listing"); });
        });
        once(root, m, What::ListFill, n, [&](const QByteArray &folder) {
            return secondsOf([&] {
                check(list.setFolder(folder).ok(), "the file list is filled");
                // The view lays its items out and paints them once control returns to the loop.
                QCoreApplication::processEvents();
            });
        });
        check(list.count() == n, "the file list's count");
    }
}

void Bench::measureFailures(BenchRoot &root, WindowDriver &window, Measurements &m)
{
    const int n = m_options.failureSize;
    std::fprintf(stderr, "  %d files that all fail\n", n);
    std::vector<QByteArray> taken;
    for (const QByteArray &name : bildNames(n)) {
        taken.push_back(name.toLower());
    }
    // The new names are taken by folders, which the file list leaves out.
    const auto failing = [&](What what, const std::function<double(const QByteArray &)> &work) {
        const QByteArray folder = root.makeFolder(bildNames(n), taken);
        m.seconds[{ what, n }].push_back(work(folder));
        root.removeFolder(folder);
        root.sync();
    };
    for (int repetition = 0; repetition < m_options.repetitions; ++repetition) {
        once(root, m, What::RunAllSucceed, n, [&](const QByteArray &folder) {
            return programRun(root, folder, RenameMode::optklein, 0);
        });
        failing(What::RunAllFail, [&](const QByteArray &folder) {
            return programRun(root, folder, RenameMode::optklein, n);
        });
        once(root, m, What::WindowAllSucceed, n, [&](const QByteArray &folder) {
            return windowRun(window, folder, RenameMode::optklein);
        });
        failing(What::WindowAllFail, [&](const QByteArray &folder) {
            const double seconds = windowRun(window, folder, RenameMode::optklein);
            check(window.failureCount() == n, "every file in the failure list");
            check(window.boxTitles() == QStringList({ QStringLiteral("Hinweis") }),
                "the failure notice");
            return seconds;
        });
    }
}

// The peak of this process's resident memory, in KiB.
long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// The child's part of the memory measurement: the window lists folder and runs over it twice.
int memoryChild(const QByteArray &root, const QByteArray &folder)
{
    WindowDriver window(root);
    window.enter(folder);
    window.choose(RenameMode::optklein);
    window.go();
    window.choose(RenameMode::optspace);
    window.go();
    std::printf("%ld\n", peakResidentKiB());
    return 0;
}

// Peak memory of the program in a process of its own, with a folder of n files.
long memoryOf(BenchRoot &root, int n)
{
    const QByteArray folder = root.makeFolder(bildNames(n));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--memory-child"), QFile::decodeName(root.path()),
            QFile::decodeName(folder) });
    check(child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit
            && child.exitCode() == 0,
        "the memory measurement's process");
    root.removeFolder(folder);
    bool ok = false;
    const long kib = child.readAllStandardOutput().trimmed().toLong(&ok);
    check(ok && kib > 0, "the peak memory figure");
    return kib;
}

QByteArray cpuModel()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                return line.mid(line.indexOf(':') + 1).trimmed();
            }
        }
    }
    return "unknown";
}

// One cell of the table: a figure for one file system and folder size.
struct Row
{
    std::string fileSystem;
    int n;
    std::string what;
    std::string against; // empty for an absolute time
    double value; // seconds per file, or the ratio to what it is against
    double target; // 0 where there is none
    std::string note;
};

std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Median of the ratios of each repetition's time to the sum of the reference times of the same
// repetition: the runs of one repetition lie close together in time and share its noise.
double pairedRatio(
    const std::vector<double> &measured, const std::vector<const std::vector<double> *> &references)
{
    std::vector<double> ratios;
    for (size_t k = 0; k < measured.size(); ++k) {
        double reference = 0;
        for (const std::vector<double> *series : references) {
            reference += series->at(k);
        }
        ratios.push_back(measured[k] / reference);
    }
    return median(ratios);
}

std::string without(const char *prefix, const std::string &text)
{
    const std::string p(prefix);
    return text.compare(0, p.size(), p) == 0 ? text.substr(p.size()) : text;
}

std::vector<Row> rowsOf(const Options &options, const Measurements &m)
{
    std::vector<Row> rows;
    const std::string fs = m.fileSystem.toStdString();
    const auto paired = [&](What what, int n, std::initializer_list<What> references,
                            const std::string &against, double target) {
        std::vector<const std::vector<double> *> series;
        for (const What reference : references) {
            series.push_back(&m.of(reference, n));
        }
        rows.push_back(
            { fs, n, describe(what), against, pairedRatio(m.of(what, n), series), target, {} });
    };
    for (const int n : options.sizes) {
        for (const What floor : { What::FloorLower, What::FloorBlanksLog, What::Listing }) {
            rows.push_back({ fs, n, describe(floor), {}, median(m.of(floor, n)) / n, 0, {} });
        }
        const std::string floorLower = without("floor: ", describe(What::FloorLower));
        const std::string floorBlanks = without("floor: ", describe(What::FloorBlanksLog));
        const std::string listing = without("floor: ", describe(What::Listing));
        paired(What::RunKlein, n, { What::FloorLower }, floorLower, 1.1);
        paired(What::RunGroß, n, { What::FloorLower }, floorLower, 1.1);
        paired(What::RunSpace, n, { What::FloorBlanksLog }, floorBlanks, 1.1);
        paired(What::WindowKlein, n, { What::FloorLower, What::Listing },
            floorLower + " + " + listing, 1.2);
        paired(What::WindowGroß, n, { What::FloorLower, What::Listing },
            floorLower + " + " + listing, 1.2);
        paired(What::WindowSpace, n, { What::FloorBlanksLog, What::Listing },
            floorBlanks + " + " + listing, 1.2);
    }
    paired(
        What::ListFill, options.listSize, { What::ListingBesideFill }, "readdir + sortNames", 2.0);
    paired(
        What::RunAllFail, options.failureSize, { What::RunAllSucceed }, "every file succeeds", 1.5);
    paired(What::WindowAllFail, options.failureSize, { What::WindowAllSucceed },
        "every file succeeds", 1.5);
    const int small = options.sizes.front();
    const int large = options.sizes.back();
    if (large > small) {
        const auto growth = [&](What what) {
            return (median(m.of(what, large)) / large) / (median(m.of(what, small)) / small);
        };
        // The floor's own growth beside each, since the file system's cost per file is not flat
        // everywhere.
        const std::pair<What, What> grown[] = {
            { What::RunKlein, What::FloorLower },
            { What::RunGroß, What::FloorLower },
            { What::RunSpace, What::FloorBlanksLog },
            { What::WindowKlein, What::FloorLower },
            { What::WindowGroß, What::FloorLower },
            { What::WindowSpace, What::FloorBlanksLog },
        };
        for (const auto &[what, floor] : grown) {
            rows.push_back({ fs, large, std::string(describe(what)) + ", cost per file",
                "its cost per file at " + std::to_string(small), growth(what), 1.2,
                "floor " + format("%.2f", growth(floor)) });
        }
    }
    return rows;
}

std::string cellOf(const Row &row)
{
    if (row.against.empty()) {
        return format("%.2f µs", row.value * 1e6);
    }
    // Three decimals where two would hide that the target was missed.
    const bool missed = row.target > 0 && row.value > row.target;
    const bool looksMet = format("%.2f", row.value) == format("%.2f", row.target);
    std::string cell = format(missed && looksMet ? "%.3f" : "%.2f", row.value);
    if (missed) {
        cell = "**" + cell + "**";
    }
    return row.note.empty() ? cell : cell + " (" + row.note + ")";
}

// One line for each thing measured, one column for each file system and folder size; a missed
// target in bold.
void printTable(const std::vector<Row> &rows)
{
    std::vector<std::pair<std::string, int>> columns;
    std::vector<std::string> lines;
    std::map<std::string, std::map<std::pair<std::string, int>, std::string>> cells;
    std::map<std::string, const Row *> firstOf;
    for (const Row &row : rows) {
        const std::pair<std::string, int> column { row.fileSystem, row.n };
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
            columns.push_back(column);
        }
        const std::string line = row.what + '\t' + row.against;
        if (!firstOf.count(line)) {
            lines.push_back(line);
            firstOf[line] = &row;
        }
        cells[line][column] = cellOf(row);
    }
    // File systems in the order they were measured, each with its sizes from small to large.
    const auto fileSystemIndex = [&](const std::string &fileSystem) {
        return std::find_if(rows.begin(), rows.end(), [&](const Row &row) {
            return row.fileSystem == fileSystem;
        }) - rows.begin();
    };
    std::stable_sort(columns.begin(), columns.end(), [&](const auto &a, const auto &b) {
        return std::pair(fileSystemIndex(a.first), a.second)
            < std::pair(fileSystemIndex(b.first), b.second);
    });
    std::string header = "| measured | against |";
    std::string rule = "|---|---|";
    for (const auto &[fileSystem, n] : columns) {
        header += ' ' + fileSystem.substr(0, fileSystem.find(' ')) + ' ' + std::to_string(n) + " |";
        rule += "---:|";
    }
    std::printf("%s target |\n%s---|\n", header.c_str(), rule.c_str());
    for (const std::string &line : lines) {
        const Row &row = *firstOf[line];
        std::string text
            = "| " + row.what + " | " + (row.against.empty() ? "per file" : row.against) + " |";
        for (const auto &column : columns) {
            text += ' ' + cells[line][column] + " |";
        }
        text += (row.target > 0 ? format(" ≤ %.1f", row.target) : std::string()) + " |";
        std::printf("%s\n", text.c_str());
    }
}

int run(const Options &options)
{
    std::string repetitions;
    for (const int n : options.sizes) {
        repetitions += (repetitions.empty() ? "" : ", ")
            + std::to_string(repetitionsFor(options, n)) + " of " + std::to_string(n);
    }
    std::printf("Machine: %ld processors, %s; Qt %s, platform %s. Medians of the repetitions "
                "(%s files; %d of the others), each ratio the median of the ratios within one "
                "repetition.\n\n",
        ::sysconf(_SC_NPROCESSORS_ONLN), cpuModel().constData(), qVersion(),
        qPrintable(QGuiApplication::platformName()), repetitions.c_str(), options.repetitions);
    Bench bench(options);
    std::vector<Row> rows;
    std::string fileSystems;
    for (const QByteArray &parent : { options.shm, options.disk }) {
        const Measurements m = bench.measure(parent);
        if (parent == options.disk && m.fileSystem.startsWith("tmpfs")) {
            std::fprintf(stderr,
                "warning: %s is on tmpfs, not on a disk; choose another with --disk\n",
                parent.constData());
        }
        for (Row &row : rowsOf(options, m)) {
            rows.push_back(std::move(row));
        }
        fileSystems += (fileSystems.empty() ? "" : ", ") + m.fileSystem.toStdString();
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
    std::printf("File systems: %s.\n\n", fileSystems.c_str());
    printTable(rows);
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
    // Offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    try {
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
