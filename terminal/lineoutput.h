#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace tarvolin {

// Standard output of the terminal modes. Its lines gather in one buffer that goes out after each
// line where a person reads them on a terminal, so that a line is there before the next file is
// begun, and in large blocks where they go into a pipe or a file. A reader that has gone away
// costs a failed write a block and stops nothing.
class LineOutput
{
public:
    LineOutput(QIODevice &device, bool lineByLine);
    ~LineOutput();
    LineOutput(const LineOutput &) = delete;
    LineOutput &operator=(const LineOutput &) = delete;

    // The line being built, to be appended to in place; endLine() ends it.
    QByteArray &line() { return m_buffer; }
    // Ends the line being built with a line end.
    void endLine();
    // Appends text and ends the line.
    void writeLine(QByteArrayView text);
    // Hands everything gathered to the device, as before anything goes to another stream.
    void flush();

private:
    QIODevice &m_device;
    bool m_lineByLine;
    QByteArray m_buffer;
};

} // namespace tarvolin
