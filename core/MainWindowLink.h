#pragma once
// How the core services reach the main window without depending on the window code:
// the program registers a provider at start-up; the window is created on first use.
#include "core/Export.h"

#include <QString>
#include <functional>

class QMainWindow;
class QMdiArea;
class QMenu;

class VN_CORE_EXPORT MainWindowLink {
public:
    virtual ~MainWindowLink();
    virtual QMainWindow *window() = 0;
    virtual QMdiArea *mdiArea() = 0;
    // The language menu whose items stand for InstalledLanguages, in order.
    virtual QMenu *languageMenu() = 0;
    // Panel 1 is the counts panel of the status bar.
    virtual void setStatusText(int panel, const QString &text) = 0;
    // Rebuilds the side bar for the current PermissionLevel and login state.
    virtual void drawSideButtons() {}
};

VN_CORE_EXPORT void SetMainWindowProvider(std::function<MainWindowLink *()> provider);
// The main window, created through the provider on first use; nullptr without a provider.
VN_CORE_EXPORT MainWindowLink *MainWindow();
VN_CORE_EXPORT bool MainWindowExists();
// Forgets the current main window (after it was destroyed).
VN_CORE_EXPORT void ForgetMainWindow();
