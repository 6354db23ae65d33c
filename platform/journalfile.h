#pragma once

#include "failure.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// What each system brings to the journals of the runs: their files in the program's state folder.
// What a journal holds and how it is read is the same everywhere (journal.cpp).
namespace tarvolin {

inline constexpr char journalFolderName[] = "Laeufe";
inline constexpr char journalSuffix[] = ".lauf";
// The journals of the earlier forms, lines of hex fields: still read and undone.
inline constexpr char earlierJournalSuffix[] = ".txt";
// A journal grows in parts, each written as zeros first, so that a full disk shows as a failed
// write and never later, where a line is to go in. The first part holds a run of a few hundred
// files; each next one doubles the file, up to a mebibyte a part.
inline constexpr qint64 firstJournalPart = qint64(64) << 10;
inline constexpr qint64 largestJournalPart = qint64(1) << 20;

// A journal's name: its local time of making and the process, so that names sort by age.
bool isJournalName(QByteArrayView name);
// The name without its suffix: the journal's id.
QByteArrayView journalStem(QByteArrayView name);
// Whether a journal's text from its beginning, up to its unwritten rest, holds a rename or a
// page's row; none where the text so far does not tell yet.
std::optional<bool> holdsARow(QByteArrayView text, bool earlierForm);
// The size the file of a journal grows to where it is to hold needed bytes and has capacity.
qint64 journalCapacity(qint64 capacity, qint64 needed);

// A record of a journal, its pieces one after the other: its length, and the record written at
// out, which has room for it.
qint64 recordLength(std::span<const QByteArrayView> pieces);
void writeRecord(char *out, std::span<const QByteArrayView> pieces);

// The file of one run's journal, made in the journals' folder of the program's state folder,
// after the journals beyond those kept are removed (but never one that a run still writes), and
// held for the run, so that no other instance removes it. Each line is the system's the moment
// it is written: a killed program loses none.
class JournalFile
{
public:
    // date and time: those of the making, local ("YYYY-MM-DD", "HH:MM:SS"), for its first line.
    static Result<std::unique_ptr<JournalFile>> make(QByteArray &date, QByteArray &time);
    ~JournalFile();
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    // The journal's name, without its suffix.
    QByteArray id() const;
    // Writes the record at the end, where slack bytes more would also fit behind it; returns
    // where it begins.
    Result<qint64> add(std::span<const QByteArrayView> pieces, qint64 slack);
    // Only right after the add that gave mark: what it wrote goes.
    void cutBack(qint64 mark);
    // Takes the file away: a run that renamed nothing and mended no page leaves no run to undo.
    void remove();

private:
    struct State;
    explicit JournalFile(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

// The names of the journals kept (with the suffix), oldest first; none where their folder cannot
// be opened.
std::vector<QByteArray> journalNames();
// The whole text of the journal name, only where it is a regular file itself, of this user's,
// that no one else may change (else a failure of the reason Untrusted).
Result<QByteArray> journalText(const QByteArray &name);

} // namespace tarvolin
