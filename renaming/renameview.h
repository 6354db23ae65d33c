#pragma once

#include "renamemode.h"

#include "platform/failure.h"
#include "platform/message.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarvolin {

class RunJournal;

// What a run is foretold to do to the references of the pages of the site its folder belongs
// to; nothing where it belongs to none.
struct LinkOutlook
{
    qsizetype broken = 0; // references it breaks
    qsizetype brokenPages = 0; // in so many pages
    QString notRead; // the pages not read, in a sentence; empty where every page was read
    // Whether the pages may be rewritten with the run: only where its undo can put them back.
    bool mendable = true;
};

// What a run did to those references once its renames are made, and what became of the pages
// where it rewrote them.
struct LinkReport
{
    qsizetype broken = 0; // references that miss their files now, after any rewriting
    qsizetype brokenPages = 0;
    qsizetype mended = 0; // references that find their files now that missed them before
    qsizetype rewritten = 0; // references rewritten
    qsizetype rewrittenPages = 0;
    QStringList pagesLeft; // pages that were to be rewritten and were not: "a.html (why)"
};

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
    // Adds a name to the failure list, which keeps its items sorted; why: the reason, a sentence,
    // which the list shows on hovering over it.
    virtual void addFailure(const QByteArray &name, const QString &why) = 0;
    // Reads the file list again from its folder.
    virtual void refreshFiles() = 0;
    // Modal box with one OK button; an empty title shows the program's name. A carriage return
    // in the text starts a new line.
    virtual void showMessage(const QString &text, MessageIcon icon, const QString &title) = 0;
    // Modal yes/no question, yes the default; answerYes or answerNo.
    virtual int ask(const QString &text, MessageIcon icon, const QString &title) = 0;
    // Modal question with "Ja", "Nein" and "Abbrechen", yes the default; answerYes, answerNo or
    // answerCancel (also for every other way the box goes).
    virtual int askYesNoCancel(const QString &text, MessageIcon icon, const QString &title)
    {
        return ask(text, icon, title);
    }
    // How the user undoes a run here, for the question before blank removal.
    virtual QString undoneBy() const { return QStringLiteral("Strg+Z"); }
    // What the run is foretold to do to the references of the site's pages; nothing where
    // nobody looked.
    virtual LinkOutlook linkOutlook() const { return {}; }
    // Once the run has made its renames, where linkOutlook foretold broken references: what the
    // renames did to them. rewrite: the pages are to be rewritten first, their old contents into
    // journal, so that the run's undo puts them back.
    virtual LinkReport afterRenames(bool rewrite, RunJournal &journal)
    {
        Q_UNUSED(rewrite);
        Q_UNUSED(journal);
        return {};
    }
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
