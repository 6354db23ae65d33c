#pragma once

#include "platform/clock.h"
#include "support/modalanswerer.h"
#include "support/windowdriver.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvolin {

class FileListBox;

namespace bench {

class BenchRoot;

// How a measurement is repeated: over each folder size, or on one size of its own.
enum class Series {
    Sizes, // every --sizes folder, the order turned with each repetition
    FileList, // --list files
    Failures, // --failures files
    Blanks, // every --blank-sizes folder, the order turned with each repetition
    // every --case-sizes folder on exFAT through FUSE, the order turned with each repetition
    CaseChange,
    Site, // --site files as the pictures of a site, with a page for every ten of them
    Tree, // --tree files in folders of 100 (addTreeFolders)
    DeepTree, // --depth folders inside each other, a file in each (addDeepTree)
    // every --peer-sizes folder, the order turned with each repetition
    Peers,
};

// The real window on a benchmark folder root: started in root's subfolder "home", its program
// folder (and so its log) root. Its message boxes are answered as soon as they are shown, with
// their default button: "Ja" to the question, "OK" to a notice. What a box costs to build and
// show stays in the measured run; only a person's time to read it is left out.
struct BenchWindow
{
    explicit BenchWindow(const QByteArray &root);

    const SystemClock clock;
    test::ModalAnswerer answerer;
    test::WindowDriver driver;
};

// What a measurement works on: one file system's benchmark folder and the window on it.
class Stage
{
public:
    Stage(BenchRoot &root, BenchWindow &window);
    ~Stage();

    BenchRoot &root;
    test::WindowDriver &window;
    // The number of files in the folder being measured.
    int n = 0;

    // Titles of the boxes answered since the last forgetBoxes().
    QStringList boxTitles() const;
    void forgetBoxes();

    // A file list of its own, shown as large as in the window, made on first use.
    FileListBox &fileList();

private:
    test::ModalAnswerer &m_answerer;
    qsizetype m_forgotten = 0;
    std::unique_ptr<FileListBox> m_fileList;
};

// Times a piece of work on a folder of stage.n files, made before and removed after it.
using Work = std::function<double(Stage &, const QByteArray &folder)>;

// One row of the benchmark: a measured piece of work and what it is compared with.
struct Measurement
{
    // Whether the work gets a folder of fresh files, one whose new lower-case names are all
    // taken by folders (which the file list leaves out), fresh files as the pictures of a
    // site (addSitePages), a tree of fresh files in subfolders (addTreeFolders), or folders
    // inside each other (addDeepTree).
    enum class Folder { Fresh, NewNamesTaken, Site, Tree, DeepTree };

    // The row's text; also how other rows of the same series name it as their reference.
    std::string label;
    Series series = Series::Sizes;
    // The references' text in the table and their labels: the row is the ratio of its time to
    // the sum of theirs. Without a reference the row is the time per file.
    std::string against = {};
    std::vector<std::string> references = {};
    // The highest ratio the program aims at; 0 where there is none.
    double target = 0;
    // Where not 0, the target for folders of fewer than 1,000 files instead.
    double smallFolderTarget = 0;
    Work work;
    // Throws unless the work left the folder and the window as it must.
    std::function<void(Stage &, const QByteArray &folder)> check = {};
    Folder folder = Folder::Fresh;
    // False for a reference that has no row of its own.
    bool shown = true;
    // Whether the cost per file at the series' largest size against its smallest gets a row.
    bool growth = true;
};

template <typename F> double secondsOf(F &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void check(bool condition, const std::string &what)
{
    if (!condition) {
        throw std::runtime_error("not as expected: " + what);
    }
}

} // namespace bench
} // namespace tarvolin
