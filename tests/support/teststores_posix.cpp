/*
 * Lists the stores tests can run on and makes a fresh folder on each: a temporary folder, one in
 * shared memory, or a mounted store. A row holds plain function pointers, so the templates made
 * and mountedFolder supply one function per folder type. Destroying the returned StoreFolder
 * clears the store away through its own destructor or that of its member.
 */
#include "teststores.h"

#include "support/exfatmount.h"
#include "support/fatmount.h"
#include "support/removetree.h"
#include "support/shortnamemount.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvolin::test {
namespace {

class TemporaryFolder : public StoreFolder
{
public:
    QByteArray path() const override { return m_dir.path(); }

private:
    TempDir m_dir;
};

class SharedMemoryFolder : public StoreFolder
{
public:
    // Process id and counter keep folders apart between running processes and within one: process
    // 1234 makes tarvolin-store-1234-1, then tarvolin-store-1234-2.
    SharedMemoryFolder()
        : m_path("/dev/shm/tarvolin-store-" + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(++s_made) + '/')
    {
        EXPECT_EQ(::mkdir(m_path.constData(), 0700), 0) << m_path.toStdString();
    }
    ~SharedMemoryFolder() override { removeTree(m_path); }
    QByteArray path() const override { return m_path; }

private:
    static inline int s_made = 0;
    QByteArray m_path;
};

template <typename Mount> class MountedFolder : public StoreFolder
{
public:
    bool mounted() const { return m_mount.mounted(); }
    QByteArray path() const override { return m_mount.path(); }

private:
    Mount m_mount;
};

template <typename Folder> std::unique_ptr<StoreFolder> made()
{
    return std::make_unique<Folder>();
}

template <typename Mount> std::unique_ptr<StoreFolder> mountedFolder()
{
    auto folder = std::make_unique<MountedFolder<Mount>>();
    EXPECT_TRUE(folder->mounted());
    // A null tells the caller there is no store; the folder object without its mount is destroyed
    // here.
    if (!folder->mounted()) {
        return nullptr;
    }
    return folder;
}

} // namespace

const std::vector<TestStore> &testStores()
{
    // Built on the first call and shared after that. The two flags are ignoresCase and quirksOnly,
    // in that order.
    static const std::vector<TestStore> stores = {
        { StoreKind::Ext4, "ext4", false, false, givenEverywhere, made<TemporaryFolder> },
        { StoreKind::Tmpfs, "tmpfs", false, false, givenEverywhere, made<SharedMemoryFolder> },
        { StoreKind::Exfat, "exfat", true, false, ExfatMount::unavailableReason,
            mountedFolder<ExfatMount> },
        { StoreKind::Fat, "fat", true, true, FatMount::unavailableReason, mountedFolder<FatMount> },
        { StoreKind::ShortNames, "shortnames", false, false, ShortNameMount::unavailableReason,
            mountedFolder<ShortNameMount> },
    };
    return stores;
}

SystemHandle folderHandle(const QByteArray &path)
{
    return SystemHandle(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace tarvolin::test
