#include "app/Startup.h"
#include "main_window/MainWindowAccess.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vondrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vondrel"));
    // Ties the windows to the installed menu entry "vondrel.desktop" and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("vondrel"));

    InstallMainWindow();
    QStringList args = QApplication::arguments();
    args.removeFirst();
    Main(args);

    if (!AnyWindowOpen())
        return 0;
    return app.exec();
}
