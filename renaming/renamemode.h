#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace tarvolin {

// The three rules, named after the options that choose them. A new mode is one enumerator here;
// the compiler then names every switch that must learn it.
enum class RenameMode {
    optklein,
    optgroß,
    optspace,
};

// Every mode, in the order of the terminal's options.
inline constexpr std::array allModes { RenameMode::optklein, RenameMode::optgroß,
    RenameMode::optspace };

// Whether the run asks before its first rename and logs every name it changes in the blank log.
bool asksAndLogs(RenameMode mode);
// The word the journal records a run of this mode under.
QByteArray journalMode(RenameMode mode);
// The option's caption and tooltip in the window.
QString optionCaption(RenameMode mode);
QString optionTip(RenameMode mode);
// The window's title while the option is chosen, ahead of titleEnd.
QString titleFor(RenameMode mode, const QString &titleEnd);
// The option's names in the terminal, the first the one its texts name.
QStringList terminalOptionNames(RenameMode mode);

} // namespace tarvolin
