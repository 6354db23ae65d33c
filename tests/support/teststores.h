#pragma once

#include "platform/systemhandle.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tarvolin::test {

// The stores the tests run on, one row each in testStores(): a new store is one enumerator here
// and one row in the table of this system's stores; every store-parametrised suite takes it
// from there.
enum class StoreKind {
    Ext4, // the machine's temporary folder (ext4 here; NTFS or Wine's Linux folder on Windows)
    Tmpfs, // /dev/shm
    Exfat, // exFAT through exfat-fuse on a loop device: ignores letter case, refuses the flag
    Fat, // FAT16 through fusefat: only for its quirks (docs/test-stores.md)
    ShortNames, // the tests' own FUSE store over a folder, which takes names of 48 bytes at most
};

// A folder on one of the stores, for as long as the object lives: made empty, and removed with
// what it holds (a volume unmounted and checked with its fsck) on every path out of the test.
class StoreFolder
{
public:
    virtual ~StoreFolder() = default;
    // Absolute, ending with the separator.
    virtual QByteArray path() const = 0;
};

struct TestStore
{
    StoreKind kind;
    // As the tests' names carry it.
    const char *name;
    // What the store does, as the suites expect it.
    bool ignoresCase;
    // Kept for what the store does of its own (fusefat): only the suites that name it take it.
    bool quirksOnly;
    // Why this machine cannot give the store (no root, a tool or FUSE missing), or an empty text
    // where it can. Asked once per process.
    QString (*unavailableReason)();
    // A fresh folder on the store; a failure to make it is reported to the running test, and a
    // null returned.
    std::unique_ptr<StoreFolder> (*make)();

    // The text a test skips with where the machine cannot give the store; empty where it can.
    std::string skipReason() const;
};

// The unavailableReason of a store that every machine gives.
QString givenEverywhere();

// The tests' parameters print as the store's name.
inline void PrintTo(const TestStore &store, std::ostream *out)
{
    *out << store.name;
}

// Every store this system's tests run on.
const std::vector<TestStore> &testStores();
// Those a suite of what every store must do takes: all but the ones kept for their quirks.
std::vector<TestStore> everyStore();
// The row of a kind this system has.
const TestStore &testStore(StoreKind kind);
// The rows of the kinds given, in their order, leaving out those this system has none of.
std::vector<TestStore> testStores(std::initializer_list<StoreKind> kinds);

// The folder at path, opened as the tree walk opens the folders it renames in.
SystemHandle folderHandle(const QByteArray &path);

} // namespace tarvolin::test
