#include "platform/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace platform {

QThreadPool *offThreadPool()
{
    // Each waiting caller holds one thread; waits nest only as deep as events start them.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

bool onWindowThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void waitWhileEventsRun(const std::function<QFuture<void>()> &start, const OffThreadWait &how)
{
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    bool ticking = false;
    const auto tick = [&] {
        if (!how.tick || ticking)
            return;
        ticking = true;
        how.tick();
        ticking = false;
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, tick);
    tick();
    QFuture<void> done = start();
    watcher.setFuture(done);
    timer.start(50);
    // Always entered, so that what was queued before the wait runs within it; a future
    // that has finished already tells the watcher so at once.
    loop.exec(how.input == OffThreadWait::Input::Waits ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    timer.stop();
    if (!done.isFinished() && how.stop)
        how.stop();
    done.waitForFinished();
}

OneAtATime::Turn OneAtATime::begin()
{
    if (m_running)
        return Turn(nullptr);
    m_running = true;
    return Turn(this);
}

OneAtATime::Turn::~Turn()
{
    if (m_of)
        m_of->m_running = false;
}

}  // namespace platform
