// The record editor as a collector uses it every evening: one click stores, the keyboard
// reaches everything, the window fits the screen, and covers never cost the old picture.
#include "catalog/MovieStore.h"
#include "movie_editor/EditorRules.h"
#include "tests/movie_editor/EditorFixture.h"
#include "widgets/ChildWindowKeys.h"
#include "widgets/WindowRoutines.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <sys/stat.h>

using catalog::MovieStatus;
using platform::MsgAnswer;

namespace {

// Takes the access key marks out of a caption but keeps a doubled ampersand, which Qt shows as one
// literal "&". The caption comes by value, so the caller's string is untouched. Traced: "R && &D"
// becomes "R \x01 &D", then "R \x01 D", then "R && D".
QString withoutAccessKey(QString caption)
{
    // The pairs have to be parked under a placeholder first, because the next step removes every
    // ampersand there is; without it "R && D" would end as "R  D" and two different captions could
    // compare equal.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&&"));
    return caption;
}

} // namespace

// Adds to the fixture the steps that need real keyboard focus. The helpers assert inside
// themselves, and a failed ASSERT leaves only the helper: the test is marked failed but its body
// runs on.
class EditorUseTest : public EditorTest {
protected:
    // The editor as the window the user types in.
    void activate()
    {
        // Activation is a request that arrives as an event, so the events are processed before the
        // result is checked. Without an active window no box can hold the focus.
        f->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), f);
    }

    void typeTitle(const QString &text)
    {
        // Call activate() first: a box reports the focus only while its window is the active one.
        // Key clicks are used instead of setText because Qt then treats the text as edited by the
        // user, and the title check depends on that difference.
        Line(f, "txtTitle")->setFocus();
        ASSERT_TRUE(Line(f, "txtTitle")->hasFocus());
        QTest::keyClicks(Line(f, "txtTitle"), text);
    }

    // Ordered by ID so that a test can compare the whole list and not just look for a title. With
    // a single column each row is the bare title; with more columns table() joins them by "|".
    QStringList titles() { return table(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")); }
};

// The steps share one open form and build on each other: the number of questions asked and of
// titles stored carries over from one block to the next until answers is cleared.
TEST_F(EditorUseTest, OnePressStoresWithTheTitleCheckAndCancelAsksNothing)
{
    open();
    activate();
    typeTitle(QStringLiteral("the thing"));
    // The answer is queued before the press, because the question comes up while the press is
    // still being handled.
    answers->push(MsgAnswer::Yes);
    // The press alone stores: the question is part of the store, not of the focus leaving.
    QTest::mousePress(Button(f, "cmdStore"), Qt::LeftButton);
    // Read between press and release, so the row can only come from the press. The accepted
    // proposal moves the article to the end: "the thing" is stored as "Thing, The".
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Thing, The")});
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Title Change"));
    // The release completes the click and must not store a second time; the count below stays at
    // one.
    QTest::mouseRelease(Button(f, "cmdStore"), Qt::LeftButton);
    EXPECT_EQ(titles().size(), 1);
    // Ready for the next movie.
    EXPECT_TRUE(Line(f, "txtTitle")->text().isEmpty());
    EXPECT_TRUE(Line(f, "txtTitle")->hasFocus());

    // The right button stores as well; a title that needs no change asks nothing.
    typeTitle(QStringLiteral("Heat"));
    QTest::mousePress(Button(f, "cmdStore"), Qt::RightButton);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Thing, The"), QStringLiteral("Heat")}));
    // Still the one question from "the thing", as the list of questions was not cleared; a second
    // one would mean that "Heat" had been queried.
    EXPECT_EQ(answers->asked().size(), 1u);

    // A year still being typed is checked as part of the store too.
    typeTitle(QStringLiteral("Ronin"));
    Line(f, "txtYearReleased")->setFocus();
    // Selecting first makes the typed digits replace whatever the box holds instead of joining it.
    Line(f, "txtYearReleased")->selectAll();
    QTest::keyClicks(Line(f, "txtYearReleased"), QStringLiteral("98"));
    QTest::mousePress(Button(f, "cmdStore"), Qt::LeftButton);
    // The two digits are completed on the way to the row: "98" typed, 1998 stored.
    EXPECT_EQ(value(QStringLiteral("SELECT YearReleased FROM Vondrel WHERE Title = 'Ronin'")).toInt(), 1998);
    // One in the future answered No stays in its box and nothing is stored.
    typeTitle(QStringLiteral("Later"));
    Line(f, "txtYearReleased")->setFocus();
    Line(f, "txtYearReleased")->selectAll();
    // Counted from today's date so that the year lies in the future whenever the test runs.
    QTest::keyClicks(Line(f, "txtYearReleased"), QString::number(QDate::currentDate().year() + 5));
    answers->push(MsgAnswer::No);
    QTest::mousePress(Button(f, "cmdStore"), Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel WHERE Title = 'Later'")).toInt(), 0);
    EXPECT_TRUE(Line(f, "txtYearReleased")->hasFocus());
    // After No the box shows the current year, not the typed one: with 2035 typed in 2030 it reads
    // 2030.
    EXPECT_EQ(Line(f, "txtYearReleased")->text(), QString::number(QDate::currentDate().year()));
    // Empties the refused "Later", so that the Cancel case below starts from an empty title box.
    f->ClearForm();

    // Cancel with a title still being typed asks nothing and closes.
    answers->clear();
    typeTitle(QStringLiteral("the fly"));
    QTest::mousePress(Button(f, "cmdCancel"), Qt::LeftButton);
    // "the fly" would bring up the title question if the check ran, so an empty list shows that
    // Cancel goes past it.
    EXPECT_TRUE(answers->asked().empty());
    EXPECT_FALSE(f->isVisible());
    // The three are "Thing, The", "Heat" and "Ronin"; neither the refused "Later" nor the
    // cancelled "the fly" was stored.
    EXPECT_EQ(titles().size(), 3);
}

TEST_F(EditorUseTest, EnablingRulesHoldFromTheFirstPaint)
{
    // One row of the table: what is in the form and beside the catalogue, and which of the three
    // buttons must then be enabled.
    struct Case {
        const char *name;
        bool reference;  // a reference database beside the catalogue
        const char *title;
        const char *upc;
        bool store, online, local;
    };
    // The rows pin three rules. Store needs a title that is more than blanks; a UPC is not enough.
    // The online search needs some text in the title or the UPC, and blanks count. The local
    // search also needs the reference database. So "UPC only" gives no store but both searches,
    // while two blanks give the online search alone.
    const Case cases[] = {
        {"fresh", false, "", "", false, false, false},
        {"fresh with a reference database", true, "", "", false, false, false},
        {"title without a reference database", false, "Heat", "", true, true, false},
        {"title with a reference database", true, "Heat", "", true, true, true},
        {"UPC only", true, "", "0123", false, true, true},
        {"blank title", false, "  ", "", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before would still be there, so it goes first and is written again
        // only where the case wants it, before the form opens. Its content is a single "x": the
        // button depends on the file being there, not on a readable database.
        QFile::remove(path(QStringLiteral("lvndb.mdb")));
        if (c.reference)
            writeFile(QStringLiteral("lvndb.mdb"), "x");
        open();
        Line(f, "txtTitle")->setText(QString::fromUtf8(c.title));
        Line(f, "txtUPC")->setText(QString::fromUtf8(c.upc));
        EXPECT_EQ(Button(f, "cmdStore")->isEnabled(), c.store);
        EXPECT_EQ(Button(f, "cmdSearchOnline")->isEnabled(), c.online);
        EXPECT_EQ(Button(f, "cmdSearchLocal")->isEnabled(), c.local);
    }
    // After a store the form is empty again, and so are the buttons' reasons.
    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Stored"));
    f->StoreUpdateMovie();
    // The same form object is looked at after its store, without a new open(), so the buttons must
    // have followed the emptied boxes.
    EXPECT_FALSE(Button(f, "cmdStore")->isEnabled());
    EXPECT_FALSE(Button(f, "cmdSearchOnline")->isEnabled());
}

// The editor first stores "Heat", which leaves it with a title of its own to remember. It is then
// opened on a movie whose row is gone. What it hands back must carry that movie's key with an
// empty title and marker, whichever way the question is answered.
TEST_F(EditorUseTest, AFailedLoadHandsBackNoOtherMoviesTitle)
{
    const qint32 heat = storedMovie(MovieStatus::Desired, QStringLiteral("Heat"));
    const qint32 gone = storedMovie(MovieStatus::InLibrary, QStringLiteral("Gone"));
    open();
    f->OpenOnMovie(MovieRef{heat, QStringLiteral("K-heat"), QString(), std::nullopt});
    f->StoreUpdateMovie();  // stored and closed: "Heat" handed back to its node
    ASSERT_EQ(handBacks.size(), 1);
    // The row is deleted after its ID was taken, as happens when a movie vanishes while a node
    // still refers to it.
    run(QStringLiteral("DELETE FROM Vondrel WHERE ID = ?"), {gone});

    for (MsgAnswer answer : {MsgAnswer::Yes, MsgAnswer::No}) {
        SCOPED_TRACE(answer == MsgAnswer::Yes ? "Yes" : "No");
        // Cleared in each round so that the count of one below covers this round only.
        handBacks.clear();
        // The same editor object is loaded again, so anything it kept from the movie before is
        // still there to leak into the hand-back.
        f->Form_Load();
        f->show();
        // The question about the failed load comes up inside OpenOnMovie, so its answer has to be
        // waiting.
        answers->push(answer);
        f->OpenOnMovie(MovieRef{gone, QStringLiteral("K-gone"), QStringLiteral("Gone"), std::nullopt});
        // With Yes the hand-back needs no further step. With No the form goes on as one for a new
        // movie, which is stored and the form closed here; together these still have to give
        // exactly one hand-back, without the title "Something New".
        if (answer == MsgAnswer::No) {
            // A new movie stored meanwhile is not the node's movie either.
            Line(f, "txtTitle")->setText(QStringLiteral("Something New"));
            f->StoreUpdateMovie();
            f->closeForm();
        }
        ASSERT_EQ(handBacks.size(), 1);
        EXPECT_EQ(handBacks[0].key, QStringLiteral("K-gone"));
        EXPECT_TRUE(handBacks[0].title.isEmpty()) << handBacks[0].title.toStdString();
        EXPECT_TRUE(handBacks[0].marker.isEmpty());
    }
}

TEST_F(EditorUseTest, AClickOnTheSelectedEntryEnablesEditAndDelete)
{
    open();
    answers->setDefault(MsgAnswer::No);
    addCast(QStringLiteral("Ann Actor"), QStringLiteral("Hero"));
    addCrew(QStringLiteral("Dan Director"), QStringLiteral("Director"));
    // Cast and crew have separate lists and buttons but must behave alike, so one body runs over
    // both.
    struct Page {
        int tab;
        QTreeWidget *list;
        QPushButton *edit, *del;
    };
    for (const Page &p :
         {Page{1, Tree(f, "lv"), Button(f, "cmdEdit"), Button(f, "cmdDelete")},
          Page{2, Tree(f, "lvDirProdWrit"), Button(f, "cmdEditDirProdWrit"), Button(f, "cmdDeleteDirProdWrit")}}) {
        SCOPED_TRACE(p.list->objectName().toStdString());
        // The page has to be the one on show, as a list on a hidden page cannot be clicked.
        Tabs(f)->setCurrentIndex(p.tab);
        // visualItemRect answers in the coordinates of the viewport, which is why the click goes
        // to the viewport and not to the list itself.
        const QPoint at = p.list->visualItemRect(p.list->topLevelItem(0)).center();
        QTest::mouseClick(p.list->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(p.edit->isEnabled());
        p.edit->click();  // Edit: into the boxes
        p.edit->click();  // Update: written back, Edit and Delete disabled
        EXPECT_FALSE(p.edit->isEnabled());
        EXPECT_FALSE(p.del->isEnabled());
        // This is what makes the next click a hard case: the entry is selected already, so
        // clicking it changes no selection and no selection signal is sent. The buttons can come
        // back only if the editor reacts to the click itself.
        ASSERT_TRUE(p.list->topLevelItem(0)->isSelected());
        // The entry is still selected: the click alone must enable them again.
        QTest::mouseClick(p.list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(p.edit->isEnabled());
        EXPECT_TRUE(p.del->isEnabled());
    }
}

TEST_F(EditorUseTest, CrewPositionsTheListLacks)
{
    // Empty position list: a crew entry without a position is refused before anything is written.
    run(QStringLiteral("DELETE FROM PeoplePositionList"));
    // The list is emptied before the form opens, so the job function box has nothing to offer and
    // the entry gets an empty position, shown as "Dan Director|".
    open();
    answers->setDefault(MsgAnswer::No);
    Line(f, "txtTitle")->setText(QStringLiteral("Crewed"));
    addCast(QStringLiteral("Ann Actor"), QString());
    Line(f, "txtName")->setText(QStringLiteral("Dan Director"));
    f->cmdAddDirProdWrit_Click();
    ASSERT_EQ(entries(Tree(f, "lvDirProdWrit")), QStringList{QStringLiteral("Dan Director|")});
    // Drops anything asked while the entries were added; the count below is for the store alone.
    answers->clear();
    f->StoreUpdateMovie();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 0);
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Job Function"));
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("\"Dan Director\" has no job function")));
    // Text about a foreign key would mean that the database had refused the row after writing
    // began. The refusal has to come from the editor's own check, in words that name the person.
    EXPECT_FALSE(answers->asked()[0].text.contains(QStringLiteral("FOREIGN KEY")));
    // The refused store leaves title, cast and the Store button as they were, and the second half
    // of the test goes on with this same form.
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Crewed"));
    EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 1);
    EXPECT_TRUE(Button(f, "cmdStore")->isEnabled());

    // A named position the list lacks (the list emptied after the entry was made) is added.
    Tree(f, "lvDirProdWrit")->topLevelItem(0)->setText(1, QStringLiteral("Director"));
    // The position was written straight into column 1 of the row, past the box with its empty
    // list. The store must now put "Director" into PeoplePositionList as well as the crew row into
    // PeopleList, and ask nothing.
    answers->clear();
    f->StoreUpdateMovie();
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
    EXPECT_EQ(table(QStringLiteral("SELECT Name, Position FROM PeopleList")), QStringList{QStringLiteral("Dan Director|Director")});
    EXPECT_EQ(table(QStringLiteral("SELECT Position FROM PeoplePositionList")), QStringList{QStringLiteral("Director")});
}

// The hours and minutes boxes hold plain numbers while the combined box keeps the two-digit form.
// Both ways into the form are checked: a stored "2:05" gives 2, 5 and "2:05", a looked-up "1:07"
// gives 1, 7 and "1:07".
TEST_F(EditorUseTest, RunningTimesShowMinutesAsPlainNumbers)
{
    const qint32 id = storedMovie(MovieStatus::InLibrary);
    // Written by SQL, past the form, so the load alone decides how the time is split.
    run(QStringLiteral("UPDATE Vondrel SET RunningTime = '2:05' WHERE ID = ?"), {id});
    open();
    f->LoadEntriesFromDB(QString(), id);
    EXPECT_EQ(Line(f, "txtHours")->text() + QLatin1Char('|') + Line(f, "txtMinutes")->text() + QLatin1Char('|') +
                  Line(f, "txtRunningTime")->text(),
              QStringLiteral("2|5|2:05"));

    open();
    MovieData m;
    m.theTitle = QStringLiteral("Looked Up");
    m.theRunningTime = QStringLiteral("1:07");
    // The lookup answers with this record, so it has to be set before the search is pressed.
    lookupAnswer = m;
    Line(f, "txtTitle")->setText(QStringLiteral("looked up"));
    f->cmdSearchOnline_Press();
    EXPECT_EQ(Line(f, "txtHours")->text() + QLatin1Char('|') + Line(f, "txtMinutes")->text() + QLatin1Char('|') +
                  Line(f, "txtRunningTime")->text(),
              QStringLiteral("1|7|1:07"));
}

TEST_F(EditorUseTest, KeyboardReachesEveryControlAndTheButtons)
{
    open();
    activate();
    // The stops expected after those of the page, in this order. Cancel stands last because the
    // walk starts and ends there.
    const QList<QWidget *> tail{Tabs(f)->tabBar(),           Button(f, "cmdIMDb"),  Button(f, "cmdSearchOnline"),
                                Button(f, "cmdSearchLocal"), Button(f, "cmdStore"), Button(f, "cmdCancel")};
    // Tab skips disabled widgets, and an empty form disables these three. The walk changes no
    // text, so they stay enabled for all four pages.
    for (QPushButton *b : {Button(f, "cmdSearchOnline"), Button(f, "cmdSearchLocal"), Button(f, "cmdStore")})
        b->setEnabled(true);  // reachable when enabled
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        Tabs(f)->setCurrentIndex(page);
        QWidget *frame = Tabs(f)->widget(page);
        QList<QWidget *> onPage;
        // Collects what Tab has to reach on this page: visible, enabled, named widgets that take
        // the focus by Tab. Left out are scroll areas, widgets that pass their focus on to another
        // one, and the helper children Qt names with "qt_".
        for (QWidget *w : frame->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !qobject_cast<QScrollArea *>(w) && !w->focusProxy() && w->objectName().startsWith(QLatin1String("qt_")) == false &&
                !w->objectName().isEmpty())
                onPage << w;
        // With nothing collected the check below would pass without testing anything.
        ASSERT_FALSE(onPage.isEmpty());
        // Start on Cancel: Tab goes to the page, through all of it, then the strip and the buttons.
        Button(f, "cmdCancel")->setFocus();
        // The page's stops go into a set, as only their being reached is checked; those outside it
        // go into a list, as their order counts too.
        QSet<QWidget *> seen;
        QList<QWidget *> after;
        // The bound ends the walk if Tab circles without returning to Cancel. If it circles inside
        // the page, for instance, the list of later stops stays empty and the comparison after the
        // loop fails.
        for (int step = 0; step < 200; ++step) {
            // Each key goes to the widget that holds the focus now, since the step before has
            // moved it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            // A widget outside the page that keeps Tab for itself would turn up twice in a row; it
            // is named here instead of using up the remaining steps.
            if (!after.isEmpty() && after.last() == now)
                FAIL() << "Tab stays on " << now->metaObject()->className() << " " << now->objectName().toStdString();
            if (now == Button(f, "cmdCancel"))
                break;
            if (frame->isAncestorOf(now))
                seen.insert(now);
            else
                after << now;
        }
        for (QWidget *w : onPage)
            EXPECT_TRUE(seen.contains(w)) << w->objectName().toStdString();
        // Cancel is left out of the expected list because the loop breaks on it before adding it:
        // five of the six stops remain.
        EXPECT_EQ(after, tail.mid(0, tail.size() - 1));
    }

    // Each access key opens one control among what is on show at once.
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        // A new map for each page: two pages may use the same letter, as only one is on show, but
        // each page must also avoid the letters of the window's buttons and of all four tabs.
        QMap<QChar, QString> keys;
        // Records the access key of one caption and reports the letter if it is taken. A caption
        // without a key is passed over. After a clash the later owner replaces the earlier, so a
        // third control with that letter is reported against the second.
        auto take = [&](const QString &caption, const QString &owner) {
            const QChar k = editor::AccessKey(caption);
            if (k.isNull())
                return;
            EXPECT_FALSE(keys.contains(k)) << "Alt+" << QString(k).toStdString() << ": " << keys.value(k).toStdString()
                                           << " and " << owner.toStdString();
            keys.insert(k, owner);
        };
        for (QPushButton *b : {Button(f, "cmdStore"), Button(f, "cmdCancel"), Button(f, "cmdIMDb"),
                               Button(f, "cmdSearchOnline"), Button(f, "cmdSearchLocal")})
            take(b->text(), b->objectName());
        for (int i = 0; i < 4; ++i)
            take(Tabs(f)->tabText(i), QStringLiteral("tab %1").arg(i));
        // A label counts as well, because its access key moves the focus to the control it is the
        // buddy of.
        for (QLabel *l : Tabs(f)->widget(page)->findChildren<QLabel *>())
            take(l->text(), l->objectName());
        for (QAbstractButton *b : Tabs(f)->widget(page)->findChildren<QAbstractButton *>())
            take(b->text(), b->objectName());
    }
    // Fixes the letter itself, not just that it is unique: the test of unused Alt keys below
    // relies on Alt+S belonging to Store.
    EXPECT_EQ(editor::AccessKey(Button(f, "cmdStore")->text()), QLatin1Char('s'));
    // The captions read as designed; only a key may have moved.
    EXPECT_EQ(withoutAccessKey(Tabs(f)->tabText(1)), withoutAccessKey(FormCaption(19)));
    EXPECT_EQ(withoutAccessKey(Label(f, "lblSides")->text()), withoutAccessKey(FormCaption(32)));

    // Enter in the crew's boxes adds a crew row, as in the cast's.
    Tabs(f)->setCurrentIndex(2);
    Line(f, "txtName")->setFocus();
    QTest::keyClicks(Line(f, "txtName"), QStringLiteral("Dan Director"));
    Combo(f, "cboJobFunction")->setFocus();
    answers->setDefault(MsgAnswer::No);
    // Enter is tried from both crew boxes, here from the job function and below from the name, and
    // each press must add exactly one row.
    QTest::keyClick(Combo(f, "cboJobFunction"), Qt::Key_Return);
    EXPECT_EQ(Tree(f, "lvDirProdWrit")->topLevelItemCount(), 1);
    QTest::keyClicks(Line(f, "txtName"), QStringLiteral("Wendy Writer"));
    QTest::keyClick(Line(f, "txtName"), Qt::Key_Return);
    EXPECT_EQ(Tree(f, "lvDirProdWrit")->topLevelItemCount(), 2);

    // Esc cancels without a question.
    Tabs(f)->setCurrentIndex(0);
    // The title box is on page 0, which has to be on show before the box can take the focus. As
    // with Cancel above, "the fly" would raise the title question if Esc let the check run.
    typeTitle(QStringLiteral("the fly"));
    answers->clear();
    QTest::keyClick(Line(f, "txtTitle"), Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(EditorUseTest, CtrlF4ClosesTheChildWindow)
{
    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    open();
    QMdiSubWindow *sub = area->addSubWindow(f);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);  // the fixture deletes the editor
    // Four kinds of widget, because a key goes to the focused widget first and travels up to the
    // window only if that widget leaves it. An edit box, a list box, a multi-line text and a
    // button may each treat Ctrl+F4 differently.
    for (QWidget *w : {static_cast<QWidget *>(Line(f, "txtTitle")), static_cast<QWidget *>(Combo(f, "cboStudio")),
                       static_cast<QWidget *>(Plain(f, "txtPlot")), static_cast<QWidget *>(Button(f, "cmdCancel"))}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // The pass before closed the editor and its child window, so both are loaded and shown
        // again.
        f->Form_Load();
        f->show();
        sub->show();
        area->setActiveSubWindow(sub);
        // Inside the area the editor is a child and no window of its own, so the main window is
        // what can be active; activate() would fail here.
        main.activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), &main);
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
        EXPECT_FALSE(f->isVisible());
        EXPECT_FALSE(sub->isVisible());
    }
    // Takes the editor out of the child window before main is destroyed at the end of the block.
    // Main deletes everything below it, and the fixture would then delete the editor a second
    // time.
    f->setParent(nullptr);
}

// An Alt key that neither the window nor the menu bar uses types nothing into the box; the keys
// the window and the menu bar show still act.
TEST_F(EditorUseTest, AnAltKeyNothingUsesTypesNothing)
{
    RouteChildWindowKeys();
    QMainWindow main;
    // The ampersand gives the menu bar Alt+T, which the last step of the test presses.
    QMenu *tools = main.menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->addAction(QStringLiteral("Nothing"));
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    open();
    QMdiSubWindow *sub = area->addSubWindow(f);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);  // the fixture deletes the editor
    sub->show();
    area->setActiveSubWindow(sub);
    main.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &main);
    Tabs(f)->setCurrentIndex(1);
    QLineEdit *actor = Line(f, "txtActorName");
    actor->setFocus();
    ASSERT_TRUE(actor->hasFocus());
    // The known text against which every later key press is compared.
    QTest::keyClicks(actor, QStringLiteral("Ann"));
    ASSERT_FALSE(Button(f, "cmdStore")->isEnabled());  // no title yet: its Alt+S is no one's
    // Two plain letters, the letter of the disabled Store button, and one letter with Shift held
    // as well.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> unused[] = {{Qt::Key_U, Qt::AltModifier},
                                                                {Qt::Key_G, Qt::AltModifier},
                                                                {Qt::Key_S, Qt::AltModifier},
                                                                {Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier}};
    for (const auto &[key, mods] : unused) {
        QTest::keyClick(actor, key, mods);
        // A key that got through as text would show at once: Alt+U would leave "Annu".
        EXPECT_EQ(actor->text(), QStringLiteral("Ann")) << QKeySequence(QKeyCombination(mods, key)).toString().toStdString();
        EXPECT_TRUE(actor->hasFocus());
    }
    // A key the window shows moves the focus to its control.
    QLabel *character = Label(f, "lblCharacterName");
    // A label's access key works only through its buddy, so a label without one would leave
    // nothing to test.
    ASSERT_TRUE(character && character->buddy());
    // The letter is read from the caption and not written down here, so the test still holds if
    // the caption's key moves. The sequence is empty when the caption has no key.
    const QKeySequence shown = QKeySequence::mnemonic(character->text());
    ASSERT_FALSE(shown.isEmpty());
    // key() gives the letter without its modifier, so Alt is passed separately.
    QTest::keyClick(actor, Qt::Key(shown[0].key()), Qt::AltModifier);
    EXPECT_TRUE(character->buddy()->hasFocus());
    // The menu bar's key still opens its menu.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), tools);
    // An open popup takes keyboard and mouse for itself, so it is closed before the test goes on.
    // The check is needed because a failed EXPECT does not stop the test, and there may be no
    // popup to close.
    if (QApplication::activePopupWidget())
        QApplication::activePopupWidget()->close();
    // Neither the label's key nor the menu's key left a letter in the box they were pressed from
    // or near.
    EXPECT_EQ(actor->text(), QStringLiteral("Ann"));
    f->setParent(nullptr);
}

TEST_F(EditorUseTest, AFailedStoreKeepsTheOldCoverFileAndRow)
{
    // The two files differ in content, so the bytes in the picture folder tell which one was kept
    // whatever the file is called.
    const QString a = writeImage(QStringLiteral("a.jpg"), "OLD PICTURE");
    const QString b = writeImage(QStringLiteral("b.jpg"), "NEW PICTURE");
    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Covered"));
    Line(f, "txtFrontCover")->setText(a);
    f->StoreUpdateMovie();
    const qint32 id = value(QStringLiteral("SELECT max(ID) FROM Vondrel")).toInt();
    // A front cover is filed under its movie's ID: the movie with ID 1 gets tid1_f.jpg.
    const QString front = path(QStringLiteral("pictures/tid%1_f.jpg").arg(id));
    ASSERT_EQ(fileBytes(front), QByteArray("OLD PICTURE"));
    // The state of the catalogue before the failing store, which has to be found unchanged after
    // it.
    const QStringList before = snapshot();

    // The catalogue refuses the row's update, as a full disk does.
    run(QStringLiteral("CREATE TRIGGER full BEFORE UPDATE ON Vondrel BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    // The trigger aborts updates of Vondrel only; inserts still work. The failing store therefore
    // has to be an edit of the movie stored above.
    open();
    f->LoadEntriesFromDB(QString(), id);
    Line(f, "txtFrontCover")->setText(b);
    f->StoreUpdateMovie();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(fileBytes(front), QByteArray("OLD PICTURE"));
    // Exactly one file: the new picture must not stay behind beside the old one after the row was
    // refused.
    EXPECT_EQ(QDir(path(QStringLiteral("pictures"))).entryList(QDir::Files), QStringList{QFileInfo(front).fileName()});
    // Hidden files are listed too, so a leftover with a leading dot would be noticed.
    EXPECT_TRUE(QDir(path(QStringLiteral("pictures/.staging"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(Line(f, "txtFrontCover")->text(), b);  // the form keeps the choice

    // Once the catalogue takes it, the row names the new file and the old one goes.
    run(QStringLiteral("DROP TRIGGER full"));
    // The same form is stored again without choosing the picture anew, so the failed attempt must
    // have left it fit for a retry.
    f->StoreUpdateMovie();
    // The name is taken from the row, because the replacing file need not have the name of the one
    // it replaces.
    const QString now = value(QStringLiteral("SELECT FrontCoverID FROM Vondrel WHERE ID = ?"), {id}).toString();
    EXPECT_EQ(fileBytes(now), QByteArray("NEW PICTURE"));
    // One file again, and it is the one the row names: the old picture is removed once the row has
    // changed.
    EXPECT_EQ(QDir(path(QStringLiteral("pictures"))).entryList(QDir::Files), QStringList{QFileInfo(now).fileName()});
    EXPECT_TRUE(QDir(path(QStringLiteral("pictures/.staging"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(EditorUseTest, CoversComeOnlyFromRegularFiles)
{
    const QString fifo = path(QStringLiteral("src/pipe.jpg"));
    writeImage(QStringLiteral("placeholder"), "x");
    // mkfifo creates no folders, so src has to exist by now.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The folder carries a picture's extension, so the name alone does not give it away.
    QDir().mkpath(path(QStringLiteral("src/folder.jpg")));
    // Each source fails in its own way if it is simply opened and copied. Opening a pipe for
    // reading waits until somebody writes, so the test would hang; /dev/null reads as an empty
    // file and would pass for a picture.
    const struct {
        const char *name;
        QString source;
    } cases[] = {
        {"a named pipe (nobody writes to it)", fifo},
        {"a device", QStringLiteral("/dev/null")},
        {"a folder", path(QStringLiteral("src/folder.jpg"))},
        {"a missing file", path(QStringLiteral("src/missing.jpg"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answers->clear();
        open();
        Line(f, "txtTitle")->setText(QStringLiteral("Refused Cover"));
        addCast(QStringLiteral("Ann Actor"), QString());
        Line(f, "txtBackCover")->setText(c.source);
        f->StoreUpdateMovie();
        // The catalogue is not emptied between the cases, so zero here also means that none of the
        // earlier ones was stored.
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 0);
        ASSERT_EQ(answers->asked().size(), 1u);
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Cover"));
        EXPECT_TRUE(answers->asked()[0].text.contains(c.source));
        // Nothing of the form is lost.
        EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Refused Cover"));
        EXPECT_EQ(Line(f, "txtBackCover")->text(), c.source);
        EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 1);
        EXPECT_TRUE(Button(f, "cmdStore")->isEnabled());
        EXPECT_TRUE(QDir(path(QStringLiteral("pictures"))).entryList(QDir::Files).isEmpty());
    }
}

// The attack: a picture whose extension was so long that the staging copy's name could not
// be a file name was stored as no cover, and on an edit the movie's cover was cleared, while
// the store reported success. A picture that cannot be staged stores nothing and says so.
TEST_F(EditorUseTest, APictureThatCannotBeStagedStoresNothingAndKeepsTheCover)
{
    // The movie stored first gives the edits below a cover to lose.
    const QString a = writeImage(QStringLiteral("a.jpg"), "A");
    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Covered"));
    Line(f, "txtFrontCover")->setText(a);
    f->StoreUpdateMovie();
    const qint32 id = value(QStringLiteral("SELECT max(ID) FROM Vondrel")).toInt();
    const QString front = path(QStringLiteral("pictures/tid%1_f.jpg").arg(id));
    ASSERT_EQ(fileBytes(front), QByteArray("A"));
    const QStringList before = snapshot();

    // 239 letters: the staged name is too long; 236: the cover's name could be. The path
    // still fits the box's 255 characters.
    QTemporaryDir shortFolder(QStringLiteral("/tmp/vnXXXXXX"));
    // The folder's path is kept short because the whole path has to fit the box: "/tmp/vn" and six
    // letters make 13 characters.
    ASSERT_TRUE(shortFolder.isValid());
    for (const int length : {239, 236}) {
        SCOPED_TRACE(length);
        // The longer path uses the limit exactly: 13 for the folder, 1 for the slash, 2 for "p."
        // and 239 letters make 255; with 236 letters it is 252.
        const QString longer = shortFolder.filePath(QStringLiteral("p.") + QString(length, QLatin1Char('x')));
        // A longer path would not fit the box, and the store would then be tested with a different
        // name.
        ASSERT_LE(longer.size(), 255);
        {
            // The inner block closes the file, so its bytes are on disk before the store reads it.
            QFile picture(longer);
            ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
            picture.write("LONG");
        }
        answers->clear();
        open();
        f->LoadEntriesFromDB(QString(), id);
        Line(f, "txtFrontCover")->setText(longer);
        // The log keeps the lines of the round before, so the count is taken here and one more is
        // expected after the store.
        const qsizetype logged = logLines(QStringLiteral("ERROR: frmAddMovie::StoreUpdateMovie:")).size();
        f->StoreUpdateMovie();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(fileBytes(front), QByteArray("A"));
        ASSERT_EQ(answers->asked().size(), 1u) << answers->texts().join('\n').toStdString();
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Cover"));
        EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("too long")));
        EXPECT_EQ(logLines(QStringLiteral("ERROR: frmAddMovie::StoreUpdateMovie:")).size(), logged + 1);
        EXPECT_EQ(Line(f, "txtFrontCover")->text(), longer);
        EXPECT_TRUE(QDir(path(QStringLiteral("pictures/.staging"))).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // Nor is a new movie stored without it.
        answers->clear();
        open();
        Line(f, "txtTitle")->setText(QStringLiteral("Long"));
        Line(f, "txtBackCover")->setText(longer);
        f->StoreUpdateMovie();
        // The one row is "Covered"; "Long" did not get in without its picture.
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 1);
        EXPECT_EQ(answers->asked().size(), 1u);
    }
    // A long extension that every name can hold is stored.
    const QString fits = writeImage(QStringLiteral("p.") + QString(200, QLatin1Char('y')), "FITS");
    // "p." and 200 letters make a name of 202 characters, which leaves room for what staging and
    // storing put in front of the extension.
    open();
    f->LoadEntriesFromDB(QString(), id);
    Line(f, "txtFrontCover")->setText(fits);
    f->StoreUpdateMovie();
    const QString now = value(QStringLiteral("SELECT FrontCoverID FROM Vondrel WHERE ID = ?"), {id}).toString();
    // The extension arrives whole: a shortened one would also have given a name that fits.
    EXPECT_EQ(QFileInfo(now).suffix(), QString(200, QLatin1Char('y')));
    EXPECT_EQ(fileBytes(now), QByteArray("FITS"));
}

// A stored picture has the mode new files get, as before the staging: a picture folder shared
// with another user or a web server shows it.
TEST_F(EditorUseTest, AStoredPictureTakesTheUmask)
{
    const QString a = writeImage(QStringLiteral("a.jpg"), "A");
    // Two masks, so that a fixed mode cannot pass both: 0666 without 022 is 0644, without 002 it
    // is 0664.
    for (const mode_t mask : {mode_t(022), mode_t(002)}) {
        SCOPED_TRACE(mask);
        // umask returns the mask it replaces and applies to the whole process. It is put back
        // right after the store, before any ASSERT can leave the test.
        const mode_t was = ::umask(mask);
        open();
        Line(f, "txtTitle")->setText(QStringLiteral("Shared"));
        Line(f, "txtFrontCover")->setText(a);
        f->StoreUpdateMovie();
        ::umask(was);
        // Both rounds store the same title, so the movie of this round is found by its highest ID.
        const QString stored = value(QStringLiteral("SELECT FrontCoverID FROM Vondrel ORDER BY ID DESC LIMIT 1")).toString();
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(stored).constData(), &st), 0) << stored.toStdString();
        // st_mode also holds the kind of file, which 0777 masks out. A copy left with 0600, as
        // private temporary files are made, would fail here.
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    }
}

// A picture folder or a staging folder that is a link is not written through: the store says
// so and stores nothing, and the folder behind the link is left as it was.
TEST_F(EditorUseTest, NoCoverIsStoredThroughALinkedFolder)
{
    const QString a = writeImage(QStringLiteral("a.jpg"), "A");
    // Three layouts: the picture folder itself is a link, the staging folder links to a folder
    // elsewhere, and the staging folder links to the picture folder it lies in.
    const struct {
        const char *link;
        const char *behind;
    } cases[] = {{"pictures", "elsewhere"}, {"pictures/.staging", "elsewhere"}, {"pictures/.staging", "."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.behind);
        QDir(path(QStringLiteral("pictures"))).removeRecursively();
        // After the first case "pictures" is a link, and removing it as a folder does not take the
        // link away; removing it as a file does. For a real folder the line before has done the
        // work.
        QFile::remove(path(QStringLiteral("pictures")));
        QDir(path(QStringLiteral("elsewhere"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("elsewhere")));
        // Makes the folder the link will lie in. For "pictures/.staging" that creates a real
        // picture folder; for "pictures" it must not, or the link's name would be taken.
        QDir().mkpath(QFileInfo(path(QLatin1String(c.link))).absolutePath());
        // "." is kept relative, so it is read from the place of the link and means the picture
        // folder. Passed through path() it would name the folder above.
        const QString target = QLatin1String(c.behind) == QLatin1String(".") ? QStringLiteral(".") : path(QLatin1String(c.behind));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(QLatin1String(c.link))).constData()), 0);
        answers->clear();
        open();
        Line(f, "txtTitle")->setText(QStringLiteral("Linked"));
        Line(f, "txtFrontCover")->setText(a);
        f->StoreUpdateMovie();
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 0);
        ASSERT_EQ(answers->asked().size(), 1u);
        EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Cover"));
        // Everything is listed, folders and hidden entries included, so even a staging folder made
        // behind the link would count.
        EXPECT_TRUE(QDir(path(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        EXPECT_TRUE(QDir(path(QStringLiteral("pictures"))).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(EditorUseTest, TheCoverChooserOffersEveryPictureFormatFromARealFolder)
{
    const QByteArray home = qgetenv("HOME");
    // The guard puts HOME back however the test ends, also when an ASSERT leaves it early; later
    // tests in the same process see the same environment.
    const auto restore = qScopeGuard([&] { qputenv("HOME", home); });
    QDir().mkpath(path(QStringLiteral("user")));
    qputenv("HOME", QFile::encodeName(path(QStringLiteral("user"))));
    // "Without" has to come first, since the folder stays once it has been made.
    for (bool pictures : {false, true}) {
        SCOPED_TRACE(pictures ? "with a pictures folder" : "without one");
        if (pictures)
            QDir().mkpath(path(QStringLiteral("user/Pictures")));
        open();
        Button(f, "cmdBrowseFC")->click();
        ASSERT_FALSE(files->asked().empty());
        // The last request is the one of this round; those of earlier rounds may still be in the
        // list.
        const platform::FileRequest &r = files->asked().back();
        // Without a Pictures folder the request names none at all, instead of a path that does not
        // exist.
        EXPECT_EQ(r.folder, pictures ? path(QStringLiteral("user/Pictures")) : QString());
        EXPECT_TRUE(r.filter.startsWith(QStringLiteral("Graphics (Standard Web) (")));
        for (const char *pattern : {"*.png", "*.webp", "*.jpg", "*.jpeg", "*.gif", "*.bmp"})
            EXPECT_TRUE(r.filter.section(QStringLiteral(";;"), 0, 0).contains(QLatin1String(pattern))) << pattern;
        // The filters are separated by ";;". The patterns above are looked for in the first part
        // only, since that is the one offered at the start, and the catch-all comes last.
        EXPECT_TRUE(r.filter.endsWith(QStringLiteral(";;All Files (*)")));
    }
}

TEST_F(EditorUseTest, TheWindowFitsTheClientAreaAndTheCastButtonsKeepTheirSize)
{
    QMainWindow main;
    auto *area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1000, 560);  // a small main window: its client area is lower than the designed editor
    main.show();
    open();
    QMdiSubWindow *sub = area->addSubWindow(f);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);  // the fixture deletes the editor
    sub->show();
    QApplication::processEvents();
    // Called after the events have been processed, when the child window has its real size and the
    // area its final client area.
    f->fitIntoClientArea();
    // Child windows are placed in the coordinates of the area's viewport, so the viewport's
    // rectangle from (0, 0) can be compared with their geometry directly.
    const QRect room(QPoint(0, 0), area->viewport()->size());
    EXPECT_TRUE(room.contains(sub->geometry())) << sub->width() << "x" << sub->height();
    // Store and Cancel are inside the window, not cut off below it.
    for (QWidget *b : {static_cast<QWidget *>(Button(f, "cmdStore")), static_cast<QWidget *>(Button(f, "cmdCancel"))})
        EXPECT_TRUE(f->rect().contains(QRect(b->mapTo(f, QPoint(0, 0)), b->size()))) << b->objectName().toStdString();

    Tabs(f)->setCurrentIndex(1);
    QApplication::processEvents();
    const QList<QPushButton *> buttons{Button(f, "cmdAdd"), Button(f, "cmdEdit"), Button(f, "cmdDelete")};
    // Measured with the cast page on show and laid out; sizes of a page not yet shown would not be
    // the ones the user sees.
    QList<QSize> before;
    for (QPushButton *b : buttons)
        before << b->size();
    MovieData m;
    m.theTitle = QStringLiteral("Looked Up");
    // The plot, the long studio name and the forty actors are all content that can push a layout
    // wider or higher, and so squeeze the buttons or make the window outgrow the area.
    m.thePlot = QString(2000, QLatin1Char('p'));
    m.theStudio = QStringLiteral("A Studio With A Very Long Name Indeed, Incorporated");
    for (int i = 0; i < 40; ++i)
        m.theActors.push_back({QStringLiteral("Actor With A Long Name %1").arg(i), QStringLiteral("Character %1").arg(i)});
    lookupAnswer = m;
    Line(f, "txtTitle")->setText(QStringLiteral("looked up"));
    f->cmdSearchOnline_Press();
    QApplication::processEvents();
    for (int i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->size(), before[i]) << buttons[i]->objectName().toStdString();
    EXPECT_TRUE(room.contains(sub->geometry()));
    f->setParent(nullptr);
}

TEST_F(EditorUseTest, ATitleProposalTheTitleCannotHoldIsNotOffered)
{
    open();
    answers->setDefault(MsgAnswer::Yes);
    // 75 characters, the most a title holds; "..., The" would be 76.
    QString typed = QStringLiteral("The Long Night");
    // "The Long Night" has 14 characters, so 61 are added to reach 75. The proposal would drop
    // "The " (4) and add ", The" (5): 75 - 4 + 5 = 76, one too many.
    typed += QString(75 - typed.size(), QLatin1Char('t'));
    Line(f, "txtTitle")->setText(typed);
    f->txtTitle_Validate();
    EXPECT_EQ(Line(f, "txtTitle")->text(), typed);
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Title Change"));
    // With only OK there is nothing to accept. The standing answer is Yes, so an offer would have
    // been taken and the title changed.
    EXPECT_EQ(answers->asked()[0].buttons, platform::MsgButtons::Ok);
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("76 characters long and a title may hold only 75")))
        << answers->asked()[0].text.toStdString();
    f->StoreUpdateMovie();
    EXPECT_EQ(titles(), QStringList{typed});

    // One shorter fits: offered and taken whole.
    answers->clear();
    // 74 characters now: 74 - 4 + 5 = 75, which just fits.
    typed.chop(1);
    Line(f, "txtTitle")->setText(typed);
    f->txtTitle_Validate();
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].buttons, platform::MsgButtons::YesNo);
    // mid(4) drops the leading "The " with its blank.
    const QString proposal = typed.mid(4) + QStringLiteral(", The");
    EXPECT_EQ(Line(f, "txtTitle")->text(), proposal);
    f->StoreUpdateMovie();
    // value(1) is the second title by ID, and an empty string if there is none, so a missing row
    // fails the comparison without reading past the end.
    EXPECT_EQ(titles().value(1), proposal);
}

TEST_F(EditorUseTest, EditAndUpdateKeepACrewPositionTheListLacks)
{
    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Second"));
    // The position comes in by a lookup because the list, which does not have it, could not supply
    // it.
    lookupAnswer = MovieData::blank();
    lookupAnswer.theTitle = QStringLiteral("Second");
    lookupAnswer.thePeople = {{QStringLiteral("Sue Second"), QStringLiteral("Second Unit")},
                              {QStringLiteral("Dan Director"), QStringLiteral("Director")}};
    f->cmdSearchOnline_Press();
    ASSERT_EQ(entries(Tree(f, "lvDirProdWrit")),
              (QStringList{QStringLiteral("Sue Second|Second Unit"), QStringLiteral("Dan Director|Director")}));

    // The first call of the handler moves the entry into the boxes, the second writes it back. If
    // the box could not show "Second Unit", the write-back would replace the position although
    // only the name was changed.
    select(Tree(f, "lvDirProdWrit"), 0);
    f->cmdEditDirProdWrit_Click();
    EXPECT_EQ(Combo(f, "cboJobFunction")->currentText(), QStringLiteral("Second Unit"));
    Line(f, "txtName")->setText(QStringLiteral("Sue Seconda"));
    f->cmdEditDirProdWrit_Click();
    // A listed position is still chosen as before.
    select(Tree(f, "lvDirProdWrit"), 1);
    f->cmdEditDirProdWrit_Click();
    EXPECT_EQ(Combo(f, "cboJobFunction")->currentText(), QStringLiteral("Director"));
    f->cmdEditDirProdWrit_Click();
    EXPECT_EQ(entries(Tree(f, "lvDirProdWrit")),
              (QStringList{QStringLiteral("Sue Seconda|Second Unit"), QStringLiteral("Dan Director|Director")}));

    f->StoreUpdateMovie();
    EXPECT_EQ(table(QStringLiteral("SELECT Name, Position FROM PeopleList ORDER BY LID")),
              (QStringList{QStringLiteral("Sue Seconda|Second Unit"), QStringLiteral("Dan Director|Director")}));
}

// What a lookup brings that its place cannot take is refused whole, never cut, and named
// once after the import: an over-long list value or crew position, a crew entry without one.
TEST_F(EditorUseTest, WhatALookupCannotTakeIsRefusedWholeAndNamedOnce)
{
    open();
    const QString longPosition = QStringLiteral("Second Unit Director of Photography, Aerial Unit, Second Crew");
    const QString longStudio = QStringLiteral("Twentieth Century Fox Film Corporation Home Entertainment LLC");
    // Guards the test's own data: 50 characters is the most a list takes, as the test of the edge
    // below shows, so both values have to be longer.
    ASSERT_GT(longPosition.size(), 50);
    ASSERT_GT(longStudio.size(), 50);
    // A refused studio must leave the earlier choice standing, so that choice is noted before the
    // lookup.
    const QString studioBefore = Combo(f, "cboStudio")->currentText();
    Line(f, "txtTitle")->setText(QStringLiteral("Refused"));
    lookupAnswer = MovieData::blank();
    lookupAnswer.theTitle = QStringLiteral("Refused");
    lookupAnswer.theStudio = longStudio;
    lookupAnswer.thePeople = {{QStringLiteral("Ann Aerial"), longPosition},
                              {QStringLiteral("Nat Nobody"), QString()},
                              {QStringLiteral("Dan Director"), QStringLiteral("Director")}};
    answers->clear();
    f->cmdSearchOnline_Press();
    // Three things are refused, a studio and two crew entries, but the user gets a single message
    // that names them all.
    ASSERT_EQ(answers->asked().size(), 1u) << answers->texts().join('\n').toStdString();
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Values Not Taken"));
    const QString said = answers->asked()[0].text;
    for (const QString &named : {longStudio, longPosition, QStringLiteral("Ann Aerial"), QStringLiteral("Nat Nobody")})
        EXPECT_TRUE(said.contains(named)) << named.toStdString() << "\n"
                                          << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Dan Director")));
    EXPECT_EQ(entries(Tree(f, "lvDirProdWrit")), QStringList{QStringLiteral("Dan Director|Director")});
    EXPECT_EQ(Combo(f, "cboStudio")->currentText(), studioBefore);

    answers->clear();
    f->StoreUpdateMovie();
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
    EXPECT_EQ(table(QStringLiteral("SELECT Name, Position FROM PeopleList")), QStringList{QStringLiteral("Dan Director|Director")});
    // Searched by the beginning of the value, so a shortened copy in either list would be found as
    // well as a whole one.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeoplePositionList WHERE Position LIKE 'Second Unit Director%'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM StudioList WHERE StudioName LIKE 'Twentieth%'")).toInt(), 0);

    // A lookup that brings nothing the form cannot take says nothing.
    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Taken"));
    // The rest of the record is kept from above; only what the form could not take is replaced.
    // This time the local search brings it, so both searches are covered.
    lookupAnswer.theTitle = QStringLiteral("Taken");
    lookupAnswer.theStudio = QStringLiteral("Columbia");
    lookupAnswer.thePeople = {{QStringLiteral("Dan Director"), QStringLiteral("Director")}};
    answers->clear();
    f->cmdSearchLocal_Press();
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
}

// At the edge of the length: a looked-up crew position as long as the list takes is taken,
// and joins the list with the movie; one character more is refused and named.
TEST_F(EditorUseTest, ALookedUpCrewPositionAsLongAsTheListTakesIsKept)
{
    open();
    // One character on either side of the limit: 50 fits, 51 does not. The different letters show
    // which of the two ended up where.
    const QString fits(50, QLatin1Char('p')), over(51, QLatin1Char('q'));
    Line(f, "txtTitle")->setText(QStringLiteral("Edges"));
    lookupAnswer = MovieData::blank();
    lookupAnswer.theTitle = QStringLiteral("Edges");
    lookupAnswer.thePeople = {{QStringLiteral("Fay Fits"), fits}, {QStringLiteral("Olly Over"), over}};
    answers->clear();
    f->cmdSearchOnline_Press();
    ASSERT_EQ(answers->asked().size(), 1u) << answers->texts().join('\n').toStdString();
    const QString said = answers->asked()[0].text;
    EXPECT_TRUE(said.contains(QStringLiteral("Olly Over")) && said.contains(over)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Fay Fits"))) << said.toStdString();
    EXPECT_EQ(entries(Tree(f, "lvDirProdWrit")), QStringList{QStringLiteral("Fay Fits|") + fits});

    answers->clear();
    f->StoreUpdateMovie();
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
    EXPECT_EQ(table(QStringLiteral("SELECT Name, Position FROM PeopleList")), QStringList{QStringLiteral("Fay Fits|") + fits});
    // The length condition leaves out the shorter positions of the list. Had the refused value
    // been cut to 50, it would show here as a second row.
    EXPECT_EQ(table(QStringLiteral("SELECT Position FROM PeoplePositionList WHERE length(Position) >= 50")), QStringList{fits});
}

TEST_F(EditorUseTest, ALookedUpMovieWithoutAYearEmptiesTheYearBox)
{
    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Yearless"));
    Line(f, "txtYearReleased")->setText(QStringLiteral("1999"));  // the movie imported before
    lookupAnswer = MovieData::blank();
    lookupAnswer.theTitle = QStringLiteral("Yearless");
    f->cmdSearchLocal_Press();
    // The box is empty and does not show 0, although the row stored below holds 0 for a movie
    // without a year.
    EXPECT_EQ(Line(f, "txtYearReleased")->text(), QString());
    f->StoreUpdateMovie();
    EXPECT_EQ(table(QStringLiteral("SELECT Title, YearReleased FROM Vondrel")), QStringList{QStringLiteral("Yearless|0")});
}

// The title check runs on what the user typed: a title a lookup put in is stored as it came,
// also when the focus is still in the title box at Store; a title typed over it is checked.
TEST_F(EditorUseTest, ALookedUpTitleIsNotProposedAgainAtStore)
{
    open();
    activate();
    typeTitle(QStringLiteral("xxe"));
    lookupAnswer = MovieData::blank();
    // The lookup replaces text that was typed. The editor must then stop treating the box as
    // edited by the user, although its last key strokes have not been checked.
    lookupAnswer.theTitle = QStringLiteral("XxeFile");
    f->cmdSearchLocal_Press();
    // The focus goes back into the box because that is where a pending check would strike at
    // Store.
    Line(f, "txtTitle")->setFocus();
    answers->clear();
    f->cmdStore_Press();
    // Compared as texts, so a failure prints the question that was asked.
    EXPECT_EQ(answers->texts(), QStringList{});
    EXPECT_EQ(titles(), QStringList{QStringLiteral("XxeFile")});

    // Typed by keys again, so the check is due once more: this guards against switching it off for
    // good after a lookup.
    typeTitle(QStringLiteral("the thing"));
    answers->push(MsgAnswer::Yes);
    f->cmdStore_Press();
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Title Change"));
}

TEST_F(EditorUseTest, AStoreNamesAListEntryRemovedMeanwhileAndKeepsTheForm)
{
    // Added before the form opens, so that the studio box offers it.
    run(QStringLiteral("INSERT INTO StudioList (StudioName, UseDefault) VALUES ('Gone Pictures', 0)"));
    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Orphan"));
    addCast(QStringLiteral("Ann Actor"), QString());
    choose(Combo(f, "cboStudio"), QStringLiteral("Gone Pictures"));
    // The list editor removes the studio while the editor offers it.
    run(QStringLiteral("DELETE FROM StudioList WHERE StudioName = 'Gone Pictures'"));
    // The form still holds a studio that the list no longer has, so the store itself has to find
    // out that the entry is gone.
    f->StoreUpdateMovie();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 0);
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].text,
              QStringLiteral("The studio \"Gone Pictures\" is no longer in its list: it was removed from the list "
                             "meanwhile. Choose another entry and store again; nothing was stored."));
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - List Entry Removed"));
    // The form stays complete, which lets the user choose another studio and store again without
    // typing anything twice.
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Orphan"));
    EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 1);
    EXPECT_TRUE(Button(f, "cmdStore")->isEnabled());

    // Another studio chosen: stored.
    answers->clear();
    choose(Combo(f, "cboStudio"), QStringLiteral("Columbia"));
    f->StoreUpdateMovie();
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('\n').toStdString();
    EXPECT_EQ(table(QStringLiteral("SELECT Title, Studio FROM Vondrel")), QStringList{QStringLiteral("Orphan|Columbia")});
}
