#include "listing.h"

#include "casemapping.h"

#include <algorithm>

namespace tarvolin {

SortableName::SortableName(QByteArray storedName)
    : key(sortKey(storedName))
    , name(std::move(storedName))
{ }

void sortNames(std::vector<QByteArray> &names)
{
    // Making a key costs far more than a comparison, so each key is made once.
    std::vector<SortableName> keyed;
    keyed.reserve(names.size());
    for (QByteArray &name : names) {
        keyed.emplace_back(std::move(name));
    }
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < names.size(); ++i) {
        names[i] = std::move(keyed[i].name);
    }
}

} // namespace tarvolin
