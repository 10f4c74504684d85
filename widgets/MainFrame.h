#pragma once
// The main window as the window routines see it: the top-level window and the area that
// holds the working windows. The main window implements this beside MainWindowLink; the
// accessors find it through the core's provider (and so create it on first use).
#include "widgets/Export.h"

class QMainWindow;
class QMdiArea;

class VN_WIDGETS_EXPORT MainFrame {
public:
    virtual ~MainFrame();
    virtual QMainWindow *window() = 0;
    virtual QMdiArea *mdiArea() = 0;
};

// The main window, created on first use; nullptr when the program has none (a tool, a test).
MainFrame *MainWindowFrame();
VN_WIDGETS_EXPORT QMainWindow *MainWindowWidget();
VN_WIDGETS_EXPORT QMdiArea *MainWindowArea();
// The same, but never creating the main window.
QMainWindow *ExistingMainWindowWidget();
