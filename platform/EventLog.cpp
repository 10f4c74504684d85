/*
 * Sends one line to syslog as UTF-8, mapping the numeric level to a priority and opening and
 * closing the log around each message.
 */
#include "platform/EventLog.h"

#include <syslog.h>

namespace platform {

void writeEventLog(int level, const QString &line)
{
    int prio = LOG_NOTICE;
    switch (level) {
    case 1: prio = LOG_ERR; break;
    case 2: prio = LOG_WARNING; break;
    case 4: prio = LOG_INFO; break;
    default: break;
    }
    const QByteArray text = line.toUtf8();
    openlog("Vondrel", LOG_PID, LOG_USER);
    // Passed through "%s" so that a percent sign in the text is logged as it stands.
    syslog(prio, "%s", text.constData());
    closelog();
}

} // namespace platform
