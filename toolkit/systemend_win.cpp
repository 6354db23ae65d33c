#include "systemend.h"

#include "platform/systemend.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace tarvolin {
namespace {

// Log-off and shutdown ask every top-level window with WM_QUERYENDSESSION first; the answer is
// yes, and the window closes as the system asks.
class EndSessionFilter final : public QAbstractNativeEventFilter
{
public:
    explicit EndSessionFilter(SystemEnd &end)
        : m_end(end)
    { }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *result) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_QUERYENDSESSION) {
            return false;
        }
        if (!m_asked) {
            m_asked = true;
            Q_EMIT m_end.requested();
        }
        *result = TRUE;
        return true;
    }

private:
    SystemEnd &m_end;
    bool m_asked = false;
};

EndSessionFilter *filter = nullptr;

} // namespace

SystemEnd::SystemEnd(QObject *parent)
    : QObject(parent)
{
    filter = new EndSessionFilter(*this);
    QCoreApplication::instance()->installNativeEventFilter(filter);
    watchSystemEnd();
}

SystemEnd::~SystemEnd()
{
    unwatchSystemEnd();
    QCoreApplication::instance()->removeNativeEventFilter(filter);
    delete filter;
    filter = nullptr;
}

} // namespace tarvolin
