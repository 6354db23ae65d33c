#pragma once

#include "platform/failure.h"

#include <QByteArray>
#include <QListView>

#include <vector>

namespace tarvolin {

class FileNameModel;

// What the file list tells about each entry besides its name: a note for its tooltip, which is
// also what a screen reader says of it, and whether the entry stands out.
class EntryNotes
{
public:
    virtual ~EntryNotes() = default;
    virtual QString note(qsizetype k) const = 0;
    virtual bool marked(qsizetype k) const = 0;
};

// The file list: the file names of one folder as stored, sorted, hidden files and folders left
// out. It reads the folder only when told to, so renames show once it is read again; it only
// reads, so what renames cut short left there is tidied by whoever sets it (tidyLeftOversIn).
class FileListBox : public QListView
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);
    ~FileListBox() override;

    // Lists folder and shows it. A folder that cannot be read is still the one set, shown
    // without names, so that refresh() reads that folder and no other. The folder already
    // listed is not read again: that takes refresh().
    Status setFolder(const QByteArray &folder);
    // Reads the folder shown again; on failure keeps what it showed.
    Status refresh();
    // Empties the list; the folder stays set, and the next setFolder reads it.
    void clear();

    QByteArray folder() const { return m_folder; }
    qsizetype count() const;
    // The stored name at k, counted from 0.
    QByteArray name(qsizetype k) const;
    const std::vector<QByteArray> &names() const;
    // The folder's other entries (folders, hidden entries) as read with the names.
    const std::vector<QByteArray> &otherEntries() const { return m_others; }
    // Goes up whenever the list reads its folder or is emptied.
    quint64 generation() const { return m_generation; }

    // Notes on the entries shown, kept by the caller, nullptr for none. Reading the folder drops
    // them, since they belong to the names read before; set them again when they change.
    void setNotes(const EntryNotes *notes);

private:
    Status list(const QByteArray &folder);

    FileNameModel *m_model;
    QByteArray m_folder;
    std::vector<QByteArray> m_others;
    bool m_listed = false;
    quint64 m_generation = 0;
};

} // namespace tarvolin
