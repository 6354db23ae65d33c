#include "journal.h"

#include "filesystem.h"

#include <cerrno>
#include <utility>

// Windows keeps no journal yet: its renames are not recorded, and there is no run to undo.
namespace tarvolin {

class RunJournal::File
{
};

RunJournal::RunJournal(QByteArray mode, QByteArray undoes)
    : m_mode(std::move(mode))
    , m_undoes(std::move(undoes))
{ }

RunJournal::~RunJournal() = default;

qint64 RunJournal::add(QByteArrayView, QByteArrayView, QByteArrayView)
{
    return -1;
}

bool RunJournal::addPage(const JournalPage &)
{
    return false;
}

bool RunJournal::keepsPages()
{
    return false;
}

void RunJournal::cutBack(qint64) { }

QByteArray RunJournal::id() const
{
    return {};
}

Result<JournalRun> readJournal(const QByteArray &)
{
    return Failure { FailureKind::Other, ENOENT };
}

std::vector<JournalRun> recentRuns()
{
    return {};
}

} // namespace tarvolin
