// Keys of the child windows on a desktop, where the main window's menu bar shares their
// top-level window: every access key a window shows reaches its control, not a menu.
#include "tests/desktop/Desktop.h"

#include "widgets/ChildWindowKeys.h"
#include "widgets/WindowRoutines.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QMultiHash>
#include <QSet>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <memory>

namespace vntest {
namespace {

// Counts the timer a command button starts when it is pressed by its key.
class TimerWatch : public QObject {
public:
    int timers = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Timer)
            ++timers;
        return false;
    }
};

class DesktopKeysTest : public DesktopTest {
protected:
    // Presses every access key the form shows now and checks that it reached its control: a
    // key shown once acts on its control, a key shown by several visits each in turn.
    void walk(QWidget *form, const QString &where)
    {
        // The commands themselves do not run: only that the key reached them counts.
        std::vector<std::unique_ptr<QSignalBlocker>> quiet;
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            quiet.push_back(std::make_unique<QSignalBlocker>(b));
        QList<QKeySequence> keys;
        QMultiHash<QKeySequence, ShownAccessKey> byKey;
        for (const ShownAccessKey &k : ShownAccessKeys(form)) {
            if (!byKey.contains(k.key))
                keys << k.key;
            byKey.insert(k.key, k);
        }
        for (const QKeySequence &key : keys) {
            const QList<ShownAccessKey> shown = byKey.values(key);
            SCOPED_TRACE(QString(where + QLatin1String(": ") + key.toString() + QLatin1Char(' ') +
                                 shown.first().control->objectName())
                             .toStdString());
            if (!form->isAncestorOf(focus()))
                restFocus(form);
            if (shown.size() == 1) {
                pressOne(shown.first());
                continue;
            }
            QSet<QWidget *> visited;
            for (qsizetype i = 0; i < shown.size(); ++i) {
                XInput::key(key.toString());
                expectNoMenu();
                visited.insert(focus());
            }
            for (const ShownAccessKey &k : shown) {
                auto *l = qobject_cast<QLabel *>(k.control);
                EXPECT_TRUE(visited.contains(l ? l->buddy() : k.control)) << k.control->objectName().toStdString();
            }
        }
    }

    static void expectNoMenu()
    {
        const bool menuOpened = QApplication::activePopupWidget() != nullptr;
        EXPECT_FALSE(menuOpened) << "the key opened a menu";
        if (menuOpened) {
            QApplication::activePopupWidget()->close();
            XInput::settle();
        }
    }

    void pressOne(const ShownAccessKey &k)
    {
        TimerWatch watch;
        k.control->installEventFilter(&watch);
        XInput::key(k.key.toString());
        expectNoMenu();
        if (auto *l = qobject_cast<QLabel *>(k.control)) {
            EXPECT_TRUE(focus() == l->buddy() || l->buddy()->isAncestorOf(focus()));
        } else if (auto *t = qobject_cast<QTabBar *>(k.control)) {
            EXPECT_EQ(t->currentIndex(), k.tab);
        } else if (qobject_cast<QPushButton *>(k.control)) {
            EXPECT_TRUE(WaitFor([&watch] { return watch.timers > 0; }, 2000)) << "the button was not pressed";
            WaitFor([k] { return !static_cast<QPushButton *>(k.control)->isDown(); }, 2000);
        } else {
            EXPECT_EQ(focus(), k.control);
        }
        k.control->removeEventFilter(&watch);
    }

    // Somewhere in the form that takes the focus and shows no access key of its own.
    static void restFocus(QWidget *form)
    {
        for (QWidget *w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
            if (form->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !qobject_cast<QAbstractButton *>(w)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
};

TEST_F(DesktopKeysTest, EveryShownAccessKeyReachesItsControl)
{
    openDesktop();
    writeFile(QStringLiteral("KnownIssues.txt"), "None known.\r\n");
    writeFile(QStringLiteral("Desired.txt"), "Nothing.\r\n");
    int walked = 0;
    for (const MenuWindow &w : MenuWindows()) {
        SCOPED_TRACE(w.form);
        if (QLatin1String(w.form) == QLatin1String("frmDirectSQL"))
            answerBoxes({QMessageBox::Yes, QMessageBox::Ok});  // it asks first
        act(w.action)->trigger();
        QWidget *form = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (form = LoadedForm(QString::fromLatin1(w.form))) && form->isVisible(); }));
        ASSERT_TRUE(activate(form));
        restFocus(form);
        // Each page of a window with pages shows its own keys.
        const QList<QTabWidget *> tabs = form->findChildren<QTabWidget *>();
        if (tabs.isEmpty()) {
            walk(form, QString::fromLatin1(w.form));
        } else {
            QTabWidget *pages = tabs.first();
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                restFocus(pages->currentWidget());
                walk(form, QString::fromLatin1(w.form) + QLatin1String(" page ") + QString::number(i));
            }
        }
        ++walked;
        if (QMdiSubWindow *sub = ChildWindowOf(form))
            sub->close();
        WaitFor([form] { return !form->isVisible(); }, 2000);
    }
    EXPECT_EQ(walked, int(MenuWindows().size()));
}

// The loan desk with the keys alone: Tab from the tab strip runs through the page in its order,
// and Alt+O lends the movie chosen instead of opening the main window's Online Database menu.
TEST_F(DesktopKeysTest, TheLoanDeskWorksFromTheKeyboard)
{
    exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (7, 'Heat', 1)"));
    openDesktop();
    act("menuMoviesBorrowed")->trigger();
    QWidget *desk = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (desk = LoadedForm(QStringLiteral("frmBorrowed"))) && desk->isVisible(); }));
    ASSERT_TRUE(activate(desk));
    auto *borrower = desk->findChild<QWidget *>(QStringLiteral("txtBorrower"));
    ASSERT_NE(borrower, nullptr);
    XInput::click(borrower);
    XInput::type(QStringLiteral("Ann"));

    QTabBar *strip = desk->findChild<QTabWidget *>(QStringLiteral("ts"))->tabBar();
    strip->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([strip] { return strip->hasFocus(); }));
    QStringList stops;
    for (int i = 0; i < 10 && focus() && focus()->objectName() != QLatin1String("cmdCancel"); ++i) {
        XInput::key(QStringLiteral("Tab"));
        stops << (focus() ? focus()->objectName() : QStringLiteral("(none)"));
    }
    EXPECT_EQ(stops.join(QLatin1Char(' ')).toStdString(),
              "cboStartsWith cboMovie txtBorrower txtCondition cboMonth cboDay cboYear cmdCheckOut cmdOK cmdCancel");

    XInput::click(borrower);
    XInput::key(QStringLiteral("Alt+O"));
    expectNoMenu();
    EXPECT_TRUE(WaitFor([this] { return !column(QStringLiteral("SELECT LoanedTo FROM BorrowedList")).isEmpty(); }, 3000));
    EXPECT_EQ(column(QStringLiteral("SELECT Title || '|' || LoanedTo FROM BorrowedList")),
              QStringList{QStringLiteral("Heat|Ann")});
    EXPECT_EQ(boxTexts(), QStringList{});
}

} // namespace
} // namespace vntest
