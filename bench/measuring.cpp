/*
 * Runs the benchmark's table of measurements on one file system and turns the times into report
 * rows. measure() makes the benchmark folder, the window and the stage, then has once() run each
 * measurement on a folder of its own and file the seconds under table place and folder size.
 * rowsOf() works on those seconds alone, so it must get the same table and options that measure()
 * had: a place or size that was not measured makes Measurements::of() throw. Size lists are
 * expected to run from small to large, as both functions take the first for the smallest.
 */
#include "measuring.h"

#include "benchroot.h"

#include "renaming/renamelog.h"
#include "toolkit/filelistbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace tarvolin::bench {
namespace {

// Makes a fresh folder of n files, measures the work on it, checks it, and removes it.
void once(const std::vector<Measurement> &table, size_t k, Stage &stage, Measurements &m)
{
    const Measurement &measurement = table[k];
    std::vector<QByteArray> taken;
    // The lower-case form of each name is handed over as taken, so a change to lower case finds
    // its targets occupied.
    if (measurement.folder == Measurement::Folder::NewNamesTaken) {
        for (const QByteArray &name : bildNames(stage.n)) {
            taken.push_back(name.toLower());
        }
    }
    const bool tree = measurement.folder == Measurement::Folder::Tree;
    const bool deep = measurement.folder == Measurement::Folder::DeepTree;
    // The two tree kinds start from a folder without files, as their files are added below; the
    // other kinds get stage.n files here.
    const QByteArray folder = stage.root.makeFolder(
        tree || deep ? std::vector<QByteArray>() : bildNames(stage.n), taken);
    if (tree) {
        addTreeFolders(folder, stage.n);
        stage.root.sync();
    }
    if (deep) {
        addDeepTree(folder, stage.n);
        stage.root.sync();
    }
    if (measurement.folder == Measurement::Folder::Site) {
        addSitePages(folder, stage.n);
        stage.root.sync();
    }
    // Each run starts without the log of the run before, so its length does not depend on how many
    // runs came first. The result is ignored because there may be no log yet.
    QFile::remove(QFile::decodeName(stage.root.path() + logFileName));
    // The work returns its own seconds, so making, checking and removing the folder do not count.
    // Times are appended in the order of the repetitions, which pairedRatio() relies on to pair
    // them.
    m.seconds[{ k, stage.n }].push_back(measurement.work(stage, folder));
    if (measurement.check) {
        measurement.check(stage, folder);
    }
    stage.root.removeFolder(folder);
    stage.root.sync();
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
            // Measured 2, 3, 4 against reference 1, 1, 2 gives the ratios 2, 3, 2 and so the
            // median 2, where the ratio of the two medians would be 3. at() throws if a reference
            // has fewer repetitions than the measured work.
            reference += series->at(k);
        }
        ratios.push_back(measured[k] / reference);
    }
    return median(ratios);
}

// The place in table of the measurement of series called label.
size_t indexOf(const std::vector<Measurement> &table, Series series, const std::string &label)
{
    // The same label may stand in several series, so both must match. Within one series labels
    // have to differ, since the first match wins.
    for (size_t k = 0; k < table.size(); ++k) {
        if (table[k].series == series && table[k].label == label) {
            return k;
        }
    }
    // Reached when a reference names a label that its own series does not have, such as a misspelt
    // one.
    throw std::logic_error("the benchmark has no measurement " + label);
}

} // namespace

std::vector<int> sizesOf(const Options &options, Series series)
{
    switch (series) {
    case Series::FileList:
        return { options.listSize };
    case Series::Failures:
        return { options.failureSize };
    case Series::Site:
        return { options.siteSize };
    case Series::Tree:
        return { options.treeSize };
    case Series::DeepTree:
        return { options.depth };
    case Series::Blanks:
        return options.blankSizes;
    case Series::CaseChange:
        return options.caseSizes;
    case Series::Peers:
        return options.peerSizes;
    case Series::Sizes:
        break;
    }
    return options.sizes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives 3. There must be at
    // least one value.
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

QByteArray madeHome(const QByteArray &root)
{
    // The name is put directly behind root, so root has to end in a slash.
    const QByteArray home = root + "home";
    QDir().mkpath(QFile::decodeName(home));
    return home;
}

} // namespace

// The home folder is made while the driver's arguments are worked out, so it exists before the
// window starts. The driver is declared after clock and answerer, so both are ready by then and
// outlive it.
BenchWindow::BenchWindow(const QByteArray &root)
    : driver(clock, root, madeHome(root))
{ }

// Holds references only: root and window must outlive the stage, which measure() ensures by
// declaring them first.
Stage::Stage(BenchRoot &root, BenchWindow &window)
    : root(root)
    , window(window.driver)
    , m_answerer(window.answerer)
{ }

// Defined here because the header only declares FileListBox, and deleting it through the
// unique_ptr needs the whole type.
Stage::~Stage() = default;

QStringList Stage::boxTitles() const
{
    QStringList titles;
    // Nothing is erased from the answerer's list; m_forgotten is the place where the new boxes
    // begin. With three boxes forgotten and a fourth answered since, only the fourth title is
    // returned.
    for (qsizetype k = m_forgotten; k < m_answerer.seen().size(); ++k) {
        titles.append(m_answerer.seen().at(k).title);
    }
    return titles;
}

void Stage::forgetBoxes()
{
    m_forgotten = m_answerer.seen().size();
}

FileListBox &Stage::fileList()
{
    if (!m_fileList) {
        m_fileList = std::make_unique<FileListBox>();
        m_fileList->resize(161, 214);
        m_fileList->show();
        // Waits until the list is really on the screen, and throws if that does not happen in
        // time.
        check(QTest::qWaitForWindowExposed(m_fileList.get()), "the file list is shown");
    }
    return *m_fileList;
}

// Smaller folders get more runs: one run varies by some 15 % from the next on a busy machine, and
// the runs of small folders cost little. Not so on exFAT through FUSE, where every folder costs
// seconds to make.
int repetitionsFor(const Options &options, Series series, int n)
{
    const int r = options.repetitions;
    if (series == Series::CaseChange) {
        return r;
    }
    // With 5 repetitions, 1,000 files would give 125 and are held to 25, 10,000 give 12, and
    // 50,000 would give 2 and are raised to 5. The product is taken in 64 bits so that a large
    // repetition count cannot overflow it.
    return std::clamp(int(qint64(r) * 25'000 / n), r, 5 * r);
}

Measurements measure(
    const std::vector<Measurement> &table, const Options &options, const QByteArray &parent)
{
    BenchRoot root(parent);
    Measurements m;
    m.fileSystem = root.fileSystem();
    std::fprintf(stderr, "measuring on %s\n", m.fileSystem.constData());
    BenchWindow window(root.path());
    Stage stage(root, window);
    const auto ofSeries = [&](Series series) {
        std::vector<size_t> places;
        for (size_t k = 0; k < table.size(); ++k) {
            if (table[k].series == series) {
                places.push_back(k);
            }
        }
        return places;
    };

    for (const Series series :
        { Series::Sizes, Series::Blanks, Series::Peers, Series::CaseChange }) {
        const std::vector<size_t> sized = ofSeries(series);
        const std::vector<int> sizes = sizesOf(options, series);
        // A series without measurements or sizes is passed over; sizes.front() below needs at
        // least one size.
        if (sized.empty() || sizes.empty()) {
            continue;
        }
        // The first size, being the smallest, has the most repetitions and so sets the length of
        // the loop; larger sizes drop out once they have had theirs.
        const int most = repetitionsFor(options, series, sizes.front());
        for (int repetition = 0; repetition < most; ++repetition) {
            for (const int n : sizes) {
                if (repetition >= repetitionsFor(options, series, n)) {
                    continue;
                }
                std::fprintf(stderr, "  repetition %d, %d files\n", repetition + 1, n);
                stage.n = n;
                // A different order each time, so that no variant always follows the same one.
                for (size_t k = 0; k < sized.size(); ++k) {
                    // With three measurements, the second repetition runs them in the order 1, 2,
                    // 0. Each still runs once per repetition, so the times stay paired.
                    once(table, sized[(k + size_t(repetition)) % sized.size()], stage, m);
                }
            }
        }
    }

    for (const Series series :
        { Series::FileList, Series::Failures, Series::Site, Series::Tree, Series::DeepTree }) {
        const std::vector<size_t> places = ofSeries(series);
        if (places.empty()) {
            continue;
        }
        stage.n = sizesOf(options, series).front();
        std::fprintf(stderr,
            series == Series::FileList       ? "  file list of %d files\n"
                : series == Series::Site     ? "  site of %d files\n"
                : series == Series::Tree     ? "  tree of %d files\n"
                : series == Series::DeepTree ? "  tree %d folders deep\n"
                                             : "  %d files that all fail\n",
            stage.n);
        // These series have one size each and take the plain repetition count, always in table
        // order.
        for (int repetition = 0; repetition < options.repetitions; ++repetition) {
            for (const size_t k : places) {
                once(table, k, stage, m);
            }
        }
    }
    return m;
}

std::vector<Row> rowsOf(
    const std::vector<Measurement> &table, const Options &options, const Measurements &m)
{
    std::vector<Row> rows;
    const std::string fs = m.fileSystem.toStdString();
    const auto referencesOf = [&](const Measurement &measurement) {
        std::vector<size_t> places;
        for (const std::string &label : measurement.references) {
            places.push_back(indexOf(table, measurement.series, label));
        }
        return places;
    };
    const auto add = [&](size_t k, int n) {
        const Measurement &measurement = table[k];
        if (measurement.references.empty()) {
            // Without a reference the figure is seconds per file, and the target 0 means that
            // there is none.
            rows.push_back({ fs, n, measurement.label, {}, median(m.of(k, n)) / n, 0, {} });
            return;
        }
        std::vector<const std::vector<double> *> series;
        for (const size_t reference : referencesOf(measurement)) {
            series.push_back(&m.of(reference, n));
        }
        // At 100 files a smallFolderTarget applies if one is set; at 1,000 the ordinary target
        // does.
        const double target = n < 1'000 && measurement.smallFolderTarget > 0
            ? measurement.smallFolderTarget
            : measurement.target;
        rows.push_back({ fs, n, measurement.label, measurement.against,
            pairedRatio(m.of(k, n), series), target, {} });
    };
    for (const Series series : { Series::Sizes, Series::FileList, Series::Failures, Series::Site,
             Series::Tree, Series::DeepTree, Series::Blanks, Series::Peers, Series::CaseChange }) {
        for (const int n : sizesOf(options, series)) {
            for (size_t k = 0; k < table.size(); ++k) {
                // A measurement that is not shown has still been run, so others can use its times
                // as their reference.
                if (table[k].series == series && table[k].shown) {
                    add(k, n);
                }
            }
        }
    }
    for (const Series series : { Series::Sizes, Series::Blanks, Series::CaseChange }) {
        const std::vector<int> sizes = sizesOf(options, series);
        const int small = sizes.front();
        const int large = sizes.back();
        // A single size leaves nothing to compare.
        if (large <= small) {
            continue;
        }
        const auto growth = [&](size_t k) {
            // If 1,000 files take 0.01 s and 50,000 take 0.6 s, the cost per file rises from 10 to
            // 12 microseconds, a growth of 1.2. Medians are compared here, not pairs, because the
            // two sizes can have different numbers of repetitions.
            return (median(m.of(k, large)) / large) / (median(m.of(k, small)) / small);
        };
        // The floor's own growth beside each, since the file system's cost per file is not flat
        // everywhere.
        for (size_t k = 0; k < table.size(); ++k) {
            const Measurement &measurement = table[k];
            if (measurement.series != series || measurement.references.empty() || !measurement.shown
                || !measurement.growth) {
                continue;
            }
            // Only the first reference serves as the floor, even where the ratio uses the sum of
            // several. The test above has made sure that there is one.
            const size_t floor = referencesOf(measurement).front();
            rows.push_back({ fs, large, measurement.label + ", cost per file",
                "its cost per file at " + std::to_string(small), growth(k), 1.2,
                "floor " + format("%.2f", growth(floor)) });
        }
    }
    return rows;
}

} // namespace tarvolin::bench
