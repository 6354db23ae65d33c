#include "site.h"

#include "pagereferences.h"

#include "platform/filesystem.h"
#include "platform/walktree.h"
#include "renaming/namerules.h"

#include <QStringDecoder>

namespace tarvolin {

enum class EntryKind : unsigned char { File, Folder, Unentered };

namespace {

// The name in Unicode's composed form (NFC), where it is valid UTF-8; else as it is.
QByteArray composedForm(const QByteArray &name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
    QHash<QByteArray, EntryKind> entries;
    // nearKey of each entry, made at the first reference that misses in the folder.
    mutable QMultiHash<QByteArray, QByteArray> byKey;
    mutable bool keyed = false;
};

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
    if (!f->keyed) {
        f->byKey.reserve(f->entries.size());
        for (auto it = f->entries.cbegin(); it != f->entries.cend(); ++it) {
            f->byKey.insert(nearKey(it.key()), it.key());
        }
        f->keyed = true;
    }
    std::vector<QByteArray> names;
    for (auto it = f->byKey.constFind(key); it != f->byKey.cend() && it.key() == key; ++it) {
        names.push_back(it.value());
    }
    std::sort(names.begin(), names.end());
    return names;
}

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
            if (!last || path.folder) {
                return { Finding::Missing, {}, false };
            }
            break;
        case EntryKind::Folder:
            break;
        }
        folderPath += actual + '/';
    }
    if (exact) {
        return { Finding::Found, {}, false };
    }
    return { Finding::Elsewhere, nearName, unicodeFormOnly };
}

QByteArray nearKey(const QByteArray &name)
{
    return lowerCaseRule(blankRule(composedForm(name)).neuername);
}

namespace {

// The references of one page into the site; folder: the page's folder from the root.
void addPageLinks(const QByteArray &pagePath, PageKind kind, const QByteArray &bytes,
    const std::vector<QByteArray> &folder, std::vector<SiteLink> &to)
{
    PageReferences page = pageReferences(bytes, kind);
    std::vector<QByteArray> base = folder;
    if (page.base) {
        const std::optional<SitePath> at = sitePath(*page.base, folder);
        if (!at) {
            // The page's references lead to another host.
            return;
        }
        base = at->names;
        if (!at->folder && !base.empty()) {
            base.pop_back();
        }
    }
    for (WrittenReference &reference : page.references) {
        if (std::optional<SitePath> target = sitePath(reference.text, base)) {
            to.push_back(
                { pagePath, reference.line, std::move(reference.text), std::move(*target), {} });
        }
    }
}

} // namespace

Result<SiteLinks> readSiteLinks(const QByteArray &root, qsizetype maxEntries)
{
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
    const Status walked = walkTree(root, [&](const WalkedFolder &folder) {
        entries += qsizetype(folder.files.size() + folder.folders.size() + folder.unentered.size()
            + folder.others.size());
        if (maxEntries >= 0 && entries > maxEntries) {
            tooBig = true;
            return false;
        }
        result.site.add(folder);
        const QByteArray folderPath = siteForm(folder.path);
        for (const QByteArray &name : folder.files) {
            if (const std::optional<PageKind> kind = pageKindOf(name)) {
                pages.push_back({ folderPath + name, *kind, folderPath.size() });
            }
        }
        return true;
    });
    if (!walked) {
        return walked.failure();
    }
    if (tooBig) {
        return Failure { FailureKind::Other, 0, FailureReason::TooManyEntries };
    }
    result.pages = qsizetype(pages.size());
    for (const Page &page : pages) {
        if (const Result<QByteArray> bytes = readOrdinaryFile(root + systemForm(page.path))) {
            addPageLinks(page.path, page.kind, *bytes,
                folderNames(page.path.left(page.folderLength)), result.links);
        }
    }
    for (SiteLink &link : result.links) {
        link.now = result.site.lookup(link.target);
    }
    return result;
}

} // namespace tarvolin
