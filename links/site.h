#pragma once

#include "sitepath.h"

#include "platform/failure.h"
#include "platform/stoprequest.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

namespace tarvolin {

struct WalkedFolder;

// What a reference finds in the site, looked up byte for byte as a web server on a store that
// tells letter case apart does.
enum class Finding : unsigned char {
    Found, // its file or folder, exactly
    Elsewhere, // not exactly, but under another letter case, with other blanks or in another
               // Unicode form
    Missing, // nothing like it
    Unchecked, // it leads into a folder the walk leaves alone (hidden, a link, another store)
               // or could not read
};

struct Lookup
{
    Finding finding = Finding::Missing;
    // For elsewhere: the names as they are, from the first that differs, joined by "/".
    QByteArray nearName;
    // For elsewhere: they differ only in their Unicode form, a composed "ü" against "u" and
    // its combining diaeresis, which look the same.
    bool otherUnicodeForm = false;
};

// What a run renames in a site: in each folder, named by its path from the root before the run
// ("bilder/", empty for the root), the entries it gives a new name.
class SiteRenames
{
public:
    void add(const QByteArray &folderPath, const QByteArray &oldName, const QByteArray &newName);
    bool empty() const { return m_folders.isEmpty(); }

    struct Folder
    {
        QHash<QByteArray, QByteArray> oldNameOf; // by new name
        QHash<QByteArray, QByteArray> newNameOf; // by old name
    };
    // The renames in that folder, null where there are none.
    const Folder *folder(const QByteArray &folderPath) const;

private:
    QHash<QByteArray, Folder> m_folders;
};

// The names of a site's folders, as a tree walk found them.
class Site
{
public:
    Site();
    ~Site();
    Site(Site &&) noexcept;
    Site &operator=(Site &&) noexcept;

    // Takes in one folder of the walk, under its path in the site's form (siteForm).
    void add(const WalkedFolder &folder);

    Lookup lookup(const SitePath &path) const;
    // Whether path finds its file or folder, exactly, once the run has made its renames. An
    // entry renamed is found only under its new name; one that path reaches through a folder
    // the walk left alone counts as found where it is found now.
    bool foundAfter(const SitePath &path, const SiteRenames &renames) const;

    // Whether the site has the folder whose path from the root is folderPath ("a/b/"), walked.
    bool hasFolder(const QByteArray &folderPath) const;
    // Whether that folder has an entry named name, exactly.
    bool has(const QByteArray &folderPath, const QByteArray &name) const;
    // The names of that folder's entries whose key (nearKey) is key.
    std::vector<QByteArray> near(const QByteArray &folderPath, const QByteArray &key) const;

private:
    struct Folder;
    const Folder *folder(const QByteArray &folderPath) const;

    QHash<QByteArray, std::shared_ptr<Folder>> m_folders;
};

// What two names have in common where one is the other in another letter case, with blanks
// dropped, or in another Unicode form: the key by which a near name is found.
QByteArray nearKey(const QByteArray &name);

// A reference of one of the site's pages into the site. A site may hold millions, most of them
// to a few files: a reference is four numbers, and its page, its text and where it leads are
// kept once in SiteLinks for all references that share them.
struct SiteLink
{
    qint32 page = 0;
    qint32 line = 0;
    qint32 written = 0;
    qint32 target = 0;
};

// Where references lead, and what is found there now.
struct LinkTarget
{
    SitePath path;
    Lookup now;
};

// Why a page of the site was not read.
enum class Unread : unsigned char {
    TooLarge, // larger than the most a page may hold
    TooManyReferences, // more references than a page may hold
    LeavesTheSite, // a link that leads out of the site, or onto another store
    NotAFile, // a FIFO, a device
    Failed, // the system refused it
};

struct UnreadPage
{
    QByteArray page; // from the root
    Unread why = Unread::Failed;
    qint64 size = 0; // TooLarge: how large the store says it is
    Failure failure; // Failed
};

// The site's names and the references of its pages.
struct SiteLinks
{
    Site site;
    std::vector<SiteLink> links; // in the pages' order, each page's in the order of its lines
    qsizetype pages = 0; // every page found, read or not
    std::vector<UnreadPage> unread; // in the walk's order
    std::vector<QByteArray> pageNames; // from the root, "galerie/index.html"
    std::vector<QByteArray> texts; // references as written, in UTF-8
    std::vector<LinkTarget> targets;

    const QByteArray &page(const SiteLink &link) const { return pageNames[size_t(link.page)]; }
    const QByteArray &written(const SiteLink &link) const { return texts[size_t(link.written)]; }
    const SitePath &target(const SiteLink &link) const { return targets[size_t(link.target)].path; }
    const Lookup &now(const SiteLink &link) const { return targets[size_t(link.target)].now; }
};

// The most a page may hold to be read: far more than any page a person writes or a program
// makes, and what is read of the largest costs a small multiple of it in memory.
inline constexpr qint64 maxPageBytes = qint64(64) << 20;
// The most references one page may hold to be read: a page that holds more is made to fill the
// memory, each reference to a target of its own costing a hundred bytes or more.
inline constexpr qsizetype maxPageReferences = 1'000'000;

struct SiteReading
{
    // Where given, a tree of more entries is not read (TooManyEntries).
    qsizetype maxEntries = -1;
    qint64 maxPageBytes = tarvolin::maxPageBytes;
    qsizetype maxPageReferences = tarvolin::maxPageReferences;
    // Asked between folders, pages and parts of a page; once it says so, the reading ends with
    // ECANCELED.
    StopRequest stop;
};

// Walks the site whose root is the folder root (ending with the separator) and reads every
// page and style sheet in it, each found below the root without leaving it (SiteFolder). Fails
// where root cannot be read; a page that cannot be read is listed as unread, with no references.
Result<SiteLinks> readSiteLinks(const QByteArray &root, const SiteReading &reading = {});

} // namespace tarvolin
