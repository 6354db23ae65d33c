#pragma once

#include "platform/systemhandle.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

namespace tarvolin::test {

// A folder on one kind of store, for as long as the object lives.
class StoreFolder
{
public:
    virtual ~StoreFolder() = default;
    // Absolute, ending with the separator.
    virtual QByteArray path() const = 0;
};

struct ContractStore
{
    const char *name;
    // Null where this machine cannot give the store; why is in skipReason.
    std::function<std::unique_ptr<StoreFolder>(std::string &skipReason)> make;
};

// The stores every rename of this system is held to the same rules on.
std::vector<ContractStore> contractStores();

// The folder at path, opened as the tree walk opens the folders it renames in.
SystemHandle folderHandle(const QByteArray &path);

} // namespace tarvolin::test
