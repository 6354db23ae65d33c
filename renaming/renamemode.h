#pragma once

#include "namerules.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvolin {

// The rules, named after the options that choose them. A new mode is one enumerator here and its
// row in modeRow (renamemode.cpp), which the build refuses to leave out.
enum class RenameMode {
    optklein,
    optgroß,
    optspace,
};

// Writes the new name of altname into neuername, which keeps its block from name to name.
using NameRule = void (*)(QByteArrayView altname, QByteArray &neuername);

// All that tells one mode from another. The texts are UTF-8.
struct ModeRow
{
    RenameMode mode {};
    NameRule rule = nullptr;
    // Whether the run asks once before its first rename.
    bool asksFirst = false;
    // Whether every name the run changes gets a row in the blank log.
    bool logsNames = false;
    // The word the journal records a run of this mode under.
    std::string_view journalWord;
    // The option in the window: its caption, tooltip, and its place in the frame, from the top.
    std::string_view caption;
    std::string_view tip;
    int placeInFrame = 0;
    // The window's title while the option is chosen, ahead of the end every title has, of
    // which the first titleEndDropped characters go.
    std::string_view titleWords;
    int titleEndDropped = 0;
    // The option's names in the terminal, the first the one its texts name; and what the
    // terminal's help says of it, one line of the help a line.
    std::array<std::string_view, 2> terminalNames;
    std::string_view terminalHelp;
};

// The row of each mode. Its switch has no default, so that the build names a mode without one.
constexpr ModeRow modeRow(RenameMode mode)
{
    switch (mode) {
    case RenameMode::optklein:
        return { .mode = mode,
            .rule = lowerCaseRule,
            .journalWord = "klein",
            .caption = "&klein",
            .tip = "alle Dateien klein schreiben",
            .placeInFrame = 1,
            .titleWords = " alle Dateien eines Ordners in Kleinbuchstaben schreiben",
            .terminalNames = { "klein" },
            .terminalHelp = "alle Dateinamen in Kleinbuchstaben" };
    case RenameMode::optgroß:
        return { .mode = mode,
            .rule = upperCaseRule,
            .journalWord = "groß",
            .caption = "&groß",
            .tip = "alle Dateien groß schreiben",
            .placeInFrame = 0,
            .titleWords = " alle Dateien eines Ordners in Großbuchstaben schreiben",
            .terminalNames = { "gross", "groß" },
            .terminalHelp = "alle Dateinamen in Großbuchstaben" };
    case RenameMode::optspace:
        return { .mode = mode,
            .rule
            = [](QByteArrayView altname, QByteArray &neuername) { blankRule(altname, neuername); },
            .asksFirst = true,
            .logsNames = true,
            .journalWord = "Leerzeichen",
            .caption = "&Leerzeichen weg",
            .tip = "entfernt Leerzeichen (Strg+Z macht es rückgängig)",
            .placeInFrame = 2,
            // The longer words leave the end three blanks fewer.
            .titleWords = " aus allen Dateien eines Ordners die Leerzeichen entfernen",
            .titleEndDropped = 3,
            .terminalNames = { "leerzeichen-weg" },
            .terminalHelp = "alle Leerzeichen aus den Dateinamen entfernen; jede geänderte\n"
                            "Datei kommt mit ihrem alten Namen ins Logbuch\n"
                            "„Mit_Leerzeichen.log“. Tarvolin fragt vorher nach; ohne Terminal\n"
                            "zum Antworten braucht es dafür --ja." };
    }
    return {};
}

namespace detail {
// The enumerators count from 0 without a gap: the first value without a row ends them. Every row
// has its journal word (a rule's address is no constant where the build checks for undefined
// behaviour).
constexpr std::size_t modeCount()
{
    std::size_t count = 0;
    while (!modeRow(RenameMode(count)).journalWord.empty()) {
        ++count;
    }
    return count;
}
} // namespace detail

// Every mode, in the order of the enumerators, which is the order of the terminal's options.
inline constexpr auto allModes = [] {
    std::array<RenameMode, detail::modeCount()> modes {};
    for (std::size_t k = 0; k < modes.size(); ++k) {
        modes[k] = RenameMode(k);
    }
    return modes;
}();

// The one mode whose renames the blank log holds, row by row; the restore reads them back.
inline constexpr RenameMode loggingMode = [] {
    std::size_t logging = 0;
    for (const RenameMode mode : allModes) {
        logging += modeRow(mode).logsNames ? 1 : 0;
    }
    if (logging != 1) {
        throw "the blank log holds the names of exactly one mode";
    }
    for (const RenameMode mode : allModes) {
        if (modeRow(mode).logsNames) {
            return mode;
        }
    }
    return RenameMode {};
}();

bool asksFirst(RenameMode mode);
bool logsNames(RenameMode mode);
QByteArray journalMode(RenameMode mode);
// The option's caption and tooltip in the window.
QString optionCaption(RenameMode mode);
QString optionTip(RenameMode mode);
// The window's title while the option is chosen.
QString titleFor(RenameMode mode);
// The option's names in the terminal, the first the one its texts name.
QStringList terminalOptionNames(RenameMode mode);
// The option of each mode as the terminal's texts name it ("--klein"), in the order of allModes.
QStringList modeOptions();
// modeOptions and then more, joined by commas, the last by lastJoin (" und ", " oder ").
QString modeOptionList(const QStringList &more, const QString &lastJoin);
// The new name the rule of mode gives altname.
QByteArray newNameFor(RenameMode mode, QByteArrayView altname);

} // namespace tarvolin
