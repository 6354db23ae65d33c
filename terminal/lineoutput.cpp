#include "lineoutput.h"

#include <QIODevice>

namespace tarvolin {
namespace {

// As much as a pipe holds: one write fills it.
constexpr qsizetype blockSize = 64 * 1024;

} // namespace

LineOutput::LineOutput(QIODevice &device, bool lineByLine)
    : m_device(device)
    , m_lineByLine(lineByLine)
{
    m_buffer.reserve(blockSize + 4096);
}

LineOutput::~LineOutput()
{
    flush();
}

void LineOutput::endLine()
{
    m_buffer.append('\n');
    if (m_lineByLine || m_buffer.size() >= blockSize) {
        flush();
    }
}

void LineOutput::writeLine(QByteArrayView text)
{
    m_buffer.append(text);
    endLine();
}

void LineOutput::flush()
{
    if (!m_buffer.isEmpty()) {
        m_device.write(m_buffer.constData(), m_buffer.size());
        // Keeps the block for the next lines.
        m_buffer.truncate(0);
    }
}

} // namespace tarvolin
