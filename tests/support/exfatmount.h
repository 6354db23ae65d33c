#pragma once

#include "exfatvolume.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <memory>
#include <vector>

namespace tarvolin::test {

// The exFAT volume of a test (ExfatVolume): the store that ignores letter case, as a user has
// it. Failures are reported to the running test; when it goes, the volume is unmounted and
// checked with fsck.exfat, and a damaged volume fails the test.
class ExfatMount
{
public:
    ExfatMount();
    ~ExfatMount();

    ExfatMount(const ExfatMount &) = delete;
    ExfatMount &operator=(const ExfatMount &) = delete;

    static QString unavailableReason() { return ExfatVolume::unavailableReason(); }

    bool mounted() const { return m_volume->mounted(); }
    // The mount point, ending with the separator. Only while mounted: otherwise the test fails
    // and gets a path under which nothing can be made.
    QByteArray path() const;
    void createFile(const QByteArray &name, const QByteArray &content = {}) const;
    // The volume's top-level entries other than "." and "..", sorted by their bytes, dot names
    // included.
    std::vector<QByteArray> entries() const;
    QByteArray content(const QByteArray &name) const;

    pid_t daemonPid() const { return m_volume->daemonPid(); }
    // Kills the FUSE daemon, as a stick pulled out.
    void endDaemon();
    // Unmounts, checks the volume with fsck.exfat and mounts it again, as a stick put back in.
    // Returns whether it mounted.
    bool remount();

private:
    void expectClean();

    std::unique_ptr<ExfatVolume> m_volume = ExfatVolume::take();
};

} // namespace tarvolin::test

// Skips the running test, with the reason, on a machine where exFAT cannot be mounted.
#define TARVOLIN_REQUIRE_EXFAT()                                                                   \
    do {                                                                                           \
        const QString exfatMissing = ::tarvolin::test::ExfatMount::unavailableReason();            \
        if (!exfatMissing.isEmpty()) {                                                             \
            GTEST_SKIP() << "exFAT through FUSE cannot be mounted here: "                          \
                         << exfatMissing.toStdString();                                            \
        }                                                                                          \
    } while (false)
