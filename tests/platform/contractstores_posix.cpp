/*
 * Supplies two stores to run renames on, a temporary folder and an exFAT volume, each built only
 * when its entry's make is called, and opens folders as descriptors.
 */
#include "contractstores.h"

#include "support/exfatmount.h"
#include "support/tempdir.h"

#include <fcntl.h>

namespace tarvolin::test {
namespace {

class TemporaryFolder : public StoreFolder
{
public:
    QByteArray path() const override { return m_dir.path(); }

private:
    TempDir m_dir;
};

// The store that ignores letter case and refuses RENAME_NOREPLACE: the renames take their
// checked way there.
class ExfatFolder : public StoreFolder
{
public:
    QByteArray path() const override { return m_mount.path(); }

private:
    ExfatMount m_mount;
};

} // namespace

std::vector<ContractStore> contractStores()
{
    return {
        { "Temporaerordner",
            [](std::string &) -> std::unique_ptr<StoreFolder> {
                return std::make_unique<TemporaryFolder>();
            } },
        { "exFAT",
            [](std::string &skipReason) -> std::unique_ptr<StoreFolder> {
                // Asked before a volume is made: an empty answer lets the mount go ahead, any
                // other text ends up in skipReason and the caller gets null.
                const QString missing = ExfatMount::unavailableReason();
                if (!missing.isEmpty()) {
                    skipReason
                        = "exFAT through FUSE cannot be mounted here: " + missing.toStdString();
                    return nullptr;
                }
                return std::make_unique<ExfatFolder>();
            } },
    };
}

SystemHandle folderHandle(const QByteArray &path)
{
    // O_DIRECTORY makes the open fail with ENOTDIR where path names a file, and a failed open
    // hands -1 to the handle; O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    return SystemHandle(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace tarvolin::test
