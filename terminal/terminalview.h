#pragma once

#include "lineoutput.h"

#include "renaming/failuretext.h"
#include "renaming/renameview.h"

#include <QByteArray>
#include <QIODevice>

#include <utility>
#include <vector>

namespace tarvolin {

// Where a terminal mode writes and reads: standard output for the lines of the run, standard
// error for failures and the question, standard input for the answer.
struct Console
{
    LineOutput &out;
    QIODevice &err;
    QIODevice &in;
    bool inIsTerminal = false;
};

// A name or path as a terminal shows it: its bytes, or, where it holds control bytes that could
// move the cursor or fake a line (or on Windows a lone surrogate, which UTF-8 cannot hold), in
// the log's quoted form.
QByteArray shownName(const QByteArray &name);
// Appends name to to as shownName gives it.
void appendShownName(QByteArray &to, const QByteArray &name);

// The run's window in a terminal: the file list is the folder's, one line goes out for each file
// renamed or refused, the notices are printed, and the question is asked on the terminal.
class TerminalView final : public RenameView
{
public:
    // files: the folder's file list; yes answers the question without asking it.
    TerminalView(std::vector<QByteArray> files, RenameMode mode, bool yes, Console &console);

    qsizetype fileCount() const override { return qsizetype(m_files.size()); }
    QByteArray fileName(qsizetype k) const override { return m_files.at(size_t(k)); }
    RenameMode chosenMode() const override { return m_mode; }
    void setProgress(const QString &caption) override;
    void clearFailures() override { }
    // The line for a refused file goes out with renamed().
    void addFailure(const QByteArray &, const QString &) override { }
    void refreshFiles() override { }
    void showMessage(const QString &text, MessageIcon icon, const QString &title) override;
    int ask(const QString &text, MessageIcon icon, const QString &title) override;
    QString undoneBy() const override { return QStringLiteral("„tarvolin --rückgängig“"); }
    void renamed(
        const QByteArray &altname, const QByteArray &neuername, const Status &status) override;
    void leftUnder(const QByteArray &altname, const QByteArray &nowNamed) override;

    // The progress label's last caption, " 3 von " say; " 0 von " before the first file, as a
    // folder without files ends.
    QString progress() const { return m_progress; }
    // The renames made, old name and new name, in the run's order; kept only from keepRenames()
    // on, for what the run did to a site's links: else a run holds no name it renamed.
    void keepRenames() { m_keepsRenames = true; }
    const std::vector<std::pair<QByteArray, QByteArray>> &renames() const { return m_renames; }

private:
    std::vector<QByteArray> m_files;
    RenameMode m_mode;
    bool m_yes;
    Console &m_console;
    QString m_progress = QStringLiteral(" 0 von ");
    bool m_keepsRenames = false;
    std::vector<std::pair<QByteArray, QByteArray>> m_renames;
};

// For watchSystemEnd: ends the program at once while the question waits for its answer, since
// nothing is renamed before it is answered. Does only what a signal handler may.
void endWhileAsking() noexcept;

// A message box's title and text as one line: its line breaks become line ends.
QByteArray boxLine(const QString &title, const QString &text);

} // namespace tarvolin
