#include "terminalview.h"

#include "commandline.h"

#include "platform/nativename.h"
#include "platform/systemend.h"
#include "renaming/logfield.h"
#include "renaming/preview.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace tarvolin {
namespace {

// Read by a signal handler, so lock-free.
std::atomic<bool> asking { false };
static_assert(std::atomic<bool>::is_always_lock_free);

QString lineEnds(QString text)
{
    return text.replace(u'\r', u'\n');
}

} // namespace

QByteArray shownName(const QByteArray &name)
{
    return terminalField(name);
}

void appendShownName(QByteArray &to, const QByteArray &name)
{
    // Printable ASCII, nearly every name, is the same in every character set and needs no quotes:
    // it goes in as it is, without the copy that checking the character set makes.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c < 127; })) {
        to.append(name);
        return;
    }
    to.append(terminalField(name));
}

void endWhileAsking() noexcept
{
    if (asking.load()) {
        std::_Exit(exitRefused);
    }
}

QByteArray boxLine(const QString &title, const QString &text)
{
    // An untitled box speaks as the command, as the program's other messages do.
    return (title.isEmpty() ? QStringLiteral("tarvolin") : title).toUtf8() + ": "
        + lineEnds(text).toUtf8();
}

TerminalView::TerminalView(
    std::vector<QByteArray> files, RenameMode mode, bool yes, Console &console)
    : m_files(std::move(files))
    , m_mode(mode)
    , m_yes(yes)
    , m_console(console)
{ }

void TerminalView::setProgress(const QString &caption)
{
    // A copy into the caption's own block: one shared with the run's would have to be copied
    // anew at the run's next count.
    m_progress.resize(0);
    m_progress.append(caption.constData(), caption.size());
}

void TerminalView::showMessage(const QString &text, MessageIcon icon, const QString &title)
{
    // The run's notices carry an icon; only the log's failure boxes have none. These go to
    // standard error after the lines of the files before them.
    if (icon == MessageIcon::None) {
        m_console.out.flush();
        m_console.err.write(boxLine(title, text) + '\n');
    } else {
        m_console.out.writeLine(boxLine(title, text));
    }
}

int TerminalView::ask(const QString &text, MessageIcon, const QString &title)
{
    if (m_yes) {
        return answerYes;
    }
    m_console.out.flush();
    for (;;) {
        m_console.err.write(title.toUtf8() + '\n' + lineEnds(text).toUtf8() + " [j/n] ");
        // Asked to end before the wait began, or during it: nothing is renamed.
        asking.store(true);
        const QByteArray line = systemEndRequested() ? QByteArray() : m_console.in.readLine();
        asking.store(false);
        // The end of the input is no consent.
        if (line.isEmpty()) {
            m_console.err.write("\n");
            return answerNo;
        }
        const QByteArray answer = line.trimmed().toLower();
        if (answer == "j" || answer == "ja") {
            return answerYes;
        }
        if (answer == "n" || answer == "nein") {
            return answerNo;
        }
    }
}

void TerminalView::renamed(
    const QByteArray &altname, const QByteArray &neuername, const Status &status)
{
    // Built in place in the output's buffer: a run writes a line for nearly every file.
    QByteArray &line = m_console.out.line();
    if (!status) {
        appendShownName(line, altname);
        line.append(": nicht umbenannt: ")
            .append(failureText(status.failure(), neuername).toUtf8());
        m_console.out.endLine();
    } else if (altname != neuername) {
        appendShownName(line, altname);
        line.append(" -> ");
        appendShownName(line, neuername);
        m_console.out.endLine();
        if (m_keepsRenames) {
            m_renames.emplace_back(altname, neuername);
        }
    }
}

void TerminalView::leftUnder(const QByteArray &altname, const QByteArray &nowNamed)
{
    m_console.out.writeLine(shownName(altname) + ": heißt jetzt " + shownName(nowNamed));
}

} // namespace tarvolin
