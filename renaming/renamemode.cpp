/*
 * Answers questions about a mode from its row in modeRow, so that no function here tests for a
 * particular mode. The row's UTF-8 views become Qt strings on the way out.
 */
#include "renamemode.h"

namespace tarvolin {
namespace {

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

bool asksFirst(RenameMode mode)
{
    return modeRow(mode).asksFirst;
}

bool logsNames(RenameMode mode)
{
    return modeRow(mode).logsNames;
}

QByteArray journalMode(RenameMode mode)
{
    const std::string_view word = modeRow(mode).journalWord;
    return { word.data(), qsizetype(word.size()) };
}

QString optionCaption(RenameMode mode)
{
    return text(modeRow(mode).caption);
}

QString optionTip(RenameMode mode)
{
    return text(modeRow(mode).tip);
}

QString titleFor(RenameMode mode)
{
    const QString titleEnd = QStringLiteral("       (Tarvolin-Projekt)   V " TARVOLIN_VERSION);
    const ModeRow row = modeRow(mode);
    // The characters go from the front of titleEnd, which begins with seven blanks: optspace drops
    // three and keeps four.
    return text(row.titleWords) + titleEnd.mid(row.titleEndDropped);
}

QStringList terminalOptionNames(RenameMode mode)
{
    QStringList names;
    for (const std::string_view name : modeRow(mode).terminalNames) {
        // A mode with a single name, such as optklein, leaves the second place of the array empty.
        if (!name.empty()) {
            names << text(name);
        }
    }
    return names;
}

QStringList modeOptions()
{
    QStringList options;
    for (const RenameMode mode : allModes) {
        // Needs at least one name in every row, as first() must not be called on an empty list.
        options << QStringLiteral("--") + terminalOptionNames(mode).first();
    }
    return options;
}

QString modeOptionList(const QStringList &more, const QString &lastJoin)
{
    const QStringList items = modeOptions() + more;
    // With more empty and lastJoin " oder ", this gives "--klein, --gross oder --leerzeichen-weg".
    return items.first(items.size() - 1).join(QStringLiteral(", ")) + lastJoin + items.last();
}

QByteArray newNameFor(RenameMode mode, QByteArrayView altname)
{
    QByteArray neuername;
    modeRow(mode).rule(altname, neuername);
    return neuername;
}

} // namespace tarvolin
