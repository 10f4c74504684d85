// The desktop tests' main: they need an X server with XTest and a window manager. Without
// them (a plain ctest with no display) every case is skipped with a note; with
// VN_DESKTOP_REQUIRED set (scripts/test) a missing desktop is a failure instead.
#include "core/PasswordStore.h"
#include "tests/desktop/Desktop.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window manager announces itself on the root window; give one that is starting a moment.
bool windowManagerRuns()
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool found = false;
    QElapsedTimer t;
    t.start();
    while (!found && t.elapsed() < 10000) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                               &data) == Success &&
            items == 1)
            found = true;
        if (data)
            XFree(data);
        if (!found)
            QThread::msleep(50);
    }
    XCloseDisplay(d);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || QByteArray(argv[i]).startsWith("--gtest_list_tests");
    QString &missing = vntest::DesktopMissing();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        missing = QStringLiteral("no X display (DISPLAY is not set): the desktop tests run under Xvfb with openbox "
                                 "from scripts/test, or by hand as the README says");
    else if (!listing && !vntest::XInput::open())
        missing = QStringLiteral("the X display %1 cannot be opened or has no XTest extension")
                      .arg(qEnvironmentVariable("DISPLAY"));
    else if (!listing && !windowManagerRuns())
        missing = QStringLiteral("no window manager runs on the X display %1").arg(qEnvironmentVariable("DISPLAY"));
    if (listing && missing.isEmpty())
        missing = QStringLiteral("listing only");
    if (!missing.isEmpty() && !listing && qEnvironmentVariableIsSet("VN_DESKTOP_REQUIRED")) {
        fprintf(stderr, "desktop tests: %s\n", qPrintable(missing));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", missing.isEmpty() ? QByteArray("xcb") : QByteArray("offscreen"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    UseLowPasswordHashLimitsForTests(true);
    vntest::UseTestUrlLauncher();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    vntest::XInput::close();
    return rc;
}
