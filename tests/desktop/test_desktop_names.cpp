// What a screen reader says for each place the Tab key stops: every control that takes the
// focus has a name, its own or that of the label that shows for it, and nothing unnamed
// (a scroll area around a page, say) takes the focus.
#include "tests/desktop/Desktop.h"

#include "main_window/Forms.h"
#include "platform/ModalDialog.h"
#include "widgets/WindowRoutines.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMdiSubWindow>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

namespace vntest {
namespace {

// The name a screen reader gives the control; empty when it has none. A combo box's own
// name on this platform is the entry it shows ("December"): it is named by a label only.
QString spokenName(QWidget *w)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    if (!i)
        return {};
    const auto labels = i->relations(QAccessible::Label);
    if (!labels.isEmpty() && labels.first().first)
        return labels.first().first->text(QAccessible::Name);
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w))
        return {};
    if (auto *tabs = qobject_cast<QTabBar *>(w))
        return tabs->tabText(tabs->currentIndex());
    return i->text(QAccessible::Name);
}

class DesktopNamesTest : public DesktopTest {
protected:
    // Presses Tab round the part of the window that holds the focus now and keeps every stop
    // that has no name ("window: objectName (class)").
    void walk(QWidget *root, const QString &where, QStringList &unnamed)
    {
        ASSERT_NE(focus(), nullptr) << where.toStdString() << ": nothing has the focus";
        QSet<QWidget *> seen;
        for (int i = 0; i < 120; ++i) {
            QWidget *w = focus();
            if (!w || !root->isAncestorOf(w))
                break;
            if (seen.contains(w))
                break;
            seen.insert(w);
            if (spokenName(w).trimmed().isEmpty())
                unnamed << QStringLiteral("%1: %2 (%3)").arg(where, w->objectName(), QLatin1String(w->metaObject()->className()));
            XInput::key(QStringLiteral("Tab"));
        }
    }

    // The first control of `page` that the Tab key would reach.
    static void focusFirst(QWidget *page)
    {
        for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
            if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                XInput::settle();
                return;
            }
    }
};

TEST_F(DesktopNamesTest, EveryFocusStopOfEveryWindowHasAName)
{
    exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status, Format) VALUES (7, 'Heat', 1, 'DVD'), (8, 'Alien', 0, 'VHS')"));
    exec(QStringLiteral("INSERT INTO BorrowedList (ID, Title, LoanedTo, DateOut, DateDue) VALUES "
                        "(8, 'Alien', 'Zoe', '2024-05-01 00:00:00', '2024-05-20 00:00:00')"));
    writeFile(QStringLiteral("KnownIssues.txt"), "None known.\r\n");
    writeFile(QStringLiteral("Desired.txt"), "Nothing.\r\n");
    MDIMain *main = openDesktop();
    QStringList unnamed;

    // The main window alone: its side bar.
    focusFirst(main);
    walk(main, QStringLiteral("MDIMain"), unnamed);

    for (const MenuWindow &w : MenuWindows()) {
        SCOPED_TRACE(w.form);
        if (QLatin1String(w.form) == QLatin1String("frmDirectSQL"))
            answerBoxes({QMessageBox::Yes, QMessageBox::Ok});  // it asks first
        act(w.action)->trigger();
        QWidget *form = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (form = LoadedForm(QString::fromLatin1(w.form))) && form->isVisible(); }));
        ASSERT_TRUE(activate(form));
        // Each page of a window with pages, and each page of the lists (Options, Search and
        // the list editor show one page at a time).
        const QList<QTabWidget *> tabs = form->findChildren<QTabWidget *>();
        if (tabs.isEmpty()) {
            focusFirst(form);
            walk(form, QString::fromLatin1(w.form), unnamed);
        } else {
            QTabWidget *pages = tabs.first();
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                focusFirst(pages->currentWidget());
                walk(form, QString::fromLatin1(w.form) + QLatin1String(" page ") + QString::number(i), unnamed);
            }
        }
        if (QMdiSubWindow *sub = ChildWindowOf(form))
            sub->close();
        WaitFor([form] { return !form->isVisible(); }, 2000);
    }

    // The modal windows, walked while they are shown.
    platform::ScriptedDialogs dialogs;
    for (int i = 0; i < 2; ++i)
        dialogs.push([&](QDialog &d) {
            EXPECT_TRUE(activate(&d)) << d.objectName().toStdString();
            focusFirst(&d);
            walk(&d, d.objectName(), unnamed);
            return int(QDialog::Rejected);
        });
    ShowTipModal();
    ShowAboutModal();
    EXPECT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(unnamed, QStringList{});
}

// Closing the tip of the day gives the focus back to the main window: it lands on a control
// that a screen reader names.
TEST_F(DesktopNamesTest, AfterTheTipClosesTheFocusIsOnANamedControl)
{
    MDIMain *main = openDesktop();
    platform::ScriptedDialogs dialogs;
    dialogs.push([&](QDialog &d) {
        EXPECT_TRUE(activate(&d));
        XInput::key(QStringLiteral("Escape"));
        WaitFor([&d] { return !d.isVisible(); }, 3000);
        return int(QDialog::Rejected);
    });
    ShowTipModal();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    ASSERT_TRUE(WaitFor([main] { return main->isActiveWindow(); }));
    XInput::settle();
    ASSERT_NE(focus(), nullptr);
    EXPECT_FALSE(spokenName(focus()).trimmed().isEmpty())
        << focus()->objectName().toStdString() << " (" << focus()->metaObject()->className() << ")";
}

}  // namespace
}  // namespace vntest
