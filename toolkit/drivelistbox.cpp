/*
 * Keeps a combo box of drives in step with the folder being shown and remembers one folder per
 * drive root. Rows match m_drives by index, while m_chosen holds the chosen root, so the choice
 * survives a refill that moves rows. A change of row reaches choiceChanged, which updates m_chosen
 * and raises driveChanged; fill and followFolder block signals and set m_chosen themselves.
 */
#include "drivelistbox.h"

#include "focusmark.h"

#include "platform/listing.h"
#include "platform/nativename.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace tarvolin {
namespace {

Drive rootDrive()
{
    const QByteArray root(1, separator);
    return Drive { root, displayPath(root) };
}

// The iterator points into drives itself, so it is good only until that vector changes; end()
// means no drive has this root.
auto withRoot(const std::vector<Drive> &drives, const QByteArray &root)
{
    return std::find_if(
        drives.begin(), drives.end(), [&](const Drive &drive) { return drive.root == root; });
}

} // namespace

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    // Has to come before fill, which picks the first chosen drive by m_startFolder.
    if (Result<QByteArray> folder = currentWorkingFolder(); folder.ok()) {
        m_startFolder = std::move(folder).value();
    }
    connect(this, &QComboBox::currentIndexChanged, this, &DriveListBox::choiceChanged);
    Result<std::vector<Drive>> table = readDrives();
    fill(table.ok() ? std::move(table).value() : std::vector<Drive> { rootDrive() });
}

void DriveListBox::setDrives(std::vector<Drive> drives)
{
    m_readsSystemTable = false;
    // fill keeps remembered folders and a chosen root that is still listed, so both are emptied
    // here to start afresh.
    m_folders.clear();
    m_chosen.clear();
    fill(std::move(drives));
}

QByteArray DriveListBox::drive() const
{
    return m_chosen;
}

void DriveListBox::setDrive(const QByteArray &root)
{
    // A root that is not listed leaves the choice as it is.
    const auto found = withRoot(m_drives, withTrailingSeparator(root));
    if (found != m_drives.end()) {
        setCurrentIndex(int(found - m_drives.begin()));
    }
}

QByteArray DriveListBox::driveOf(const QByteArray &path) const
{
    const std::optional<Drive> holder = driveHolding(m_drives, path);
    return holder ? holder->root : QByteArray();
}

QByteArray DriveListBox::currentFolder() const
{
    const auto folder = m_folders.find(m_chosen);
    return folder != m_folders.end() ? folder->second : m_chosen;
}

void DriveListBox::noteFolder(const QByteArray &path)
{
    if (const QByteArray root = driveOf(path); !root.isEmpty()) {
        m_folders[root] = path;
    }
}

void DriveListBox::followFolder(const QByteArray &path)
{
    noteFolder(path);
    const QByteArray root = driveOf(path);
    if (root.isEmpty() || root == m_chosen) {
        return;
    }
    // With signals blocked choiceChanged does not run, so m_chosen is set by hand.
    const QSignalBlocker blocker(this);
    m_chosen = root;
    setCurrentIndex(int(withRoot(m_drives, root) - m_drives.begin()));
}

// Media come and go while the program runs, so the table is read each time the list opens.
void DriveListBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // Painted after the base class, so that the mark lies on top of the box.
    paintFocusMark(*this);
}

void DriveListBox::showPopup()
{
    if (m_readsSystemTable) {
        if (Result<std::vector<Drive>> table = readDrives(); table.ok()) {
            std::vector<Drive> drives = std::move(table).value();
            // A medium pulled out stays listed while it is chosen: the folder list still shows
            // a folder on it, and choosing another drive is the way out.
            if (const auto chosen = withRoot(m_drives, m_chosen);
                chosen != m_drives.end() && withRoot(drives, m_chosen) == drives.end()) {
                drives.push_back(*chosen);
                // Sorting by root puts the appended drive in its place among the others.
                std::sort(drives.begin(), drives.end(),
                    [](const Drive &a, const Drive &b) { return a.root < b.root; });
            }
            fill(std::move(drives));
        }
    }
    QComboBox::showPopup();
}

void DriveListBox::fill(std::vector<Drive> drives)
{
    const QSignalBlocker blocker(this);
    m_drives = std::move(drives);
    const QByteArray startRoot = driveOf(m_startFolder);
    for (const Drive &drive : m_drives) {
        // try_emplace leaves a folder noted earlier alone, so a reread table resets nothing; only
        // new roots get a starting folder.
        m_folders.try_emplace(drive.root, drive.root == startRoot ? m_startFolder : drive.root);
    }
    QComboBox::clear();
    for (const Drive &drive : m_drives) {
        addItem(drive.text);
    }
    if (withRoot(m_drives, m_chosen) == m_drives.end()) {
        m_chosen = !startRoot.isEmpty() ? startRoot
            : m_drives.empty()          ? QByteArray()
                                        : m_drives.front().root;
    }
    setCurrentIndex(int(withRoot(m_drives, m_chosen) - m_drives.begin()));
}

void DriveListBox::choiceChanged()
{
    const int index = currentIndex();
    if (index < 0 || size_t(index) >= m_drives.size() || m_drives[size_t(index)].root == m_chosen) {
        return;
    }
    // Set before the signal, so that a receiver calling drive() or currentFolder() gets the new
    // drive.
    m_chosen = m_drives[size_t(index)].root;
    Q_EMIT driveChanged();
}

} // namespace tarvolin
