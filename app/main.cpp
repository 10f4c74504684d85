#include "app/Startup.h"
#include "main_window/MainWindowAccess.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vondrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vondrel"));

    InstallMainWindow();
    QStringList args = QApplication::arguments();
    args.removeFirst();
    Main(args);

    if (!AnyWindowOpen())
        return 0;
    return app.exec();
}
