#pragma once
// How the core services reach the main window without depending on the window code (or on
// widgets): the program registers a provider at start-up; the window is created on first
// use. Core tells the window what changed; the window decides what that means for its menus.
#include "core/Export.h"

#include <QString>
#include <functional>

class VN_CORE_EXPORT MainWindowLink {
public:
    virtual ~MainWindowLink();
    // Item `index` of the language menu stands for that installed language; `current`
    // marks the language in use.
    virtual void setLanguageItem(int index, const QString &name, bool current);
    // Panel 1 is the counts panel of the status bar.
    virtual void setStatusText(int panel, const QString &text) = 0;
    // The login state changed: whole menus and tool buttons follow it (EnableMenus).
    virtual void applyLogin(bool loggedIn);
    // The permission level changed: items are shown by it, the side bar is redrawn
    // (ApplySecurity).
    virtual void applyRights(qint32 level);
    // Whether anybody can log in: File > Login/Logout is usable exactly then.
    virtual void setLoginAvailable(bool on);
};

VN_CORE_EXPORT void SetMainWindowProvider(std::function<MainWindowLink *()> provider);
// The main window, created through the provider on first use; nullptr without a provider.
VN_CORE_EXPORT MainWindowLink *MainWindow();
VN_CORE_EXPORT bool MainWindowExists();
// Forgets the current main window (after it was destroyed).
VN_CORE_EXPORT void ForgetMainWindow();
