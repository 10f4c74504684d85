// The program's shut-down: close requests, the quit question and the steps run at the end.
#include "main_window/ShutDown.h"

#include "catalog/MovieStore.h"
#include "main_window/MDIMainDetail.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "widgets/WindowRoutines.h"
#include "main_window/frmUploadProgress.h"
#include "movie_lookup/LookupHttp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QScopeGuard>

#include <utility>

using namespace mdi_detail;

namespace {

// Closes the dialogs that keep a busy operation waiting, so that it can come to its end.
void closeModalWindows()
{
    for (int i = 0; i < 20; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible())
            return;  // it would not go
    }
}

}  // namespace

ShutDown::ShutDown(QWidget &window, Steps steps)
    : m_window(window), m_steps(std::move(steps))
{
    m_closeRetry.setInterval(100);
    QObject::connect(&m_closeRetry, &QTimer::timeout, &m_closeRetry, [this] { retryPendingClose(); });
}

void ShutDown::requestClose(CloseMode mode)
{
    if (m_inShutDown) {
        // The shut-down under way finishes on its own (a close from inside it would not
        // even reach closeEvent). The system does not wait for the quit question: it is
        // dismissed and the shut-down goes on whatever it answers.
        if (mode == CloseMode::System && m_askingToQuit) {
            m_systemCloseWhileAsking = true;
            closeModalWindows();
        }
        return;
    }
    m_nextCloseMode = mode;
    m_window.close();
}

void ShutDown::retryPendingClose()
{
    if (!m_closePending)
        return;
    if (G().ProgramStatus == peWorking) {
        LookupHttp::cancelAll();  // one that started since the request
        if (m_pendingMode == CloseMode::System)
            closeModalWindows();
        return;
    }
    m_closePending = false;
    m_closeRetry.stop();
    requestClose(m_pendingMode);
}

void ShutDown::closeEvent(QCloseEvent *e)
{
    const CloseMode mode = std::exchange(m_nextCloseMode, CloseMode::User);
    if (m_done) {
        e->accept();
        return;
    }
    if (m_inShutDown) {
        // The shut-down under way finishes on its own.
        e->ignore();
        return;
    }
    if (G().ProgramStatus == peWorking) {
        // A long operation is running (it lets events through): close when it is done.
        e->ignore();
        if (!m_closePending || mode == CloseMode::System)
            m_pendingMode = mode;
        m_closePending = true;
        m_closeRetry.start();
        // A close never waits on the movie data service: a running exchange (an upload, a
        // lookup) is cancelled as its Cancel button would, and the upload keeps what it sent marked.
        if (auto *upload = qobject_cast<frmUploadProgress *>(LoadedForm(QStringLiteral("frmUploadProgress"))))
            upload->cancel();
        LookupHttp::cancelAll();
        // The system does not wait for questions to be answered.
        if (m_pendingMode == CloseMode::System)
            closeModalWindows();
        return;
    }
    if (run(mode)) {
        e->accept();
        // Exit, not quit: quit would stay in the event loop while any window refused to close
        // (a wait that is still ending beneath the shut-down).
        if (m_quitAfterShutDown)
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    } else {
        e->ignore();
    }
}

bool ShutDown::run(CloseMode mode)
{
    m_inShutDown = true;
    m_mode = mode;
    const auto done = qScopeGuard([this] { m_inShutDown = false; });
    GlobalState &g = G();
    const QString proc = QStringLiteral("MDIForm_QueryUnload");

    g.ProgramStatus = pePendingClose;
    const QString notice = std::exchange(m_quitNotice, {});
    if (mode == CloseMode::User) {
        m_systemCloseWhileAsking = false;
        m_askingToQuit = true;
        const QString question = QStringLiteral("Are you sure you want to quit?");
        const MsgAnswer answer = ask(notice.isEmpty() ? question : notice + QStringLiteral("\r\n\r\n") + question,
                                     QStringLiteral("Vondrel - Quit"), MsgIcon::Information, MsgButtons::YesNo);
        m_askingToQuit = false;
        if (answer != MsgAnswer::Yes && !m_systemCloseWhileAsking) {
            g.ProgramStatus = peReady;
            return false;
        }
    }
    g.ProgramStatus = peClosing;

    // From here every step runs, whatever the one before it did.
    guarded(proc, [] { LookupHttp::cancelAll(); });
    guarded(proc, [this] {
        if (!m_steps.closeOtherWindows())
            RecordLog(QStringLiteral("MDIMain"), QStringLiteral("MDIForm_QueryUnload"),
                      QStringLiteral("A window did not close at shut-down."), LogLevel::Warning);
    });
    guarded(proc, [] { RecordLog(QString(), QString(), QStringLiteral("Program Shutdown..."), LogLevel::Information); });
    guarded(proc, [this] { copyChangedMovies(); });
    if (g.RmbrWndPos)
        guarded(proc, [this] { m_steps.savePlacement(); });
    if (g.CompactRepairStartup)
        guarded(proc, [this] { m_steps.compactRepair(); });
    g.ProgramStatus = peClosingForceTerminate;
    guarded(proc, [] { ReleaseGlobals(); });
    MarkFormLoaded(&m_window, false);
    m_done = true;
    return true;
}

bool ShutDown::copyChangedMovies()
{
    const GlobalState &g = G();
    if (!g.StartTime.isValid())
        return false;  // without a start time every row would count as changed
    const auto copied = catalog::CopyChangedMovies(g.CatalogConnectString, g.StartTime);
    if (!copied.ok()) {
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("MDIForm_QueryUnload"), copied.error, LogLevel::Error);
        return false;
    }
    return true;
}
