// The search window through its real widgets, over the small search catalogue.
#include "core/Captions.h"
#include "library_browser/frmSearch.h"
#include "library_browser/frmViewListing.h"
#include "main_window/Forms.h"
#include "main_window/MainWindowAccess.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/WebView.h"
#include "tests/catalog/SearchFixture.h"
#include "widgets/MainFrame.h"
#include "widgets/OpenWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QTreeView>
#include <QTimer>
#include <QDeadlineTimer>
#include <atomic>
#include <memory>
#include <thread>

using catalog::SearchKey;

namespace {

// Keys of the seven pages that share one layout. A key joined to a prefix gives the widget's
// object name, so "txt" and "Titles" make "txtTitles". Genres, studios and running times have
// other widgets and are checked apart.
const char *const kTyped[] = {"ActorActress", "Characters", "Directors", "ExecProducers", "Producers", "Writers", "Titles"};

// Drives the search window through its widgets, found by object name below win. A test stores what
// open() returns in win before it uses child(), specify() or typeAndEnter(), since these search
// from that pointer.
class SearchWindowTest : public SearchTest {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        // A fatal assertion in the base SetUp leaves that function only. Without this check the
        // windows would be built over a catalogue that was not set up.
        if (HasFatalFailure())
            return;
        InstallMainWindow();
        LoadLanguage();
        answers = std::make_unique<platform::ScriptedAnswerer>();
    }
    void TearDown() override
    {
        // The probe is set on the class, not on one window, so it would outlast a test that ended
        // early on a failed ASSERT and hold up the counts of the next one.
        frmSearch::setEstimateProbe({});
        // The windows go first, while the answerer and the catalogue are still there; the answerer
        // and the base fixture follow below.
        if (QMdiArea *area = MainWindowArea())
            area->closeAllSubWindows();
        flush();
        answers.reset();
        SearchTest::TearDown();
    }

    // Carries out pending deleteLater() calls at once. No event loop returns between the steps of
    // a test, so a closed window could otherwise linger and still be found.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Shows the window and then looks it up by form name, so the test gets the registered form. A
    // missing form is reported as a failure and comes back as null.
    frmSearch *open()
    {
        ShowSearch();
        flush();
        auto *w = qobject_cast<frmSearch *>(LoadedForm(QStringLiteral("frmSearch")));
        EXPECT_NE(w, nullptr);
        return w;
    }
    template <typename T = QWidget>
    T *child(const QString &name) const
    {
        // The search goes through all descendants and needs both the name and the type to match. A
        // miss marks the test as failed but does not end it, so callers that go on with the
        // pointer rely on the name being there.
        T *c = win->findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    template <typename T = QWidget>
    T *child(const char *prefix, const char *key) const
    {
        return child<T>(QLatin1String(prefix) + QLatin1String(key));
    }
    // Brings the category's page to the front, as the user does, and chooses Specified.
    void specify(const char *key)
    {
        // The page is found in the stack and its index is used as the row in the category list, so
        // this relies on both having the same order. The row is set rather than the page, so that
        // the window's own switching is used.
        const QString name = QStringLiteral("fra") + QLatin1String(key);
        auto *pages = child<QStackedWidget>(QStringLiteral("pages"));
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->objectName() == name)
                child<QListWidget>(QStringLiteral("lstCategory"))->setCurrentRow(i);
        // click() is used instead of setChecked() so that the button sends its clicked signal as
        // it does for a user.
        child<QRadioButton>("optSpecified", key)->click();
    }
    // Types a name and presses Enter in the page's text box.
    void typeAndEnter(const char *key, const QString &text)
    {
        auto *txt = child<QLineEdit>("txt", key);
        // A refused name stays in the box, so it is emptied before the new one is typed.
        txt->clear();
        QTest::keyClicks(txt, text);
        QTest::keyClick(txt, Qt::Key_Return);
    }
    QStringList items(QListWidget *lst) const
    {
        QStringList out;
        for (int i = 0; i < lst->count(); ++i)
            out << lst->item(i)->text();
        return out;
    }
    QString title() const { return win->windowTitle(); }
    static QString estimateTitle(int n)
    {
        return QStringLiteral("Search Will Return Approximately (%1) Records").arg(n);
    }
    // The window shows a disabled box by its background: the tests compare this colour with
    // buttonFace() when it is off and with windowBackground() when it is on.
    static QColor baseOf(QWidget *w) { return w->palette().color(QPalette::Base); }
    static QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }
    static QColor windowBackground() { return QApplication::palette().color(QPalette::Base); }

    // Not owned here. It is stale once the window has been closed and flushed, and must then be
    // set again from open().
    frmSearch *win = nullptr;
    // Records the message boxes asked for, so that a test can check their text or that there were
    // none.
    std::unique_ptr<platform::ScriptedAnswerer> answers;
};

} // namespace

TEST_F(SearchWindowTest, OpensWithEveryCategoryOnAll)
{
    win = open();
    ASSERT_NE(win, nullptr);
    // With no condition set, the figure is the whole catalogue of the fixture, four movies.
    EXPECT_EQ(title(), estimateTitle(4));
    // The count at load is finished when the window is shown; only later changes leave one
    // pending.
    EXPECT_FALSE(win->estimatePending());
    EXPECT_EQ(win->currentPage(), frmSearch::PageActorActress);
    EXPECT_EQ(win->criteria().SearchSQL(), QString());
    EXPECT_EQ(child<QLabel>(QStringLiteral("lblParameters"))->text(), QString());

    auto *category = child<QListWidget>(QStringLiteral("lstCategory"));
    // Captions 97 to 107 give eleven rows: ten categories and the page that sums up the
    // parameters.
    ASSERT_EQ(category->count(), 11);
    EXPECT_EQ(category->item(0)->text(), FormCaption(97));
    EXPECT_EQ(category->item(10)->text(), FormCaption(107));
    EXPECT_EQ(category->currentRow(), 0);

    const auto all = win->findChildren<QRadioButton *>(QRegularExpression(QStringLiteral("^optAll")));
    // Seven typed categories plus genres, studios and running times make ten. The parameters page
    // has no such choice.
    EXPECT_EQ(all.size(), 10);
    for (QRadioButton *o : all)
        EXPECT_TRUE(o->isChecked()) << o->objectName().toStdString();
    for (const char *k : kTyped) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(child("txt", k)->isEnabled());
        EXPECT_FALSE(child("lst", k)->isEnabled());
        EXPECT_EQ(baseOf(child("txt", k)), buttonFace());
        EXPECT_EQ(baseOf(child("lst", k)), buttonFace());
        EXPECT_FALSE(child("cmdAdd", k)->isEnabled());
        EXPECT_FALSE(child("cmdRemove", k)->isEnabled());
        EXPECT_EQ(child<QPushButton>("cmdAdd", k)->text(), ButtonCaption(3));
        EXPECT_EQ(child<QPushButton>("cmdRemove", k)->text(), ButtonCaption(5));
        // Named for screen readers.
        EXPECT_FALSE(child("lst", k)->accessibleName().isEmpty());
        const auto labels = win->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^lbl") + QLatin1String(k)));
        // Exactly one label must match the prefix, as first() on an empty list is not allowed and
        // a second match could hide a wrong buddy.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first()->buddy(), child("txt", k));
    }
    EXPECT_FALSE(child(QStringLiteral("lstGenres"))->isEnabled());
    EXPECT_FALSE(child(QStringLiteral("lstStudios"))->isEnabled());
    // The expected number is read from the table, so the test holds whatever genres the fixture
    // stores.
    EXPECT_EQ(child<QListWidget>(QStringLiteral("lstGenres"))->count(),
              value(QStringLiteral("SELECT COUNT(*) FROM GenreList")).toInt());
    EXPECT_TRUE(items(child<QListWidget>(QStringLiteral("lstStudios"))).contains(QStringLiteral("Lions' Gate Films")));

    auto *start = child<QComboBox>(QStringLiteral("cboStartRunningTimes"));
    auto *end = child<QComboBox>(QStringLiteral("cboEndRunningTimes"));
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(end->isEnabled());
    // Twelve entries from 0:00 to 2:45 fit steps of a quarter of an hour: 165 minutes are eleven
    // steps. The range thus encloses the stored times on both sides.
    ASSERT_EQ(start->count(), 12);  // 0:45 .. 2:10 stored
    EXPECT_EQ(start->currentText(), QStringLiteral("0:00"));
    EXPECT_EQ(end->currentText(), QStringLiteral("2:45"));
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("cmdSearch"))->isDefault());
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(SearchWindowTest, TypedEntriesAddRefuseDuplicatesAndRemove)
{
    win = open();
    specify("Directors");
    auto *txt = child<QLineEdit>("txt", "Directors");
    auto *add = child<QPushButton>("cmdAdd", "Directors");
    auto *remove = child<QPushButton>("cmdRemove", "Directors");
    auto *lst = child<QListWidget>("lst", "Directors");
    EXPECT_TRUE(txt->isEnabled());
    EXPECT_EQ(baseOf(txt), windowBackground());
    EXPECT_FALSE(add->isEnabled());

    // Typing enables Add and makes it the default; blanks alone do not.
    QTest::keyClicks(txt, QStringLiteral("   "));
    EXPECT_FALSE(add->isEnabled());
    // Blanks are kept as part of an entry, so they are removed here; otherwise the name added
    // would be "   Scott".
    txt->clear();
    QTest::keyClicks(txt, QStringLiteral("Scott"));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(add->isDefault());
    // Only one button can take Enter. While there is text to add, Enter must add it and not start
    // the search.
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdSearch"))->isDefault());
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(items(lst), QStringList{QStringLiteral("Scott")});
    EXPECT_EQ(txt->text(), QString());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(add->isDefault());
    EXPECT_EQ(win->criteria().Category(SearchKey::Directors).Display, QStringLiteral("Scott"));
    EXPECT_TRUE(win->estimatePending());
    // Runs the count now instead of waiting for the timer, so that the title can be checked on the
    // next line.
    win->runPendingEstimate();
    EXPECT_EQ(title(), estimateTitle(1));  // Scott directs Alien (1) and writes (3)

    // The same name in other letter case is refused; the typed text stays selected.
    typeAndEnter("Directors", QStringLiteral("sCOTT"));
    // Fatal, because front() below needs an entry to read.
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked().front().text, QStringLiteral("Name already exists!"));
    EXPECT_EQ(answers->asked().front().title, QStringLiteral("Vondrel - Name already exists"));
    EXPECT_EQ(answers->asked().front().icon, platform::MsgIcon::Information);
    EXPECT_EQ(txt->text(), QStringLiteral("sCOTT"));
    // With the text selected, the next key typed replaces the refused name.
    EXPECT_EQ(txt->selectedText(), QStringLiteral("sCOTT"));
    EXPECT_EQ(lst->count(), 1);

    typeAndEnter("Directors", QStringLiteral("Cameron"));
    typeAndEnter("Directors", QStringLiteral(" Roeg "));  // kept with its blanks, which must match too
    EXPECT_EQ(items(lst), (QStringList{QStringLiteral("Scott"), QStringLiteral("Cameron"), QStringLiteral(" Roeg ")}));
    win->runPendingEstimate();
    // One movie for Scott and one for Cameron. The third entry adds none, as its blanks belong to
    // the text looked for.
    EXPECT_EQ(title(), estimateTitle(2));

    // Three selected, one press: all go, Remove is off again.
    EXPECT_FALSE(remove->isEnabled());
    lst->selectAll();
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(lst->count(), 0);
    EXPECT_FALSE(remove->isEnabled());
    // Specified is still chosen here, but with an empty list it sets no condition, just as All
    // does. The count therefore goes back to four.
    EXPECT_EQ(win->criteria().SearchSQL(), QString());
    win->runPendingEstimate();
    EXPECT_EQ(title(), estimateTitle(4));
}

TEST_F(SearchWindowTest, AllKeepsEntriesAndSpecifiedRestoresTheCondition)
{
    win = open();
    specify("ActorActress");
    typeAndEnter("ActorActress", QStringLiteral("Weaver"));
    specify("Characters");
    typeAndEnter("Characters", QStringLiteral("Ripley"));
    const QString both = win->criteria().SearchSQL();
    const QVariantList bothValues = win->criteria().SearchValues();
    // Each entry is bound as a value with a percent sign on both sides, so it matches anywhere in
    // the name. The values follow the order of the categories.
    EXPECT_EQ(bothValues, (QVariantList{QStringLiteral("%Weaver%"), QStringLiteral("%Ripley%")}));
    win->runPendingEstimate();
    EXPECT_EQ(title(), estimateTitle(2));

    child<QRadioButton>("optAll", "ActorActress")->click();
    auto *lst = child<QListWidget>("lst", "ActorActress");
    // All greys the list but leaves its entries in it; only the condition is dropped. That is what
    // lets Specified bring the search back without retyping.
    EXPECT_EQ(items(lst), QStringList{QStringLiteral("Weaver")});
    EXPECT_FALSE(lst->isEnabled());
    EXPECT_EQ(baseOf(lst), buttonFace());
    EXPECT_EQ(win->criteria().Category(SearchKey::ActorActress).Condition, QString());
    EXPECT_EQ(win->criteria().SearchValues(), QVariantList{QStringLiteral("%Ripley%")});

    specify("ActorActress");
    // Statement and values must both equal the copies taken before All was chosen, as the
    // placeholders in one are filled in order from the other.
    EXPECT_EQ(win->criteria().SearchSQL(), both);
    EXPECT_EQ(win->criteria().SearchValues(), bothValues);
    // A category with a condition adds a line break, its caption and its entries, so the text
    // starts with an empty line.
    EXPECT_EQ(child<QLabel>(QStringLiteral("lblParameters"))->text(),
              QStringLiteral("\nAcror(s)/Actress(es): Weaver\nCharacter(s): Ripley"));
}

TEST_F(SearchWindowTest, GenresStudiosAndRunningTimes)
{
    win = open();
    auto *genres = child<QListWidget>(QStringLiteral("lstGenres"));
    child<QRadioButton>(QStringLiteral("optSpecifiedGenres"))->click();
    EXPECT_TRUE(genres->isEnabled());
    EXPECT_EQ(win->criteria().Category(SearchKey::Genres).Condition, QString());  // nothing chosen yet
    // Drama is picked before Action on purpose: the display below must come out in list order, not
    // in the order of picking.
    genres->findItems(QStringLiteral("Drama"), Qt::MatchExactly).first()->setSelected(true);
    genres->findItems(QStringLiteral("Action"), Qt::MatchExactly).first()->setSelected(true);
    EXPECT_EQ(win->criteria().Category(SearchKey::Genres).Display, QStringLiteral("Action, Drama"));  // list order

    child<QRadioButton>(QStringLiteral("optSpecifiedStudios"))->click();
    child<QListWidget>(QStringLiteral("lstStudios"))
        ->findItems(QStringLiteral("Lions' Gate Films"), Qt::MatchExactly)
        .first()
        ->setSelected(true);
    win->runPendingEstimate();
    // Categories narrow each other: a movie must meet the genre condition and the studio condition
    // to be counted.
    EXPECT_EQ(title(), estimateTitle(1));

    // The running-time page: choosing it leaves the boxes as they were.
    auto *category = child<QListWidget>(QStringLiteral("lstCategory"));
    auto *start = child<QComboBox>(QStringLiteral("cboStartRunningTimes"));
    auto *end = child<QComboBox>(QStringLiteral("cboEndRunningTimes"));
    category->setCurrentRow(frmSearch::PageRunningTime);
    EXPECT_EQ(win->currentPage(), frmSearch::PageRunningTime);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(end->isEnabled());

    child<QRadioButton>(QStringLiteral("optSpecifiedRunningTimes"))->click();
    EXPECT_TRUE(start->isEnabled() && end->isEnabled());
    // Choosing Specified takes over what the boxes already show, here the first and last entries,
    // without a further change by the user.
    EXPECT_EQ(win->criteria().Category(SearchKey::RunningTimes).Display, QStringLiteral("0:00-2:45"));
    // Typed text counts at once: what is shown is what is searched.
    start->setCurrentIndex(-1);
    // The box is put on no entry and emptied first, so that "1:55", which lies between two quarter
    // hours, is purely typed text.
    start->lineEdit()->clear();
    QTest::keyClicks(start->lineEdit(), QStringLiteral("1:55"));
    EXPECT_EQ(win->criteria().Category(SearchKey::RunningTimes).Display, QStringLiteral("1:55-2:45"));
    end->setCurrentIndex(end->findText(QStringLiteral("2:00")));
    // BETWEEN includes both ends, so a movie of exactly 1:55 or 2:00 would count.
    EXPECT_EQ(win->criteria().Category(SearchKey::RunningTimes).Condition, QStringLiteral("(RunningTime BETWEEN ? AND ?)"));
    EXPECT_EQ(win->criteria().Category(SearchKey::RunningTimes).Values,
              (QVariantList{QStringLiteral("1:55"), QStringLiteral("2:00")}));
    win->runPendingEstimate();
    // The range is joined to the genres and the studio. The one movie left by those two lies
    // outside 1:55 to 2:00, so the count drops from one to none.
    EXPECT_EQ(title(), estimateTitle(0));

    child<QRadioButton>(QStringLiteral("optAllRunningTimes"))->click();
    child<QRadioButton>(QStringLiteral("optAllGenres"))->click();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(genres->isEnabled());
    // Equal to a newly made category: going back to All leaves neither display text nor values
    // behind, although the list keeps its selection.
    EXPECT_EQ(win->criteria().Category(SearchKey::Genres), catalog::SearchCategory{});
    win->runPendingEstimate();
    EXPECT_EQ(title(), estimateTitle(1));  // the studio alone
    category->setCurrentRow(frmSearch::PageSearchParameters);
    EXPECT_EQ(child<QLabel>(QStringLiteral("lblParameters"))->text(), QStringLiteral("\nStudio(s): Lions' Gate Films"));
}

TEST_F(SearchWindowTest, EstimateWaitsForThePauseAndCountsOnce)
{
    win = open();
    specify("Titles");
    for (const char *t : {"Al", "Alien", "Don't"})
        typeAndEnter("Titles", QString::fromLatin1(t));
    // Nothing counted yet: the title still shows the count at load.
    EXPECT_TRUE(win->estimatePending());
    // The figure at load and the one counted next are both four, so the pending flag is what tells
    // the two states apart.
    EXPECT_EQ(title(), estimateTitle(4));
    win->runPendingEstimate();
    EXPECT_FALSE(win->estimatePending());
    EXPECT_EQ(title(), estimateTitle(4));  // all four titles match one of the words
    auto *lst = child<QListWidget>("lst", "Titles");
    // Entries stay in the order typed, so rows 0 and 1 are "Al" and "Alien". Removing them leaves
    // "Don't", which one title contains.
    lst->item(0)->setSelected(true);
    lst->item(1)->setSelected(true);
    child<QPushButton>("cmdRemove", "Titles")->click();
    win->runPendingEstimate();
    EXPECT_EQ(title(), estimateTitle(1));
    EXPECT_EQ(win->criteria().SearchValues(), QVariantList{QStringLiteral("%Don't%")});
}

// The count runs beside the window: the figure comes with the event loop, and a figure that a
// later change overtook is never shown.
TEST_F(SearchWindowTest, EstimateComesBackLaterAndAnOvertakenFigureIsDropped)
{
    win = open();
    // This test fires the window's own timer instead of calling runPendingEstimate(), so that the
    // count really runs on another thread.
    auto *timer = win->findChild<QTimer *>(QStringLiteral("tmrEstimate"));
    ASSERT_NE(timer, nullptr);
    specify("Titles");
    typeAndEnter("Titles", QStringLiteral("Alien"));
    timer->start(0);  // the pause after typing has come
    // The timer turns inactive once it has fired, which means the count has been handed over but
    // its figure need not be back.
    while (timer->isActive())
        QCoreApplication::processEvents();
    // The figure is delivered through the event loop, so waiting without processing events would
    // never end.
    while (win->estimatePending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(title(), estimateTitle(3));

    // A count started, then overtaken by the next change before it came back.
    typeAndEnter("Titles", QStringLiteral("Don't"));
    timer->start(0);
    while (timer->isActive())
        QCoreApplication::processEvents();
    auto *lst = child<QListWidget>("lst", "Titles");
    lst->item(0)->setSelected(true);
    child<QPushButton>("cmdRemove", "Titles")->click();
    win->runPendingEstimate();
    // The overtaken count was for "Alien" or "Don't", which gives 3 + 1 = 4 titles. After "Alien"
    // is removed the right figure is 1, so a late result would be seen in the title.
    EXPECT_EQ(title(), estimateTitle(1));
    // First the threads finish, then their posted results are delivered. Only after both has an
    // overtaken figure had its chance to reach the title, which makes the second check meaningful.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(title(), estimateTitle(1));
    EXPECT_FALSE(win->estimatePending());
}

namespace {

// What the counts did, as seen on their threads: each holds at its start until it is stopped
// or let go.
struct CountWatch {
    // Written on the counting threads and read by the test, hence atomic. most is the highest
    // value running has reached, and stopped counts those that saw the stop flag set.
    std::atomic<int> started{0}, running{0}, most{0}, stopped{0};
    // Lets a held count go on to its end without being stopped. It is set back to false to hold
    // the counts that follow.
    std::atomic<bool> letGo{false};
};

// Processes events while it waits, because the window needs them to take back a result and to
// start the next count. After ten seconds it gives up, so a count that does not come fails the
// test instead of hanging it.
template <typename Done>
bool waitFor(Done done)
{
    QDeadlineTimer patience(10000);
    while (!done() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so that a condition met in the very last pass still counts as met.
    return done();
}

}  // namespace

// A new entry stops the count under way, and its own count starts once that one has ended:
// never two at once. Stop during a search and closing the window stop a count too, and the
// figure shown is always that of the criteria as they are.
TEST_F(SearchWindowTest, ANewEntryStopOrClosingStopsTheCountUnderWay)
{
    win = open();
    // Shared with the probe, which holds its own copy of the pointer, so the counters live on for
    // a count that is still running when the test body ends.
    auto watch = std::make_shared<CountWatch>();
    frmSearch::setEstimateProbe([watch](const std::atomic<bool> &stop) {
        ++watch->started;
        const int now = ++watch->running;
        // Raises most to now if it is higher. A failed exchange reloads the current value and the
        // comparison is made again: with now at 2 and another thread having just stored 2, the
        // loop ends without writing.
        for (int most = watch->most; now > most && !watch->most.compare_exchange_weak(most, now);)
            ;
        // Limits the hold, so that a count nobody stops or lets go does not keep its thread for
        // good.
        QDeadlineTimer patience(10000);
        while (!stop.load() && !watch->letGo.load() && !patience.hasExpired())
            std::this_thread::yield();
        // Recorded before running goes down and before this count ends. As the next count starts
        // only after that, seeing the second start means the first stop is already recorded.
        if (stop.load())
            ++watch->stopped;
        --watch->running;
    });
    auto *timer = win->findChild<QTimer *>(QStringLiteral("tmrEstimate"));
    ASSERT_NE(timer, nullptr);
    const auto pause = [&] {  // the pause after typing has come
        timer->start(0);
        while (timer->isActive())
            QCoreApplication::processEvents();
    };
    specify("Titles");
    typeAndEnter("Titles", QStringLiteral("Look"));
    pause();
    // The count must have reached the probe before the next entry is typed; otherwise there would
    // be nothing under way to stop.
    ASSERT_TRUE(waitFor([&] { return watch->started == 1; }));

    typeAndEnter("Titles", QStringLiteral("Aliens"));
    pause();
    EXPECT_TRUE(waitFor([&] { return watch->started == 2; }));
    // Read without waiting, since the stopped count notes this before its successor can begin.
    EXPECT_EQ(watch->stopped, 1);
    typeAndEnter("Titles", QStringLiteral("Nothing"));
    pause();
    EXPECT_TRUE(waitFor([&] { return watch->started == 3; }));
    EXPECT_EQ(watch->stopped, 2);
    EXPECT_EQ(title(), estimateTitle(4));  // the figure at load, until the last count is done
    EXPECT_TRUE(win->estimatePending());
    watch->letGo = true;
    EXPECT_TRUE(waitFor([&] { return !win->estimatePending(); }));
    // Only the third count ran to its end, and it covers all three entries together.
    EXPECT_EQ(title(), estimateTitle(2));
    watch->letGo = false;

    // Stop, pressed while a search reads, stops the count that runs beside it.
    typeAndEnter("Titles", QStringLiteral("Alien"));
    pause();
    ASSERT_TRUE(waitFor([&] { return watch->started == 4; }));
    // Queued beforehand, because click() on Search does not return until the search is over. The
    // call is carried out when the search processes events, which is while it reads.
    QMetaObject::invokeMethod(
        win, [&] { child<QPushButton>(QStringLiteral("cmdStop"))->click(); },
        Qt::QueuedConnection);
    child<QPushButton>(QStringLiteral("cmdSearch"))->click();
    flush();
    // Two counts were stopped by new entries, and this is the third.
    EXPECT_TRUE(waitFor([&] { return watch->stopped == 3; }));
    EXPECT_TRUE(waitFor([&] { return !win->estimatePending(); }));

    // Closing stops the count under way, and no other starts.
    typeAndEnter("Titles", QStringLiteral("Don't"));
    pause();
    ASSERT_TRUE(waitFor([&] { return watch->started == 5; }));
    child<QPushButton>(QStringLiteral("cmdCancel"))->click();
    flush();
    // The window is closed by now, so the rest of the test reads the shared counters and no longer
    // uses win.
    EXPECT_TRUE(waitFor([&] { return watch->stopped == 4; }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(watch->started, 5);
    // A highest value of one over all five counts shows that no two of them overlapped.
    EXPECT_EQ(watch->most, 1);
    frmSearch::setEstimateProbe({});
}

// Opened by Search, the browser builds its tree once, from the search: it never lists the
// whole catalogue first.
TEST_F(SearchWindowTest, SearchOpensTheBrowserWithTheFoundMoviesOnly)
{
    win = open();
    specify("Directors");
    typeAndEnter("Directors", QStringLiteral("Cameron"));
    // The form can be had before it is loaded, which allows the test to listen to its model before
    // the search opens it.
    frmViewListing *browser = ViewListingForm();
    ASSERT_FALSE(IsFormLoaded(browser));
    // Holds the number of movies after each rebuild of the tree, in order. The signal comes when a
    // reset is complete, so the number is that of the new content.
    QList<int> held;
    QObject watch;  // the connection ends with the test
    QObject::connect(browser->model(), &QAbstractItemModel::modelReset, &watch,
                     [&] { held << browser->model()->movieCount(); });
    child<QPushButton>(QStringLiteral("cmdSearch"))->click();
    flush();
    EXPECT_TRUE(IsFormLoaded(browser));
    // Four is the whole catalogue, so finding it here would mean that everything was listed before
    // the result.
    EXPECT_FALSE(held.contains(4));
    // value() gives 0 for an index outside the list, so with no rebuild at all this fails cleanly
    // instead of reading out of bounds.
    EXPECT_EQ(held.value(held.size() - 1), 1);
    EXPECT_EQ(browser->theConditions().statement(), win->criteria().SearchSQL());
    EXPECT_EQ(browser->theConditions().values(), win->criteria().SearchValues());
}

// Texts that would break a quoted statement: the figure in the title and the movies the
// browser lists agree, and are what the text finds.
TEST_F(SearchWindowTest, LiveCountAgreesWithTheListForAwkwardTexts)
{
    // The added titles carry an apostrophe, brackets, a percent sign and a closing backslash. They
    // are stored before the window opens, so its first count includes them.
    add(QStringLiteral("O'Brien [Director's Cut]"), QStringLiteral("Drama"), QStringLiteral("Paramount"),
        QStringLiteral("1:40"), {{QStringLiteral("Pat O'Brien"), QStringLiteral("Agent_X")}}, {});
    add(QStringLiteral("100% Pure\\"), QStringLiteral("Comedy"), QStringLiteral("Paramount"), QStringLiteral("1:20"), {},
        {});
    win = open();
    specify("Titles");
    auto *txt = child<QLineEdit>("txt", "Titles");
    auto *lst = child<QListWidget>("lst", "Titles");
    const struct {
        const char *name;
        QString entry;
        // Percent and underscore work as wildcards: "0%P" finds "100% Pure\" because the sign also
        // spans the blank, and "Ali_n" finds the three titles that "Alien" does. Bracket,
        // apostrophe and backslash stand for themselves, and the backslash does not undo the
        // closing wildcard.
        int found;
    } cases[] = {
        {"apostrophe", QStringLiteral("O'Brien"), 1},
        {"percent", QStringLiteral("0%P"), 1},
        {"underscore", QStringLiteral("Ali_n"), 3},
        {"open bracket", QStringLiteral("[D"), 1},
        {"ends with a backslash", QStringLiteral("Pure\\"), 1},
        {"SQL in the text", QStringLiteral("' OR ''='"), 0},
        {"long text", QString(5000, QLatin1Char('x')), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lst->clear();
        // Set in one step instead of key by key, as one of the texts is 5000 characters long.
        txt->setText(c.entry);
        QTest::keyClick(txt, Qt::Key_Return);
        // Makes sure that the entry of the case before is gone. Two entries would widen the search
        // and spoil the figures below.
        ASSERT_EQ(items(lst), QStringList{c.entry});
        win->runPendingEstimate();
        EXPECT_EQ(title(), estimateTitle(c.found));
        child<QPushButton>(QStringLiteral("cmdSearch"))->click();
        flush();
        frmViewListing *browser = ViewListingForm();
        ASSERT_TRUE(IsFormLoaded(browser));
        EXPECT_EQ(browser->model()->movieCount(), c.found);
        EXPECT_EQ(browser->theConditions().values(), win->criteria().SearchValues());
    }
    EXPECT_TRUE(answers->asked().empty());
}

// A running search shows Stop; Stop (or Escape) ends it, and the browser then lists the whole
// collection, with no message. A search left to run lists what it finds, as before.
TEST_F(SearchWindowTest, StopEndsARunningSearch)
{
    win = open();
    specify("Titles");
    typeAndEnter("Titles", QStringLiteral("Alien"));
    auto *search = child<QPushButton>(QStringLiteral("cmdSearch"));
    auto *stop = child<QPushButton>(QStringLiteral("cmdStop"));
    ASSERT_NE(stop, nullptr);
    // isVisibleTo() tells whether the button would show if the window did, so the check does not
    // depend on the main window being on screen.
    EXPECT_FALSE(stop->isVisibleTo(win));
    frmViewListing *browser = ViewListingForm();

    // The order matters: the first case finds the browser closed and opens it, and the others run
    // with it open.
    const struct {
        const char *name;
        bool stopped, byEscape;
    } cases[] = {
        {"stopped, the browser not yet open", true, false},
        {"left to run", false, false},
        {"stopped by Escape, the browser open", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // What the user does once the search has begun (its events run while it reads).
        bool stopShown = false, searchEnabled = true;
        // Posted before the click on Search and run from inside it, since click() returns only
        // when the search has ended. The variables held by reference are therefore still alive.
        QMetaObject::invokeMethod(win, [&] {
            // Both flags start with the value that fails the checks below, so the test also
            // notices if this step did not run during the search.
            stopShown = stop->isVisibleTo(win);
            searchEnabled = search->isEnabled();
            if (c.byEscape)
                QTest::keyClick(win, Qt::Key_Escape);
            else if (c.stopped)
                stop->click();
        }, Qt::QueuedConnection);
        search->click();
        flush();
        EXPECT_TRUE(stopShown);
        EXPECT_FALSE(searchEnabled);
        EXPECT_FALSE(stop->isVisibleTo(win));
        EXPECT_TRUE(search->isEnabled());
        EXPECT_FALSE(win->searchRunning());
        // Escape must end the search only and leave the window open.
        EXPECT_TRUE(IsFormLoaded(win));
        ASSERT_TRUE(IsFormLoaded(browser));
        EXPECT_EQ(browser->showsSearchResult(), !c.stopped);
        // A stopped search falls back to all four movies; a finished one lists the three titles
        // with "Alien".
        EXPECT_EQ(browser->model()->movieCount(), c.stopped ? 4 : 3);
    }
    EXPECT_TRUE(answers->asked().empty());
}

// Enter with nothing chosen lists the whole collection: the pane goes on showing only the
// movie highlighted in the list, or nothing.
TEST_F(SearchWindowTest, AnEmptySearchLeavesThePaneOnTheHighlightedMovie)
{
    ShowViewListing();
    frmViewListing *browser = ViewListingForm();
    ASSERT_TRUE(IsFormLoaded(browser));
    const int all = browser->model()->movieCount();
    const QModelIndex found = browser->model()->indexOfMovie(4);
    ASSERT_TRUE(found.isValid());
    // The movie is highlighted and the click handler called, so that the pane has something to
    // show before the search. The assertion below confirms it.
    browser->tree()->setCurrentIndex(found);
    browser->tv_Click();
    ASSERT_FALSE(browser->lastShownTitle().isEmpty());

    // Enter in the search window as it opens: nothing is chosen.
    win = open();
    ASSERT_TRUE(win->criteria().Query().isEveryMovie());
    int rebuilt = 0;
    QObject watch;  // the connection ends with the test
    QObject::connect(browser->model(), &QAbstractItemModel::modelReset, &watch, [&] { ++rebuilt; });
    // Pressed in the category list, where no text is waiting to be added, so Enter goes to Search.
    QTest::keyClick(child<QListWidget>(QStringLiteral("lstCategory")), Qt::Key_Return);
    flush();
    // Without a rebuild the checks below would only look at the state from before the search.
    ASSERT_GT(rebuilt, 0) << "Enter did not search";
    ASSERT_EQ(browser->model()->movieCount(), all);
    // Asked for afresh, because the rebuild has made the earlier index invalid.
    const QModelIndex highlighted = browser->tree()->currentIndex();
    // Two outcomes are right: an empty pane on the blank page, or a pane showing the movie that is
    // highlighted. A title shown without its highlight is not.
    if (browser->lastShownTitle().isEmpty()) {
        EXPECT_EQ(browser->pane()->currentTarget(), QStringLiteral("about:blank"));
    } else {
        ASSERT_TRUE(highlighted.isValid()) << "the pane shows a movie that is not highlighted";
        ASSERT_EQ(browser->model()->kind(highlighted), MovieTreeModel::Kind::Movie);
        EXPECT_EQ(browser->model()->movieId(highlighted), 4);
        EXPECT_EQ(browser->model()->text(highlighted), browser->lastShownTitle());
        EXPECT_TRUE(browser->tree()->isExpanded(highlighted.parent()));
    }
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(SearchWindowTest, SearchHandsTheStatementToTheBrowser)
{
    win = open();
    specify("Directors");
    typeAndEnter("Directors", QStringLiteral("Cameron"));
    specify("Writers");
    typeAndEnter("Writers", QStringLiteral("Cameron"));
    const QString statement = win->criteria().SearchSQL();
    ASSERT_FALSE(statement.isEmpty());
    // Directors and writers both have to match, which leaves a single movie.
    EXPECT_EQ(idsOf(win->criteria()), QList<qint32>{4});

    child<QPushButton>(QStringLiteral("cmdSearch"))->click();
    flush();
    auto *browser = qobject_cast<frmViewListing *>(LoadedForm(QStringLiteral("frmViewListing")));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->theConditions().statement(), statement);
    // The search window stays open for the next search.
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("frmSearch")));

    child<QRadioButton>("optAll", "Writers")->click();
    child<QPushButton>(QStringLiteral("cmdSearch"))->click();
    EXPECT_EQ(browser->theConditions().statement(), win->criteria().SearchSQL());
    // Shows that dropping the writers did change the statement; otherwise the line above would
    // also hold for a browser still on the first search.
    EXPECT_NE(win->criteria().SearchSQL(), statement);
}

TEST_F(SearchWindowTest, AnOpenBrowserComesToTheFrontWithTheResult)
{
    ShowViewListing();
    auto *browser = qobject_cast<frmViewListing *>(LoadedForm(QStringLiteral("frmViewListing")));
    ASSERT_NE(browser, nullptr);
    win = open();
    QMdiArea *area = MainWindowArea();
    ASSERT_NE(area, nullptr);
    // The search window is in front of the browser while the user picks.
    ASSERT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), ChildWindowOf(win));
    specify("Directors");
    typeAndEnter("Directors", QStringLiteral("Cameron"));
    child<QPushButton>(QStringLiteral("cmdSearch"))->click();
    flush();
    EXPECT_EQ(browser->theConditions().statement(), win->criteria().SearchSQL());
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), ChildWindowOf(browser));
    // Being on top of the stack and being active are separate states, and the result window must
    // have both to receive the keyboard.
    EXPECT_EQ(area->activeSubWindow(), ChildWindowOf(browser));
    EXPECT_TRUE(IsFormLoaded(QStringLiteral("frmSearch")));
}

TEST_F(SearchWindowTest, PagesFollowTheirPlaceNotTheirCaption)
{
    // Emptied before the window opens, since it takes the names in its category list from these
    // captions. Switching pages by name would now fail.
    for (int i = 97; i <= 107; ++i)
        G().FormCaptions[i] = QString();
    win = open();
    auto *category = child<QListWidget>(QStringLiteral("lstCategory"));
    auto *pages = child<QStackedWidget>(QStringLiteral("pages"));
    category->setCurrentRow(frmSearch::PageGenres);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("fraGenres"));
    category->setCurrentRow(frmSearch::PageWriters);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("fraWriters"));
    category->setCurrentRow(frmSearch::PageSearchParameters);
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("fraSearchParameters"));
}

TEST_F(SearchWindowTest, LayoutAndClosing)
{
    if (QMainWindow *main = MainWindowWidget())
        main->show();  // resizing reaches a shown window at once
    win = open();
    QMdiSubWindow *sub = ChildWindowOf(win);
    ASSERT_NE(sub, nullptr);
    // A maximised subwindow would not take the sizes set below.
    sub->showNormal();
    // The subwindow cannot be made smaller than the window's minimum.
    sub->resize(10, 10);
    // The one pixel less allows for rounding when twips are turned into pixels.
    EXPECT_GE(sub->width(), platform::twipsToPixels(9375, win) - 1);
    EXPECT_GE(sub->height(), platform::twipsToPixels(5925, win) - 1);

    auto *category = child<QListWidget>(QStringLiteral("lstCategory"));
    // Gives the window itself the wanted width by adding the subwindow's frame, then returns the
    // width of the category column that results.
    const auto columnAt = [&](double innerTwips) {
        const int frame = sub->width() - win->width();
        sub->resize(platform::twipsToPixels(innerTwips, win) + frame, sub->height());
        return category->width();
    };
    EXPECT_EQ(columnAt(20000), platform::twipsToPixels(3000, win));
    // Up to 11600 the column keeps its least width, widened only so that no name is cut off.
    const int least = columnAt(11600);
    EXPECT_GE(least, platform::twipsToPixels(1740, win));
    // 10000 is still above the least width of 9375, so the window really takes this size, and the
    // column must not shrink with it.
    EXPECT_EQ(columnAt(10000), least);
    EXPECT_LE(category->sizeHintForColumn(0), category->viewport()->width());

    // Closing empties the criteria: the next opening starts afresh.
    specify("Titles");
    typeAndEnter("Titles", QStringLiteral("Alien"));
    child<QPushButton>(QStringLiteral("cmdCancel"))->click();
    flush();
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("frmSearch")));
    // The earlier window is gone, so win has to point to the new one before child() is used again.
    win = open();
    EXPECT_EQ(win->criteria().SearchSQL(), QString());
    EXPECT_EQ(child<QListWidget>("lst", "Titles")->count(), 0);
    EXPECT_TRUE(child<QRadioButton>("optAll", "Titles")->isChecked());
}
