#pragma once

#include "sitepath.h"

#include "platform/failure.h"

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

// A reference of one of the site's pages into the site.
struct SiteLink
{
    QByteArray page; // the page's path from the root, "galerie/index.html"
    int line = 0;
    QByteArray written; // as the page writes it, in UTF-8
    SitePath target;
    Lookup now;
};

// The site's names and the references of its pages.
struct SiteLinks
{
    Site site;
    std::vector<SiteLink> links;
    qsizetype pages = 0;
};

// Walks the site whose root is the folder root (ending with the separator) and reads every
// page and style sheet in it. Fails where root cannot be read, and where maxEntries is given
// and the tree holds more entries than that (TooManyEntries); a page that cannot be read counts
// with no references.
Result<SiteLinks> readSiteLinks(const QByteArray &root, qsizetype maxEntries = -1);

} // namespace tarvolin
