/*
 * Runs each read on a worker thread and brings the result back by a queued call, so the worker
 * changes no member itself. Each read has its own stop flag, which the worker polls, and its own
 * number, which deliver checks against the newest.
 */
#include "sitereader.h"

#include "links/linkforecast.h"
#include "platform/systemend.h"

#include <QEventLoop>

namespace tarvolin {

SiteReader::SiteReader(QObject *parent)
    : QObject(parent)
    , m_worker(new QObject)
{
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("Seiten lesen"));
    m_thread.start();
}

SiteReader::~SiteReader()
{
    cancel();
    // quit takes effect only once the running read returns, hence the cancel first.
    m_thread.quit();
    // The read under way stops within one part of a page.
    m_thread.wait();
}

void SiteReader::read(const QByteArray &root)
{
    cancel();
    // A fresh flag for each read: setting one shared flag back to false would revive a read just
    // told to stop.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    const quint64 request = ++m_request;
    m_reading = true;
    QMetaObject::invokeMethod(
        m_worker,
        [this, root, stop, request] {
            if (stop->load()) {
                // Overtaken before it began.
                return;
            }
            SiteReading reading;
            reading.maxEntries = maxSiteEntries;
            reading.stop = [stop] { return stop->load() || systemEndRequested(); };
            Result<SiteLinks> site = readSiteLinks(root, reading);
            std::shared_ptr<const SiteLinks> read
                = site ? std::make_shared<const SiteLinks>(std::move(site).value()) : nullptr;
            QMetaObject::invokeMethod(
                this, [this, request, root, read] { deliver(request, root, read); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SiteReader::cancel()
{
    if (m_stop) {
        m_stop->store(true);
        m_stop.reset();
    }
    m_reading = false;
}

void SiteReader::waitForSite()
{
    if (!m_reading) {
        return;
    }
    QEventLoop loop;
    connect(this, &SiteReader::siteRead, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void SiteReader::deliver(
    quint64 request, const QByteArray &root, std::shared_ptr<const SiteLinks> site)
{
    // The number rules out an overtaken read, m_reading a cancelled one, as cancel leaves the
    // number alone.
    if (request != m_request || !m_reading) {
        return;
    }
    // Cleared before the signal, so that slots see reading() as false and may start a new read.
    m_reading = false;
    m_stop.reset();
    Q_EMIT siteRead(root, site);
}

} // namespace tarvolin
