#include "teststores.h"

#include "platform/listing.h"
#include "platform/win.h"
#include "support/tempdir.h"

namespace tarvolin::test {
namespace {

// The prefix's drive: NTFS on a real Windows, the Linux folder under Wine, which ignores letter
// case as NTFS does.
class TemporaryFolder : public StoreFolder
{
public:
    QByteArray path() const override { return absoluteFolder(m_dir.path()).value(); }

private:
    TempDir m_dir;
};

std::unique_ptr<StoreFolder> temporaryFolder()
{
    return std::make_unique<TemporaryFolder>();
}

} // namespace

const std::vector<TestStore> &testStores()
{
    static const std::vector<TestStore> stores = {
        { StoreKind::Ext4, "Temporaerordner", true, false, givenEverywhere, temporaryFolder },
    };
    return stores;
}

SystemHandle folderHandle(const QByteArray &path)
{
    const HANDLE handle = ::CreateFileW(win::storePath(path).c_str(),
        FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return handle == INVALID_HANDLE_VALUE
        ? SystemHandle()
        : SystemHandle(reinterpret_cast<SystemHandle::Value>(handle));
}

} // namespace tarvolin::test
