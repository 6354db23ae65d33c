#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

struct xcb_connection_t;

namespace tarvolin::bench {

// An X display of the benchmark's own (Xvfb), on which a program's first frame is seen as the
// first drawing into one of its windows (the damage the display reports), without any help
// from the program.
class FrameDisplay
{
public:
    FrameDisplay();
    ~FrameDisplay();
    FrameDisplay(const FrameDisplay &) = delete;
    FrameDisplay &operator=(const FrameDisplay &) = delete;

    // Seconds from the start of program with arguments, in folder, to its first frame on the
    // display; the program is ended then.
    double secondsToFirstFrame(
        const QString &program, const QByteArray &folder, const QStringList &arguments = {});

private:
    pid_t m_server = 0;
    QByteArray m_name;
    xcb_connection_t *m_connection = nullptr;
    unsigned m_damageEvents = 0;
};

} // namespace tarvolin::bench
