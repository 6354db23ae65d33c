/*
 * Picks rows from the system's table of stores by kind or purpose. The selections are copies, so
 * the shared table stays unchanged.
 */
#include "teststores.h"

#include <algorithm>

namespace tarvolin::test {

QString givenEverywhere()
{
    return {};
}

std::string TestStore::skipReason() const
{
    const QString missing = unavailableReason();
    return missing.isEmpty()
        ? std::string()
        : std::string(name) + " cannot be given here: " + missing.toStdString();
}

const TestStore &testStore(StoreKind kind)
{
    const std::vector<TestStore> &stores = testStores();
    // The kind has to be in the table, as the found row is dereferenced directly.
    return *std::find_if(
        stores.begin(), stores.end(), [&](const TestStore &store) { return store.kind == kind; });
}

std::vector<TestStore> everyStore()
{
    std::vector<TestStore> stores = testStores();
    std::erase_if(stores, [](const TestStore &store) { return store.quirksOnly; });
    return stores;
}

std::vector<TestStore> testStores(std::initializer_list<StoreKind> kinds)
{
    std::vector<TestStore> chosen;
    // Kinds outside, rows inside: the result follows the order asked for, and a kind given twice
    // comes twice.
    for (const StoreKind kind : kinds) {
        for (const TestStore &store : testStores()) {
            if (store.kind == kind) {
                chosen.push_back(store);
            }
        }
    }
    return chosen;
}

} // namespace tarvolin::test
