#pragma once
// SIGTERM as a Qt signal: the handler only writes a byte into a socket pair (all a signal
// handler may safely do); the event loop reads it and emits terminateRequested().
#include "platform/Export.h"

#include <QObject>

class QSocketNotifier;

namespace platform {

class VN_PLATFORM_EXPORT TerminationSignal : public QObject {
    Q_OBJECT
public:
    // The one instance; the first call installs the handler (needs a running application).
    static TerminationSignal *instance();

signals:
    void terminateRequested();

private:
    TerminationSignal();
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
