#include "listing.h"

#include "casemapping.h"
#include "listedentry.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

namespace tarvolin {

namespace {

// The names of the folder's entries that are not hidden and are folders or not as wanted, sorted;
// every other entry goes to others where it is given. Where asTidied is given, it gets the
// left-overs of renames cut short, which are listed as the tidying will leave them.
Result<std::vector<QByteArray>> listEntries(const QByteArray &folder, bool wantFolders,
    std::vector<QByteArray> *others = nullptr, LeftOvers *asTidied = nullptr)
{
    LeftOvers found = asTidied ? leftOversIn(folder) : LeftOvers();
    const auto isLeftOver = [&](QByteArrayView name) {
        const auto has = [name](const std::vector<QByteArray> &names) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        return has(found.placeholders) || has(found.interrupted);
    };
    const bool anyLeftOver = !(found.placeholders.empty() && found.interrupted.empty());
    std::vector<QByteArray> names;
    const Status read = readListedEntries(folder, !wantFolders, [&](const ListedEntry &entry) {
        if (anyLeftOver && isLeftOver(entry.name)) {
            return;
        }
        if (!entry.hidden && entry.folder == wantFolders) {
            names.push_back(entry.name.toByteArray());
        } else if (others) {
            others->push_back(entry.name.toByteArray());
        }
    });
    if (!read) {
        return read.failure();
    }
    // As the tidying will leave it: a file under its interrupted name is listed under the name it
    // will get, or without its leading dot where that name is taken.
    for (const QByteArray &name : found.interrupted) {
        const QByteArray target = Folder::nameAfterInterruption(name);
        // Letter case ignored, as the stores that make interrupted names compare; the store's
        // own answer to a look at the name may come from a cache that still knows the spelling
        // the file had before its first step.
        const auto sameName = [&](const QByteArray &other) {
            return equalIgnoringCase(other, target) && !isLeftOver(other);
        };
        const bool taken = std::any_of(names.begin(), names.end(), sameName)
            || (others && std::any_of(others->begin(), others->end(), sameName));
        names.push_back(taken ? name.mid(1) : target);
    }
    if (asTidied) {
        *asTidied = std::move(found);
    }
    sortNames(names);
    return names;
}

} // namespace

Result<std::vector<QByteArray>> listFiles(const QByteArray &folder)
{
    return listEntries(folder, false);
}

Result<FolderListing> listFolder(const QByteArray &folder, LeftOversShown shown)
{
    FolderListing listing;
    Result<std::vector<QByteArray>> files = listEntries(folder, false, &listing.others,
        shown == LeftOversShown::AsTidied ? &listing.leftOvers : nullptr);
    if (!files) {
        return files.failure();
    }
    listing.files = std::move(files).value();
    return listing;
}

Result<std::vector<QByteArray>> listSubfolders(const QByteArray &folder)
{
    return listEntries(folder, true);
}

SortableName::SortableName(QByteArray storedName)
    : key(sortKey(storedName))
    , name(std::move(storedName))
{ }

void sortNames(std::vector<QByteArray> &names)
{
    // Making a key costs far more than a comparison, so each key is made once. The keys share one
    // block, and the names are put in order in place: a block of its own for every key, and a
    // second list of the names, would cost a large folder about as much memory again as its
    // names take.
    const size_t n = names.size();
    qsizetype bytes = 0;
    qsizetype longest = 0;
    for (const QByteArray &name : names) {
        bytes += name.size();
        longest = std::max(longest, name.size());
    }
    // A key is made with room for twice its name behind the keys before it: where the keys are
    // as long as their names (ASCII), that room for the last keeps the block from growing, and
    // from being copied while it is twice in memory.
    QByteArray keys;
    keys.reserve(bytes + longest);
    std::vector<qsizetype> keyEnds;
    keyEnds.reserve(n);
    for (const QByteArray &name : names) {
        appendSortKey(keys, name);
        keyEnds.push_back(keys.size());
    }
    const auto keyOf = [&](size_t k) {
        const qsizetype begin = k == 0 ? 0 : keyEnds[k - 1];
        return QByteArrayView(keys.constData() + begin, keyEnds[k] - begin);
    };
    // No folder holds four thousand million names.
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), uint32_t(0));
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (const int c = keyOf(a).compare(keyOf(b)); c != 0) {
            return c < 0;
        }
        return names[a] < names[b];
    });
    keys = QByteArray();
    keyEnds = std::vector<qsizetype>();
    // Place k takes the name from order[k]: each cycle of that permutation is walked once, and a
    // place done is marked by pointing at itself.
    for (size_t i = 0; i < n; ++i) {
        if (order[i] == i) {
            continue;
        }
        QByteArray first = std::move(names[i]);
        size_t place = i;
        while (order[place] != i) {
            const size_t from = order[place];
            names[place] = std::move(names[from]);
            order[place] = uint32_t(place);
            place = from;
        }
        names[place] = std::move(first);
        order[place] = uint32_t(place);
    }
}

} // namespace tarvolin
