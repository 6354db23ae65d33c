// The terminal's lines: a line at a time to a terminal, in blocks elsewhere, nothing lost.

#include "terminal/lineoutput.h"

#include <QIODevice>

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin {
namespace {

// Keeps every write it is handed apart, as the system's write calls would be.
class Writes : public QIODevice
{
public:
    // A QIODevice that is not open refuses writes before they reach writeData, and calls would
    // stay empty.
    Writes() { open(QIODevice::WriteOnly); }

    std::vector<QByteArray> calls;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Copies the bytes, as the caller's buffer may be reused after the call; returning the
        // full size reports a complete write.
        calls.emplace_back(data, qsizetype(size));
        return size;
    }
};

TEST(LineOutput, GoesOutALineAtATimeToATerminal)
{
    Writes device;
    LineOutput out(device, true);
    out.line().append("A.txt -> a.txt");
    out.endLine();
    // Checked before the second line is written, so the first must have gone out by endLine() and
    // not later.
    EXPECT_EQ(device.calls, std::vector<QByteArray>({ "A.txt -> a.txt\n" }));
    out.writeLine("bearbeitet: 1 von 1");
    EXPECT_EQ(
        device.calls, std::vector<QByteArray>({ "A.txt -> a.txt\n", "bearbeitet: 1 von 1\n" }));
}

TEST(LineOutput, GoesOutInBlocksElsewhereAndWhollyAtTheEnd)
{
    // Declared outside the inner block so that it outlives out and still records what out writes
    // on destruction.
    Writes device;
    QByteArray all;
    {
        LineOutput out(device, false);
        for (int k = 0; k < 5000; ++k) {
            const QByteArray line = "Bild Nummer " + QByteArray::number(k) + ".JPG -> bild nummer "
                + QByteArray::number(k) + ".jpg";
            out.writeLine(line);
            all += line + '\n';
        }
        // The 5000 lines come to 222780 bytes: three blocks of at least 65536 go out, and the
        // rest, at most 26172, waits.
        EXPECT_EQ(device.calls.size(), size_t(3));
        for (const QByteArray &block : device.calls) {
            EXPECT_GE(block.size(), 64 * 1024);
            EXPECT_TRUE(block.endsWith('\n'));
        }
        out.flush();
        // With nothing waiting, a second flush must not cause an empty write: the count goes from
        // 3 to 4, not 5.
        out.flush();
        EXPECT_EQ(device.calls.size(), size_t(4));
        out.writeLine("bearbeitet: 5000 von 5000");
        all += "bearbeitet: 5000 von 5000\n";
    }
    QByteArray written;
    for (const QByteArray &block : device.calls) {
        written += block;
    }
    EXPECT_EQ(written, all);
    // The fifth write is the last line, sent when out was destroyed without a flush.
    EXPECT_EQ(device.calls.size(), size_t(5));
}

} // namespace
} // namespace tarvolin
