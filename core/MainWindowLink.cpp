/*
 * Keeps the pointer to the main window, which MainWindow() fetches from the registered provider on
 * first use and MainWindowExists() merely tests.
 */
#include "core/MainWindowLink.h"

namespace {
std::function<MainWindowLink *()> &provider()
{
    static std::function<MainWindowLink *()> p;
    return p;
}
MainWindowLink *g_main = nullptr;
} // namespace

MainWindowLink::~MainWindowLink()
{
    // Destroying some other window leaves the pointer alone.
    if (g_main == this)
        g_main = nullptr;
}

void MainWindowLink::setLanguageItem(int, const QString &, bool) {}
void MainWindowLink::applyLogin(bool) {}
void MainWindowLink::applyRights(qint32) {}
void MainWindowLink::setLoginAvailable(bool) {}

void SetMainWindowProvider(std::function<MainWindowLink *()> p)
{
    provider() = std::move(p);
}

MainWindowLink *MainWindow()
{
    // A provider that returned nullptr is asked again on the next call.
    if (!g_main && provider())
        g_main = provider()();
    return g_main;
}

bool MainWindowExists()
{
    return g_main != nullptr;
}

void ForgetMainWindow()
{
    g_main = nullptr;
}
