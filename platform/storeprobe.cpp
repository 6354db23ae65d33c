#include "storeprobe.h"

namespace tarvolin {

StoreTraits StoreTraits::withLearnt(const StoreTraits &learnt) const
{
    StoreTraits store = *this;
    if (learnt.ignoresCase) {
        store.ignoresCase = learnt.ignoresCase;
    }
    store.renamesNoReplace = learnt.renamesNoReplace;
    store.kernelChecksNoReplace = learnt.kernelChecksNoReplace;
    store.links = learnt.links;
    store.placeholders = learnt.placeholders;
    return store;
}

qsizetype storedLength(QByteArrayView name, const StoreTraits &store)
{
    if (!store.countsUtf16) {
        return name.size();
    }
    // Every byte but the continuation bytes starts a character; a character of four bytes takes
    // two units. Bytes that are not UTF-8 count one each, as such a store cannot hold them anyway.
    qsizetype units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

} // namespace tarvolin
