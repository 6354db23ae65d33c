#include "listing.h"

#include "casemapping.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace tarvolin {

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
