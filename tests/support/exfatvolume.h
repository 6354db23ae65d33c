#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

#include <memory>

namespace tarvolin::test {

// An exFAT volume as on a memory stick: an image on a loop device, mounted read-write through
// FUSE (exfat-fuse) on a fresh temporary folder. Needs root for the loop device. Unmounted and
// removed when it goes. Reports failures as texts, for the tests and the benchmark alike.
class ExfatVolume
{
public:
    // Makes the image and mounts it; failure() says what went wrong where it could not.
    ExfatVolume();
    ~ExfatVolume();

    ExfatVolume(const ExfatVolume &) = delete;
    ExfatVolume &operator=(const ExfatVolume &) = delete;

    // Why an exFAT volume cannot be mounted on this machine (not root, no /dev/fuse, a tool
    // missing, the mount refused), or an empty text where it can. Found out once per process, by
    // mounting a volume that take() then hands out.
    static QString unavailableReason();
    // A fresh volume: the one unavailableReason() mounted, while this process has not taken it,
    // else a new one. Each test runs in a process of its own, so a test mounts only once.
    static std::unique_ptr<ExfatVolume> take();

    bool mounted() const { return m_mounted; }
    QString failure() const { return m_failure; }
    // The mount point, ending with the separator.
    QByteArray mountPoint() const { return m_mountPoint + '/'; }

    // The FUSE daemon's process id, 0 when it is not running.
    pid_t daemonPid() const;
    // Kills the FUSE daemon: the mount point stays, and everything under it answers ENOTCONN, as
    // a stick pulled out. An empty text, or what went wrong.
    QString endDaemon();
    // Unmounts (after a killed daemon too). An empty text, or what went wrong.
    QString unmount();
    // Mounts the volume again after unmount(), as a stick put back in.
    QString mountAgain();
    // fsck.exfat's complaint about the unmounted volume, empty when it is clean.
    QString check() const;

private:
    QString mount();
    void detachLoop();

    QTemporaryDir m_dir;
    QString m_image;
    QString m_loop;
    QByteArray m_mountPoint; // without the trailing separator, as the mount table shows it
    QString m_failure;
    bool m_mounted = false;
};

} // namespace tarvolin::test
