#include "sitemending.h"

#include "sitepath.h"

#include "platform/journal.h"
#include "platform/listing.h"
#include "platform/nativename.h"
#include "platform/sitefolder.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <memory>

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

namespace {

// Work on items 0, 1, … count - 1 done ahead on threads of its own and taken in order: at most
// window items are done and not yet taken, and no more is begun while what those weigh reaches
// budget, so that what they hold stays bounded.
template <typename Result> class InOrder
{
public:
    InOrder(size_t count, std::function<Result(size_t)> work, int threads, size_t window,
        std::function<qint64(const Result &)> weight, qint64 budget)
        : m_count(count)
        , m_work(std::move(work))
        , m_window(std::max<size_t>(window, 1))
        , m_weight(std::move(weight))
        , m_budget(budget)
        , m_slots(m_window)
    {
        for (int k = 0; k < threads; ++k) {
            m_threads.emplace_back(QThread::create([this] { serve(); }));
            m_threads.back()->start();
        }
    }
    ~InOrder()
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_ended = true;
        }
        m_changed.wakeAll();
        for (const std::unique_ptr<QThread> &thread : m_threads) {
            thread->wait();
        }
    }
    InOrder(const InOrder &) = delete;
    InOrder &operator=(const InOrder &) = delete;

    // No item is begun any more; returns how many were, at least taken: those may be taken
    // still.
    size_t stopBeginning(size_t taken)
    {
        const QMutexLocker lock(&m_mutex);
        m_ended = true;
        m_changed.wakeAll();
        return std::max(m_next, taken);
    }

    // Item k's result, once it is done; k counts up from 0.
    Result take(size_t k)
    {
        if (m_threads.empty()) {
            return m_work(k);
        }
        QMutexLocker lock(&m_mutex);
        std::optional<Result> &slot = m_slots[k % m_window];
        while (!slot) {
            m_changed.wait(&m_mutex);
        }
        Result result = std::move(*slot);
        slot.reset();
        m_taken = k + 1;
        m_held -= m_weight(result);
        lock.unlock();
        m_changed.wakeAll();
        return result;
    }

private:
    void serve()
    {
        QMutexLocker lock(&m_mutex);
        for (;;) {
            while (!m_ended && m_next < m_count
                && (m_next >= m_taken + m_window || (m_held >= m_budget && m_next > m_taken))) {
                m_changed.wait(&m_mutex);
            }
            if (m_ended || m_next >= m_count) {
                return;
            }
            const size_t k = m_next++;
            lock.unlock();
            Result result = m_work(k);
            lock.relock();
            m_held += m_weight(result);
            m_slots[k % m_window] = std::move(result);
            m_changed.wakeAll();
        }
    }

    const size_t m_count;
    const std::function<Result(size_t)> m_work;
    const size_t m_window;
    const std::function<qint64(const Result &)> m_weight;
    const qint64 m_budget;
    qint64 m_held = 0; // what the items done and not taken weigh
    QMutex m_mutex;
    QWaitCondition m_changed;
    std::vector<std::optional<Result>> m_slots;
    size_t m_next = 0;
    size_t m_taken = 0;
    bool m_ended = false;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

// Work on items 0, 1, … count - 1 shared out among threads of its own and the caller's, for work
// that mostly waits on the store: flushes given at the same time are joined into one commit of
// the store's journal and one flush of the disk's cache, where one after the other each costs a
// flush of its own, and files removed at the same time wait for the disk together. Without
// threads, the caller does it all.
class AllAtOnce
{
public:
    explicit AllAtOnce(int threads)
    {
        for (int k = 0; k < threads; ++k) {
            m_threads.emplace_back(QThread::create([this] { serve(); }));
            m_threads.back()->start();
        }
    }
    ~AllAtOnce()
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_ended = true;
        }
        m_changed.wakeAll();
        for (const std::unique_ptr<QThread> &thread : m_threads) {
            thread->wait();
        }
    }
    AllAtOnce(const AllAtOnce &) = delete;
    AllAtOnce &operator=(const AllAtOnce &) = delete;

    // Returns once work was done on every item.
    void run(size_t count, const std::function<void(size_t)> &work)
    {
        QMutexLocker lock(&m_mutex);
        m_work = &work;
        m_count = count;
        m_next = 0;
        m_done = 0;
        m_changed.wakeAll();
        workOn(lock);
        while (m_done < m_count) {
            m_finished.wait(&m_mutex);
        }
        m_work = nullptr;
    }

private:
    void serve()
    {
        QMutexLocker lock(&m_mutex);
        for (;;) {
            while (!m_ended && (!m_work || m_next >= m_count)) {
                m_changed.wait(&m_mutex);
            }
            if (m_ended) {
                return;
            }
            workOn(lock);
        }
    }
    // Takes the items left one by one, the lock held only between them.
    void workOn(QMutexLocker<QMutex> &lock)
    {
        while (m_next < m_count) {
            const size_t k = m_next++;
            const std::function<void(size_t)> &work = *m_work;
            lock.unlock();
            work(k);
            lock.relock();
            if (++m_done == m_count) {
                m_finished.wakeAll();
            }
        }
    }

    QMutex m_mutex;
    QWaitCondition m_changed;
    QWaitCondition m_finished;
    const std::function<void(size_t)> *m_work = nullptr;
    size_t m_count = 0;
    size_t m_next = 0;
    size_t m_done = 0;
    bool m_ended = false;
    std::vector<std::unique_ptr<QThread>> m_threads;
};

// The key of a target in the names known to be written anew.
QByteArray keyOf(const SitePath &target)
{
    QByteArray key;
    for (const QByteArray &name : target.names) {
        key += name;
        key += '\0';
    }
    return key + (target.folder ? "/" : "");
}

// The most pages written and not yet flushed, and the most bytes of their new content: a few
// flushes for a whole site, a bounded number of files open, and no more waiting to reach the
// disk than a page of the largest size.
constexpr size_t maxWaitingPages = 64;
constexpr qint64 maxWaitingBytes = qint64(64) << 20;
// Besides the run's own, the threads that flush a group's pages and put them in place: each holds
// one file open at a time.
constexpr int flushingThreads = 7;

// A page read where the run left it, rewritten, and its new content written beside it, not yet
// flushed nor in its place.
struct PreparedPage
{
    size_t index = 0; // in the pages to mend
    FileIdentity identity; // of the file read
    PageMending told;
    bool settled = false; // told is all there is to say
    bool stopped = false;
    std::optional<PendingReplacement> pending;
    FileReplacement refusal; // where the replacement was not begun
    bool recorded = true; // the journal took the page's old content
    qint64 held = 0; // bytes it holds until its replacement is finished
};

} // namespace

bool mendSite(const QByteArray &root, const SiteMending &mending, RunJournal *journal, bool probe,
    const std::function<void(const PageMending &)> &report, const StopRequest &stop)
{
    using Outcome = PageMending::Outcome;
    const Result<SiteFolder> folder = SiteFolder::open(root);
    // What each target is to be written as, worked out once here: the pages are rewritten on
    // other threads, which only look it up.
    const SiteLinks &site = mending.site();
    QHash<QByteArray, std::vector<QByteArray>> newNames;
    std::vector<bool> toMend(site.targets.size(), false);
    for (size_t k = 0; k < site.targets.size(); ++k) {
        if (std::optional<std::vector<QByteArray>> names = mending.newNames(site.targets[k].path)) {
            newNames.insert(keyOf(site.targets[k].path), std::move(*names));
            toMend[k] = true;
        }
    }
    std::vector<QByteArray> pages;
    std::vector<qint32> pageIndex; // in the site's pages, of each of pages
    // By the site's page: how many references it has, and where they begin in the site's.
    std::vector<qsizetype> linksOf(site.pageNames.size(), 0);
    std::vector<size_t> firstLinkOf(site.pageNames.size(), 0);
    QSet<qint32> seen;
    for (size_t k = 0; k < site.links.size(); ++k) {
        const SiteLink &link = site.links[k];
        if (linksOf[size_t(link.page)]++ == 0) {
            firstLinkOf[size_t(link.page)] = k;
        }
        if (toMend[size_t(link.target)] && !seen.contains(link.page)) {
            seen.insert(link.page);
            pages.push_back(site.page(link));
            pageIndex.push_back(link.page);
        }
    }
    const auto namesFor = [&](const SitePath &target) -> std::optional<std::vector<QByteArray>> {
        const auto it = newNames.constFind(keyOf(target));
        if (it == newNames.cend()) {
            return std::nullopt;
        }
        return *it;
    };
    // The journal names the page's folder as the undo finds it, every link resolved.
    std::vector<QByteArray> pagesNow;
    QHash<QByteArray, Result<QByteArray>> resolved;
    for (const QByteArray &page : pages) {
        pagesNow.push_back(mending.pathAfter(page));
        const QByteArray folderNow = pagesNow.back().left(pagesNow.back().lastIndexOf('/') + 1);
        if (!probe && !resolved.contains(folderNow)) {
            resolved.insert(folderNow, absoluteFolder(root + systemForm(folderNow)));
        }
    }
    QMutex journalMutex;
    const auto prepare = [&](size_t k) {
        const QByteArray &page = pages[k];
        PreparedPage prepared;
        prepared.index = k;
        prepared.told = { page, pagesNow[k], Outcome::Mended, {}, {}, {} };
        PageMending &told = prepared.told;
        const auto settle = [&](Outcome outcome) {
            told.outcome = outcome;
            prepared.settled = true;
            return std::move(prepared);
        };
        if (!folder) {
            told.failure = folder.failure();
            return settle(Outcome::Failed);
        }
        if (stopRequested(stop)) {
            prepared.stopped = true;
            return prepared;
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
            return settle(Outcome::Link);
        case FileReplacement::Outcome::HardLinks:
            return settle(Outcome::HardLinks);
        case FileReplacement::Outcome::NotAFile:
            return settle(Outcome::NotAFile);
        case FileReplacement::Outcome::LeavesTheFolder:
            return settle(Outcome::LeavesTheSite);
        }
        FileInFolder read = folder->read(at, maxPageBytes, stop);
        switch (read.outcome) {
        case FileInFolder::Outcome::Read:
            break;
        case FileInFolder::Outcome::TooLarge:
            return settle(Outcome::TooLarge);
        case FileInFolder::Outcome::LeavesTheFolder:
            return settle(Outcome::LeavesTheSite);
        case FileInFolder::Outcome::NotAFile:
            return settle(Outcome::NotAFile);
        case FileInFolder::Outcome::Failed:
            told.failure = read.failure;
            return settle(Outcome::Failed);
        case FileInFolder::Outcome::Stopped:
            prepared.stopped = true;
            return prepared;
        }
        prepared.identity = read.identity;
        const std::vector<QByteArray> pageFolder
            = folderNames(page.left(page.lastIndexOf('/') + 1));
        // A reference the site was not read with (the page changed since) stays as it is.
        MendedPage mended
            = mendPage(read.bytes, kind.value_or(PageKind::Html), pageFolder, namesFor);
        told.changes = std::move(mended.changes);
        switch (mended.outcome) {
        case MendedPage::Outcome::Unchanged:
            prepared.settled = true;
            told.changes.clear();
            return prepared;
        case MendedPage::Outcome::CharsetNotWritten:
            return settle(Outcome::CharsetNotWritten);
        case MendedPage::Outcome::Mended:
            break;
        }
        if (probe) {
            return settle(Outcome::Mended);
        }
        const QByteArray mendedHash
            = QCryptographicHash::hash(mended.bytes, QCryptographicHash::Sha256);
        const QByteArray oldCompressed = qCompress(read.bytes);
        const qsizetype slash = told.pageNow.lastIndexOf('/');
        const Result<QByteArray> &pageFolderNow = *resolved.constFind(told.pageNow.left(slash + 1));
        const QByteArray name = told.pageNow.mid(slash + 1);
        BegunReplacement begun = folder->beginReplace(
            told.pageNow, read.bytes, mended.bytes, [&](const ReplacementRecord &record) -> Status {
                const QMutexLocker lock(&journalMutex);
                prepared.recorded = journal && pageFolderNow
                    && journal->addPage(
                        { *pageFolderNow, name, record.temporary, mendedHash, mended.bytes.size(),
                            read.bytes, oldCompressed, record.file, record.replacement });
                return prepared.recorded ? Status() : Status(Failure { FailureKind::Other, 0 });
            });
        prepared.pending = std::move(begun.pending);
        prepared.refusal = begun.refusal;
        // The new content is in its file; what it replaces waits for the check after.
        prepared.held = prepared.pending ? read.bytes.size() : 0;
        return prepared;
    };
    // Reading, rewriting and writing a page costs more than putting it in its place: where there
    // are processors for it, pages are made ready ahead on other threads while this one puts
    // them in place in order.
    const int processors = QThread::idealThreadCount();
    const int threads = processors < 2 ? 0 : std::min(processors, 3);
    // Far enough ahead that the threads go on while a group of pages is flushed.
    InOrder<PreparedPage> ahead(
        pages.size(), prepare, pages.size() > 1 ? threads : 0, maxWaitingPages,
        [](const PreparedPage &page) { return page.held; }, maxWaitingBytes);
    // Written in groups, each page's new content beside it, then flushed all at once and put in
    // place: a flush right after each writing would cost a flush of the store's journal for each
    // page. What is told of each page waits for its group, in order.
    AllAtOnce flushers(probe || pages.size() < 2 ? 0 : flushingThreads);
    std::vector<PreparedPage> waiting;
    qint64 waitingBytes = 0;
    // The pages that are links, told last; and the files of the pages mended (in a probe: to be),
    // which such a page may lead to.
    std::vector<std::pair<qint32, PageMending>> links; // by the site's page
    std::vector<std::pair<FileIdentity, size_t>> mendedFiles;
    bool anyMended = false;
    const auto tell = [&](PreparedPage &page) {
        if (page.told.outcome == Outcome::Link) {
            links.emplace_back(pageIndex[page.index], std::move(page.told));
            return;
        }
        if (page.told.outcome == Outcome::Mended && !page.told.changes.empty()) {
            anyMended = true;
            if (probe) {
                mendedFiles.emplace_back(page.identity, page.index);
            }
        }
        report(page.told);
    };
    const auto finishWaiting = [&] {
        // The whole group is flushed before a page of it is put in place: the old content
        // removed after each exchange holds up the commits of the store's journal that the
        // flushes wait for.
        flushers.run(waiting.size(), [&](size_t k) {
            if (waiting[k].pending) {
                SiteFolder::flushReplace(*waiting[k].pending);
            }
        });
        std::vector<FileReplacement> replaced(waiting.size());
        flushers.run(waiting.size(), [&](size_t k) {
            PreparedPage &page = waiting[k];
            if (!page.settled) {
                replaced[k]
                    = page.pending ? folder->finishReplace(std::move(*page.pending)) : page.refusal;
            }
        });
        for (size_t k = 0; k < waiting.size(); ++k) {
            PreparedPage &page = waiting[k];
            PageMending &told = page.told;
            if (page.settled) {
                // A page left unchanged is not told of.
                if (told.outcome != Outcome::Mended || !told.changes.empty()) {
                    tell(page);
                }
                continue;
            }
            switch (replaced[k].outcome) {
            case FileReplacement::Outcome::Replaced:
                told.outcome = Outcome::Mended;
                break;
            case FileReplacement::Outcome::Changed:
                told.outcome = Outcome::Changed;
                break;
            case FileReplacement::Outcome::Link:
                told.outcome = Outcome::Link;
                break;
            case FileReplacement::Outcome::HardLinks:
                told.outcome = Outcome::HardLinks;
                break;
            case FileReplacement::Outcome::NotAFile:
                told.outcome = Outcome::NotAFile;
                break;
            case FileReplacement::Outcome::LeavesTheFolder:
                told.outcome = Outcome::LeavesTheSite;
                break;
            case FileReplacement::Outcome::Failed:
                told.failure = replaced[k].failure;
                told.outcome = page.recorded ? Outcome::Failed : Outcome::NotRecorded;
                break;
            }
            tell(page);
        }
        waiting.clear();
        waitingBytes = 0;
    };
    // A page that is a link holds after the run what the page it leads to holds: its references
    // are judged by that, read from the link's own folder.
    const auto judgeLink = [&](qint32 sitePage, PageMending &told) {
        FileInFolder held = folder->read(probe ? told.page : told.pageNow, maxPageBytes, stop);
        if (held.outcome != FileInFolder::Outcome::Read) {
            return;
        }
        if (probe) {
            // Nothing is written yet: the page it leads to would hold its content mended.
            const auto it = std::find_if(mendedFiles.begin(), mendedFiles.end(),
                [&](const auto &file) { return file.first == held.identity; });
            if (it == mendedFiles.end()) {
                return;
            }
            const QByteArray &target = pages[it->second];
            held.bytes
                = mendPage(held.bytes, pageKindOf(pagesNow[it->second]).value_or(PageKind::Html),
                    folderNames(target.left(target.lastIndexOf('/') + 1)), namesFor)
                      .bytes;
        }
        const PageReferences references
            = pageReferences(held.bytes, pageKindOf(told.pageNow).value_or(PageKind::Html), stop);
        const std::vector<PageTarget> targets = pageTargets(
            references, folderNames(told.pageNow.left(told.pageNow.lastIndexOf('/') + 1)));
        // Rewriting changes no reference's place among the page's: where they differ in number,
        // what it holds is not the page's content mended, and nothing is said of them.
        if (references.stopped || qsizetype(targets.size()) != linksOf[size_t(sitePage)]) {
            return;
        }
        for (const PageTarget &target : targets) {
            told.foundAfter.push_back(site.site.foundAfter(target.path, mending.renames()));
        }
    };
    const auto tellLinks = [&] {
        for (auto &[sitePage, told] : links) {
            judgeLink(sitePage, told);
            report(told);
        }
        links.clear();
        if (!anyMended || !folder) {
            return;
        }
        // A link with nothing to write anew may lead to a page written anew, and read from a
        // folder of its own find other files with what it holds now: told where it does.
        for (qint32 sitePage = 0; sitePage < qint32(site.pageNames.size()); ++sitePage) {
            if (seen.contains(sitePage) || stopRequested(stop)) {
                continue;
            }
            const QByteArray &page = site.pageNames[size_t(sitePage)];
            PageMending told { page, mending.pathAfter(page), Outcome::Link, {}, {}, {} };
            if (folder->check(probe ? told.page : told.pageNow).outcome
                != FileReplacement::Outcome::Link) {
                continue;
            }
            judgeLink(sitePage, told);
            for (size_t k = 0; k < told.foundAfter.size(); ++k) {
                const SiteLink &link = site.links[firstLinkOf[size_t(sitePage)] + k];
                if (told.foundAfter[k]
                    != site.site.foundAfter(site.target(link), mending.renames())) {
                    report(told);
                    break;
                }
            }
        }
    };
    // Once stopped, what is begun is finished: each page as it was or as mended, and told.
    const auto stopAfter = [&](size_t k) {
        const size_t begun = ahead.stopBeginning(k);
        for (size_t j = k; j < begun; ++j) {
            PreparedPage page = ahead.take(j);
            if (!page.stopped) {
                waiting.push_back(std::move(page));
            }
        }
        finishWaiting();
        tellLinks();
        return false;
    };
    for (size_t k = 0; k < pages.size(); ++k) {
        if (stopRequested(stop)) {
            return stopAfter(k);
        }
        PreparedPage page = ahead.take(k);
        if (page.stopped) {
            return stopAfter(k + 1);
        }
        waitingBytes += page.held;
        waiting.push_back(std::move(page));
        if (waiting.size() >= maxWaitingPages || waitingBytes >= maxWaitingBytes) {
            finishWaiting();
        }
    }
    finishWaiting();
    tellLinks();
    return true;
}

void MendedPages::add(const PageMending &page)
{
    if (page.outcome == PageMending::Outcome::Mended) {
        m_rewritten.insert(page.page);
    } else if (!page.foundAfter.empty()) {
        m_foundAfter.insert(page.page, page.foundAfter);
    }
}

bool MendedPages::rewritten(const SiteLink &link, const SiteMending &mending) const
{
    return !m_rewritten.isEmpty() && m_rewritten.contains(mending.site().page(link))
        && mending.newNames(mending.site().target(link));
}

std::vector<LinkFate> MendedPages::fates(const SiteMending &mending) const
{
    const SiteLinks &site = mending.site();
    std::vector<LinkFate> fates = linkFates(site, mending.renames());
    const std::vector<bool> *foundAfter = nullptr;
    qint32 page = -1;
    size_t nth = 0;
    for (size_t k = 0; k < fates.size(); ++k) {
        const SiteLink &link = site.links[k];
        if (link.page != page) {
            // A page's references come one after the other.
            page = link.page;
            nth = 0;
            const auto it = m_foundAfter.constFind(site.page(link));
            foundAfter = it == m_foundAfter.cend() ? nullptr : &*it;
        } else {
            ++nth;
        }
        LinkFate &fate = fates[k];
        if ((fate == LinkFate::Broken || fate == LinkFate::Missing) && rewritten(link, mending)) {
            fate = LinkFate::Mended;
        } else if (foundAfter && fate != LinkFate::Unjudged) {
            const bool before = fate == LinkFate::Fits || fate == LinkFate::Broken;
            const bool after = (*foundAfter)[nth];
            fate = before ? (after ? LinkFate::Fits : LinkFate::Broken)
                          : (after ? LinkFate::Mended : LinkFate::Missing);
        }
    }
    return fates;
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
