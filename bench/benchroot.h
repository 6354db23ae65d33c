#pragma once

#include <QByteArray>

#include <vector>

namespace tarvolin::bench {

// The name of file k (from 1) of a measured folder: "Bild Nummer 00001 Urlaub.JPG".
QByteArray bildName(int k);

// The names bildName(1) to bildName(count).
std::vector<QByteArray> bildNames(int count);

// A folder of the benchmark's own on one file system, removed with everything in it at the end.
// Every measured run gets a fresh subfolder, made before the clock starts.
class BenchRoot
{
public:
    // Makes a new folder inside parent.
    explicit BenchRoot(const QByteArray &parent);
    ~BenchRoot();
    BenchRoot(const BenchRoot &) = delete;
    BenchRoot &operator=(const BenchRoot &) = delete;

    // The folder's path, ending with the separator.
    QByteArray path() const { return m_path; }
    // The file system's type and where it is mounted, as /proc/self/mountinfo says.
    QByteArray fileSystem() const;

    // A new subfolder holding an empty file for each name and an empty folder for each of
    // folders. The data and metadata are written out before it returns, so that the creation's
    // write-back does not fall into the measured run. Returns its path, ending with the separator.
    QByteArray makeFolder(
        const std::vector<QByteArray> &files, const std::vector<QByteArray> &folders = {});
    // Removes a folder made by makeFolder with everything in it.
    void removeFolder(const QByteArray &folder);
    // Writes out everything pending on this file system.
    void sync() const;

private:
    QByteArray m_path;
    int m_made = 0;
};

// Makes folder, which holds files bildName(1) to bildName(files), the root of a site: pages in
// its subfolders "seiten-1", "seiten-2", … of 100 each, one page for every ten files (at least
// one), each linking ten of the files ("../Bild%20Nummer%2000001%20Urlaub.JPG"), every tenth
// link in lower case, which misses its file. Returns the number of pages.
int addSitePages(const QByteArray &folder, int files);
// Page page (from 0) of such a site, as addSitePages writes it; where lower, with the links as a
// lower-case run and the mending of its pages leave them.
QByteArray sitePage(int page, int files, bool lower = false);
// Its path from the site's root: "seiten-1/seite-1.html".
QByteArray sitePagePath(int page);

// The name of folder k (from 1) of a measured tree: "Ordner Nummer 0001".
QByteArray folderName(int k);

// Fills folder, made by makeFolder without files, with a tree of files files: subfolders
// folderName(1), folderName(2), … of 100 files each, bildName(1) to bildName(100) (at least one
// subfolder). Returns the number of subfolders.
int addTreeFolders(const QByteArray &folder, int files);

// Fills folder, made by makeFolder without files, with depth folders "D" inside each other below
// it, each holding the file "A.TXT": a tree deeper than a path can name.
void addDeepTree(const QByteArray &folder, int depth);
// Whether folder and the folders "D" inside each other below it are depth folders, each holding
// the file file and, but for the last, the next folder.
bool deepTreeHolds(const QByteArray &folder, int depth, const QByteArray &file);

// The entries of folder other than "." and "..", sorted by their bytes.
std::vector<QByteArray> entriesOf(const QByteArray &folder);

} // namespace tarvolin::bench
