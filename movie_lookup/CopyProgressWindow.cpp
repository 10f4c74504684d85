/*
 * Turns the progress reports of a file copy into a window that appears late or not at all. The
 * constructor starts a clock and hands report to the watch as its callback; report makes the
 * window once the delay has passed, then moves the bar and reads the Cancel state.
 */
#include "movie_lookup/CopyProgressWindow.h"

#include "movie_lookup/frmLookupProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>

namespace {

constexpr int kShowAfterMs = 1000;
int showAfterMs = kShowAfterMs;

std::function<void(frmLookupProgress *)> &shownHook()
{
    static std::function<void(frmLookupProgress *)> hook;
    return hook;
}

}  // namespace

CopyProgressWindow::CopyProgressWindow(const QString &file, QWidget *parent)
    : m_file(file), m_parent(parent), m_watch([this](qint64 copied, qint64 total) { return report(copied, total); })
{
    m_clock.start();
}

CopyProgressWindow::~CopyProgressWindow() = default;

void CopyProgressWindow::setShowAfterForTests(int milliseconds)
{
    showAfterMs = milliseconds < 0 ? kShowAfterMs : milliseconds;
}

void CopyProgressWindow::setOnShownForTests(std::function<void(frmLookupProgress *)> shown)
{
    shownHook() = std::move(shown);
}

// Gives false once Cancel was pressed and true otherwise, also as long as no window exists. The
// bar runs from 0 to 1000: 300 of 1200 bytes give 250, 1500 of 1200 give a full 1000, and a total
// of 0 leaves it at 0.
bool CopyProgressWindow::report(qint64 copied, qint64 total)
{
    if (!m_window && m_clock.elapsed() >= showAfterMs) {
        m_window = std::make_unique<frmLookupProgress>(
            QStringLiteral("Copying \"%1\" for reading...").arg(QDir::toNativeSeparators(m_file)), m_parent);
        m_window->setWindowTitle(QStringLiteral("Vondrel - Copying"));
        m_window->pb->setRange(0, 1000);
        m_window->pb->setAccessibleName(QStringLiteral("Copy progress"));
        m_window->show();
        if (shownHook())
            shownHook()(m_window.get());
    }
    if (!m_window)
        return true;
    // A log that grows meanwhile is copied past the size it had at the start.
    m_window->pb->setValue(total > 0 ? int(std::min<qint64>(copied, total) * 1000 / total) : 0);
    // Cancel is pressed here; the window, modal, keeps input from the others.
    QCoreApplication::processEvents();
    return !m_window->cancelled();
}
