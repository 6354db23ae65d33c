#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin::test {

// A small FAT volume, mounted read-write through FUSE (fusefat) on a fresh temporary folder. Only
// for fusefat's own ways (EINVAL for the rename flag, stale lookups, a daemon that goes away):
// fusefat damages folders of a few dozen files by itself, so the store that ignores letter case
// in the tests is exFAT (exfatmount.h). Unmounted, checked with fsck.fat (a damaged volume fails
// the test) and removed on every path out of the test.
//
// Every step has a time bound, since fusefat can hang: a test fails instead of waiting forever.
class FatMount
{
public:
    // Makes the image and mounts it; a failure is reported to the running test and leaves
    // mounted() false.
    FatMount();
    // Tries the same without reporting a failure; failure() then says what went wrong.
    struct Trial
    {
    };
    explicit FatMount(Trial);
    ~FatMount();

    FatMount(const FatMount &) = delete;
    FatMount &operator=(const FatMount &) = delete;

    // Why FUSE cannot be mounted on this machine at all (no /dev/fuse, a tool missing, the mount
    // refused), or an empty text where it can. Found out once per process by a trial mount.
    static QString unavailableReason();

    bool mounted() const { return m_mounted; }
    // What kept the volume from being mounted, empty once it is.
    QString failure() const { return m_failure; }
    // The mount point, ending with the separator. Only while mounted: otherwise the test fails
    // and gets a path under which nothing can be made.
    QByteArray path() const;
    // Creates a file with the given name (native bytes) and content on the volume.
    void createFile(const QByteArray &name, const QByteArray &content = {}) const;
    // The volume's top-level entries other than "." and "..", sorted by their bytes.
    std::vector<QByteArray> entries() const;
    // The content of the file name on the volume.
    QByteArray content(const QByteArray &name) const;

    // Kills the FUSE daemon: the mount point stays, and everything under it answers ENOTCONN,
    // as a medium that went away. The destructor still cleans up.
    void endDaemon();
    // What the test does damages the volume by a fault of fusefat's own: fsck must find it so.
    void expectDamage() { m_damageExpected = true; }

private:
    // An empty text on success, else what went wrong.
    QString mount();
    void unmount();
    bool listedInMountTable() const;

    QTemporaryDir m_dir;
    QByteArray m_mountPoint; // without the trailing separator, as the mount table shows it
    QProcess m_daemon;
    QString m_failure;
    bool m_mounted = false;
    bool m_daemonEnded = false;
    bool m_damageExpected = false;
};

} // namespace tarvolin::test

// Skips the running test, with the reason, on a machine where FUSE cannot be mounted at all.
#define TARVOLIN_REQUIRE_FUSE()                                                                    \
    do {                                                                                           \
        const QString fuseMissing = ::tarvolin::test::FatMount::unavailableReason();               \
        if (!fuseMissing.isEmpty()) {                                                              \
            GTEST_SKIP() << "FUSE cannot be mounted here: " << fuseMissing.toStdString();          \
        }                                                                                          \
    } while (false)
