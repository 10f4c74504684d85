/*
 * Casts the core's main window across to MainFrame, a base unrelated to MainWindowLink, hence
 * dynamic_cast; a null result passes through each accessor as nullptr.
 */
#include "widgets/MainFrame.h"

#include "core/MainWindowLink.h"

MainFrame::~MainFrame() = default;

MainFrame *MainWindowFrame()
{
    return dynamic_cast<MainFrame *>(MainWindow());
}

QMainWindow *MainWindowWidget()
{
    MainFrame *f = MainWindowFrame();
    return f ? f->window() : nullptr;
}

QMdiArea *MainWindowArea()
{
    MainFrame *f = MainWindowFrame();
    return f ? f->mdiArea() : nullptr;
}

QMainWindow *ExistingMainWindowWidget()
{
    return MainWindowExists() ? MainWindowWidget() : nullptr;
}
