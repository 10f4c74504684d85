// The loan desk and the child windows with the keys and the mouse alone: Tab rounds, the focus
// after a page switch, a lend or a close.
#include "tests/desktop/Desktop.h"

#include "library_browser/BrowserAccess.h"
#include "library_browser/MovieTreeModel.h"
#include "library_browser/frmReportView.h"
#include "library_browser/frmViewListing.h"
#include "platform/WebView.h"
#include "widgets/WindowRoutines.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QSpinBox>
#include <QTreeView>
#include <QTabWidget>

namespace vntest {
namespace {

class DesktopWindowsTest : public DesktopTest {
protected:
    QWidget *openForm(const char *action, const char *form)
    {
        act(action)->trigger();
        QWidget *f = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (f = LoadedForm(QString::fromLatin1(form))) && f->isVisible(); })) << form;
        if (f) {
            EXPECT_TRUE(activate(f)) << form;
        }
        return f;
    }
    QString focusName() const { return focus() ? focus()->objectName() : QStringLiteral("(none)"); }
    // The names the focus stops at, one key press each.
    QStringList stops(const QString &key, int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            XInput::key(key);
            names << focusName();
        }
        return names;
    }
};

// Tab and Shift+Tab run round the page in front any number of times; a page chosen by a click
// and a lend by Alt+O leave the focus on the page's first control, where Enter acts.
TEST_F(DesktopWindowsTest, TheLoanDeskKeepsTheFocusOnItsPageRoundAfterRound)
{
    exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (7, 'Heat', 1), (9, 'Alien', 1), (10, 'Out Now', 0)"));
    exec(QStringLiteral("INSERT INTO BorrowedList (ID, Title, LoanedTo, DateOut, DateDue) VALUES "
                        "(10, 'Out Now', 'Zoe', '2024-05-01 00:00:00', '2024-05-20 00:00:00')"));
    openDesktop();
    QWidget *desk = openForm("menuMoviesBorrowed", "frmBorrowed");
    ASSERT_NE(desk, nullptr);
    auto *borrower = desk->findChild<QLineEdit *>(QStringLiteral("txtBorrower"));
    QTabBar *strip = desk->findChild<QTabWidget *>(QStringLiteral("ts"))->tabBar();
    XInput::click(borrower);
    XInput::type(QStringLiteral("Ann"));

    const QString round = QStringLiteral("cboStartsWith cboMovie txtBorrower txtCondition cboMonth cboDay cboYear "
                                         "cmdCheckOut cmdOK cmdCancel ") +
                          strip->objectName();
    const QStringList forth = round.split(QLatin1Char(' '));
    QStringList back = forth;
    std::reverse(back.begin(), back.end());
    back = back.mid(1) << strip->objectName();
    strip->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([strip] { return strip->hasFocus(); }));
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(stops(QStringLiteral("Tab"), int(forth.size())).join(QLatin1Char(' ')), forth.join(QLatin1Char(' ')));
    }
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(stops(QStringLiteral("Shift+Tab"), int(back.size())).join(QLatin1Char(' ')), back.join(QLatin1Char(' ')));
    }

    // The check-in page by a click: its first list has the focus and Enter returns the loan.
    XInput::click(strip, strip->tabRect(1).center());
    EXPECT_EQ(focusName(), QStringLiteral("cboMovieCheckin"));
    XInput::key(QStringLiteral("Return"));
    EXPECT_TRUE(WaitFor([this] { return column(QStringLiteral("SELECT ID FROM BorrowedList")).isEmpty(); }, 3000));
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM BorrowedHistory")), QStringList{QStringLiteral("Out Now")});

    // Back by a click: the letter list has the focus; Alt+O lends and the focus goes back up.
    XInput::click(strip, strip->tabRect(0).center());
    EXPECT_EQ(focusName(), QStringLiteral("cboStartsWith"));
    XInput::click(borrower);
    XInput::key(QStringLiteral("Ctrl+A"));
    XInput::type(QStringLiteral("Bo"));
    XInput::key(QStringLiteral("Alt+O"));
    EXPECT_TRUE(WaitFor([this] { return !column(QStringLiteral("SELECT LoanedTo FROM BorrowedList")).isEmpty(); }, 3000));
    EXPECT_EQ(column(QStringLiteral("SELECT Title || '|' || LoanedTo FROM BorrowedList")),
              QStringList{QStringLiteral("Alien|Bo")});
    EXPECT_TRUE(WaitFor([this] { return focusName() == QLatin1String("cboStartsWith"); }, 2000)) << focusName().toStdString();
    // No borrower: Enter is OK, as on the first visit.
    XInput::key(QStringLiteral("Return"));
    EXPECT_TRUE(WaitFor([desk] { return !desk->isVisible(); }, 2000));
    EXPECT_EQ(boxTexts(), QStringList{});
}

// Ctrl+F4, or any close of a child window, leaves the child below it active with the focus in
// it: a second Ctrl+F4 closes that one. A closed child window may be deleted: every window is
// watched through a guarded pointer, so a failed check fails the case and nothing else.
TEST_F(DesktopWindowsTest, AfterAChildWindowClosesTheNextOneHasTheFocus)
{
    openDesktop();
    const QPointer<QWidget> search = openForm("menuMoviesSearch", "frmSearch");
    const QPointer<QWidget> desk = openForm("menuMoviesBorrowed", "frmBorrowed");
    const QPointer<QWidget> settings = openForm("menuToolsOptions", "frmOptions");
    ASSERT_TRUE(search && desk && settings);
    const auto hasFocus = [this](const QPointer<QWidget> &w) { return w && focus() && w->isAncestorOf(focus()); };
    const auto gone = [](const QPointer<QWidget> &w) { return !w || !w->isVisible(); };
    // Closed by its own button (Cancel).
    QWidget *cancel = settings->findChild<QWidget *>(QStringLiteral("cmdCancel"));
    ASSERT_NE(cancel, nullptr);
    XInput::click(cancel);
    ASSERT_TRUE(WaitFor([&] { return hasFocus(desk); }, 2000)) << focusName().toStdString();
    XInput::key(QStringLiteral("Ctrl+F4"));
    EXPECT_TRUE(WaitFor([&] { return gone(desk); }, 2000));
    ASSERT_TRUE(WaitFor([&] { return hasFocus(search); }, 2000)) << focusName().toStdString();
    QMdiSubWindow *sub = ChildWindowOf(search);
    ASSERT_TRUE(sub && sub->mdiArea());
    EXPECT_EQ(sub->mdiArea()->activeSubWindow(), sub);
    XInput::key(QStringLiteral("Ctrl+F4"));
    EXPECT_TRUE(WaitFor([&] { return gone(search); }, 2000));
    EXPECT_EQ(boxTexts(), QStringList{});
}

// The window made active after a close gets back the control that had its focus: after Esc
// closes an editor opened over the maximised library, the tree has it, not the movie's
// details (where Qt moves it while the editor's window is made the first time).
TEST_F(DesktopWindowsTest, AfterTheEditorClosesTheLibraryTreeHasTheFocusAgain)
{
    exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (7, 'Heat', 1), (9, 'Alien', 1)"));
    openDesktop();
    const QPointer<QWidget> library = openForm("menuMoviesViewExisting", "frmViewListing");
    ASSERT_TRUE(library);
    frmViewListing *browser = ViewListingForm();
    ASSERT_EQ(browser, library.data());
    act("menuWindowMaximize")->trigger();
    QTreeView *tree = browser->tree();
    for (const qint32 id : {7, 9}) {
        SCOPED_TRACE(id);
        const QModelIndex node = browser->model()->indexOfMovie(id);
        ASSERT_TRUE(node.isValid());
        tree->scrollTo(node);
        XInput::settle();
        XInput::click(tree->viewport(), tree->visualRect(node).center());
        ASSERT_TRUE(WaitFor([&] { return focus() == tree; }, 2000)) << focusName().toStdString();
        // The popup's Edit, from the keyboard.
        XInput::key(QStringLiteral("Shift+F10"));
        ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
        XInput::key(QStringLiteral("E"));
        QPointer<QWidget> editor;
        ASSERT_TRUE(WaitFor([&] {
            editor = LoadedForm(QStringLiteral("frmAddMovie"));
            return editor && editor->isVisible() && focus() && editor->isAncestorOf(focus());
        },
                            3000))
            << focusName().toStdString();
        XInput::key(QStringLiteral("Esc"));
        ASSERT_TRUE(WaitFor([&] { return !editor || !editor->isVisible(); }, 2000));
        EXPECT_TRUE(WaitFor([&] { return focus() == tree; }, 2000)) << focusName().toStdString();
    }
    EXPECT_EQ(boxTexts(), QStringList{});
}

// Ctrl+Home and Ctrl+End go to the first and the last page from the Page box too.
TEST_F(DesktopWindowsTest, TheReportsPageKeysWorkInThePageBox)
{
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100) "
                        "INSERT INTO Vondrel (ID, Title, Status) SELECT i, 'Movie ' || i || ' ' || replace(hex(zeroblob(1500)), '0', 'x'), 1 FROM n"));
    openDesktop();
    ShowReportView(0);
    frmReportView *view = ReportViewForm();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(activate(view));
    const int pages = view->pageCount();
    ASSERT_GE(pages, 3) << view->web()->toPlainText().left(300).toStdString();
    auto *box = view->findChild<QSpinBox *>(QStringLiteral("txtPage"));
    XInput::click(box);
    ASSERT_EQ(focus(), box);
    XInput::key(QStringLiteral("Ctrl+End"));
    EXPECT_EQ(view->currentPage(), pages - 1);
    XInput::key(QStringLiteral("Ctrl+Home"));
    EXPECT_EQ(view->currentPage(), 0);
    XInput::key(QStringLiteral("Ctrl+PgDown"));
    EXPECT_EQ(view->currentPage(), 1);
    EXPECT_EQ(focus(), box);
    EXPECT_EQ(boxTexts(), QStringList{});
}

}  // namespace
}  // namespace vntest
