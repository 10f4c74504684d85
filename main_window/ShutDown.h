#pragma once
// The program's shut-down, owned by the main window: its close requests (the user's, asked to
// confirm, and the system's, not asked), the wait for a long operation, the quit question and
// the steps run once the program closes. It closes the window given to it; what else it needs
// of that window comes as steps.
#include <QString>
#include <QTimer>

#include <functional>

class QCloseEvent;
class QWidget;

class ShutDown {
public:
    // Who asks the window to close: the user (asked to confirm) or the system (SIGTERM,
    // the end of the desktop session), which is not asked.
    enum class CloseMode {
        User,
        System
    };

    // What the shut-down has the window do once the quit is confirmed.
    struct Steps {
        std::function<bool()> closeOtherWindows;  // false: a window stayed open
        std::function<void()> savePlacement;
        std::function<void()> compactRepair;
    };

    ShutDown(QWidget &window, Steps steps);

    // Close requests. A request that arrives while a long operation runs waits for it.
    void requestClose(CloseMode mode);
    bool closePending() const { return m_closePending; }
    void retryPendingClose();  // one tick of that wait
    bool done() const { return m_done; }
    // A shut-down that asks no questions is under way.
    bool closingUnasked() const { return m_inShutDown && m_mode == CloseMode::System; }
    // The program quits its event loop after the shut-down (tests leave it off).
    void setQuitAfterShutDown(bool on) { m_quitAfterShutDown = on; }
    // What the quit question says first: an upload the close request cancelled.
    void setQuitNotice(const QString &text) { m_quitNotice = text; }

    // The main window's close event: accepted once the shut-down has run.
    void closeEvent(QCloseEvent *e);

private:
    bool run(CloseMode mode);
    bool copyChangedMovies();

    QWidget &m_window;
    Steps m_steps;
    bool m_inShutDown = false;
    bool m_askingToQuit = false;            // the quit question is open
    bool m_systemCloseWhileAsking = false;  // the system asked to close meanwhile
    bool m_done = false;
    bool m_quitAfterShutDown = false;
    bool m_closePending = false;
    QString m_quitNotice;
    CloseMode m_nextCloseMode = CloseMode::User;
    CloseMode m_pendingMode = CloseMode::User;
    CloseMode m_mode = CloseMode::User;
    QTimer m_closeRetry;
};
