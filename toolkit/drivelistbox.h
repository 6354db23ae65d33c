#pragma once

#include "platform/drives.h"

#include <QByteArray>
#include <QComboBox>

#include <map>
#include <vector>

namespace tarvolin {

// The drive list: the volumes a user would pick. Each remembers the folder last entered on it,
// so that choosing it again goes back there.
class DriveListBox : public QComboBox
{
    Q_OBJECT

public:
    // Filled from the system's drive table, which is read again each time the list opens.
    explicit DriveListBox(QWidget *parent = nullptr);

    // Shows exactly drives from now on, without reading the system's table again, and starts
    // afresh: the drive holding the process's current folder is chosen and starts there, every
    // other drive at its root. No signal.
    void setDrives(std::vector<Drive> drives);

    // The root of the chosen drive, ending with the separator.
    QByteArray drive() const;
    // Chooses the drive with this root; raises driveChanged when that is another drive.
    void setDrive(const QByteArray &root);
    // The root of the drive that holds path; empty where none does.
    QByteArray driveOf(const QByteArray &path) const;

    // The folder to show for the chosen drive: where the process started for its own volume,
    // the volume's root for the others, later the folder last noted there.
    QByteArray currentFolder() const;
    // Remembers path as the current folder of the drive that holds it.
    void noteFolder(const QByteArray &path);
    // The folder list shows path: notes it, and chooses the drive that holds it where that is
    // another, without driveChanged, since the folder list is there already.
    void followFolder(const QByteArray &path);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;

Q_SIGNALS:
    // Another drive was chosen, by the user or by setDrive.
    void driveChanged();

private:
    void fill(std::vector<Drive> drives);
    void choiceChanged();

    std::vector<Drive> m_drives;
    std::map<QByteArray, QByteArray> m_folders; // current folder by drive root
    QByteArray m_chosen;
    QByteArray m_startFolder;
    bool m_readsSystemTable = true;
};

} // namespace tarvolin
