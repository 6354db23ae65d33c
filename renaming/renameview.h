#pragma once

#include "renamemode.h"

#include "platform/failure.h"
#include "platform/message.h"

#include <QByteArray>
#include <QString>

namespace tarvolin {

// What the rename run needs from the main window.
class RenameView
{
public:
    virtual ~RenameView() = default;

    // Number of entries of the file list.
    virtual qsizetype fileCount() const = 0;
    // Name of entry k (from 0) of the file list, as stored.
    virtual QByteArray fileName(qsizetype k) const = 0;
    // The mode whose option is selected: always exactly one.
    virtual RenameMode chosenMode() const = 0;
    // Sets the caption of the progress label.
    virtual void setProgress(const QString &caption) = 0;
    // Empties the failure list.
    virtual void clearFailures() = 0;
    // Adds a name to the failure list, which keeps its items sorted.
    virtual void addFailure(const QByteArray &name) = 0;
    // Reads the file list again from its folder.
    virtual void refreshFiles() = 0;
    // Modal box with one OK button; an empty title shows the program's name. A carriage return
    // in the text starts a new line.
    virtual void showMessage(const QString &text, MessageIcon icon, const QString &title) = 0;
    // Modal yes/no question, yes the default; answerYes or answerNo.
    virtual int ask(const QString &text, MessageIcon icon, const QString &title) = 0;
    // What the run is foretold to break of the references of the site's pages, in a sentence;
    // empty where it breaks none or nobody looked.
    virtual QString brokenLinks() const { return QString(); }
    // The rename of altname to neuername is done, or refused with the failure in status. The
    // window shows refusals in its list alone; a terminal writes a line for every file.
    virtual void renamed(
        const QByteArray &altname, const QByteArray &neuername, const Status &status)
    {
        Q_UNUSED(altname);
        Q_UNUSED(neuername);
        Q_UNUSED(status);
    }
    // A refused rename left the file under neither name but nowNamed. The window lists it under
    // that name; a terminal says so.
    virtual void leftUnder(const QByteArray &altname, const QByteArray &nowNamed)
    {
        Q_UNUSED(altname);
        Q_UNUSED(nowNamed);
    }
};

} // namespace tarvolin
