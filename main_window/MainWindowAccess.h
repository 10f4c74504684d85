#pragma once
// What the start-up needs of the main window and its neighbours.
#include <QString>

// Registers the main window with the core services (created on first use).
void InstallMainWindow();
// SIGTERM and the end of the desktop session shut the program down without asking.
void InstallShutdownSignals();
// True while any top-level window of the program is visible.
bool AnyWindowOpen();
// The check mark of Help > Show Tips at Startup.
void SetShowTipsCheck(bool on);
