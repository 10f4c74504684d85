#pragma once
// Tests on a real desktop: an X server with a window manager, input sent through the X server
// (XTest), so presses, focus changes, window activation, shortcuts and popups happen as they
// do for a user. Message boxes are the real ones, answered by a click on their button.
#include "tests/main_window/MainWindowFixture.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <vector>
#include <functional>

namespace vntest {

// Set by the desktop tests' main(): empty when the tests can run, else why they are skipped.
QString &DesktopMissing();

// Input through the X server. Every call ends by waiting until the program has handled it.
class XInput {
public:
    static bool open();  // false when there is no X server with XTest
    static void close();

    static void moveTo(QPoint global);
    static void click(QWidget *w, QPoint local = QPoint(-1, -1), int button = 1);
    static void press(QWidget *w, QPoint local = QPoint(-1, -1), int button = 1);
    static void release(int button = 1);
    // One key with its modifiers, e.g. key("Alt+T"), key("Esc"), key("Ctrl+F4").
    static void key(const QString &sequence);
    static void type(const QString &text);  // plain ASCII
    // Waits until everything sent so far has been handled by the program (a probe key sent
    // behind it comes back), at most a few seconds.
    static void settle();
};

// Waits, handling events, until `done` holds or `ms` have passed; returns `done()`.
bool WaitFor(const std::function<bool()> &done, int ms = 5000);

// The child windows the menus open: the menu item's action and the window's name.
struct MenuWindow {
    const char *action;
    const char *form;
};
const std::vector<MenuWindow> &MenuWindows();

class DesktopTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main window on the desktop, active, with the English captions and the user's level.
    MDIMain *openDesktop(qint32 level = 65536);
    // Makes `w`'s window the active one (as a click on its title bar would).
    bool activate(QWidget *w);

    // Message boxes: each one shown is answered with the next answer (No when none is left),
    // by a click on its button; what it said is kept.
    void answerBoxes(std::initializer_list<QMessageBox::StandardButton> next);
    struct Box {
        QString title;
        QString text;
    };
    std::vector<Box> boxes;
    QStringList boxTexts() const;

    QWidget *focus() const;

private:
    void watchBoxes();
    QTimer m_watch;
    std::deque<QMessageBox::StandardButton> m_answers;
    QPointer<QMessageBox> m_answering;
    QElapsedTimer m_waiting;
};

} // namespace vntest

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
