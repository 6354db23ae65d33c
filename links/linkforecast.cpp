#include "linkforecast.h"

#include "platform/filesystem.h"
#include "platform/nativename.h"
#include "renaming/numbertext.h"

#include <QSet>

namespace tarvolin {
namespace {

void addPage(FileLinks &to, LinkFate fate, const QByteArray &page)
{
    ++to.count[size_t(fate)];
    std::vector<QByteArray> &pages = to.pages[size_t(fate)];
    if (pages.empty() || pages.back() != page) {
        pages.push_back(page);
    }
}

QString pageList(const std::vector<QByteArray> &pages)
{
    constexpr size_t shown = 3;
    QStringList names;
    for (size_t k = 0; k < pages.size() && k < shown; ++k) {
        // As the site's references write them, with "/" on every system.
        names << displayName(pages[k]);
    }
    QString text = names.join(QStringLiteral(", "));
    if (pages.size() > shown) {
        text += QStringLiteral(" und ") + germanNumber(qint64(pages.size() - shown))
            + QStringLiteral(" weiteren");
    }
    return text;
}

QString fateText(LinkFate fate, bool one)
{
    switch (fate) {
    case LinkFate::Fits:
        return one ? QStringLiteral("passt auch danach") : QStringLiteral("passen auch danach");
    case LinkFate::Mended:
        return one ? QStringLiteral("passt danach") : QStringLiteral("passen danach");
    case LinkFate::Broken:
        return one ? QStringLiteral("passt danach nicht mehr")
                   : QStringLiteral("passen danach nicht mehr");
    case LinkFate::Missing:
        return one ? QStringLiteral("passt auch danach nicht")
                   : QStringLiteral("passen auch danach nicht");
    case LinkFate::Unjudged:
        return one ? QStringLiteral("führt in einen Ordner, der nicht gelesen wird")
                   : QStringLiteral("führen in einen Ordner, der nicht gelesen wird");
    }
    return QString();
}

} // namespace

void addRenames(const RunPlan &plan, SiteRenames &renames)
{
    for (size_t k = 0; k < plan.files->size(); ++k) {
        const Forecast &forecast = (*plan.forecasts)[k];
        if (forecast.outcome == Outcome::Renamed) {
            renames.add(plan.folderPath, (*plan.files)[k], forecast.neuername);
        }
    }
}

namespace {

LinkFate fateOf(const LinkTarget &target, const Site &site, const SiteRenames &renames)
{
    if (target.now.finding == Finding::Unchecked) {
        return LinkFate::Unjudged;
    }
    const bool before = target.now.finding == Finding::Found;
    const bool after = site.foundAfter(target.path, renames);
    return before ? (after ? LinkFate::Fits : LinkFate::Broken)
                  : (after ? LinkFate::Mended : LinkFate::Missing);
}

} // namespace

std::vector<LinkFate> linkFates(const SiteLinks &site, const SiteRenames &renames)
{
    std::vector<LinkFate> targets;
    targets.reserve(site.targets.size());
    for (const LinkTarget &target : site.targets) {
        targets.push_back(fateOf(target, site.site, renames));
    }
    std::vector<LinkFate> fates;
    fates.reserve(site.links.size());
    for (const SiteLink &link : site.links) {
        fates.push_back(targets[size_t(link.target)]);
    }
    return fates;
}

LinkForecast forecastLinks(const SiteLinks &site, const RunPlan &run)
{
    const std::vector<QByteArray> &files = *run.files;
    SiteRenames renames;
    addRenames(run, renames);
    // The run's names before and after, for the references into its folder.
    QHash<QByteArray, qsizetype> byOldName;
    QHash<QByteArray, qsizetype> byNewName;
    QHash<QByteArray, qsizetype> byKey;
    const bool runHasFolder = site.site.hasFolder(run.folderPath);
    bool keyed = false;
    if (runHasFolder) {
        byOldName.reserve(qsizetype(files.size()));
        for (size_t k = 0; k < files.size(); ++k) {
            byOldName.insert(files[k], qsizetype(k));
            if ((*run.forecasts)[k].outcome == Outcome::Renamed) {
                byNewName.insert((*run.forecasts)[k].neuername, qsizetype(k));
            }
        }
    }
    // What the run does to each target, and the entry of the run it names (-1 for none): under
    // its name now or after the run, or (for a target that misses) under a near name.
    struct TargetFate
    {
        LinkFate fate;
        qsizetype file;
    };
    std::vector<TargetFate> targets;
    targets.reserve(site.targets.size());
    for (const LinkTarget &target : site.targets) {
        const LinkFate fate = fateOf(target, site.site, renames);
        qsizetype file = -1;
        if (runHasFolder && !target.path.folder && !target.path.names.empty()
            && fate != LinkFate::Unjudged) {
            QByteArray folderPath;
            for (size_t k = 0; k + 1 < target.path.names.size(); ++k) {
                folderPath += target.path.names[k] + '/';
            }
            const QByteArray &name = target.path.names.back();
            if (folderPath == run.folderPath) {
                if (const auto n = byNewName.constFind(name); n != byNewName.cend()) {
                    file = *n;
                } else if (const auto o = byOldName.constFind(name); o != byOldName.cend()) {
                    file = *o;
                } else if (target.now.finding != Finding::Found) {
                    if (!keyed) {
                        for (size_t k = 0; k < files.size(); ++k) {
                            byKey.insert(nearKey(files[k]), qsizetype(k));
                        }
                        keyed = true;
                    }
                    file = byKey.value(nearKey(name), -1);
                }
            }
        }
        targets.push_back({ fate, file });
    }
    LinkForecast result;
    result.fates.reserve(site.links.size());
    for (const SiteLink &link : site.links) {
        const TargetFate &target = targets[size_t(link.target)];
        result.fates.push_back(target.fate);
        if (target.file >= 0) {
            if (result.files.empty()) {
                result.files.resize(files.size());
            }
            addPage(result.files[size_t(target.file)], target.fate, site.page(link));
        }
    }
    return result;
}

QString fileLinksText(const FileLinks &links)
{
    QStringList parts;
    for (const LinkFate fate :
        { LinkFate::Broken, LinkFate::Mended, LinkFate::Fits, LinkFate::Missing }) {
        const int count = links.count[size_t(fate)];
        if (count > 0) {
            parts << countedLinks(count) + QStringLiteral(" in ")
                    + pageList(links.pages[size_t(fate)]) + QStringLiteral(": ")
                    + fateText(fate, count == 1);
        }
    }
    return parts.join(u'\n');
}

QString unreadText(const UnreadPage &page)
{
    switch (page.why) {
    case Unread::TooLarge:
        return QStringLiteral("größer als %1 MiB").arg(maxPageBytes >> 20);
    case Unread::TooManyReferences:
        return QStringLiteral("mehr als ") + germanNumber(maxPageReferences)
            + QStringLiteral(" Verweise");
    case Unread::LeavesTheSite:
        return QStringLiteral("eine Verknüpfung aus der Website hinaus");
    case Unread::NotAFile:
        return QStringLiteral("keine gewöhnliche Datei");
    case Unread::Failed:
        return QStringLiteral("nicht lesbar");
    }
    return QString();
}

QString unreadPagesText(const SiteLinks &site)
{
    constexpr size_t shown = 3;
    if (site.unread.empty()) {
        return QString();
    }
    QStringList pages;
    for (size_t k = 0; k < site.unread.size() && k < shown; ++k) {
        pages << displayPath(site.unread[k].page) + QStringLiteral(" (")
                + unreadText(site.unread[k]) + u')';
    }
    QString text = (site.unread.size() == 1 ? QStringLiteral("Nicht gelesen: ")
                                            : countedPages(qint64(site.unread.size()))
                               + QStringLiteral(" nicht gelesen: "))
        + pages.join(QStringLiteral(", "));
    if (site.unread.size() > shown) {
        text += QStringLiteral(" und ") + germanNumber(qint64(site.unread.size() - shown))
            + QStringLiteral(" weitere");
    }
    return text + u'.';
}

QByteArray siteRootFor(const QByteArray &pfad, const NameIndex &pfadEntries, const QByteArray &home)
{
    static const QByteArray indexNames[] = { "index.html", "index.htm", "index.xhtml" };
    QByteArray root;
    for (const QByteArray &index : indexNames) {
        if (pfadEntries.contains(index)) {
            root = pfad;
        }
    }
    const QByteArray homeFolder = home.isEmpty() ? QByteArray() : withTrailingSeparator(home);
    QByteArray folder = withTrailingSeparator(pfad);
    // The outermost folder with an index page: a folder of a site may have one of its own.
    for (int up = 1; up <= maxLevelsUp; ++up) {
        if (folder == homeFolder || folder.size() <= 1) {
            break;
        }
        folder.truncate(folder.lastIndexOf(separator, folder.size() - 2) + 1);
        for (const QByteArray &index : indexNames) {
            if (fileExists(folder + index)) {
                root = folder;
                break;
            }
        }
    }
    return root;
}

} // namespace tarvolin
