// The record editor on a desktop: Store and Cancel by mouse, Esc on an open list, access keys.
#include "tests/desktop/Desktop.h"

#include "movie_editor/AddMovieAccess.h"
#include "widgets/WindowRoutines.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace vntest {
namespace {

class DesktopEditorTest : public DesktopTest {
protected:
    QWidget *openEditor()
    {
        openDesktop();
        ShowAddMovie();
        QWidget *f = LoadedForm(QStringLiteral("frmAddMovie"));
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_TRUE(activate(f));
        }
        return f;
    }
    template <typename W>
    static W *ctl(QWidget *form, const char *name)
    {
        auto *w = form->findChild<W *>(QLatin1String(name));
        if (!w)
            ADD_FAILURE() << "no control " << name;
        return w;
    }
    QStringList titles() { return column(QStringLiteral("SELECT Title || '|' || IFNULL(YearReleased, '') FROM Vondrel")); }
};

// A refused year is not stored by a click on Store: the box keeps the corrected year and the
// focus, and the question is asked once.
TEST_F(DesktopEditorTest, AYearAnsweredNoIsNotStoredByAMouseClick)
{
    QWidget *f = openEditor();
    ASSERT_NE(f, nullptr);
    auto *title = ctl<QLineEdit>(f, "txtTitle");
    auto *year = ctl<QLineEdit>(f, "txtYearReleased");
    const QString now = QString::number(QDate::currentDate().year());
    const struct {
        const char *typed;
        QString corrected;
        const char *question;
    } cases[] = {
        {"1850", QStringLiteral("1900"), "You entered a year less than 1900... are you sure?"},
        {"2099", now, "You entered a year in the future... are you sure?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        XInput::click(title);
        XInput::key(QStringLiteral("Ctrl+A"));
        XInput::type(QStringLiteral("Ronin"));
        XInput::click(year);
        XInput::key(QStringLiteral("Ctrl+A"));
        XInput::type(QString::fromLatin1(c.typed));
        answerBoxes({QMessageBox::No});
        XInput::click(ctl<QPushButton>(f, "cmdStore"));
        WaitFor([year] { return year->hasFocus(); }, 2000);
        EXPECT_EQ(boxTexts(), QStringList{QString::fromLatin1(c.question)});
        EXPECT_EQ(titles(), QStringList{});
        EXPECT_EQ(year->text(), c.corrected);
        EXPECT_EQ(focus(), year);
    }
}

// One press, one question: a title proposal and a year answered Yes are each asked once and
// the movie is stored as answered.
TEST_F(DesktopEditorTest, OneMouseClickOnStoreAsksEachQuestionOnce)
{
    QWidget *f = openEditor();
    ASSERT_NE(f, nullptr);
    XInput::click(ctl<QLineEdit>(f, "txtTitle"));
    XInput::type(QStringLiteral("the thing"));
    answerBoxes({QMessageBox::Yes});
    XInput::click(ctl<QPushButton>(f, "cmdStore"));
    WaitFor([this] { return !titles().isEmpty(); }, 2000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Vondrel - Title Change"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Thing, The|") + QString::number(QDate::currentDate().year())});

    boxes.clear();
    XInput::click(ctl<QLineEdit>(f, "txtTitle"));
    XInput::type(QStringLiteral("Nosferatu"));
    XInput::click(ctl<QLineEdit>(f, "txtYearReleased"));
    XInput::key(QStringLiteral("Ctrl+A"));
    XInput::type(QStringLiteral("1850"));
    answerBoxes({QMessageBox::Yes});
    XInput::click(ctl<QPushButton>(f, "cmdStore"));
    WaitFor([this] { return titles().size() == 2; }, 2000);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("You entered a year less than 1900... are you sure?")});
    EXPECT_TRUE(titles().contains(QStringLiteral("Nosferatu|1850")));
}

// Cancel asks nothing, by mouse as by Esc, whatever is being typed.
TEST_F(DesktopEditorTest, CancelAsksNothingByMouseOrEsc)
{
    for (const bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "mouse" : "Esc");
        QWidget *f = openEditor();
        ASSERT_NE(f, nullptr);
        boxes.clear();
        XInput::click(ctl<QLineEdit>(f, "txtTitle"));
        XInput::type(QStringLiteral("the fly"));
        if (mouse)
            XInput::click(ctl<QPushButton>(f, "cmdCancel"));
        else
            XInput::key(QStringLiteral("Esc"));
        WaitFor([f] { return !f->isVisible(); }, 2000);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(boxTexts(), QStringList{});
        EXPECT_EQ(titles(), QStringList{});
    }
}

// Esc on an open drop-down list closes the list, not the editor with the typed movie.
TEST_F(DesktopEditorTest, EscOnAnOpenListClosesOnlyTheList)
{
    QWidget *f = openEditor();
    ASSERT_NE(f, nullptr);
    XInput::click(ctl<QLineEdit>(f, "txtTitle"));
    XInput::type(QStringLiteral("Heat"));
    auto *genre = ctl<QComboBox>(f, "cboGenre");
    auto *studio = ctl<QComboBox>(f, "cboStudio");
    const auto popupShown = [] { return QApplication::activePopupWidget() != nullptr; };
    for (const bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "Genre by mouse" : "Studio by Alt+Down");
        if (mouse) {
            XInput::click(genre);
        } else {
            XInput::click(ctl<QLineEdit>(f, "txtTitle"));
            studio->setFocus();
            WaitFor([studio] { return studio->hasFocus(); }, 2000);
            XInput::key(QStringLiteral("Alt+Down"));
        }
        ASSERT_TRUE(WaitFor(popupShown, 3000)) << "the list did not open";
        XInput::key(QStringLiteral("Esc"));
        WaitFor([&] { return !popupShown(); }, 2000);
        EXPECT_FALSE(popupShown());
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(ctl<QLineEdit>(f, "txtTitle")->text(), QStringLiteral("Heat"));
    }
    EXPECT_EQ(boxTexts(), QStringList{});
}

// An Alt key that neither the window nor the menu bar uses types nothing into the box.
TEST_F(DesktopEditorTest, AnAltKeyNothingUsesTypesNothing)
{
    QWidget *f = openEditor();
    ASSERT_NE(f, nullptr);
    f->findChild<QTabWidget *>(QStringLiteral("ts"))->setCurrentIndex(1);
    auto *actor = ctl<QLineEdit>(f, "txtActorName");
    XInput::click(actor);
    XInput::type(QStringLiteral("Ann"));
    for (const char *key : {"Alt+U", "Alt+G", "Alt+S", "Alt+Shift+Q"}) {
        SCOPED_TRACE(key);
        XInput::key(QString::fromLatin1(key));
        EXPECT_EQ(actor->text(), QStringLiteral("Ann"));
        EXPECT_EQ(focus(), actor);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_EQ(boxTexts(), QStringList{});
}

// Ctrl+F4 closes the child window that has the focus.
TEST_F(DesktopEditorTest, CtrlF4ClosesTheActiveChildWindow)
{
    openDesktop();
    const struct {
        const char *action;
        const char *form;
    } windows[] = {{"menuMoviesAddMovie", "frmAddMovie"},
                   {"menuMoviesViewExisting", "frmViewListing"},
                   {"menuReportsTitle", "frmReportView"}};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.form);
        act(w.action)->trigger();
        QWidget *form = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (form = LoadedForm(QString::fromLatin1(w.form))) && form->isVisible(); }));
        ASSERT_TRUE(activate(form));
        if (QWidget *first = form->nextInFocusChain(); !form->isAncestorOf(focus()) && first)
            first->setFocus();
        XInput::key(QStringLiteral("Ctrl+F4"));
        EXPECT_TRUE(WaitFor([form] { return !form->isVisible(); }, 2000));
        EXPECT_EQ(boxTexts(), QStringList{});
    }
}

// A page's access key puts the caret in the page's first field, in the first editor of a run
// and in every later one, whatever field of the page the last editor was left in.
TEST_F(DesktopEditorTest, APagesAccessKeyGoesToItsFirstFieldInEveryEditor)
{
    openDesktop();
    const auto focusName = [this] { return focus() ? focus()->objectName() : QStringLiteral("(none)"); };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ShowAddMovie();
        const QPointer<QWidget> f = LoadedForm(QStringLiteral("frmAddMovie"));
        ASSERT_TRUE(f && activate(f));
        auto *title = ctl<QLineEdit>(f, "txtTitle");
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(WaitFor([&] { return focus() == title; }, 2000)) << focusName().toStdString();
        XInput::type(QStringLiteral("Heat"));
        XInput::key(QStringLiteral("Alt+I"));
        EXPECT_EQ(focusName(), QStringLiteral("txtPurchaseDate"));
        // Filled in down to the page's last field, then back to the first page and again.
        auto *info = ctl<QWidget>(f, "txtAdditionalInfo");
        ASSERT_NE(info, nullptr);
        XInput::click(info);
        ASSERT_EQ(focus(), info);
        XInput::key(QStringLiteral("Alt+V"));
        EXPECT_EQ(focusName(), QStringLiteral("txtTitle"));
        XInput::key(QStringLiteral("Alt+I"));
        EXPECT_EQ(focusName(), QStringLiteral("txtPurchaseDate"));
        XInput::click(info);
        XInput::key(QStringLiteral("Esc"));
        EXPECT_TRUE(WaitFor([f] { return !f || !f->isVisible(); }, 2000));
    }
    EXPECT_EQ(boxTexts(), QStringList{});
    EXPECT_EQ(titles(), QStringList{});
}

// A list's "..." button: the list editor opens on that list, an entry added there is selected
// and in sight, and when it closes the focus is back in the field, which offers the entry.
TEST_F(DesktopEditorTest, AfterTheListButtonTheFocusIsBackInTheField)
{
    exec(QStringLiteral("INSERT INTO OwnerList (OwnerName, UseDefault) VALUES ('Me', -1)"));
    QWidget *f = openEditor();
    ASSERT_NE(f, nullptr);
    auto *studio = ctl<QComboBox>(f, "cboStudio");
    XInput::click(ctl<QPushButton>(f, "cmdEditStudio"));
    QWidget *lists = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (lists = LoadedForm(QStringLiteral("frmEditListings"))) && lists->isVisible(); }));
    ASSERT_TRUE(activate(lists));
    auto *entry = ctl<QLineEdit>(lists, "txtStudios");
    auto *list = ctl<QTreeWidget>(lists, "lvStudios");
    ASSERT_TRUE(entry && list);
    XInput::click(entry);
    XInput::type(QStringLiteral("Zzyzx Films"));
    XInput::click(ctl<QPushButton>(lists, "cmdAddStudios"));
    QTreeWidgetItem *added = list->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(0), QStringLiteral("Zzyzx Films"));
    EXPECT_TRUE(added->isSelected());
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(added)));
    XInput::click(ctl<QPushButton>(lists, "cmdOK"));
    ASSERT_TRUE(WaitFor([lists] { return !lists->isVisible(); })) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(WaitFor([studio, this] { return focus() == studio; }, 3000))
        << "focus: " << (focus() ? focus()->objectName().toStdString() : "none");
    EXPECT_GE(studio->findText(QStringLiteral("Zzyzx Films")), 0);
}

} // namespace
} // namespace vntest
