#pragma once

#include "links/site.h"

#include <QByteArray>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace tarvolin {

// Reads the pages of a site on a thread of its own, so that no page (however large, deep or
// slow its store) keeps the window from showing or answering. One read counts at a time: a new
// one tells the one under way to stop, and what a read stopped or overtaken found is never
// handed back. Nothing of the window is touched off its thread: the site comes back by a queued
// call and is told by siteRead there.
class SiteReader : public QObject
{
    Q_OBJECT

public:
    explicit SiteReader(QObject *parent = nullptr);
    ~SiteReader() override;

    // Reads the site whose root is root (ending with the separator), instead of any before.
    void read(const QByteArray &root);
    // Stops the read under way; nothing more is handed back.
    void cancel();
    // Whether a read is under way that siteRead has not told yet.
    bool reading() const { return m_reading; }
    // Until the read under way is told, with the window's events handled meanwhile (but for the
    // user's input); also ends when the program is told to quit.
    void waitForSite();

Q_SIGNALS:
    // The newest read is done: its site, or null where the site could not be read (a tree too
    // large, a root that went away).
    void siteRead(const QByteArray &root, const std::shared_ptr<const SiteLinks> &site);

private:
    void deliver(quint64 request, const QByteArray &root, std::shared_ptr<const SiteLinks> site);

    QThread m_thread;
    QObject *m_worker; // lives on m_thread, which deletes it
    quint64 m_request = 0;
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_reading = false;
};

} // namespace tarvolin
