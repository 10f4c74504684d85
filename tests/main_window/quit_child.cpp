// The program as main() runs it, with a scripted user for the tests of quitting while a
// transfer waits on the service (test_upload_movies runs it as a child process):
//   VN_QUIT_RUN=upload  Online Database > Upload
//   VN_QUIT_RUN=lookup  Movies > Add Movie, a title, Search Online
// A line "exit" on stdin chooses File > Exit (the parent sends it, or SIGTERM, once the
// service has the request it will not answer).
//   VN_QUIT_AWAY=1      the user turns to another program once the upload is done
// Every message box is answered Yes or OK and its text written to stdout.
#include "app/Startup.h"
#include "main_window/Forms.h"
#include "main_window/MDIMain.h"
#include "main_window/MainWindowAccess.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace {

template <typename T>
T *findWidget(const char *name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(name))
            if (auto *t = qobject_cast<T *>(w))
                return t;
    return nullptr;
}

void trigger(const char *action)
{
    if (MDIMain *m = MainForm())
        if (QAction *a = m->action(QString::fromLatin1(action)))
            a->trigger();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::nameApplication();
    const bool away = qEnvironmentVariableIsSet("VN_QUIT_AWAY");
    platform::MessageBox::setAnswerer([away](const platform::MsgRequest &r) {
        if (away && r.text == QLatin1String("Done With the upload!"))
            QApplication::setActiveWindow(nullptr);
        std::printf("asked: %s\n", qPrintable(QString(r.text).replace(QLatin1String("\r\n"), QLatin1String(" "))));
        std::fflush(stdout);
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0)
            input.setEnabled(false);
        else if (QByteArray(line, n).trimmed() == "exit")
            trigger("menuFileExit");
    });

    InstallMainWindow();
    Main({});
    if (!AnyWindowOpen())
        return 3;
    const QByteArray run = qgetenv("VN_QUIT_RUN");
    QTimer::singleShot(0, &app, [run] {
        if (run == "upload") {
            trigger("menuOnlineUpload");
        } else {
            trigger("menuMoviesAddMovie");
            auto *title = findWidget<QLineEdit>("txtTitle");
            auto *search = findWidget<QPushButton>("cmdSearchOnline");
            if (!title || !search) {
                std::printf("no record editor\n");
                QCoreApplication::exit(4);
                return;
            }
            title->setText(QStringLiteral("Wanted"));
            search->click();
        }
    });
    const int code = app.exec();
    std::printf("ended %d\n", code);
    return code;
}
