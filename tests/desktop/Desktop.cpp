/*
 * Drives the program through the X server as a user's mouse and keyboard would, and answers the
 * message boxes it shows. Input goes out with XTest on a connection of its own and reaches the
 * program as ordinary X events; an event filter on the application notes their arrival in
 * g_buttons and g_probeSeen. The waits rest on those two, so XInput::open must have succeeded and
 * DesktopTest::SetUp must have installed the filter before input is sent. A timer in DesktopTest
 * looks for modal message boxes and clicks them.
 */
#include "tests/desktop/Desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
// Xlib names events with macros that Qt uses as enum values.
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

namespace vntest {

QString &DesktopMissing()
{
    static QString why;
    return why;
}

namespace {

Display *g_display = nullptr;
KeyCode g_probeCode = 0;
bool g_probeSeen = false;
int g_buttons = 0;  // mouse button presses and releases the program has been given

// The probe is a key the program binds to nothing; it is taken out before any widget sees it.
class ProbeFilter : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Counted once, at the window that gets them.
        if (e->spontaneous() && o->isWindowType() &&
            (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
             e->type() == QEvent::MouseButtonDblClick))
            ++g_buttons;
        // ShortcutOverride is taken as well, since Qt sends it ahead of a key press to ask the
        // focus widget about shortcuts.
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride) {
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_F35) {
                if (e->type() == QEvent::KeyRelease)
                    g_probeSeen = true;
                return true;
            }
        }
        return false;
    }
};

// The probe's key: F35 put on a key code the server's map leaves free.
KeyCode probeCode(Display *d)
{
    if (KeyCode c = XKeysymToKeycode(d, XK_F35))
        return c;
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d, &lo, &hi);
    KeySym *map = XGetKeyboardMapping(d, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    KeyCode free = 0;
    for (int k = hi; k >= lo && !free; --k) {
        bool empty = true;
        // Each key code has per entries in a row: with lo 8 and per 7, code 10 owns entries 14 to
        // 20. It is free only when all of them are NoSymbol.
        for (int i = 0; i < per; ++i)
            empty = empty && map[(k - lo) * per + i] == NoSymbol;
        if (empty)
            free = static_cast<KeyCode>(k);
    }
    XFree(map);
    if (!free)
        return 0;
    KeySym sym = XK_F35;
    XChangeKeyboardMapping(d, free, 1, &sym, 1);
    // XSync waits until the server has carried out the change, so the code means F35 before it is
    // used.
    XSync(d, False);
    return free;
}

// Gives the unshifted symbol: Key_C is two past Key_A and becomes XK_a + 2, which is XK_c. A
// capital needs Shift from the caller.
KeySym keySym(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return XK_a + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return XK_0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return XK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_Period: return XK_period;
    case Qt::Key_Comma: return XK_comma;
    case Qt::Key_Minus: return XK_minus;
    case Qt::Key_Colon: return XK_colon;
    case Qt::Key_Slash: return XK_slash;
    default: return NoSymbol;
    }
}

void sendKey(KeySym sym, bool down)
{
    // The symbol only selects a physical key and its shift level is lost here, so modifiers must
    // be sent as keys of their own.
    const KeyCode code = XKeysymToKeycode(g_display, sym);
    if (!code) {
        ADD_FAILURE() << "no key code for key sym " << sym;
        return;
    }
    XTestFakeKeyEvent(g_display, code, down ? True : False, CurrentTime);
}

// Modifiers go down before the key and up after it, as for Alt+T: Alt down, T down, T up, Alt up.
// Xlib buffers the requests, so the flush sends them off.
void chord(KeySym sym, Qt::KeyboardModifiers mods)
{
    const std::pair<Qt::KeyboardModifier, KeySym> held[] = {
        {Qt::ControlModifier, XK_Control_L}, {Qt::AltModifier, XK_Alt_L}, {Qt::ShiftModifier, XK_Shift_L}};
    for (const auto &[m, s] : held)
        if (mods & m)
            sendKey(s, true);
    sendKey(sym, true);
    sendKey(sym, false);
    for (const auto &[m, s] : held)
        if (mods & m)
            sendKey(s, false);
    XFlush(g_display);
}

QPoint globalOf(QWidget *w, QPoint local)
{
    // A negative x, as in the default point (-1, -1), stands for the middle of the widget.
    if (local.x() < 0)
        local = w->rect().center();
    return w->mapToGlobal(local);
}

} // namespace

bool XInput::open()
{
    if (g_display)
        return true;
    g_display = XOpenDisplay(nullptr);
    if (!g_display)
        return false;
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(g_display, &ev, &err, &major, &minor)) {
        // Closing also clears g_display; left set, it would make the next open() return true at
        // once.
        close();
        return false;
    }
    g_probeCode = probeCode(g_display);
    return g_probeCode != 0;
}

void XInput::close()
{
    if (g_display)
        XCloseDisplay(g_display);
    g_display = nullptr;
}

void XInput::moveTo(QPoint global)
{
    XTestFakeMotionEvent(g_display, -1, global.x(), global.y(), CurrentTime);
    XFlush(g_display);
    settle();
}

// The window manager may hold a press (to raise or focus the window) and hand it on later
// than keys sent after it: the buttons are waited for on their own.
void waitForButtons(int before, int count)
{
    // The count before is read ahead of sending: with 4 so far, a click waits for 6. After three
    // seconds the wait ends without recording a failure.
    WaitFor([before, count] { return g_buttons >= before + count; }, 3000);
    XInput::settle();
}

void XInput::press(QWidget *w, QPoint local, int button)
{
    const QPoint at = globalOf(w, local);
    const int before = g_buttons;
    XTestFakeMotionEvent(g_display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(g_display, static_cast<unsigned>(button), True, CurrentTime);
    XFlush(g_display);
    waitForButtons(before, 1);
}

void XInput::release(int button)
{
    const int before = g_buttons;
    XTestFakeButtonEvent(g_display, static_cast<unsigned>(button), False, CurrentTime);
    XFlush(g_display);
    waitForButtons(before, 1);
}

// Press and release are both on their way before the wait, so a press that starts an event loop of
// its own, such as a popup's, still gets its release.
void XInput::click(QWidget *w, QPoint local, int button)
{
    const QPoint at = globalOf(w, local);
    const int before = g_buttons;
    XTestFakeMotionEvent(g_display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(g_display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(g_display, static_cast<unsigned>(button), False, CurrentTime);
    XFlush(g_display);
    waitForButtons(before, 2);
}

void XInput::key(const QString &sequence)
{
    const QKeySequence seq(sequence);
    if (seq.isEmpty()) {
        ADD_FAILURE() << "not a key: " << sequence.toStdString();
        return;
    }
    const QKeyCombination k = seq[0];
    const KeySym sym = keySym(k.key());
    if (sym == NoSymbol) {
        ADD_FAILURE() << "no X key for " << sequence.toStdString();
        return;
    }
    Qt::KeyboardModifiers mods = k.keyboardModifiers();
    if (k.key() == Qt::Key_Backtab)
        mods |= Qt::ShiftModifier;
    chord(sym, mods);
    settle();
}

// Each character is a chord of its own, Ann being Shift+A, N, N, with one wait at the end. A
// character with no key here records a failure and the rest is still typed.
void XInput::type(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const KeySym punctuation = u == ' '   ? XK_space
                                   : u == '.' ? XK_period
                                   : u == ',' ? XK_comma
                                   : u == '-' ? XK_minus
                                              : NoSymbol;
        if (u >= 'A' && u <= 'Z')
            chord(XK_a + (u - 'A'), Qt::ShiftModifier);
        else if (u >= 'a' && u <= 'z')
            chord(XK_a + (u - 'a'), Qt::NoModifier);
        else if (u >= '0' && u <= '9')
            chord(XK_0 + (u - '0'), Qt::NoModifier);
        else if (punctuation != NoSymbol)
            chord(punctuation, Qt::NoModifier);
        else
            ADD_FAILURE() << "cannot type " << u;
    }
    settle();
}

void XInput::settle()
{
    // Events from the server reach the program in the order sent: once the probe is back,
    // everything before it has been handled.
    g_probeSeen = false;
    XTestFakeKeyEvent(g_display, g_probeCode, True, CurrentTime);
    XTestFakeKeyEvent(g_display, g_probeCode, False, CurrentTime);
    XFlush(g_display);
    // A probe that does not come back within three seconds ends the wait without a failure.
    WaitFor([] { return g_probeSeen; }, 3000);
    QCoreApplication::processEvents();
}

// The condition is tested before the clock, so one that holds already returns true with no events
// handled, and one met in the last round still counts.
bool WaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents leaves deferred deletions alone, so objects dropped with deleteLater()
        // could otherwise live on through the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void DesktopTest::SetUp()
{
    // GTEST_SKIP returns from SetUp, but TearDown still runs and so makes the same test.
    if (!DesktopMissing().isEmpty())
        GTEST_SKIP() << DesktopMissing().toStdString();
    MainWindowTest::SetUp();
    answers.reset();  // the real message boxes, answered by watchBoxes
    // One filter serves the whole run: a second one would count each button event twice.
    static ProbeFilter *filter = [] {
        auto *f = new ProbeFilter;
        qApp->installEventFilter(f);
        return f;
    }();
    (void)filter;
    boxes.clear();
    m_answers.clear();
    m_watch.setInterval(20);
    // The timer also fires inside a message box's own loop, which is how a box gets answered while
    // the test is held in the call that opened it.
    QObject::connect(&m_watch, &QTimer::timeout, [this] { watchBoxes(); });
    m_watch.start();
}

void DesktopTest::TearDown()
{
    if (!DesktopMissing().isEmpty())
        return;
    // The watch stops first, so that no leftover box is clicked while it is being closed here.
    m_watch.stop();
    m_watch.disconnect();
    // A box still open would hold the run: closed without an answer.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) {
            ADD_FAILURE() << "a message box stayed open: " << b->text().toStdString();
            b->done(QMessageBox::Cancel);
        }
    MainWindowTest::TearDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

MDIMain *DesktopTest::openDesktop(qint32 level)
{
    loadEnglishCaptions();
    G().PermissionLevel = level;
    G().LoggedIn = true;
    MDIMain *m = openMain();
    m->resize(1200, 850);
    m->move(20, 20);
    logIn(level);
    EXPECT_TRUE(activate(m)) << "the main window did not become active";
    return m;
}

bool DesktopTest::activate(QWidget *w)
{
    // A child form's window() is the main window around it, so activating a form activates that.
    QWidget *top = w->window();
    top->show();
    top->raise();
    top->activateWindow();
    if (!WaitFor([top] { return top->isActiveWindow(); }, 5000))
        return false;
    XInput::settle();
    return true;
}

void DesktopTest::answerBoxes(std::initializer_list<QMessageBox::StandardButton> next)
{
    // Answers queue behind those left over: after {Yes, Ok} the first box gets Yes, the second Ok
    // and a third No.
    m_answers.insert(m_answers.end(), next.begin(), next.end());
}

QStringList DesktopTest::boxTexts() const
{
    QStringList l;
    for (const Box &b : boxes)
        l << b.text;
    return l;
}

QWidget *DesktopTest::focus() const
{
    return QApplication::focusWidget();
}

void DesktopTest::watchBoxes()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // A clicked box may still be open at the next tick, and m_answering keeps it from a second
    // click. As a QPointer it turns null when the box is deleted, so a later box at the same
    // address is not mistaken for it.
    if (!box || box == m_answering || !box->isVisible()) {
        m_waiting.invalidate();
        return;
    }
    // Answered once the window manager has made it the active window; a box still not active
    // after a moment is clicked all the same, as a user would click it.
    if (!box->isActiveWindow()) {
        if (!m_waiting.isValid())
            m_waiting.start();
        if (m_waiting.elapsed() < 1000)
            return;
    }
    m_waiting.invalidate();
    m_answering = box;
    boxes.push_back(Box{box->windowTitle(), box->text()});
    QMessageBox::StandardButton answer = QMessageBox::No;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    QAbstractButton *button = box->button(answer);
    // A box with only Ok has no button for No: its escape button is taken if set, else its first
    // button. value(0) is null on an empty list.
    if (!button)
        button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
    if (!button)
        return;
    // Pressed as a user would: the mouse on the button. The press arrives while the box's
    // own loop runs, so nothing here waits for it.
    const QPoint at = button->mapToGlobal(button->rect().center());
    XTestFakeMotionEvent(g_display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(g_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(g_display, 1, False, CurrentTime);
    XFlush(g_display);
}

const std::vector<MenuWindow> &MenuWindows()
{
    // Built once and shared; a pair added here is also walked by the access key test, which
    // expects to visit every entry.
    static const std::vector<MenuWindow> windows = {
        {"menuMoviesAddMovie", "frmAddMovie"},
        {"menuMoviesViewExisting", "frmViewListing"},
        {"menuMoviesSearch", "frmSearch"},
        {"menuMoviesBorrowed", "frmBorrowed"},
        {"menuReportsSettings", "frmReportSettings"},
        {"menuReportsTitle", "frmReportView"},
        {"menuToolsDirectSQL", "frmDirectSQL"},
        {"menuToolsSecuritySettings", "frmSecurity"},
        {"menuToolsDefaults", "frmEditListings"},
        {"menuToolsOptions", "frmOptions"},
        {"menuHelpKnownIssues", "frmIssues"},
        {"menuHelpDesiredChanges", "frmDesiredChanges"},
        {"menuHelpViewRunLog", "frmViewRunLog"},
    };
    return windows;
}

} // namespace vntest
