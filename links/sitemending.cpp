#include "sitemending.h"

#include "platform/journal.h"
#include "platform/listing.h"
#include "platform/nativename.h"
#include "platform/sitefolder.h"

#include <QCryptographicHash>
#include <QSet>
#include <QString>

namespace tarvolin {
namespace {

QByteArray joined(const std::vector<QByteArray> &names)
{
    QByteArray path;
    for (const QByteArray &name : names) {
        path += (path.isEmpty() ? QByteArray() : QByteArray("/")) + name;
    }
    return path;
}

} // namespace

SiteMending::SiteMending(const SiteLinks &site, const SiteRenames &renames)
    : m_site(site)
    , m_renames(renames)
{ }

std::vector<QByteArray> SiteMending::renamed(const std::vector<QByteArray> &names) const
{
    std::vector<QByteArray> after;
    after.reserve(names.size());
    QByteArray folderPath;
    for (const QByteArray &name : names) {
        const SiteRenames::Folder *folder = m_renames.folder(folderPath);
        after.push_back(folder ? folder->newNameOf.value(name, name) : name);
        folderPath += name + '/';
    }
    return after;
}

std::optional<std::vector<QByteArray>> SiteMending::newNames(const SitePath &target) const
{
    const Lookup now = m_site.site.lookup(target);
    std::vector<QByteArray> actual;
    switch (now.finding) {
    case Finding::Found:
        actual = target.names;
        break;
    case Finding::Elsewhere: {
        // The names as they are, from the first that differs on.
        const std::vector<QByteArray> near = folderNames(now.nearName);
        if (near.size() > target.names.size()) {
            return std::nullopt;
        }
        actual.assign(target.names.begin(), target.names.end() - qsizetype(near.size()));
        actual.insert(actual.end(), near.begin(), near.end());
        break;
    }
    case Finding::Missing:
    case Finding::Unchecked:
        return std::nullopt;
    }
    std::vector<QByteArray> after = renamed(actual);
    if (after == target.names) {
        return std::nullopt;
    }
    return after;
}

QByteArray SiteMending::pathAfter(const QByteArray &page) const
{
    return joined(renamed(folderNames(page)));
}

std::vector<QByteArray> SiteMending::pagesToMend() const
{
    std::vector<bool> toMend(m_site.targets.size(), false);
    for (size_t k = 0; k < m_site.targets.size(); ++k) {
        toMend[k] = newNames(m_site.targets[k].path).has_value();
    }
    std::vector<QByteArray> pages;
    QSet<qint32> seen;
    for (const SiteLink &link : m_site.links) {
        if (toMend[size_t(link.target)] && !seen.contains(link.page)) {
            seen.insert(link.page);
            pages.push_back(m_site.page(link));
        }
    }
    return pages;
}

bool mendSite(const QByteArray &root, const SiteMending &mending, RunJournal *journal, bool probe,
    const std::function<void(const PageMending &)> &report, const StopRequest &stop)
{
    using Outcome = PageMending::Outcome;
    const Result<SiteFolder> folder = SiteFolder::open(root);
    for (const QByteArray &page : mending.pagesToMend()) {
        if (stopRequested(stop)) {
            return false;
        }
        PageMending told { page, mending.pathAfter(page), Outcome::Mended, {}, {} };
        const auto tell = [&](Outcome outcome) {
            told.outcome = outcome;
            report(told);
        };
        if (!folder) {
            told.failure = folder.failure();
            tell(Outcome::Failed);
            continue;
        }
        const std::optional<PageKind> kind = pageKindOf(told.pageNow);
        // A probe comes before the renames: the page still has its old path.
        const QByteArray at = probe ? page : told.pageNow;
        // A page that is a link is never written, not even through its target.
        switch (folder->check(at).outcome) {
        case FileReplacement::Outcome::Replaced:
        case FileReplacement::Outcome::Changed:
        case FileReplacement::Outcome::Failed:
            break;
        case FileReplacement::Outcome::Link:
            tell(Outcome::Link);
            continue;
        case FileReplacement::Outcome::HardLinks:
            tell(Outcome::HardLinks);
            continue;
        case FileReplacement::Outcome::NotAFile:
            tell(Outcome::NotAFile);
            continue;
        case FileReplacement::Outcome::LeavesTheFolder:
            tell(Outcome::LeavesTheSite);
            continue;
        }
        const FileInFolder read = folder->read(at, maxPageBytes, stop);
        switch (read.outcome) {
        case FileInFolder::Outcome::Read:
            break;
        case FileInFolder::Outcome::TooLarge:
            tell(Outcome::TooLarge);
            continue;
        case FileInFolder::Outcome::LeavesTheFolder:
            tell(Outcome::LeavesTheSite);
            continue;
        case FileInFolder::Outcome::NotAFile:
            tell(Outcome::NotAFile);
            continue;
        case FileInFolder::Outcome::Failed:
            told.failure = read.failure;
            tell(Outcome::Failed);
            continue;
        case FileInFolder::Outcome::Stopped:
            return false;
        }
        const std::vector<QByteArray> pageFolder
            = folderNames(page.left(page.lastIndexOf('/') + 1));
        MendedPage mended = mendPage(read.bytes, kind.value_or(PageKind::Html), pageFolder,
            [&](const SitePath &target) { return mending.newNames(target); });
        told.changes = std::move(mended.changes);
        switch (mended.outcome) {
        case MendedPage::Outcome::Unchanged:
            continue;
        case MendedPage::Outcome::CharsetNotWritten:
            tell(Outcome::CharsetNotWritten);
            continue;
        case MendedPage::Outcome::Mended:
            break;
        }
        if (probe) {
            tell(Outcome::Mended);
            continue;
        }
        // The journal names the page's folder as the undo finds it: every link resolved.
        const qsizetype slash = told.pageNow.lastIndexOf('/');
        const Result<QByteArray> pageFolderNow
            = absoluteFolder(root + told.pageNow.left(slash + 1));
        const QByteArray name = told.pageNow.mid(slash + 1);
        bool recorded = true;
        const FileReplacement replaced = folder->replace(
            told.pageNow, read.bytes, mended.bytes, [&](const QByteArray &temporary) -> Status {
                recorded = journal && pageFolderNow
                    && journal->addPage({ *pageFolderNow, name, temporary,
                        QCryptographicHash::hash(mended.bytes, QCryptographicHash::Sha256),
                        mended.bytes.size(), read.bytes });
                return recorded ? Status() : Status(Failure { FailureKind::Other, 0 });
            });
        switch (replaced.outcome) {
        case FileReplacement::Outcome::Replaced:
            tell(Outcome::Mended);
            break;
        case FileReplacement::Outcome::Changed:
            tell(Outcome::Changed);
            break;
        case FileReplacement::Outcome::Link:
            tell(Outcome::Link);
            break;
        case FileReplacement::Outcome::HardLinks:
            tell(Outcome::HardLinks);
            break;
        case FileReplacement::Outcome::NotAFile:
            tell(Outcome::NotAFile);
            break;
        case FileReplacement::Outcome::LeavesTheFolder:
            tell(Outcome::LeavesTheSite);
            break;
        case FileReplacement::Outcome::Failed:
            told.failure = replaced.failure;
            tell(recorded ? Outcome::Failed : Outcome::NotRecorded);
            break;
        }
    }
    return true;
}

QString pageMendingText(const PageMending &page)
{
    switch (page.outcome) {
    case PageMending::Outcome::Mended:
        return QStringLiteral("angepasst");
    case PageMending::Outcome::Changed:
        return QStringLiteral("nicht angepasst, sie wurde seit dem Lesen geändert");
    case PageMending::Outcome::Link:
        return QStringLiteral("nicht angepasst, sie ist eine Verknüpfung oder liegt hinter einer");
    case PageMending::Outcome::HardLinks:
        return QStringLiteral("nicht angepasst, sie hat weitere Namen (harte Verknüpfungen)");
    case PageMending::Outcome::LeavesTheSite:
        return QStringLiteral("nicht angepasst, sie liegt außerhalb der Website");
    case PageMending::Outcome::NotAFile:
        return QStringLiteral("nicht angepasst, sie ist keine gewöhnliche Datei");
    case PageMending::Outcome::TooLarge:
        return QStringLiteral("nicht angepasst, sie ist größer als %1 MiB").arg(maxPageBytes >> 20);
    case PageMending::Outcome::CharsetNotWritten:
        return QStringLiteral("nicht angepasst, ihren Zeichensatz schreibt Tarvolin nicht");
    case PageMending::Outcome::NotRecorded:
        return QStringLiteral("nicht angepasst, das Protokoll des Laufs nimmt ihren alten Inhalt "
                              "nicht auf");
    case PageMending::Outcome::Failed:
        return QStringLiteral("nicht angepasst");
    }
    return QString();
}

} // namespace tarvolin
