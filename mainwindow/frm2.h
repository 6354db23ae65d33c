#pragma once

#include "platform/filesystem.h"
#include "renaming/renamelog.h"
#include "renaming/renamerun.h"
#include "renaming/renameview.h"
#include "renaming/runplace.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tarvolin {

class Clock;
class DirListBox;
class DriveListBox;
class FileListBox;
class SortedListBox;
class PreviewList;
class SiteReader;

// What the window takes from its surroundings; a test puts in a clock and a folder of its own.
struct Surroundings
{
    const Clock &clock;
    std::function<Result<QByteArray>()> programFolder = tarvolin::programFolder;
    // The folder to start in (relative to the current folder where it is not absolute), entered
    // as a click on its entry does; empty for the current folder. One that cannot be read leaves
    // the window as without it, after the message where the medium is unavailable.
    QByteArray startFolder;
};

// The main window: drive, folder and file lists, the three modes, and the run behind "&Go !".
class frm2 : public QWidget, public RenameView
{
    Q_OBJECT

public:
    // Why the window is about to close.
    enum UnloadMode : int {
        closedThroughFrame = 0,
        closedByProgram = 1,
        closedBySystem = 2,
    };

    explicit frm2(const Surroundings &surroundings, QWidget *parent = nullptr);
    ~frm2() override;

    const RunPlace &state() const { return m_state; }

    // Lets the next close pass: the session ends or the program was told to stop.
    void endBySystem();

    // The pages of the site of the folder shown are read off the window's thread; the file list's
    // notes tell their references once they are. Until then, where they are being read:
    void waitForSite();
    // Tells each site read.
    SiteReader &siteReader();

    // RenameView
    qsizetype fileCount() const override;
    QByteArray fileName(qsizetype k) const override;
    RenameMode chosenMode() const override;
    void setProgress(const QString &caption) override;
    void clearFailures() override;
    void addFailure(const QByteArray &name, const QString &why) override;
    void refreshFiles() override;
    void showMessage(const QString &text, MessageIcon icon, const QString &title) override;
    int ask(const QString &text, MessageIcon icon, const QString &title) override;
    int askYesNoCancel(const QString &text, MessageIcon icon, const QString &title) override;
    LinkOutlook linkOutlook() const override;
    LinkReport afterRenames(bool rewrite, RunJournal &journal) override;
    void renamed(
        const QByteArray &altname, const QByteArray &neuername, const Status &status) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void placeControls();
    void connectHandlers();

    void Form_Load();
    void Form_QueryUnload(int &Cancel, int UnloadMode);
    void optklein_Click();
    void optgroß_Click();
    void optspace_Click();
    void cmdzurück_Click();
    void cmdinfo_Click();
    void cmdgo_Click();
    void Form_Undo();
    void Dir1_Change();
    void Dir1_Click();
    void Drive1_Change();

    void showFolder();
    void folderFailed(const Failure &failure);
    void returnTo(const QByteArray &folder);
    bool enterStartFolder(const QByteArray &folder);
    void showProgress();
    void showPreview();
    // The option that chooses mode.
    QRadioButton *option(RenameMode mode) const;

    RunPlace m_state;
    RenameLog m_log;
    RenameRun m_run;
    std::function<Result<QByteArray>()> m_programFolder;
    int m_unloadMode = closedThroughFrame;

    // What a run would do with each listed file, for the file list to show; worked out again
    // whenever the list reads its folder or the mode changes.
    std::unique_ptr<PreviewList> m_preview;

    // The renames the run under way has made, old name and new name, for its site's references.
    std::vector<std::pair<QByteArray, QByteArray>> m_renames;

    // The caption the run gave last, and when the label last showed one.
    QString m_progress;
    QElapsedTimer m_progressShown;

    DriveListBox *Drive1 = nullptr;
    DirListBox *Dir1 = nullptr;
    FileListBox *filebox = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *xvony = nullptr;
    QLabel *lblgesamt = nullptr;
    SortedListBox *listfehler = nullptr;
    QLabel *Label1 = nullptr;
    QFrame *Line1 = nullptr;
    QWidget *Frame1 = nullptr;
    QRadioButton *optgroß = nullptr;
    QRadioButton *optklein = nullptr;
    QRadioButton *optspace = nullptr;
    QLabel *Statuszeile = nullptr;
    QPushButton *cmdinfo = nullptr;
    QPushButton *cmdgo = nullptr;
    QPushButton *cmdzurück = nullptr;
};

} // namespace tarvolin
