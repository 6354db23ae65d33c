/*
 * Keeps the names a tree walk found, folder by folder, and tells whether a path leads to one of
 * them, now or after a run's renames. readSiteLinks ties it together: it walks the tree into a
 * Site while noting the pages, then reads each page and has LinkCollector turn its references into
 * indexes of shared lists, and at the end looks up each distinct target once. Folders are keyed by
 * their path from the root with a slash at the end, empty for the root, and the lookups extend
 * such a path name by name.
 */
#include "site.h"

#include "pagereferences.h"

#include "platform/nativename.h"
#include "platform/sitefolder.h"
#include "platform/walktree.h"
#include "renaming/namerules.h"

#include <QSet>
#include <QStringDecoder>

namespace tarvolin {

// A File is also what the walk lists under others. An Unentered entry is known by its name alone,
// so a path may end at it, but what lies below it can't be judged.
enum class EntryKind : unsigned char { File, Folder, Unentered };

namespace {

// The name in Unicode's composed form (NFC), where it is valid UTF-8; else as it is.
QByteArray composedForm(const QByteArray &name)
{
    // A name of ASCII bytes alone is the same in either form and is returned without decoding. The
    // first byte from 0x80 up has the whole name decoded: "u" followed by the bytes CC 88 becomes
    // C3 BC.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // Storing the result as a QString makes the decoding happen here; hasError below would
            // otherwise be asked before any byte was decoded.
            const QString text = decoder(name);
            return decoder.hasError() ? name
                                      : text.normalized(QString::NormalizationForm_C).toUtf8();
        }
    }
    return name;
}

} // namespace

struct Site::Folder
{
    // Keyed by the names' bytes as the walk gave them, so that an exact match is a single hash
    // lookup.
    QHash<QByteArray, EntryKind> entries;
    // nearKey of each entry, made at the first reference that misses in the folder.
    mutable QMultiHash<QByteArray, QByteArray> byKey;
    // Set by near() once byKey is filled, which happens in const methods: a lookup in a const Site
    // can still write here.
    mutable bool keyed = false;
};

void SiteRenames::add(
    const QByteArray &folderPath, const QByteArray &oldName, const QByteArray &newName)
{
    // An unchanged name is left out before its folder is made, so empty() stays true for a run
    // that renames nothing.
    if (oldName == newName) {
        return;
    }
    Folder &folder = m_folders[folderPath];
    folder.oldNameOf.insert(newName, oldName);
    folder.newNameOf.insert(oldName, newName);
}

const SiteRenames::Folder *SiteRenames::folder(const QByteArray &folderPath) const
{
    const auto it = m_folders.constFind(folderPath);
    return it == m_folders.cend() ? nullptr : &*it;
}

Site::Site() = default;
Site::~Site() = default;
Site::Site(Site &&) noexcept = default;
Site &Site::operator=(Site &&) noexcept = default;

void Site::add(const WalkedFolder &walked)
{
    // A folder that could not be read has no names: what leads into it is not judged.
    if (walked.failure) {
        return;
    }
    auto folder = std::make_shared<Folder>();
    folder->entries.reserve(qsizetype(walked.files.size() + walked.folders.size()
        + walked.unentered.size() + walked.others.size()));
    for (const QByteArray &name : walked.files) {
        folder->entries.insert(name, EntryKind::File);
    }
    for (const QByteArray &name : walked.others) {
        folder->entries.insert(name, EntryKind::File);
    }
    for (const QByteArray &name : walked.folders) {
        folder->entries.insert(name, EntryKind::Folder);
    }
    for (const QByteArray &name : walked.unentered) {
        folder->entries.insert(name, EntryKind::Unentered);
    }
    // The key has to be in the site's form, since the lookups build their folder paths from names
    // and "/".
    m_folders.insert(siteForm(walked.path), std::move(folder));
}

const Site::Folder *Site::folder(const QByteArray &folderPath) const
{
    const auto it = m_folders.constFind(folderPath);
    return it == m_folders.cend() ? nullptr : it->get();
}

bool Site::hasFolder(const QByteArray &folderPath) const
{
    return folder(folderPath) != nullptr;
}

bool Site::has(const QByteArray &folderPath, const QByteArray &name) const
{
    const Folder *f = folder(folderPath);
    return f && f->entries.contains(name);
}

std::vector<QByteArray> Site::near(const QByteArray &folderPath, const QByteArray &key) const
{
    const Folder *f = folder(folderPath);
    if (!f) {
        return {};
    }
    // The keys are made for the whole folder at once, so the cost of nearKey is paid once for each
    // entry, and not at all in folders where every reference matches exactly.
    if (!f->keyed) {
        f->byKey.reserve(f->entries.size());
        for (auto it = f->entries.cbegin(); it != f->entries.cend(); ++it) {
            f->byKey.insert(nearKey(it.key()), it.key());
        }
        f->keyed = true;
    }
    std::vector<QByteArray> names;
    // A multi-hash keeps the entries of one key next to each other, so the loop may end at the
    // first other key.
    for (auto it = f->byKey.constFind(key); it != f->byKey.cend() && it.key() == key; ++it) {
        names.push_back(it.value());
    }
    // The hash gives no dependable order. Sorting by bytes makes the first candidate, which lookup
    // takes, the same in each run: "Bild.jpg" comes before "bild.jpg".
    std::sort(names.begin(), names.end());
    return names;
}

// Follows the path from the root, one folder for each name, and falls back to a near name where
// the exact one is missing. A path without names leads to the root itself and is Found.
Lookup Site::lookup(const SitePath &path) const
{
    QByteArray folderPath;
    QByteArray nearName;
    bool exact = true;
    bool unicodeFormOnly = true;
    for (size_t k = 0; k < path.names.size(); ++k) {
        const Folder *f = folder(folderPath);
        if (!f) {
            // Its parent lists it as a folder, but it could not be read.
            return { Finding::Unchecked, {}, false };
        }
        const bool last = k + 1 == path.names.size();
        const QByteArray &name = path.names[k];
        auto it = f->entries.constFind(name);
        QByteArray actual = name;
        if (it == f->entries.cend()) {
            const std::vector<QByteArray> candidates = near(folderPath, nearKey(name));
            if (candidates.empty()) {
                return { Finding::Missing, {}, false };
            }
            actual = candidates.front();
            it = f->entries.constFind(actual);
            exact = false;
        }
        if (!exact) {
            // Once one name differs, the names after it are added too, even exact ones. With a
            // folder "bilder", the path "Bilder/a.jpg" gives "bilder/a.jpg"; with an exact folder
            // "img", "img/A.jpg" gives only "a.jpg".
            nearName += (nearName.isEmpty() ? QByteArray() : QByteArray("/")) + actual;
            unicodeFormOnly = unicodeFormOnly && composedForm(name) == composedForm(actual);
        }
        switch (*it) {
        case EntryKind::Unentered:
            if (!last) {
                return { Finding::Unchecked, {}, false };
            }
            break;
        case EntryKind::File:
            // A file can have nothing below it, and a path that ends with a separator asks for a
            // folder, so "a.html/" is Missing though "a.html" is there.
            if (!last || path.folder) {
                return { Finding::Missing, {}, false };
            }
            break;
        case EntryKind::Folder:
            break;
        }
        // The name as stored, not as written, has to be added, or the next folder would not be
        // found after a near match.
        folderPath += actual + '/';
    }
    if (exact) {
        return { Finding::Found, {}, false };
    }
    return { Finding::Elsewhere, nearName, unicodeFormOnly };
}

bool Site::foundAfter(const SitePath &path, const SiteRenames &renames) const
{
    // The folders are named by their paths before the run, through which the renames are found.
    QByteArray folderPath;
    // The path's names are those after the run, while folderPath collects the ones before it.
    // Where the root's "Bilder" becomes "bilder", the path "bilder/a.jpg" goes on in the folder
    // "Bilder/", and "Bilder/a.jpg" is not found.
    for (size_t k = 0; k < path.names.size(); ++k) {
        const Folder *f = folder(folderPath);
        if (!f) {
            // A folder the walk did not read: nothing the run does is known there.
            return lookup(path).finding == Finding::Found;
        }
        const QByteArray &name = path.names[k];
        QByteArray before = name;
        if (const SiteRenames::Folder *renamed = renames.folder(folderPath)) {
            // New names have to be tried before old ones. Where a run swaps "a" and "b", "b" is
            // both, and it is found as the former "a" instead of being taken as gone.
            if (const auto it = renamed->oldNameOf.constFind(name);
                it != renamed->oldNameOf.cend()) {
                before = *it;
            } else if (renamed->newNameOf.contains(name)) {
                // Its name is gone.
                return false;
            }
        }
        // Only the exact name counts here; there is no search for near names as in lookup.
        const auto entry = f->entries.constFind(before);
        if (entry == f->entries.cend()) {
            return false;
        }
        const bool last = k + 1 == path.names.size();
        switch (*entry) {
        case EntryKind::Unentered:
            if (!last) {
                return lookup(path).finding == Finding::Found;
            }
            break;
        case EntryKind::File:
            if (!last || path.folder) {
                return false;
            }
            break;
        case EntryKind::Folder:
            break;
        }
        folderPath += before + '/';
    }
    return true;
}

QByteArray nearKey(const QByteArray &name)
{
    // The name is composed first, so that both Unicode forms of a letter reach the two rules as
    // the same bytes. The key serves for comparing only; the names shown come from the entries.
    return lowerCaseRule(blankRule(composedForm(name)).neuername);
}

namespace {

// Puts the references of the site's pages into SiteLinks, each text and target once.
class LinkCollector
{
public:
    LinkCollector(SiteLinks &site, qsizetype maxReferences)
        : m_site(site)
        , m_maxReferences(maxReferences)
    { }

    // The references of one page into the site, from its pages' bytes; folder: the page's folder
    // from the root. False where stop asked to stop, or the page holds more references than
    // allowed (none of them kept).
    enum class Added : unsigned char { Added, Stopped, TooMany };
    Added add(const QByteArray &pagePath, PageKind kind, const QByteArray &bytes,
        const std::vector<QByteArray> &folder, const StopRequest &stop)
    {
        PageReferences page = pageReferences(bytes, kind, stop);
        if (page.stopped) {
            return Added::Stopped;
        }
        // Checked before anything is added to m_site, so a page that is refused leaves no links,
        // texts or targets behind.
        if (qsizetype(page.references.size()) > m_maxReferences) {
            return Added::TooMany;
        }
        std::vector<QByteArray> base = folder;
        if (page.base) {
            const std::optional<SitePath> at = sitePath(*page.base, folder);
            if (!at) {
                // The page's references lead to another host.
                return Added::Added;
            }
            base = at->names;
            // A base that names a file counts from the file's folder: "a/b.html" leaves "a", while
            // "a/b/" keeps both names.
            if (!at->folder && !base.empty()) {
                base.pop_back();
            }
        }
        // The index the page's name will get if it is added below. The name goes in only after a
        // first link is certain, so pages without links into the site take no index.
        const auto pageIndex = qint32(m_site.pageNames.size());
        bool any = false;
        for (WrittenReference &reference : page.references) {
            // The target is made before the text is moved into the shared list, as sitePath still
            // reads it. A reference without a site path is dropped.
            if (std::optional<SitePath> target = sitePath(reference.text, base)) {
                any = true;
                m_site.links.push_back({ pageIndex, reference.line,
                    indexOf(m_texts, m_site.texts, std::move(reference.text)),
                    targetIndex(std::move(*target)) });
            }
        }
        if (any) {
            m_site.pageNames.push_back(pagePath);
        }
        return Added::Added;
    }

private:
    static qint32 indexOf(
        QHash<QByteArray, qint32> &known, std::vector<QByteArray> &values, QByteArray value)
    {
        auto it = known.constFind(value);
        if (it == known.cend()) {
            // The value's index is the list's size before it is appended, so the first gets 0. The
            // hash and the list must grow together, or the stored indexes would point to other
            // values.
            it = known.insert(value, qint32(values.size()));
            values.push_back(std::move(value));
        }
        return *it;
    }

    qint32 targetIndex(SitePath target)
    {
        // The names joined by a byte no name holds, and whether a separator ends it.
        QByteArray key = target.folder ? QByteArray("/") : QByteArray();
        // The zero byte before each name keeps the names "a", "b" apart from the single name "ab",
        // and a leading "/" keeps "a/b/" apart from "a/b".
        for (const QByteArray &name : target.names) {
            key += '\0' + name;
        }
        auto it = m_targets.constFind(key);
        if (it == m_targets.cend()) {
            it = m_targets.insert(key, qint32(m_site.targets.size()));
            for (QByteArray &name : target.names) {
                name = intern(std::move(name));
            }
            // The lookup stays at its default here; readSiteLinks fills it in after the last page.
            m_site.targets.push_back({ std::move(target), {} });
        }
        return *it;
    }

    // The same names in many targets share their bytes.
    QByteArray intern(QByteArray name)
    {
        const auto it = m_names.constFind(name);
        if (it != m_names.cend()) {
            return *it;
        }
        m_names.insert(name);
        return name;
    }

    SiteLinks &m_site;
    qsizetype m_maxReferences;
    // These three only help to find what is already stored. The hashes hold positions in m_site's
    // lists, so nothing may be removed from or reordered in those lists while the collector is in
    // use.
    QHash<QByteArray, qint32> m_texts;
    QHash<QByteArray, qint32> m_targets;
    QSet<QByteArray> m_names;
};

// How often the lookups of the references' targets ask whether to stop.
constexpr size_t linksBetweenStopChecks = 4096;

} // namespace

Result<SiteLinks> readSiteLinks(const QByteArray &root, const SiteReading &reading)
{
    const Failure stopped { .kind = FailureKind::Other, .refusal = FailureReason::Stopped };
    const Result<SiteFolder> folder = SiteFolder::open(root);
    if (!folder) {
        return folder.failure();
    }
    SiteLinks result;
    struct Page
    {
        QByteArray path; // from the root, in the site's form
        PageKind kind;
        qsizetype folderLength; // of the path's folder part
    };
    std::vector<Page> pages;
    qsizetype entries = 0;
    bool tooBig = false;
    // The names first, so that a tree too large is given up before any page is read.
    const Status walked = walkTree(root, [&](const WalkedFolder &walkedFolder) {
        if (stopRequested(reading.stop)) {
            return false;
        }
        entries += qsizetype(walkedFolder.files.size() + walkedFolder.folders.size()
            + walkedFolder.unentered.size() + walkedFolder.others.size());
        // A negative limit means none. The folder's entries are counted before the folder is taken
        // in, and a tree of exactly maxEntries still passes.
        if (reading.maxEntries >= 0 && entries > reading.maxEntries) {
            tooBig = true;
            return false;
        }
        result.site.add(walkedFolder);
        const QByteArray folderPath = siteForm(walkedFolder.path);
        for (const QByteArray &name : walkedFolder.files) {
            if (const std::optional<PageKind> kind = pageKindOf(name)) {
                // folderLength marks where the file name begins: for "galerie/index.html" it is 8,
                // and the first 8 bytes are "galerie/".
                pages.push_back({ folderPath + name, *kind, folderPath.size() });
            }
        }
        return true;
    });
    if (!walked) {
        return walked.failure();
    }
    // The callback's false doesn't say why the walk ended, so tooBig and stop are asked again
    // here. Without that, part of a tree would pass for the whole.
    if (tooBig) {
        return Failure { .kind = FailureKind::Other, .refusal = FailureReason::TooManyEntries };
    }
    if (stopRequested(reading.stop)) {
        return stopped;
    }
    result.pages = qsizetype(pages.size());
    LinkCollector collector(result, reading.maxPageReferences);
    for (const Page &page : pages) {
        using Outcome = FileInFolder::Outcome;
        // Page paths are kept in the site's form, so each is turned into the system's form for the
        // read.
        const FileInFolder file
            = folder->read(systemForm(page.path), reading.maxPageBytes, reading.stop);
        switch (file.outcome) {
        case Outcome::Read:
            switch (collector.add(page.path, page.kind, file.bytes,
                folderNames(page.path.left(page.folderLength)), reading.stop)) {
            case LinkCollector::Added::Added:
                break;
            case LinkCollector::Added::Stopped:
                return stopped;
            case LinkCollector::Added::TooMany:
                // A page that can't be used is listed and the reading goes on; only a stop ends it
                // for all pages.
                result.unread.push_back({ page.path, Unread::TooManyReferences, 0, {} });
                break;
            }
            break;
        case Outcome::TooLarge:
            result.unread.push_back({ page.path, Unread::TooLarge, file.size, {} });
            break;
        case Outcome::LeavesTheFolder:
            result.unread.push_back({ page.path, Unread::LeavesTheSite, 0, {} });
            break;
        case Outcome::NotAFile:
            result.unread.push_back({ page.path, Unread::NotAFile, 0, {} });
            break;
        case Outcome::Failed:
            result.unread.push_back({ page.path, Unread::Failed, 0, file.failure });
            break;
        case Outcome::Stopped:
            return stopped;
        }
    }
    for (size_t k = 0; k < result.targets.size(); ++k) {
        // Asked at 0, 4096, 8192 and so on, which keeps the cost of asking small beside the
        // lookups.
        if (k % linksBetweenStopChecks == 0 && stopRequested(reading.stop)) {
            return stopped;
        }
        // Targets are shared, so a file that a thousand references name alike is looked up once.
        result.targets[k].now = result.site.lookup(result.targets[k].path);
    }
    return result;
}

} // namespace tarvolin
