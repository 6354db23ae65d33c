#pragma once

#include "renaming/renameview.h"

#include <vector>

namespace tarvolin::bench {

// A RenameView that does nothing beyond giving the names and the mode: what is left of a run
// is the program's own work and the system calls.
class StillView final : public RenameView
{
public:
    StillView(std::vector<QByteArray> names, RenameMode mode)
        : m_names(std::move(names))
        , m_mode(mode)
    { }

    qsizetype fileCount() const override { return qsizetype(m_names.size()); }
    QByteArray fileName(qsizetype k) const override { return m_names[size_t(k)]; }
    RenameMode chosenMode() const override { return m_mode; }
    void setProgress(const QString &) override { }
    void clearFailures() override { }
    void addFailure(const QByteArray &, const QString &) override { ++m_failures; }
    void refreshFiles() override { }
    void showMessage(const QString &, MessageIcon, const QString &) override { }
    int ask(const QString &, MessageIcon, const QString &) override { return answerYes; }

    qsizetype failures() const { return m_failures; }

private:
    std::vector<QByteArray> m_names;
    RenameMode m_mode;
    qsizetype m_failures = 0;
};

} // namespace tarvolin::bench
