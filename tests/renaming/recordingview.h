#pragma once

#include "renaming/renameview.h"
#include "support/fixedclock.h"

#include <QStringList>

#include <deque>
#include <map>
#include <vector>

namespace tarvolin::test {

// A RenameView that shows a fixed file list and writes down everything the run asks of the
// window, in order, as a person would have seen it.
class RecordingView : public RenameView
{
public:
    std::vector<QByteArray> files;
    RenameMode mode = RenameMode::optklein;
    std::deque<int> answers; // for ask(), in order
    QStringList events;
    std::vector<QByteArray> failures; // the failure list, kept sorted by bytes
    std::map<QByteArray, QString> reasons; // why each name of the failure list is there

    qsizetype fileCount() const override { return qsizetype(files.size()); }
    QByteArray fileName(qsizetype k) const override { return files.at(size_t(k)); }
    RenameMode chosenMode() const override { return mode; }
    void setProgress(const QString &caption) override
    {
        progress = caption;
        ++progressUpdates;
    }
    void clearFailures() override
    {
        failures.clear();
        events << QStringLiteral("clearFailures");
    }
    void addFailure(const QByteArray &name, const QString &why) override
    {
        failures.insert(std::lower_bound(failures.begin(), failures.end(), name), name);
        reasons[name] = why;
        events << QStringLiteral("addFailure ") + QString::fromUtf8(name);
    }
    void refreshFiles() override { events << QStringLiteral("refreshFiles"); }
    void leftUnder(const QByteArray &altname, const QByteArray &nowNamed) override
    {
        events << QStringLiteral("leftUnder ") + QString::fromUtf8(altname) + QStringLiteral(" ")
                + QString::fromUtf8(nowNamed);
    }
    void showMessage(const QString &text, MessageIcon icon, const QString &title) override
    {
        events << box(QStringLiteral("message"), text, icon, title);
    }
    int ask(const QString &text, MessageIcon icon, const QString &title) override
    {
        events << box(QStringLiteral("ask"), text, icon, title);
        const int answer = answers.empty() ? answerYes : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        return answer;
    }

    int askYesNoCancel(const QString &text, MessageIcon icon, const QString &title) override
    {
        events << box(QStringLiteral("askYesNoCancel"), text, icon, title);
        const int answer = answers.empty() ? answerYes : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        return answer;
    }
    LinkOutlook linkOutlook() const override { return outlook; }
    LinkReport afterRenames(bool rewrite, RunJournal &) override
    {
        events << (rewrite ? QStringLiteral("afterRenames, pages rewritten")
                           : QStringLiteral("afterRenames"));
        return {};
    }

    LinkOutlook outlook; // what the run is foretold to do to the site's references
    QString progress; // the caption of the progress label
    int progressUpdates = 0;

private:
    static QString box(
        const QString &kind, const QString &text, MessageIcon icon, const QString &title)
    {
        // Indexed by the value of icon, so the order must match MessageIcon.
        static const char *const icons[] = { "none", "information", "stop" };
        QString shown = text;
        // Makes line breaks visible: "a\rb" is recorded as "a|b".
        shown.replace(u'\r', u'|');
        return kind + u'[' + QLatin1String(icons[int(icon)]) + u'|' + title + QStringLiteral("] ")
            + shown;
    }
};

} // namespace tarvolin::test
