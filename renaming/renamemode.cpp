#include "renamemode.h"

namespace tarvolin {

bool asksAndLogs(RenameMode mode)
{
    switch (mode) {
    case RenameMode::optklein:
    case RenameMode::optgroß:
        return false;
    case RenameMode::optspace:
        return true;
    }
    return false;
}

QByteArray journalMode(RenameMode mode)
{
    switch (mode) {
    case RenameMode::optklein:
        return "klein";
    case RenameMode::optgroß:
        return "groß";
    case RenameMode::optspace:
        return "Leerzeichen";
    }
    return {};
}

QString optionCaption(RenameMode mode)
{
    switch (mode) {
    case RenameMode::optklein:
        return QStringLiteral("&klein");
    case RenameMode::optgroß:
        return QStringLiteral("&groß");
    case RenameMode::optspace:
        return QStringLiteral("&Leerzeichen weg");
    }
    return {};
}

QString optionTip(RenameMode mode)
{
    switch (mode) {
    case RenameMode::optklein:
        return QStringLiteral("alle Dateien klein schreiben");
    case RenameMode::optgroß:
        return QStringLiteral("alle Dateien groß schreiben");
    case RenameMode::optspace:
        return QStringLiteral("entfernt Leerzeichen (Strg+Z macht es rückgängig)");
    }
    return {};
}

QString titleFor(RenameMode mode, const QString &titleEnd)
{
    switch (mode) {
    case RenameMode::optklein:
        return QStringLiteral(" alle Dateien eines Ordners in Kleinbuchstaben schreiben")
            + titleEnd;
    case RenameMode::optgroß:
        return QStringLiteral(" alle Dateien eines Ordners in Großbuchstaben schreiben") + titleEnd;
    case RenameMode::optspace:
        // The longer words leave the end three blanks fewer.
        return QStringLiteral(" aus allen Dateien eines Ordners die Leerzeichen entfernen")
            + titleEnd.mid(3);
    }
    return {};
}

QStringList terminalOptionNames(RenameMode mode)
{
    switch (mode) {
    case RenameMode::optklein:
        return { QStringLiteral("klein") };
    case RenameMode::optgroß:
        return { QStringLiteral("gross"), QStringLiteral("groß") };
    case RenameMode::optspace:
        return { QStringLiteral("leerzeichen-weg") };
    }
    return {};
}

} // namespace tarvolin
