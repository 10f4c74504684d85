// Lending and returning on a real catalogue: the rows written, the statuses, what fails and
// that a failure leaves every table as it was.
#include "catalog/Loans.h"
#include "tests/catalog/CatalogFixture.h"

using namespace catalog;

namespace {

// Runs the lending functions against a real SQLite catalogue and checks both what they return and
// what they leave in the tables. SetUp() fills Vondrel with seven movies in the different
// statuses, and the expected lists further down are worked out from exactly these rows, so a movie
// added there changes the letters, groups and totals that other tests expect. Most tests lend
// through lend(), whose empty result means success, and then call CheckIn() or one of the Read
// functions. The failure tests take snapshot() before the call and compare it afterwards, so a
// loan made to prepare the case has to come before the snapshot.
class LoansTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        // The last argument is the status: 1 is in the library, 0 borrowed, -1 ordered and -2
        // desired. The titles with H cover these four values and Null between them, so one letter
        // is enough to see which statuses can be lent.
        addMovie(7, QStringLiteral("Heat"), 1);
        addMovie(1234, QStringLiteral("Ocean's Eleven"), 1);
        addMovie(40, QStringLiteral("  Blanks Around  "), 1);
        addMovie(41, QStringLiteral("heist"), -2);
        addMovie(42, QStringLiteral("Hidden"), 0);
        addMovie(43, QStringLiteral("Hollow"), -1);
        run(QStringLiteral("INSERT INTO Vondrel (ID, Title) VALUES (44, 'Hnull')"));
        // Sets Null outright, so the row has no status whatever the insert above left in the
        // column.
        run(QStringLiteral("UPDATE Vondrel SET Status = NULL WHERE ID = 44"));
    }

    void addMovie(qint32 id, const QString &title, qint32 status)
    {
        run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (?, ?, ?)"), {id, title, status});
    }

    // Returns only the error text. The default borrower and the condition have blanks around them
    // on purpose: a loan stored as "Ann O'Hara" and "mint" shows that both were trimmed, and the
    // apostrophe shows that the name passes through the SQL unharmed.
    QString lend(qint32 id, const QString &title, const QString &borrower = QStringLiteral(" Ann O'Hara "))
    {
        return CheckOut(mdb(), CheckOutRequest{id, title, borrower, QStringLiteral(" mint "), QDate(2024, 3, 1),
                                               QDate(2024, 3, 15)}).error;
    }

    // Everything the loan tables and the statuses hold, for before/after comparisons.
    QStringList snapshot()
    {
        // The leading 'L', 'H' or 'V' tells which table a row came from, so a row that moved from
        // the loans to the history cannot compare as equal. The fixed orders keep two snapshots of
        // the same data identical.
        return table(QStringLiteral("SELECT 'L', * FROM BorrowedList ORDER BY Title")) +
               table(QStringLiteral("SELECT 'H', * FROM BorrowedHistory ORDER BY rowid")) +
               table(QStringLiteral("SELECT 'V', ID, Status FROM Vondrel ORDER BY ID"));
    }

    // A Null status would also come out as 0, the same as borrowed, because toInt() turns a Null
    // into 0. Use it only for movies known to have a status.
    qint32 status(qint32 id) { return value(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = ?"), {id}).toInt(); }
};

// Text only: no catalogue.
TEST(LoanEntryTest, TextHasAtLeastThreeDigitsAndParsesBack)
{
    // The number is padded to three digits, not cut to them: 7 becomes "007", while 1234 keeps its
    // four digits.
    EXPECT_EQ(LoanEntryText({7, QStringLiteral("Heat")}), QStringLiteral("007 Heat"));
    EXPECT_EQ(LoanEntryText({1234, QStringLiteral("Ocean's Eleven")}), QStringLiteral("1234 Ocean's Eleven"));
    EXPECT_EQ(ParseLoanEntry(QStringLiteral("007 Heat")), (LendableMovie{7, QStringLiteral("Heat")}));
    // All text after the first blank is the title, blanks included.
    EXPECT_EQ(ParseLoanEntry(QStringLiteral("040   Blanks Around  ")),
              (LendableMovie{40, QStringLiteral("  Blanks Around  ")}));
    // Without a number before the first blank there is no entry: "Heat" has no blank at all, and
    // "x7" is not a number. Both give nullopt instead of a movie with ID 0.
    EXPECT_EQ(ParseLoanEntry(QStringLiteral("Heat")), std::nullopt);
    EXPECT_EQ(ParseLoanEntry(QStringLiteral("x7 Heat")), std::nullopt);
}

TEST_F(LoansTest, CheckOutWritesTheLoanRowAndSetsBorrowed)
{
    // One ID is shorter than three digits and one longer, and the second title has an apostrophe.
    // Both loans stay open, so the second is written while the first is in the table.
    for (const auto &[id, title] : {std::pair{7, QStringLiteral("Heat")}, std::pair{1234, QStringLiteral("Ocean's Eleven")}}) {
        ASSERT_EQ(lend(id, title), QString()) << id;
        const auto row = rows(QStringLiteral("SELECT ID, Title, Format, LoanedTo, ConditionLoaned, ConditionReturned, "
                                             "DateOut, DateDue, DateReturned FROM BorrowedList WHERE ID = ?"),
                              {id});
        // Has to stop the test when it fails, since the lines below index row[0].
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row[0][0].toInt(), id);
        EXPECT_EQ(row[0][1].toString(), title);
        // The stored format is a text of one NUL character, which is not the same as an empty
        // text: QString(QChar(0)) has length 1.
        EXPECT_EQ(row[0][2].toString(), QString(QChar(0)));
        EXPECT_EQ(row[0][3].toString(), QStringLiteral("Ann O'Hara"));
        EXPECT_EQ(row[0][4].toString(), QStringLiteral("mint"));
        // The condition on return and the return date stay Null while the loan is open; the
        // check-in supplies them.
        EXPECT_TRUE(row[0][5].isNull());
        // Dates are stored as text with a time of midnight, so QDate(2024, 3, 1) reads back as
        // "2024-03-01 00:00:00".
        EXPECT_EQ(row[0][6].toString(), QStringLiteral("2024-03-01 00:00:00"));
        EXPECT_EQ(row[0][7].toString(), QStringLiteral("2024-03-15 00:00:00"));
        EXPECT_TRUE(row[0][8].isNull());
        EXPECT_EQ(status(id), 0);
    }
}

TEST_F(LoansTest, ATitleWithBlanksAroundItIsLentAndReturnedAsStored)
{
    // Unlike the borrower and the condition, the title must not be trimmed. It has to equal the
    // stored title of movie 40, two blanks on each side included, or the movie is not recognised.
    ASSERT_EQ(lend(40, QStringLiteral("  Blanks Around  ")), QString());
    EXPECT_EQ(ReadTitlesOnLoan(mdb()).value, QStringList{QStringLiteral("  Blanks Around  ")});
    EXPECT_EQ(ReadBorrowers(mdb(), QStringLiteral("  Blanks Around  ")).value, QStringList{QStringLiteral("Ann O'Hara")});
    // The borrower is given here as it was stored, without the blanks lend() passed in; the title
    // keeps its own.
    const auto in = CheckIn(mdb(), {QStringLiteral("  Blanks Around  "), QStringLiteral("Ann O'Hara"), QString(),
                                    QDate(2024, 3, 20)});
    ASSERT_TRUE(in.ok()) << in.error.toStdString();
    EXPECT_TRUE(in.value);
    EXPECT_EQ(status(40), 1);
}

TEST_F(LoansTest, CheckOutFailuresChangeNothing)
{
    // This loan gives the "second copy" case something to collide with. It comes before the
    // snapshot, so it belongs to the state that must survive.
    ASSERT_EQ(lend(7, QStringLiteral("Heat")), QString());
    addMovie(8, QStringLiteral("Heat"), 1);  // a second copy of a title already out
    const QStringList before = snapshot();
    struct Case {
        const char *why;
        CheckOutRequest r;
    };
    const QDate d(2024, 3, 1);
    // Most cases use movie 1234, which is in the library and not lent, so the refusal comes from
    // the one part that is spoilt. "   " is empty once trimmed, and 51 characters are one over the
    // limit. "Oceans Eleven" lacks the apostrophe, so the ID exists but its title no longer
    // matches. Movie 8 is in the library itself, yet its title is already on loan under ID 7.
    const Case cases[] = {
        {"second copy", {8, QStringLiteral("Heat"), QStringLiteral("Bob"), QString(), d, d}},
        {"no borrower", {1234, QStringLiteral("Ocean's Eleven"), QStringLiteral("   "), QString(), d, d}},
        {"borrower too long", {1234, QStringLiteral("Ocean's Eleven"), QString(51, QLatin1Char('b')), QString(), d, d}},
        {"condition too long", {1234, QStringLiteral("Ocean's Eleven"), QStringLiteral("Bob"), QString(51, QLatin1Char('c')), d, d}},
        {"no due date", {1234, QStringLiteral("Ocean's Eleven"), QStringLiteral("Bob"), QString(), d, QDate()}},
        {"no movie", {0, QString(), QStringLiteral("Bob"), QString(), d, d}},
        {"title changed since", {1234, QStringLiteral("Oceans Eleven"), QStringLiteral("Bob"), QString(), d, d}},
        {"deleted since", {999, QStringLiteral("Gone"), QStringLiteral("Bob"), QString(), d, d}},
    };
    for (const Case &c : cases) {
        const QString error = CheckOut(mdb(), c.r).error;
        EXPECT_FALSE(error.isEmpty()) << c.why;
        // Said to the user as it stands: a sentence, no name of the step that failed.
        EXPECT_TRUE(error.at(0).isUpper() && !error.contains(QLatin1String("checking out"))) << error.toStdString();
        // Compared after each case, not once at the end, so a change is reported with the case
        // that made it.
        EXPECT_EQ(snapshot(), before) << c.why;
    }
    // The message names the borrower who has the movie, Ann O'Hara, and not Bob, who asked for it.
    EXPECT_TRUE(CheckOut(mdb(), cases[0].r).error.contains(QStringLiteral("already lent to Ann O'Hara")));
    // Fifty characters fit.
    EXPECT_EQ(lend(1234, QStringLiteral("Ocean's Eleven"), QString(50, QLatin1Char('b'))), QString());
}

TEST_F(LoansTest, CheckInMovesTheLoanIntoTheHistoryAndReturnsTheMovie)
{
    ASSERT_EQ(lend(1234, QStringLiteral("Ocean's Eleven")), QString());
    // The borrower must match the stored, trimmed name, while the condition is trimmed on the way
    // in: " scratched " arrives in the history as "scratched".
    const auto in = CheckIn(mdb(), {QStringLiteral("Ocean's Eleven"), QStringLiteral("Ann O'Hara"), QStringLiteral(" scratched "),
                                    QDate(2024, 3, 20)});
    ASSERT_TRUE(in.ok()) << in.error.toStdString();
    // ok() says that nothing failed; the value says whether a loan was found and returned. Both
    // are needed to know that the movie came back.
    EXPECT_TRUE(in.value);
    EXPECT_EQ(table(QStringLiteral("SELECT * FROM BorrowedList")), QStringList());
    // The format is read through hex() because its single NUL character would be invisible in the
    // joined text; "00" is that one character. It shows that the format moved over unchanged with
    // the rest of the loan.
    EXPECT_EQ(table(QStringLiteral("SELECT ID, Title, hex(Format), LoanedTo, ConditionLoaned, ConditionReturned, DateOut, "
                                   "DateDue, DateReturned FROM BorrowedHistory")),
              QStringList{QStringLiteral("1234|Ocean's Eleven|00|Ann O'Hara|mint|scratched|2024-03-01 00:00:00|"
                                         "2024-03-15 00:00:00|2024-03-20 00:00:00")});
    EXPECT_EQ(status(1234), 1);
}

TEST_F(LoansTest, CheckInSetsInLibraryOnlyWhileTheMovieIsStillBorrowed)
{
    ASSERT_EQ(lend(7, QStringLiteral("Heat")), QString());
    // Takes the movie from 0 to -1 while its loan row stays, so the check-in meets a status it did
    // not set itself.
    run(QStringLiteral("UPDATE Vondrel SET Status = -1 WHERE ID = 7"));  // ordered again meanwhile
    ASSERT_TRUE(CheckIn(mdb(), {QStringLiteral("Heat"), QStringLiteral("Ann O'Hara"), QString(), QDate(2024, 4, 1)}).value);
    // The check-in changes the status only from borrowed to in library. Any other value was set
    // later by someone else and has to stay.
    EXPECT_EQ(status(7), -1);
    // The loan is closed all the same: only the status update is passed over, not the move into
    // the history.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM BorrowedHistory")).toInt(), 1);
}

TEST_F(LoansTest, CheckInOfAnUnknownLoanFindsNothingAndChangesNothing)
{
    ASSERT_EQ(lend(7, QStringLiteral("Heat")), QString());
    const QStringList before = snapshot();
    // A loan is found by title and borrower together, so Heat lent to Ann O'Hara is no match for
    // Bob. That is not an error: the result is ok with the value false.
    const auto wrongBorrower = CheckIn(mdb(), {QStringLiteral("Heat"), QStringLiteral("Bob"), QString(), QDate(2024, 4, 1)});
    EXPECT_TRUE(wrongBorrower.ok());
    EXPECT_FALSE(wrongBorrower.value);
    // Title and borrower match here, so the invalid return date alone is the reason, and this does
    // count as an error.
    const auto badDate = CheckIn(mdb(), {QStringLiteral("Heat"), QStringLiteral("Ann O'Hara"), QString(), QDate()});
    EXPECT_FALSE(badDate.ok());
    // One comparison covers both calls above; neither may have written anything.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LoansTest, AFailureMidCheckInLeavesTheTablesAsBefore)
{
    // Must come before the trigger is created: lending updates Status too, and the trigger would
    // stop the loan itself.
    ASSERT_EQ(lend(7, QStringLiteral("Heat")), QString());
    // The last statement of the check-in fails, after the history row and the deletion.
    run(QStringLiteral("CREATE TRIGGER failStatus BEFORE UPDATE OF Status ON Vondrel BEGIN "
                       "SELECT RAISE(ABORT, 'injected failure'); END"));
    const QStringList before = snapshot();
    const auto in = CheckIn(mdb(), {QStringLiteral("Heat"), QStringLiteral("Ann O'Hara"), QString(), QDate(2024, 4, 1)});
    EXPECT_FALSE(in.ok());
    // Finding the trigger's own text shows that the check-in got as far as the status update and
    // did not fail earlier for some other reason.
    EXPECT_TRUE(in.error.contains(QStringLiteral("injected failure"))) << in.error.toStdString();
    // The history row must be gone again and the loan row back, which takes a rollback of the
    // whole check-in and not only of its last statement.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LoansTest, AFailureMidCheckOutLeavesTheTablesAsBefore)
{
    // RAISE(ABORT) undoes just the statement that fired the trigger and leaves the transaction
    // open. The changes of earlier statements vanish only if CheckOut() itself rolls back, and
    // that is what this test depends on.
    run(QStringLiteral("CREATE TRIGGER failStatus BEFORE UPDATE OF Status ON Vondrel BEGIN "
                       "SELECT RAISE(ABORT, 'injected failure'); END"));
    const QStringList before = snapshot();
    EXPECT_TRUE(lend(7, QStringLiteral("Heat")).contains(QStringLiteral("injected failure")));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LoansTest, ListsOfferOnlyWhatCanBeLentOrReturned)
{
    // Letters: Null, Borrowed and empty titles are left out; case does not split a letter.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (50, '', 1), (51, 'Été', 1)"));
    const auto letters = ReadLendableFirstLetters(mdb());
    ASSERT_TRUE(letters.ok()) << letters.error.toStdString();
    // Folded to upper case first, so this test does not depend on the case in which a letter is
    // listed.
    QStringList upper;
    for (const QString &l : letters.value)
        upper << l.toUpper();
    // B comes from "  Blanks Around  ", whose leading blanks do not count, E from "Été", H from
    // Heat, heist and Hollow, and O from Ocean's Eleven.
    EXPECT_EQ(upper, (QStringList{QStringLiteral("B"), QStringLiteral("E"), QStringLiteral("H"), QStringLiteral("O")}));

    // "h": Heat, heist (desired) and Hollow (ordered); Hidden is out and Hnull has no status.
    QStringList titles;
    for (const LendableMovie &m : ReadLendableMovies(mdb(), QStringLiteral("h")).value)
        titles << LoanEntryText(m);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("007 Heat"), QStringLiteral("041 heist"), QStringLiteral("043 Hollow")}));
    // Only the start of a title counts: the apostrophe inside "Ocean's Eleven" does not bring that
    // movie up.
    EXPECT_EQ(ReadLendableMovies(mdb(), QStringLiteral("'")).value.size(), 0);

    // The borrowers sort the other way round from the titles, Zed with Heat and Amy with Ocean's
    // Eleven, so a list ordered by borrower would show below.
    ASSERT_EQ(lend(7, QStringLiteral("Heat"), QStringLiteral("Zed")), QString());
    ASSERT_EQ(lend(1234, QStringLiteral("Ocean's Eleven"), QStringLiteral("Amy")), QString());
    // A returned row still in the loan table shows in Movies Out only.
    run(QStringLiteral("INSERT INTO BorrowedList (ID, Title, LoanedTo, DateReturned) VALUES (43, 'Hollow', 'Kim', "
                       "'2024-01-01 00:00:00')"));
    // Hollow has a return date, so it is no longer on loan although its row is still in the table.
    EXPECT_EQ(ReadTitlesOnLoan(mdb()).value, (QStringList{QStringLiteral("Heat"), QStringLiteral("Ocean's Eleven")}));
    EXPECT_EQ(ReadBorrowers(mdb(), QStringLiteral("Ocean's Eleven")).value, QStringList{QStringLiteral("Amy")});
    EXPECT_EQ(ReadBorrowers(mdb(), QStringLiteral("Nothing")).value, QStringList());
    const auto loans = ReadLoans(mdb());
    // Heat, Hollow and Ocean's Eleven, in title order. The returned loan counts here, in contrast
    // to the titles on loan.
    ASSERT_EQ(loans.value.size(), 3);
    EXPECT_EQ(loans.value[0].Title, QStringLiteral("Heat"));
    EXPECT_EQ(loans.value[0].LoanedTo, QStringLiteral("Zed"));
    EXPECT_EQ(loans.value[0].DateDue, QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    EXPECT_EQ(loans.value[1].Title, QStringLiteral("Hollow"));
    // The row was inserted without DateOut, and a Null date reads as nullopt and not as some
    // default date.
    EXPECT_EQ(loans.value[1].DateOut, std::nullopt);
    // Lent movies leave the letter lists.
    EXPECT_FALSE(ReadLendableFirstLetters(mdb()).value.contains(QStringLiteral("O")));
}

TEST_F(LoansTest, EveryLendableMovieIsFoundUnderItsOwnLetter)
{
    // Titles whose first character is lower case, outside the basic plane, a digit, a quote;
    // "van ..." sorts among upper-case titles and must not hide under another letter.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (60, 'van der Berg''s River', 1), "
                       "(61, 'Vertigo', 1), (62, '122 Bridge & \u00d8rsted', 1), (63, '\U0001d504lpha', -2), "
                       "(64, '\U0001d504nother', 1), (65, 'b-side', 1), (66, '\u00e9t\u00e9', 1), (67, 'x', 0)"));
    struct Case {
        QString title, letter;
    };
    // Accents and case are dropped, and a joined letter counts as its first: Æ files under A and ß
    // under S. Blanks passed over include the no-break and the ideographic space, so "Wide" files
    // under W. Other scripts keep their own letter in upper case, as ω becomes Ω.
    const Case cases[] = {
        {QStringLiteral("van der Berg's River"), QStringLiteral("V")},
        {QStringLiteral("Vertigo"), QStringLiteral("V")},
        {QStringLiteral("122 Bridge & \u00d8rsted"), QStringLiteral("1")},
        {QStringLiteral("\U0001d504lpha"), QStringLiteral("A")},  // sorts as "Alpha"
        {QStringLiteral("b-side"), QStringLiteral("B")},
        {QStringLiteral("'Round"), QStringLiteral("'")},
        {QStringLiteral("\u00e9t\u00e9"), QStringLiteral("E")},
        {QStringLiteral("\u00c9t\u00e9"), QStringLiteral("E")},
        {QStringLiteral("\u014ckami"), QStringLiteral("O")},
        {QStringLiteral("\u00c6on Flux"), QStringLiteral("A")},
        {QStringLiteral("\u0131stanbul"), QStringLiteral("I")},
        {QStringLiteral("\u00dfo"), QStringLiteral("S")},
        {QStringLiteral("  Blanks Around  "), QStringLiteral("B")},
        {QStringLiteral("\u00a0\u3000Wide"), QStringLiteral("W")},
        {QStringLiteral("\u03c9ing"), QStringLiteral("\u03a9")},
        {QStringLiteral("   "), QStringLiteral(" ")},  // blanks alone: nothing else to file it under
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoanLetter(c.title), c.letter) << c.title.toStdString();

    const auto letters = ReadLendableFirstLetters(mdb());
    ASSERT_TRUE(letters.ok()) << letters.error.toStdString();
    // A set drops duplicates, so equal sizes mean that no letter is listed twice.
    EXPECT_EQ(letters.value.size(), QSet<QString>(letters.value.begin(), letters.value.end()).size()) << "each letter once";
    // Every movie that can be lent is listed under the letter LoanLetter gives its title.
    const QStringList lendable = table(QStringLiteral("SELECT ID || '|' || Title FROM Vondrel WHERE Status <> 0 AND Title <> ''"));
    // Keeps the loop below from passing on an empty result. Five movies from SetUp() and seven
    // from this test make 12; Hnull drops out because Null <> 0 is not true in SQL.
    ASSERT_GE(lendable.size(), 10);
    for (const QString &row : lendable) {
        const qint32 id = row.section(QLatin1Char('|'), 0, 0).toInt();
        // Takes everything after the first bar, so a title that contained a bar itself would still
        // come out whole.
        const QString title = row.section(QLatin1Char('|'), 1);
        SCOPED_TRACE(title.toStdString());
        ASSERT_TRUE(letters.value.contains(LoanLetter(title)));
        const QVector<LendableMovie> movies = ReadLendableMovies(mdb(), LoanLetter(title)).value;
        EXPECT_TRUE(movies.contains(LendableMovie{id, title}));
        EXPECT_EQ(ReadLendableMovie(mdb(), id).value, (LendableMovie{id, title}));
    }
    // One that cannot be lent: out already, a Null status, no such ID.
    for (const qint32 id : {67, 42, 44, 999})
        EXPECT_EQ(ReadLendableMovie(mdb(), id).value, std::nullopt) << id;
    // ReadLendableMovie() gives nullopt for each reason alike; ReadMovieState() tells them apart.
    // Movie 42 is found and borrowed, 44 is found without a status, and 999 is not found.
    EXPECT_TRUE(ReadMovieState(mdb(), 42).value.found);
    EXPECT_EQ(ReadMovieState(mdb(), 42).value.status, MovieStatus::Borrowed);
    EXPECT_TRUE(ReadMovieState(mdb(), 44).value.found);
    EXPECT_EQ(ReadMovieState(mdb(), 44).value.status, std::nullopt);
    EXPECT_FALSE(ReadMovieState(mdb(), 999).value.found);
}

// The letters group the titles as the order of titles keeps them together: a letter with
// its accented and case forms, joined letters by their first, blanks before a title passed
// over; each group named by its base letter.
TEST_F(LoansTest, ALetterHoldsTheTitlesTheOrderOfTitlesKeepsTogether)
{
    // Most letters come in two forms, such as É and é or Ω and ω, to show that both land in one
    // group. Movie 81 is borrowed and must be missing from E.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (70, '\u00c9t\u00e9', 1), (71, '\u00e9clair', -2), "
                       "(72, 'Zulu', 1), (73, '\u03a9mega', 1), (74, '\u03c9ing', 1), (75, '\u0416\u0443\u043a', 1), "
                       "(76, '\u0436\u0430\u0440\u0430', 1), (77, '\u00e6on', 1), (78, '\u00c6GIS', 1), "
                       "(79, '\U00010400\U00010428', 1), (80, '\U00010428x', 1), (81, '\u00c9cran', 0), "
                       "(82, '\u0131stanbul', 1), (83, 'Istanbul', 1), (84, '\u014ckami', 1), (85, 'okapi', 1), "
                       "(86, 'Apex', 1)"));
    const auto letters = ReadLendableFirstLetters(mdb());
    ASSERT_TRUE(letters.ok()) << letters.error.toStdString();
    // In the order of titles, other scripts after Z; no blank entry for "  Blanks Around  ".
    EXPECT_EQ(letters.value, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("E"), QStringLiteral("H"),
                                          QStringLiteral("I"), QStringLiteral("O"), QStringLiteral("Z"),
                                          QStringLiteral("\u03a9"), QStringLiteral("\u0416"), QStringLiteral("\U00010400")}));
    struct Case {
        QString letter;
        QList<qint32> ids;  // the titles of the group in the order of titles, lent ones left out
    };
    // A group can be asked for by any form of its letter: "E" and "é" both give 71 and 70, as
    // "éclair" sorts before "Été". Under A, Æ sorts as "ae", so ÆGIS (78) and æon (77) come before
    // Apex (86).
    const Case cases[] = {
        {QStringLiteral("E"), {71, 70}},
        {QStringLiteral("\u00e9"), {71, 70}},
        {QStringLiteral("A"), {78, 77, 86}},
        {QStringLiteral("\u00c6"), {78, 77, 86}},
        {QStringLiteral("I"), {83, 82}},
        {QStringLiteral("\u0131"), {83, 82}},
        {QStringLiteral("O"), {1234, 84, 85}},
        {QStringLiteral("B"), {40}},
        {QStringLiteral("\u03a9"), {74, 73}},
        {QStringLiteral("\u0436"), {76, 75}},
        {QStringLiteral("\U00010428"), {80, 79}},
        {QStringLiteral("h"), {7, 41, 43}},
    };
    for (const Case &c : cases) {
        const auto movies = ReadLendableMovies(mdb(), c.letter);
        ASSERT_TRUE(movies.ok()) << movies.error.toStdString();
        QList<qint32> ids;
        for (const LendableMovie &m : movies.value)
            ids << m.ID;
        EXPECT_EQ(ids, c.ids) << c.letter.toStdString();
    }
    // The statement of a letter selects its group exactly: every title once, under its own
    // letter.
    qsizetype listed = 0;
    for (const QString &letter : letters.value) {
        for (const LendableMovie &m : ReadLendableMovies(mdb(), letter).value) {
            // Ties the two sides together: the group selected by the query has to agree with the
            // letter LoanLetter() works out from the title alone.
            EXPECT_EQ(LoanLetter(m.Title), letter) << m.Title.toStdString();
            ++listed;
        }
    }
    // A movie missing from its group or listed twice would put the total off. Five from SetUp()
    // and 16 of the 17 added here, all but the borrowed 81, make 21.
    EXPECT_EQ(listed, table(QStringLiteral("SELECT ID FROM Vondrel WHERE Status <> 0 AND Title <> ''")).size());
    // The letter a preset chooses is the list's entry, whichever case the title starts with.
    for (const QString &title : {QStringLiteral("\u00e9clair"), QStringLiteral("\u03c9ing"), QStringLiteral("\U00010428x"),
                                 QStringLiteral("\u0131stanbul"), QStringLiteral("  Blanks Around  ")})
        EXPECT_TRUE(letters.value.contains(LoanLetter(title))) << title.toStdString();
}

TEST_F(LoansTest, AMissingCatalogueIsAnErrorNotAnEmptyList)
{
    // SQLite creates a missing file by default and would then show an empty database, so a wrong
    // path has to come back as an error to be told from a catalogue with nothing to lend.
    EXPECT_FALSE(ReadLendableFirstLetters(path(QStringLiteral("none.mdb"))).ok());
    EXPECT_FALSE(CheckOut(path(QStringLiteral("none.mdb")), {7, QStringLiteral("Heat"), QStringLiteral("x"), QString(),
                                                             QDate(2024, 1, 1), QDate(2024, 1, 1)}).error
                     .isEmpty());
}

} // namespace
