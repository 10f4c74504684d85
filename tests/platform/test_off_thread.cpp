#include "platform/OffThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using platform::OffThreadWait;
using platform::OneAtATime;
using platform::RunOffThread;

// The work runs on another thread and its answer comes back as a return value, while the
// window's thread goes on delivering what is queued: here the event that lets the work end.
TEST(RunOffThread, ReturnsTheAnswerWhileTheWindowThreadRunsItsEvents)
{
    QSemaphore released;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&released] { released.release(); }, Qt::QueuedConnection);
    QThread *ranOn = nullptr;
    const auto answer = RunOffThread([&] {
        ranOn = QThread::currentThread();
        released.acquire();                // only an event run meanwhile can end this
        return std::make_unique<int>(42);  // a result that can only be moved
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, 42);
    EXPECT_NE(ranOn, QThread::currentThread());
}

TEST(RunOffThread, PassesOnWhatTheWorkThrows)
{
    EXPECT_THROW(RunOffThread([]() -> int { throw std::runtime_error("disk full"); }), std::runtime_error);
    EXPECT_THROW(RunOffThread([] { throw std::runtime_error("disk full"); }), std::runtime_error);
}

// Away from the window's thread there are no events to keep moving: the work runs in place.
TEST(RunOffThread, RunsInPlaceOffTheWindowThread)
{
    QThread *caller = nullptr, *ranOn = nullptr;
    std::unique_ptr<QThread> t(QThread::create([&] {
        caller = QThread::currentThread();
        RunOffThread([&] { ranOn = QThread::currentThread(); });
    }));
    t->start();
    t->wait();
    EXPECT_EQ(ranOn, caller);
}

// The tick runs at once (a progress shown before the first interval) and again while the
// work runs; a tick that itself waits is not entered again from within.
TEST(RunOffThread, TicksAtOnceAndWhileWaitingWithoutReentry)
{
    std::atomic<int> ticks{0};
    int depth = 0, deepest = 0;
    QSemaphore enough;
    OffThreadWait how;
    how.tick = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (++ticks == 3)
            enough.release();
        QCoreApplication::processEvents();  // lets timer events in while the tick runs
        --depth;
    };
    RunOffThread(
        [&] {
            EXPECT_GE(ticks.load(), 1);  // the first ran before the wait began
            enough.acquire();
        },
        how);
    EXPECT_GE(ticks.load(), 3);
    EXPECT_EQ(deepest, 1);
}

// A wait started by an event during another wait (a second window's job) ends too, and the
// first one's answer is not lost by it.
TEST(RunOffThread, NestedWaitsBothEnd)
{
    int inner = 0;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&inner] { inner = RunOffThread([] { return 2; }); }, Qt::QueuedConnection);
    const int outer = RunOffThread([&] {
        QThread::msleep(100);
        return 1;
    });
    EXPECT_EQ(outer, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(inner, 2);
}

TEST(OneAtATime, ASecondTurnWhileOneRunsIsRefused)
{
    OneAtATime kind;
    {
        const OneAtATime::Turn first = kind.begin();
        EXPECT_TRUE(first);
        EXPECT_TRUE(kind.running());
        const OneAtATime::Turn second = kind.begin();
        EXPECT_FALSE(second);
        EXPECT_TRUE(kind.running());  // the refused one does not end the first
    }
    EXPECT_FALSE(kind.running());
    EXPECT_TRUE(kind.begin());
}
