#pragma once

#include <QObject>

class QSocketNotifier;

namespace tarvolin {

// Tells when the system ends the program by SIGTERM, SIGHUP or SIGINT, so that the window can
// close without asking.
class SystemEnd : public QObject
{
    Q_OBJECT

public:
    explicit SystemEnd(QObject *parent = nullptr);
    ~SystemEnd() override;

Q_SIGNALS:
    void requested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tarvolin
