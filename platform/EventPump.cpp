/*
 * Limits how often processEvents() runs by means of an elapsed timer.
 */
#include "platform/EventPump.h"

#include <QCoreApplication>

namespace platform {

EventPump::EventPump(First first)
{
    if (first == First::Waits)
        m_clock.start();
}

void EventPump::restart()
{
    m_clock.start();
}

void EventPump::operator()()
{
    // An invalid clock means RunsAtOnce before its first call.
    if (m_clock.isValid() && m_clock.elapsed() < kIntervalMs)
        return;
    QCoreApplication::processEvents();
    // Started after the events, so the time they took does not count towards the interval.
    m_clock.start();
}

} // namespace platform
