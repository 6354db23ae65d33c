#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <vector>

namespace tarvolin::test {

// An exFAT volume as on a memory stick: an image on a loop device, mounted read-write through
// FUSE (exfat-fuse) on a fresh temporary folder. The store that ignores letter case, as a user
// has it. Needs root for the loop device. Unmounted, checked with fsck.exfat (a damaged volume
// fails the test) and removed on every path out of the test.
class ExfatMount
{
public:
    // Makes the image and mounts it; a failure is reported to the running test and leaves
    // mounted() false.
    ExfatMount();
    struct Trial
    {
    };
    // Tries the same without reporting a failure; failure() then says what went wrong.
    explicit ExfatMount(Trial);
    ~ExfatMount();

    ExfatMount(const ExfatMount &) = delete;
    ExfatMount &operator=(const ExfatMount &) = delete;

    // Why an exFAT volume cannot be mounted on this machine (not root, no /dev/fuse, a tool
    // missing, the mount refused), or an empty text where it can. Found out once per process.
    static QString unavailableReason();

    bool mounted() const { return m_mounted; }
    QString failure() const { return m_failure; }
    // The mount point, ending with the separator. Only while mounted: otherwise the test fails
    // and gets a path under which nothing can be made.
    QByteArray path() const;
    void createFile(const QByteArray &name, const QByteArray &content = {}) const;
    // The volume's top-level entries other than "." and "..", sorted by their bytes, dot names
    // included.
    std::vector<QByteArray> entries() const;
    QByteArray content(const QByteArray &name) const;

    // The FUSE daemon's process id, 0 when it is not running.
    pid_t daemonPid() const;
    // Kills the FUSE daemon: the mount point stays, and everything under it answers ENOTCONN, as
    // a stick pulled out.
    void endDaemon();
    // Unmounts (after a killed daemon too), checks the volume with fsck.exfat and mounts it again,
    // as a stick put back in. Reports a failure to the running test; returns whether it mounted.
    bool remount();

private:
    QString mount();
    void unmount();
    // fsck.exfat's complaint about the unmounted volume, empty when it is clean.
    QString check() const;
    void detachLoop();

    QTemporaryDir m_dir;
    QString m_image;
    QString m_loop;
    QByteArray m_mountPoint; // without the trailing separator, as the mount table shows it
    QString m_failure;
    bool m_mounted = false;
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
