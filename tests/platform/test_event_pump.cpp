#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

using platform::EventPump;

// Work that reports back as soon as it starts (a report brought up to date) relies on the
// first call delivering what is queued, without waiting out the interval.
TEST(EventPump, RunsAtOnceDeliversQueuedEventsOnTheFirstCall)
{
    bool delivered = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    EventPump pump(EventPump::First::RunsAtOnce);
    pump();
    EXPECT_TRUE(delivered);
    QCoreApplication::processEvents();
}
