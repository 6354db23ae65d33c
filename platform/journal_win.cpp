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

Result<qint64> RunJournal::add(
    QByteArrayView, QByteArrayView, QByteArrayView, const std::optional<FileIdentity> &)
{
    return Failure { FailureKind::Other, ENOSYS, FailureSite::Journal };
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

Result<qint64> RunJournal::rewrite(
    qint64, QByteArrayView, QByteArrayView, const std::optional<FileIdentity> &)
{
    return Failure { FailureKind::Other, ENOSYS, FailureSite::Journal };
}

// The state folder is reached by its path; its owner is not checked (that needs the access
// lists).
Result<SystemHandle> openProgramStateFolder(bool create)
{
    const QByteArray folder = programStateFolder();
    if (folder.isEmpty()) {
        return Failure { FailureKind::Other, ENOENT };
    }
    if (create) {
        if (const Status made = createFolders(folder); !made) {
            return made.failure();
        }
    }
    return SystemHandle();
}

Status checkProgramStateFolder()
{
    return {};
}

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
