#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tarvolin::test {

// A store that takes names of at most nameLimit bytes (tarvolin_shortnamestore through FUSE, over
// a temporary folder), mounted on a fresh temporary folder and unmounted on every path out of
// the test. Everything else passes through to the folder beneath: letter case is told apart,
// renames that never replace, links and placeholders are there.
class ShortNameMount
{
public:
    static constexpr int nameLimit = 48;

    // Mounts; a failure is reported to the running test and leaves mounted() false.
    ShortNameMount();
    ~ShortNameMount();
    ShortNameMount(const ShortNameMount &) = delete;
    ShortNameMount &operator=(const ShortNameMount &) = delete;

    // Why FUSE cannot be mounted on this machine, or an empty text where it can. Found out once
    // per process by a trial mount.
    static QString unavailableReason();

    bool mounted() const { return m_failure.isEmpty(); }
    // The mount point, ending with the separator.
    QByteArray path() const;

private:
    struct Trial
    {
    };
    explicit ShortNameMount(Trial);
    QString mount();
    void unmount();

    QTemporaryDir m_dir;
    QByteArray m_mountPoint; // without the trailing separator, as the mount table shows it
    QProcess m_daemon;
    QString m_failure;
};

} // namespace tarvolin::test
