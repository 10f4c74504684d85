/*
 * Carries SIGTERM out of the signal handler into the event loop over a socket pair shared through
 * g_pipe: the handler writes to end 0, and a notifier on end 1 leads to the Qt signal.
 */
#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

int g_pipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &c, 1);
}

} // namespace

TerminationSignal *TerminationSignal::instance()
{
    static TerminationSignal *one = new TerminationSignal;  // lives as long as the application
    return one;
}

TerminationSignal::TerminationSignal()
    : QObject(QCoreApplication::instance())
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;  // without the pair SIGTERM keeps its default action
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::readPipe);
    // Installed last, so the handler can't run before its descriptors exist.
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

void TerminationSignal::readPipe()
{
    char c = 0;
    // Takes one byte per activation; while more are waiting, the notifier fires again.
    [[maybe_unused]] const ssize_t n = ::read(g_pipe[1], &c, 1);
    emit terminateRequested();
}

} // namespace platform
