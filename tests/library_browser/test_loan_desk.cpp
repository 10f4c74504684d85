// The loan desk as a user drives it: its lists, dates, the check-out and check-in pages, the
// presets its callers make and what closing hands back to the browser.
#include "tests/library_browser/LoanDeskFixture.h"

#include "platform/Twips.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>

using namespace vntest;

namespace {

TEST(FillDaysTest, DayCountsPerMonthAndYear)
{
    struct Case {
        int month, year, days;
    };
    const Case cases[] = {{1, 2023, 31}, {4, 2023, 30}, {6, 2024, 30}, {12, 2024, 31}, {2, 2024, 29},
                          {2, 2023, 28}, {2, 2100, 28}, {2, 2000, 29}, {0, 2024, 0},   {13, 2024, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST(FillDaysTest, RefillsOnMonthOrYearKeepingTheDayWhileValid)
{
    QComboBox month, day, year;
    for (int m = 1; m <= 12; ++m)
        month.addItem(QLocale().standaloneMonthName(m));
    year.addItems({QStringLiteral("2024"), QStringLiteral("2100"), QStringLiteral("2000")});
    month.setCurrentIndex(0);
    FillDays(&month, &day, &year);
    EXPECT_EQ(day.count(), 31);
    EXPECT_EQ(day.currentText(), QStringLiteral("1"));
    day.setCurrentIndex(14);  // the 15th
    month.setCurrentIndex(3);
    FillDays(&month, &day, &year);
    EXPECT_EQ(day.count(), 30);
    EXPECT_EQ(day.currentText(), QStringLiteral("15"));
    month.setCurrentIndex(1);  // February 2024
    day.setCurrentIndex(-1);
    FillDays(&month, &day, &year);
    day.setCurrentIndex(28);
    EXPECT_EQ(PickedDate(&month, &day, &year), QDate(2024, 2, 29));
    year.setCurrentIndex(1);  // 2100 is no leap year: the 29th becomes the 28th
    FillDays(&month, &day, &year);
    EXPECT_EQ(day.count(), 28);
    EXPECT_EQ(PickedDate(&month, &day, &year), QDate(2100, 2, 28));
    year.setCurrentIndex(2);
    FillDays(&month, &day, &year);
    EXPECT_EQ(day.count(), 29);
    month.setCurrentIndex(-1);
    FillDays(&month, &day, &year);
    EXPECT_EQ(day.count(), 0);
    EXPECT_FALSE(PickedDate(&month, &day, &year).isValid());
}

TEST(DatePickerTest, DayListFollowsTheMonthAndYearChosen)
{
    DatePicker due(QStringLiteral("cbo"), QString(), QStringLiteral("Due"));
    EXPECT_EQ(due.month()->objectName(), QStringLiteral("cboMonth"));
    EXPECT_EQ(due.year()->accessibleName(), QStringLiteral("Due year"));
    due.fill();
    due.setToday();
    EXPECT_EQ(due.date(), QDate::currentDate());
    ASSERT_EQ(due.year()->count(), 5);
    // Of five years in a row one is a leap year and one is not.
    int leap = -1, common = -1;
    for (int i = 0; i < due.year()->count(); ++i)
        (QDate::isLeapYear(due.year()->itemText(i).toInt()) ? leap : common) = i;
    ASSERT_GE(leap, 0);
    ASSERT_GE(common, 0);

    due.month()->setCurrentIndex(0);
    due.day()->setCurrentIndex(30);  // the 31st
    due.year()->setCurrentIndex(leap);
    due.month()->setCurrentIndex(1);  // February: the last day is kept in its place
    EXPECT_EQ(due.day()->count(), 29);
    EXPECT_EQ(due.date(), QDate(due.year()->currentText().toInt(), 2, 29));
    due.year()->setCurrentIndex(common);
    EXPECT_EQ(due.day()->count(), 28);
    EXPECT_EQ(due.date(), QDate(due.year()->currentText().toInt(), 2, 28));
}

TEST_F(LoanDeskTest, LoadsItsListsCaptionsAndTodaysDates)
{
    win->runCommand(MDIMain::Command::Borrowed, QStringLiteral("menu"));
    ASSERT_NE(desk(), nullptr);
    EXPECT_TRUE(formOpen(QStringLiteral("frmBorrowed")));
    EXPECT_EQ(desk()->windowTitle(), QStringLiteral("Borrowed Movies"));
    auto *ts = ctl<QTabWidget>("ts");
    EXPECT_EQ(ts->tabText(0), QStringLiteral("Check Out"));
    EXPECT_EQ(ts->tabText(2), QStringLiteral("Movies Out"));
    EXPECT_EQ(ts->currentIndex(), 0);
    EXPECT_EQ(ctl<QLabel>("lblMovieStartsWith")->buddy(), combo("cboStartsWith"));
    EXPECT_EQ(ctl<QPushButton>("cmdCheckOut")->text(), QStringLiteral("Check &Out"));
    // Letters in order, the first chosen with its movies; Out Now is lent and not offered.
    EXPECT_EQ(items(combo("cboStartsWith")), (QStringList{QStringLiteral("A"), QStringLiteral("H"), QStringLiteral("O")}));
    EXPECT_EQ(items(combo("cboMovie")), QStringList{QStringLiteral("009 Alien")});
    combo("cboStartsWith")->setCurrentIndex(1);
    EXPECT_EQ(items(combo("cboMovie")),
              (QStringList{QStringLiteral("011 Harvey"), QStringLiteral("007 Heat"), QStringLiteral("008 Hero")}));
    EXPECT_EQ(items(combo("cboMovieCheckin")), QStringList{QStringLiteral("Out Now")});
    EXPECT_EQ(items(combo("cboBorrowerCheckin")), QStringList{QStringLiteral("Zoe")});
    auto *lv = ctl<QTreeWidget>("lv");
    ASSERT_EQ(lv->topLevelItemCount(), 1);
    EXPECT_EQ(lv->topLevelItem(0)->text(1), QStringLiteral("Zoe"));
    EXPECT_EQ(lv->topLevelItem(0)->text(3), QLocale().toString(QDate(2024, 5, 20), QLocale::ShortFormat));
    EXPECT_EQ(PickedDate(combo("cboMonth"), combo("cboDay"), combo("cboYear")), QDate::currentDate());
    EXPECT_EQ(PickedDate(combo("cboMonthCheckIn"), combo("cboDayCheckIn"), combo("cboYearCheckIn")), QDate::currentDate());
    EXPECT_EQ(combo("cboYear")->count(), 5);
    // No borrower yet: Check Out is off and OK is the default button.
    EXPECT_FALSE(ctl<QPushButton>("cmdCheckOut")->isEnabled());
    EXPECT_TRUE(ctl<QPushButton>("cmdOK")->isDefault());
}

TEST_F(LoanDeskTest, TabRunsThroughThePageInFrontThenOkAndCancel)
{
    ShowBorrowed();
    // The controls Tab stops at, from the first one on: enabled and taking the focus by Tab.
    const auto stopsFrom = [this](const char *first, int count) {
        QStringList names;
        for (QWidget *w = ctl<QWidget>(first); w && names.size() < count; w = w->nextInFocusChain())
            if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                names << w->objectName();
        return names.join(QLatin1Char(' ')).toStdString();
    };
    ctl<QLineEdit>("txtBorrower")->setText(QStringLiteral("Ann"));  // Check Out takes part
    EXPECT_EQ(stopsFrom("cboStartsWith", 10),
              "cboStartsWith cboMovie txtBorrower txtCondition cboMonth cboDay cboYear cmdCheckOut cmdOK cmdCancel");
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    EXPECT_EQ(stopsFrom("cboMovieCheckin", 9), "cboMovieCheckin cboBorrowerCheckin txtConditionCheckin cboMonthCheckIn "
                                               "cboDayCheckIn cboYearCheckIn cmdCheckIn cmdOK cmdCancel");
    EXPECT_EQ(ctl<QLabel>("lblCheckInDate")->buddy(), combo("cboMonthCheckIn"));
    // Each date list is named after the label that shows for its date, also by the label
    // relation through which a screen reader names a combo box here.
    const std::pair<const char *, const char *> names[] = {
        {"cboMonth", "Date Due month"},
        {"cboDay", "Date Due day"},
        {"cboYear", "Date Due year"},
        {"cboMonthCheckIn", "Check In Date month"},
        {"cboDayCheckIn", "Check In Date day"},
        {"cboYearCheckIn", "Check In Date year"},
    };
    for (const auto &[list, name] : names) {
        SCOPED_TRACE(list);
        EXPECT_EQ(combo(list)->accessibleName(), QLatin1String(name));
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(combo(list));
        ASSERT_NE(spoken, nullptr);
        const auto labels = spoken->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first().first->text(QAccessible::Name), QLatin1String(name));
    }
}

TEST_F(LoanDeskTest, TheKeyboardRunsThroughThePageFromTheTabStripAndEnterActsOnIt)
{
    win->show();
    win->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), win.get());
    ShowBorrowed();
    QWidget *strip = ctl<QTabWidget>("ts")->tabBar();
    // Tab from the strip, as a user presses it, until it comes back round.
    const auto tabStops = [&] {
        strip->setFocus();
        QApplication::processEvents();
        QStringList names;
        for (int step = 0; step < 20; ++step) {
            QWidget *now = QApplication::focusWidget();
            if (!now)
                return names << QStringLiteral("(none)");
            QTest::keyClick(now, Qt::Key_Tab);
            if (QApplication::focusWidget() == strip)
                break;
            names << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)"));
            if (names.last() == QLatin1String("cmdCancel"))
                break;
        }
        return names;
    };
    ctl<QLineEdit>("txtBorrower")->setText(QStringLiteral("Ann"));  // Check Out takes part
    EXPECT_EQ(tabStops().join(QLatin1Char(' ')).toStdString(),
              "cboStartsWith cboMovie txtBorrower txtCondition cboMonth cboDay cboYear cmdCheckOut cmdOK cmdCancel");
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    EXPECT_EQ(tabStops().join(QLatin1Char(' ')).toStdString(),
              "cboMovieCheckin cboBorrowerCheckin txtConditionCheckin cboMonthCheckIn cboDayCheckIn cboYearCheckIn "
              "cmdCheckIn cmdOK cmdCancel");

    // Enter on the check-in page returns the loan chosen, as Enter on the check-out page lends.
    auto *condition = ctl<QLineEdit>("txtConditionCheckin");
    condition->setFocus();
    QTest::keyClicks(condition, QStringLiteral("fine"));
    QTest::keyClick(condition, Qt::Key_Return);
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT ConditionReturned FROM BorrowedHistory WHERE ID = 10")),
              QStringList{QStringLiteral("fine")});
    EXPECT_TRUE(formOpen(QStringLiteral("frmBorrowed")));
    // Nothing left to return: Check In is no longer what Enter presses.
    EXPECT_FALSE(ctl<QPushButton>("cmdCheckIn")->isDefault());
}

TEST_F(LoanDeskTest, BorrowerTextDecidesCheckOutAndTheDefaultButton)
{
    ShowBorrowed();
    auto *borrower = ctl<QLineEdit>("txtBorrower");
    auto *checkOut = ctl<QPushButton>("cmdCheckOut");
    borrower->setText(QStringLiteral("  "));
    EXPECT_FALSE(checkOut->isEnabled());
    borrower->setText(QStringLiteral("Ann"));
    EXPECT_TRUE(checkOut->isEnabled());
    EXPECT_TRUE(checkOut->isDefault());
    borrower->clear();
    EXPECT_FALSE(checkOut->isEnabled());
    EXPECT_FALSE(checkOut->isDefault());
}

// Tab wraps from Cancel to the tab strip and Shift+Tab back; after a lend Enter is OK's again,
// as on the first visit.
TEST_F(LoanDeskTest, TabRunsRoundThePageBothWaysAndALendLeavesEnterToOk)
{
    win->show();
    win->activateWindow();
    QApplication::processEvents();
    ShowBorrowed();
    QWidget *strip = ctl<QTabWidget>("ts")->tabBar();
    auto *cancel = ctl<QPushButton>("cmdCancel");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), strip);
    QTest::keyClick(strip, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), cancel);

    checkOut(QStringLiteral("H"), QStringLiteral("007 Heat"), QStringLiteral("Ann"));
    ASSERT_EQ(column(QStringLiteral("SELECT LoanedTo FROM BorrowedList WHERE ID = 7")), QStringList{QStringLiteral("Ann")});
    EXPECT_TRUE(ctl<QPushButton>("cmdOK")->isDefault());
    EXPECT_FALSE(ctl<QPushButton>("cmdCheckOut")->isDefault());
}

TEST_F(LoanDeskTest, CheckOutLendsRefreshesTheListsAndTheCounts)
{
    ShowBorrowed();
    checkOut(QStringLiteral("H"), QStringLiteral("007 Heat"), QStringLiteral(" Ann "));
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT LoanedTo || '/' || Status FROM BorrowedList JOIN Vondrel USING (ID) WHERE ID = 7")),
              QStringList{QStringLiteral("Ann/0")});
    EXPECT_EQ(items(combo("cboMovieCheckin")), (QStringList{QStringLiteral("Heat"), QStringLiteral("Out Now")}));
    EXPECT_TRUE(ctl<QLineEdit>("txtBorrower")->text().isEmpty());
    EXPECT_FALSE(ctl<QPushButton>("cmdCheckOut")->isEnabled());
    EXPECT_EQ(combo("cboStartsWith")->currentText(), QStringLiteral("A"));
    combo("cboStartsWith")->setCurrentIndex(1);
    EXPECT_FALSE(items(combo("cboMovie")).contains(QStringLiteral("007 Heat")));
    EXPECT_TRUE(win->statusText(1).contains(QStringLiteral("Borrowed: 2"))) << win->statusText(1).toStdString();
    // Movies Out shows the new loan when its page is chosen.
    ctl<QTabWidget>("ts")->setCurrentIndex(2);
    EXPECT_EQ(ctl<QTreeWidget>("lv")->topLevelItemCount(), 2);
}

TEST_F(LoanDeskTest, AFailedCheckOutIsShownLoggedAndKeepsTheInput)
{
    ShowBorrowed();
    // Another program lent the title in the meantime.
    exec(QStringLiteral("INSERT INTO BorrowedList (ID, Title, LoanedTo) VALUES (9, 'Alien', 'Max')"));
    checkOut(QStringLiteral("A"), QStringLiteral("009 Alien"), QStringLiteral("Ann"));
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Check Out"));
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("already lent to Max")));
    EXPECT_EQ(ctl<QLineEdit>("txtBorrower")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(combo("cboMovie")->currentText(), QStringLiteral("009 Alien"));
    EXPECT_EQ(column(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = 9")), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("frmBorrowed::cmdCheckOut")));
    EXPECT_EQ(desk()->NodeMarker(), QString());
}

TEST_F(LoanDeskTest, ARefusedCheckOutIsSaidInWordsAndNamesTheStoredTitle)
{
    // "alpha" is out; "Alpha", another movie, cannot go out while it is (a title is on loan once).
    exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (30, 'alpha', 0), (31, 'Alpha', 1), (32, 'Amber', 1)"));
    exec(QStringLiteral("INSERT INTO BorrowedList (ID, Title, LoanedTo) VALUES (30, 'alpha', 'Max')"));
    ShowBorrowed();
    struct Case {
        QString entry, meanwhile, text;
    };
    const Case cases[] = {
        {QStringLiteral("031 Alpha"), QString(), QStringLiteral("A movie titled \"alpha\" is already lent to Max.")},
        {QStringLiteral("032 Amber"), QStringLiteral("UPDATE Vondrel SET Title = 'AMBER' WHERE ID = 32"),
         QStringLiteral("The movie \"Amber\" is now titled \"AMBER\" in the catalogue. Please choose it again.")},
        {QStringLiteral("009 Alien"), QStringLiteral("DELETE FROM Vondrel WHERE ID = 9"),
         QStringLiteral("The movie \"Alien\" is no longer in the catalogue.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        answers->clear();
        combo("cboStartsWith")->setCurrentIndex(-1);
        combo("cboStartsWith")->setCurrentIndex(combo("cboStartsWith")->findText(QStringLiteral("A")));
        if (!c.meanwhile.isEmpty())
            exec(c.meanwhile);
        ASSERT_GE(combo("cboMovie")->findText(c.entry), 0);
        combo("cboMovie")->setCurrentIndex(combo("cboMovie")->findText(c.entry));
        ctl<QLineEdit>("txtBorrower")->setText(QStringLiteral("Ann"));
        click("cmdCheckOut");
        ASSERT_EQ(answers->asked().size(), 1u);
        EXPECT_EQ(answers->asked()[0].text.toStdString(),
                  QString(QStringLiteral("The movie could not be checked out.\n\n") + c.text).toStdString());
        EXPECT_EQ(column(QStringLiteral("SELECT group_concat(Title) FROM BorrowedList WHERE LoanedTo = 'Ann'")),
                  QStringList{QString()});
    }
}

// A letter holds what the movie list sorts together: its accented and case forms, a joined
// letter by its first, a title after its leading blanks.
TEST_F(LoanDeskTest, ALetterHoldsTheTitlesTheMovieListSortsWithIt)
{
    exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (20, '\u00c9t\u00e9', 1), (21, '\u00e9cho', 1), "
                        "(22, 'Zoo', 1), (23, '\u014ckami', 1), (24, '\u00c6on Flux', 1), (25, '\u0131stanbul', 1), "
                        "(26, '  Blank Start', -2)"));
    ShowBorrowed();
    // No Ō, É, Æ, ı or blank of their own.
    EXPECT_EQ(items(combo("cboStartsWith")), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("E"),
                                                          QStringLiteral("H"), QStringLiteral("I"), QStringLiteral("O"),
                                                          QStringLiteral("Z")}));
    const struct {
        const char *letter;
        QStringList movies;
    } cases[] = {
        {"A", {QStringLiteral("024 \u00c6on Flux"), QStringLiteral("009 Alien")}},
        {"B", {QStringLiteral("026   Blank Start")}},
        {"E", {QStringLiteral("021 \u00e9cho"), QStringLiteral("020 \u00c9t\u00e9")}},
        {"I", {QStringLiteral("025 \u0131stanbul")}},
        {"O", {QStringLiteral("1234 Ocean's Eleven"), QStringLiteral("023 \u014ckami")}},
    };
    for (const auto &c : cases) {
        combo("cboStartsWith")->setCurrentIndex(combo("cboStartsWith")->findText(QLatin1String(c.letter)));
        EXPECT_EQ(items(combo("cboMovie")), c.movies) << c.letter;
    }
    // Opened for one of them: its letter and the movie are chosen.
    ShowBorrowedPreset(CheckOutPreset(QStringLiteral("k"), 21, QStringLiteral("\u00e9cho")));
    EXPECT_EQ(combo("cboStartsWith")->currentText(), QStringLiteral("E"));
    EXPECT_EQ(combo("cboMovie")->currentText(), QStringLiteral("021 \u00e9cho"));
    ShowBorrowedPreset(CheckOutPreset(QStringLiteral("k"), 23, QStringLiteral("\u014ckami")));
    EXPECT_EQ(combo("cboStartsWith")->currentText(), QStringLiteral("O"));
    EXPECT_EQ(combo("cboMovie")->currentText(), QStringLiteral("023 \u014ckami"));
}

TEST_F(LoanDeskTest, CheckInReturnsTheMovieOrSaysTheLoanIsGone)
{
    ShowBorrowed();
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    ctl<QLineEdit>("txtConditionCheckin")->setText(QStringLiteral("worn"));
    click("cmdCheckIn");
    EXPECT_TRUE(answers->asked().empty());
    EXPECT_EQ(column(QStringLiteral("SELECT ConditionReturned FROM BorrowedHistory WHERE ID = 10")),
              QStringList{QStringLiteral("worn")});
    EXPECT_EQ(column(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = 10")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(combo("cboMovieCheckin")->count(), 0);
    EXPECT_EQ(items(combo("cboStartsWith")).size(), 3);
    combo("cboStartsWith")->setCurrentIndex(2);
    EXPECT_TRUE(items(combo("cboMovie")).contains(QStringLiteral("010 Out Now")));
    EXPECT_EQ(G().ProgramStatus, peReady);

    // Nothing left on loan: there is nothing to return, so Check In is off.
    EXPECT_FALSE(ctl<QPushButton>("cmdCheckIn")->isEnabled());
    click("cmdCheckIn");
    EXPECT_TRUE(answers->asked().empty());

    // A loan ended elsewhere after the list was read: the desk says it cannot find it.
    exec(QStringLiteral("INSERT INTO BorrowedList (ID, Title, LoanedTo) VALUES (7, 'Heat', 'Ann')"));
    ctl<QTabWidget>("ts")->setCurrentIndex(0);
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    ASSERT_TRUE(ctl<QPushButton>("cmdCheckIn")->isEnabled());
    exec(QStringLiteral("DELETE FROM BorrowedList"));
    click("cmdCheckIn");
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Cannot Find Record"));
    EXPECT_EQ(answers->asked()[0].text,
              QStringLiteral("For some reason... the record isn't found! Unable to proceed with request."));
}

TEST_F(LoanDeskTest, CheckInIsOfferedOnlyWhileALoanIsChosen)
{
    exec(QStringLiteral("DELETE FROM BorrowedList"));
    ShowBorrowed();
    auto *checkIn = ctl<QPushButton>("cmdCheckIn");
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    EXPECT_EQ(combo("cboMovieCheckin")->count(), 0);
    EXPECT_FALSE(checkIn->isEnabled());
    // A loan made on the first page shows here, chosen with its borrower.
    checkOut(QStringLiteral("H"), QStringLiteral("007 Heat"), QStringLiteral("Ann"));
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    EXPECT_EQ(combo("cboBorrowerCheckin")->currentText(), QStringLiteral("Ann"));
    EXPECT_TRUE(checkIn->isEnabled());
    click("cmdCheckIn");
    EXPECT_FALSE(checkIn->isEnabled());
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(LoanDeskTest, APresetChoosesItsMovieByIdWhateverItsFirstCharacter)
{
    exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (122, '122 Bridge & \u00d8rsted', 1), "
                        "(123, 'van der Berg''s River', 1), (124, 'Vertigo', 1), (125, '\U0001d504lpha', -2), "
                        "(126, 'Padded ', 1), (127, 'b-side', 1), (128, 'Bravo', 1)"));
    struct Case {
        qint32 id;
        QString title;  // as the caller has it: the node's text is trimmed
        QString letter, entry;
    };
    const Case cases[] = {
        {123, QStringLiteral("van der Berg's River"), QStringLiteral("V"), QStringLiteral("123 van der Berg's River")},
        {125, QStringLiteral("\U0001d504lpha"), QStringLiteral("A"), QStringLiteral("125 \U0001d504lpha")},
        {126, QStringLiteral("Padded"), QStringLiteral("P"), QStringLiteral("126 Padded ")},
        {127, QStringLiteral("b-side"), QStringLiteral("B"), QStringLiteral("127 b-side")},
        {122, QStringLiteral("122 Bridge & \u00d8rsted"), QStringLiteral("1"), QStringLiteral("122 122 Bridge & \u00d8rsted")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        ShowBorrowedPreset(CheckOutPreset(QStringLiteral("k"), c.id, c.title));
        EXPECT_EQ(combo("cboStartsWith")->currentText(), c.letter);
        EXPECT_EQ(combo("cboMovie")->currentText(), c.entry);
    }

    // Enter with a borrower typed lends the movie chosen, and only that one.
    ShowBorrowedPreset(CheckOutPreset(QStringLiteral("k"), 123, QStringLiteral("van der Berg's River")));
    QTest::keyClicks(ctl<QLineEdit>("txtBorrower"), QStringLiteral("Ann"));
    QTest::keyClick(ctl<QLineEdit>("txtBorrower"), Qt::Key_Return);
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT ID FROM BorrowedList WHERE LoanedTo = 'Ann'")), QStringList{QStringLiteral("123")});
    EXPECT_EQ(column(QStringLiteral("SELECT Status FROM Vondrel WHERE ID IN (122, 123) ORDER BY ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("0")}));

    // The return preset finds the loan by the movie's ID too, whatever the title looks like.
    checkOut(QStringLiteral("P"), QStringLiteral("126 Padded "), QStringLiteral("Bob"));
    ShowBorrowedPreset(CheckInPreset(QStringLiteral("k"), 126, QStringLiteral("Padded")));
    EXPECT_EQ(combo("cboMovieCheckin")->currentText(), QStringLiteral("Padded "));
    EXPECT_EQ(combo("cboBorrowerCheckin")->currentText(), QStringLiteral("Bob"));
    // A movie no longer on loan chooses no other loan: nothing to return.
    ShowBorrowedPreset(CheckInPreset(QStringLiteral("k"), 127, QStringLiteral("b-side")));
    EXPECT_EQ(combo("cboMovieCheckin")->currentIndex(), -1);
    EXPECT_EQ(combo("cboBorrowerCheckin")->count(), 0);
    EXPECT_FALSE(ctl<QPushButton>("cmdCheckIn")->isEnabled());
}

TEST_F(LoanDeskTest, LendingNeedsLevelTwo)
{
    logIn(kLevelViewOnly);
    ShowBorrowed();
    checkOut(QStringLiteral("H"), QStringLiteral("007 Heat"), QStringLiteral("Ann"));
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    click("cmdCheckIn");
    EXPECT_EQ(answers->asked().size(), 2u);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM BorrowedList")), QStringList{QStringLiteral("1")});
}

TEST_F(LoanDeskTest, PresetsOfThePopupAndTheEditor)
{
    // The popup's Borrowed item: the movie's letter and entry are chosen on page 1.
    ShowBorrowedPreset({QStringLiteral("k8"), true, 0, QStringLiteral("H"), QStringLiteral("008 Hero"), QString()});
    EXPECT_EQ(desk()->Key(), QStringLiteral("k8"));
    EXPECT_TRUE(desk()->ReloadMovie());
    EXPECT_EQ(ctl<QTabWidget>("ts")->currentIndex(), 0);
    EXPECT_EQ(combo("cboMovie")->currentText(), QStringLiteral("008 Hero"));

    // A movie that is not listed (lent already) leaves its letter chosen and no movie, so
    // that a borrower and Enter lend nothing in its place.
    ShowBorrowedPreset({QStringLiteral("k10"), true, 0, QStringLiteral("O"), QStringLiteral("010 Out Now"), QString()});
    EXPECT_EQ(combo("cboStartsWith")->currentText(), QStringLiteral("O"));
    EXPECT_EQ(items(combo("cboMovie")), QStringList{QStringLiteral("1234 Ocean's Eleven")});
    EXPECT_EQ(combo("cboMovie")->currentIndex(), -1);
    ctl<QLineEdit>("txtBorrower")->setText(QStringLiteral("Ann"));
    QTest::keyClick(ctl<QLineEdit>("txtBorrower"), Qt::Key_Return);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM BorrowedList")), QStringList{QStringLiteral("1")});
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("No movie was chosen."))) << answers->asked()[0].text.toStdString();
    ctl<QLineEdit>("txtBorrower")->clear();

    // The popup's Returned item: page 2 with the title and its borrower.
    ShowBorrowedPreset({QStringLiteral("k10"), true, 1, QString(), QString(), QStringLiteral("Out Now")});
    EXPECT_EQ(ctl<QTabWidget>("ts")->currentIndex(), 1);
    EXPECT_EQ(combo("cboMovieCheckin")->currentText(), QStringLiteral("Out Now"));
    EXPECT_EQ(combo("cboBorrowerCheckin")->currentText(), QStringLiteral("Zoe"));

    // The editor's Borrowed hand-off selects no page.
    ShowBorrowedPreset({QStringLiteral("k7"), false, -1, QStringLiteral("H"), QStringLiteral("007 Heat"), QString()});
    EXPECT_EQ(ctl<QTabWidget>("ts")->currentIndex(), 1);
    EXPECT_EQ(combo("cboMovie")->currentText(), QStringLiteral("007 Heat"));
    EXPECT_FALSE(desk()->ReloadMovie());
}

TEST_F(LoanDeskTest, WhatClosingHandsBack)
{
    // The close hands back, for each movie the desk was opened for, what the catalogue holds.
    const HandBackCall heatOut{QStringLiteral("k7"), false, QString(), QStringLiteral("#ISBORROWED#")};
    const HandBackCall heatIn{QStringLiteral("k7"), false, QString(), QString()};
    const HandBackCall heroDesired{QStringLiteral("k8"), true, QString(), QStringLiteral("#ISDESIRED#")};
    const LoanDeskPreset forHeat = CheckOutPreset(QStringLiteral("k7"), 7, QStringLiteral("Heat"));
    const LoanDeskPreset forHero = CheckOutPreset(QStringLiteral("k8"), 8, QStringLiteral("Hero"));

    // Opened for Heat, Heat lent: the marker goes back.
    ShowBorrowedPreset(forHeat);
    checkOut(QStringLiteral("H"), QStringLiteral("007 Heat"), QStringLiteral("Ann"));
    EXPECT_EQ(desk()->NodeMarker(), QStringLiteral("#ISBORROWED#"));
    closeDesk();
    ASSERT_EQ(handBacks, std::vector<HandBackCall>{heatOut});
    EXPECT_FALSE(desk()->ReloadMovie());
    EXPECT_EQ(desk()->Key(), QStringLiteral("k7"));  // kept across the close

    // Opened for Hero (desired), another movie lent: Hero's node keeps its own marker.
    handBacks.clear();
    ShowBorrowedPreset(forHero);
    checkOut(QStringLiteral("A"), QStringLiteral("009 Alien"), QStringLiteral("Ann"));
    closeDesk();
    ASSERT_EQ(handBacks, std::vector<HandBackCall>{heroDesired});

    // Opened for Heat (now out) to return it, returned: no marker.
    handBacks.clear();
    ShowBorrowedPreset(CheckInPreset(QStringLiteral("k7"), 7, QStringLiteral("Heat")));
    click("cmdCheckIn");
    closeDesk();
    ASSERT_EQ(handBacks, std::vector<HandBackCall>{heatIn});

    // Lent and returned while the desk stays open: in the library again, no marker.
    handBacks.clear();
    ShowBorrowedPreset(forHeat);
    checkOut(QStringLiteral("H"), QStringLiteral("007 Heat"), QStringLiteral("Ann"));
    ShowBorrowedPreset(CheckInPreset(QStringLiteral("k7"), 7, QStringLiteral("Heat")));
    click("cmdCheckIn");
    closeDesk();
    ASSERT_EQ(handBacks, std::vector<HandBackCall>{heatIn});

    // Heat lent, then the desk preset for Hero while still open: each node gets its own.
    handBacks.clear();
    ShowBorrowedPreset(forHeat);
    checkOut(QStringLiteral("H"), QStringLiteral("007 Heat"), QStringLiteral("Ann"));
    ShowBorrowedPreset(forHero);
    EXPECT_EQ(desk()->Key(), QStringLiteral("k8"));
    EXPECT_EQ(desk()->NodeMarker(), QStringLiteral("#ISDESIRED#"));
    closeDesk();
    ASSERT_EQ(handBacks, (std::vector<HandBackCall>{heatOut, heroDesired}));

    // Opened from the menu after a hand-back: nothing goes back, whatever was lent.
    handBacks.clear();
    ShowBorrowed();
    checkOut(QStringLiteral("H"), QStringLiteral("011 Harvey"), QStringLiteral("Ann"));
    closeDesk();
    EXPECT_TRUE(handBacks.empty());

    // A closing program hands back nothing.
    ShowBorrowedPreset(forHero);
    checkOut(QStringLiteral("H"), QStringLiteral("008 Hero"), QStringLiteral("Ann"));
    G().ProgramStatus = peClosing;
    closeDesk();
    G().ProgramStatus = peReady;
    EXPECT_TRUE(handBacks.empty());
    EXPECT_FALSE(desk()->ReloadMovie());
}

TEST_F(LoanDeskTest, ReopeningLoadsTheListsAgainAndResizingKeepsTheMinimum)
{
    ShowBorrowed();
    exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (12, 'Zulu', 1)"));
    closeDesk();
    EXPECT_FALSE(formOpen(QStringLiteral("frmBorrowed")));
    ShowBorrowed();
    EXPECT_TRUE(formOpen(QStringLiteral("frmBorrowed")));
    EXPECT_TRUE(items(combo("cboStartsWith")).contains(QStringLiteral("Z")));
    QWidget *frame = ChildWindowOf(desk());
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frame->minimumWidth(), platform::twipsToPixels(8820, frame) - 1);
}

} // namespace
