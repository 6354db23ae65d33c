#pragma once

#include "accessibility.h"
#include "desktop.h"
#include "mainwindowview.h"
#include "program.h"

#include "support/exfatmount.h"
#include "support/tempdir.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvolin::e2e {

// The log's two header lines, as the program writes them into a new log.
extern const QByteArray logHeader;

// One log row for a file with the full old path path, written at the minute at.
QByteArray logRow(const QDateTime &at, const QByteArray &path);

// Whether log is the header and then one row for each path, in this order, each written at a
// minute from before to after.
::testing::AssertionResult logHolds(const QByteArray &log, const std::vector<QByteArray> &paths,
    const QDateTime &before, const QDateTime &after);

// The question before blanks are removed: title and text.
extern const QString frage;
extern const QString frageText;
// The restore notice: title, and text for a log in folder.
extern const QString wiederherstellung;
QString wiederherstellungText(const QByteArray &folder);

// The window titles of the three modes.
extern const QString titleKlein;
extern const QString titleGroß;
extern const QString titleLeerzeichen;

// A scenario on a desktop of its own: a program folder with a copy of the built program, a data
// folder to prepare, and the means to drive the program as a person would and to see what a
// person sees. Every wait is on a state, with a bound.
class EndToEnd : public testing::Test
{
protected:
    // The desktop runs as account's user if given.
    explicit EndToEnd(std::optional<Account> account = std::nullopt);
    void SetUp() override;

    // Starts executable (the copy in the program folder unless given) with workingFolder as its
    // current folder and the arguments, and waits until its main window is up and has the focus.
    bool start(const QByteArray &workingFolder, const QString &executable = QString(),
        const QStringList &arguments = {});

    // Waits until check holds for the program's accessibility tree. On failure reports what was
    // awaited and the tree as last seen.
    bool waitFor(
        const QString &what, const std::function<bool(const Accessible &application)> &check);
    // The same for the main window.
    bool waitForMain(
        const QString &what, const std::function<bool(const Accessible &window)> &check);

    // Waits until the control at place reads caption.
    bool shows(const Place &place, const QString &caption);
    // Waits until the list at place holds exactly entries, in this order.
    bool lists(const Place &place, const QStringList &entries);
    // Waits until the window manager shows a window with exactly this title.
    bool titleShown(const QString &title);
    // Waits until the main window's button with this caption is enabled, or disabled.
    bool buttonEnabled(const QString &caption, bool enabled);

    // Clicks the entry of the list at place with this text.
    bool clickEntry(const Place &place, const QString &entry);
    // Clicks the main window's control of role ("push button", "radio button") with this caption.
    bool clickControl(const QString &role, const QString &caption);
    // Presses keys until the main window's control of role with this caption has the focus, as
    // for an accelerator that two controls share (each press goes to the next of them).
    bool focusByAccelerator(const QString &keys, const QString &role, const QString &caption);

    // Waits until the message box with title is up and has the focus, expects text in it, presses
    // key and waits until the box has gone.
    bool answerBox(const QString &title, const QString &text, const QString &key);
    // Whether the program shows no message box now.
    bool noBoxOpen();

    // The program folder as the program finds it (symbolic links resolved), ending with "/".
    QByteArray programFolder() const { return m_programFolder; }
    // The data folder, the same way.
    QByteArray dataFolder() const { return m_dataFolder; }
    QByteArray log() const;

    test::TempDir m_root;
    QByteArray m_programFolder;
    QByteArray m_dataFolder;
    Desktop m_desktop;
    // Declared before the program, so that it is ended first.
    std::optional<test::ExfatMount> m_exfat;
    std::unique_ptr<Program> m_program;

private:
    std::optional<Accessible> m_lastSeen;
};

} // namespace tarvolin::e2e
