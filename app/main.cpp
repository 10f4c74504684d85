/*
 * Creates and names the Qt application before Main runs, then enters the event loop only if
 * start-up left a window open.
 */
#include "app/Startup.h"
#include "main_window/MainWindowAccess.h"
#include "platform/Application.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::nameApplication();

    InstallMainWindow();
    QStringList args = QApplication::arguments();
    args.removeFirst();
    Main(args);

    if (!AnyWindowOpen())
        return 0;
    return app.exec();
}
