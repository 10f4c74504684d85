/*
 * Answers what can be lent and what is out, and carries a loan through check-out and check-in.
 * Each function that touches the catalogue passes a lambda to onCatalog or changeCatalog, and
 * refusals inside it go through Fail. The letter list and the movie list both group titles with
 * the SQL function loanletter, which has to be installed on the connection before a statement uses
 * it and follows the same TextLetter rule as LoanLetter. CheckOut inserts the loan before it
 * changes the movie's status, and CheckIn copies the loan to the history before it deletes it, so
 * both rely on their steps succeeding or failing together.
 */
#include "catalog/Loans.h"

#include "catalog/CatalogAccess.h"
#include "catalog/Schema.h"
#include "catalog/SqlUtil.h"
#include "core/FieldReaders.h"
#include "core/TextOrder.h"

#include <QSqlQuery>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <string>

namespace catalog {

namespace {

// Stores the day as its midnight, so no time of day enters the loan tables. Both callers check
// that the date is valid first.
QVariant dayValue(const QDate &d)
{
    return DbDate(QDateTime(d, QTime(0, 0)));
}

// Keeps Null apart from empty text: Null gives nullopt, '' gives an empty string.
std::optional<QString> optionalText(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

// Anything that GetFieldDate does not turn into a valid date gives nullopt, so callers need no
// validity test of their own.
std::optional<QDateTime> optionalDate(const QVariant &v)
{
    const QDateTime d = GetFieldDate(v);
    return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

// What a failing statement of a check-out or check-in is shown as, before the engine's words.
// A refusal by the loan rules is a sentence of its own.
const QString kCatalogueFailed = QStringLiteral("The catalogue reported an error");

// Fails when the text is longer than the loan table's column can hold.
void checkLength(const char *column, const QString &text, const QString &label)
{
    // A column size of 0 or less means that no limit applies.
    const int size = TextColumnSize(QStringLiteral("BorrowedList"), QLatin1String(column));
    if (size > 0 && text.size() > size)
        Fail(QString(), QStringLiteral("The %1 may be at most %2 characters long.").arg(label).arg(size));
}

// A letter's entry: its upper case, unless that is another letter to the order (the dotless
// i's upper case is the I of "i").
QString letterText(char32_t key)
{
    // The upper case is put back through TextLetter as a test. For the dotless i (U+0131) it is I,
    // which belongs to the letter "i" and not to U+0131, so the key itself is shown. Without the
    // test two entries of the list would both read "I".
    char32_t shown = QChar::toUpper(key);
    if (TextLetter(QString::fromUcs4(&shown, 1)) != key)
        shown = key;
    return QString::fromUcs4(&shown, 1);
}

// loanletter(text): the code point of the text's letter in the order of titles (TextLetter);
// Null for Null or empty text.
void loanLetterFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The text must be fetched before its size: this call converts the value to UTF-8, and
    // sqlite3_value_bytes then gives the length of that form.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    if (!p || n <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, TextLetterUtf8(p, n));
}

// SQLite keeps such functions per connection, so a reader has to call this on its own connection
// before it runs a statement with loanletter. A missing handle is tested first, so nothing is
// registered through a null pointer.
void installLoanLetter(QSqlDatabase &db, const QString &what)
{
    sqlite3 *h = SqliteHandle(db);
    if (!h || sqlite3_create_function_v2(h, "loanletter", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         loanLetterFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(what, QStringLiteral("The catalogue is no SQLite database."));
}

} // namespace

// Pads to three digits but cuts nothing: ID 1234 gives "1234 Heat". The title is filled in last,
// so a "%1" inside a title is not taken for a placeholder.
QString LoanEntryText(const LendableMovie &movie)
{
    return QStringLiteral("%1 %2").arg(movie.ID, 3, 10, QLatin1Char('0')).arg(movie.Title);
}

// Reverses LoanEntryText. The split is at the first blank alone, so "012 The Heat" gives 12 and
// "The Heat"; the number is read as decimal despite its leading zeros.
std::optional<LendableMovie> ParseLoanEntry(const QString &entry)
{
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
    // Covers both -1 (no blank) and 0 (nothing before the blank).
    if (blank <= 0)
        return std::nullopt;
    bool ok = false;
    const qint32 id = entry.left(blank).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return LendableMovie{id, entry.mid(blank + 1)};
}

QString LoanLetter(const QString &title)
{
    const char32_t key = TextLetter(title);
    // A key of 0 means that the title has no letter; it gives an empty string instead of a text
    // holding a NUL.
    return key == 0 ? QString() : letterText(key);
}

// SQL reduces the titles to distinct code points; the code here turns them into the shown letters
// and sorts those.
Outcome<QStringList> ReadLendableFirstLetters(const QString &catalog)
{
    return onCatalog<QStringList>(catalog, "GetMovieFirstLetter", false, [&](QSqlDatabase &db) {
        // One entry per letter as the order of titles groups them: every case and accent of a
        // letter together, blanks before it passed over.
        const QString what = QStringLiteral("reading the first letters");
        installLoanLetter(db, what);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // A Null status drops out here because Null <> 0 is not true in SQL.
        if (!q.exec(QStringLiteral("SELECT DISTINCT loanletter([Title]) FROM [Vondrel] WHERE [Status] <> 0 AND [Title] <> ''")))
            Fail(what, q.lastError());
        std::set<char32_t> keys;
        // A Null from loanletter reads as 0 and is passed over.
        while (q.next())
            if (const qint64 key = q.value(0).toLongLong(); key > 0)
                keys.insert(char32_t(key));
        // next() returns false at the end of the rows and on an error alike. Without this test a
        // broken read would pass for a shorter list.
        if (q.lastError().isValid())
            Fail(what, q.lastError());
        QStringList out;
        out.reserve(qsizetype(keys.size()));
        for (const char32_t key : keys)
            out << letterText(key);
        // The set is ordered by code point, which is not the order of titles, so the letters are
        // sorted again.
        std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
        return out;
    });
}

Outcome<QVector<LendableMovie>> ReadLendableMovies(const QString &catalog, const QString &letter)
{
    return onCatalog<QVector<LendableMovie>>(catalog, "FillMovieList", false, [&](QSqlDatabase &db) {
        QVector<LendableMovie> out;
        // No letter chosen gives an empty list without a query.
        if (letter.isEmpty())
            return out;
        const QString what = QStringLiteral("reading the movies");
        installLoanLetter(db, what);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT [ID], [Title] FROM [Vondrel] WHERE loanletter([Title]) = ? "
                                      "AND [Status] <> 0 AND [Title] <> ''")))
            Fail(what, q.lastError());
        // The letter goes through the same function as the titles, so an upper case letter from
        // the list finds the titles grouped under its key.
        q.bindValue(0, qint64(TextLetter(letter)));
        if (!q.exec())
            Fail(what, q.lastError());
        while (q.next())
            out.push_back(LendableMovie{q.value(0).toInt(), q.value(1).toString()});
        if (q.lastError().isValid())
            Fail(what, q.lastError());
        // In the order of titles; equal titles by ID.
        std::sort(out.begin(), out.end(), [](const LendableMovie &a, const LendableMovie &b) {
            const int byTitle = CompareText(a.Title, b.Title);
            return byTitle != 0 ? byTitle < 0 : a.ID < b.ID;
        });
        return out;
    });
}

// Applies the same status and title conditions as the two list queries, so a movie they leave out
// is not found here either.
Outcome<std::optional<LendableMovie>> ReadLendableMovie(const QString &catalog, qint32 id)
{
    return onCatalog<std::optional<LendableMovie>>(catalog, "FillMovieList", false, [&](QSqlDatabase &db) {
        const auto rows = Rows(db,
                               QStringLiteral("SELECT [ID], [Title] FROM [Vondrel] WHERE [ID] = ? AND [Status] <> 0 "
                                              "AND [Title] <> ''"),
                               {id}, QStringLiteral("reading the movie"));
        if (rows.isEmpty())
            return std::optional<LendableMovie>();
        return std::optional<LendableMovie>(LendableMovie{rows.first().at(0).toInt(), rows.first().at(1).toString()});
    });
}

// Tells three cases apart: no row leaves found false, a row with a Null status gives found without
// a status, and any other row gives both.
Outcome<MovieState> ReadMovieState(const QString &catalog, qint32 id)
{
    return onCatalog<MovieState>(catalog, "ReadMovieState", false, [&](QSqlDatabase &db) {
        MovieState state;
        const auto rows = Rows(db, QStringLiteral("SELECT [Status] FROM [Vondrel] WHERE [ID] = ?"), {id},
                               QStringLiteral("reading the status"));
        if (rows.isEmpty())
            return state;
        state.found = true;
        if (!rows.first().at(0).isNull())
            state.status = static_cast<MovieStatus>(rows.first().at(0).toInt());
        return state;
    });
}

Outcome<QStringList> ReadTitlesOnLoan(const QString &catalog)
{
    return onCatalog<QStringList>(catalog, "GetBorrowedMovies", false, [&](QSqlDatabase &db) {
        QStringList out;
        // VN_TEXT_ORDER is joined to the SQL as an adjacent string literal, so the blank after
        // COLLATE has to stay.
        for (const QVariantList &r :
             Rows(db, QStringLiteral("SELECT [Title] FROM [BorrowedList] WHERE [DateReturned] IS NULL AND [Title] IS NOT NULL "
                                     "ORDER BY [Title] COLLATE " VN_TEXT_ORDER),
                  {}, QStringLiteral("reading the titles on loan")))
            out << r.at(0).toString();
        return out;
    });
}

// A loan row without a borrower still adds an entry, so an empty list means that the title is not
// on loan.
Outcome<QStringList> ReadBorrowers(const QString &catalog, const QString &title)
{
    return onCatalog<QStringList>(catalog, "GetBorrower", false, [&](QSqlDatabase &db) {
        QStringList out;
        for (const QVariantList &r : Rows(db, QStringLiteral("SELECT [LoanedTo] FROM [BorrowedList] WHERE [Title] = ?"),
                                          {textValue(title)}, QStringLiteral("reading the borrower")))
            out << GetFieldString(r.at(0), QString());
        return out;
    });
}

Outcome<QVector<LoanRecord>> ReadLoans(const QString &catalog)
{
    return onCatalog<QVector<LoanRecord>>(catalog, "DisplayBorrowedMovies", false, [&](QSqlDatabase &db) {
        QVector<LoanRecord> out;
        for (const QVariantList &r :
             Rows(db, QStringLiteral("SELECT [ID], [Title], [LoanedTo], [ConditionLoaned], [DateOut], [DateDue] "
                                     "FROM [BorrowedList] WHERE [Title] IS NOT NULL ORDER BY [Title] COLLATE " VN_TEXT_ORDER),
                  {}, QStringLiteral("reading the loans"))) {
            LoanRecord l;
            // Falls back to 0 for a row without an ID, whereas the columns below keep a missing
            // value as nullopt.
            l.ID = GetFieldLong(r.at(0), 0);
            l.Title = r.at(1).toString();
            l.LoanedTo = optionalText(r.at(2));
            l.ConditionLoaned = optionalText(r.at(3));
            l.DateOut = optionalDate(r.at(4));
            l.DateDue = optionalDate(r.at(5));
            out << l;
        }
        return out;
    });
}

// Tests the request itself first, then looks for an existing loan, and only then writes. The
// status update comes last and doubles as a test that the movie is still there: when it matches no
// row, Fail abandons the transaction and the inserted loan goes with it.
Outcome<void> CheckOut(const QString &catalog, const CheckOutRequest &request)
{
    // The text goes to the user as it stands: a refusal says why in a sentence of its own.
    const QString &what = kCatalogueFailed;
    // Trimmed ahead of the checks, so a borrower of blanks counts as empty and outer blanks do not
    // use up the column's length. The title is not trimmed, as it has to equal the stored one.
    const QString borrower = request.Borrower.trimmed();
    const QString condition = request.Condition.trimmed();
    return changeCatalog(catalog, "cmdCheckOut", [&](QSqlDatabase &db) {
        if (request.ID <= 0 || request.Title.isEmpty())
            Fail(QString(), QStringLiteral("No movie was chosen."));
        if (borrower.isEmpty())
            Fail(QString(), QStringLiteral("No borrower was given."));
        checkLength("LoanedTo", borrower, QStringLiteral("borrower"));
        checkLength("ConditionLoaned", condition, QStringLiteral("condition"));
        if (!request.DateOut.isValid() || !request.DateDue.isValid())
            Fail(QString(), QStringLiteral("The due date is not a valid date."));
        // A title is on loan once, whatever the case of its letters: the loan names it as stored.
        const auto lent = Rows(db, QStringLiteral("SELECT [Title], [LoanedTo] FROM [BorrowedList] WHERE [Title] = ?"),
                               {textValue(request.Title)}, what);
        if (!lent.isEmpty()) {
            // Taken from the loan row, not from the request, because the two may differ in case.
            const QString title = GetFieldString(lent.first().at(0), QString());
            const QString to = GetFieldString(lent.first().at(1), QString());
            // Both texts go into one arg call, so a "%2" within the title stays as it is.
            Fail(QString(), to.isEmpty() ? QStringLiteral("A movie titled \"%1\" is already lent.").arg(title)
                                         : QStringLiteral("A movie titled \"%1\" is already lent to %2.").arg(title, to));
        }
        // Seven columns but six bound values, since Format is filled by the statement. The values
        // must keep the order of the remaining columns.
        ExecBound(db,
                  QStringLiteral("INSERT INTO [BorrowedList] ([Title], [ID], [Format], [LoanedTo], [ConditionLoaned], "
                                 "[DateOut], [DateDue]) VALUES (?, ?, char(0), ?, ?, ?, ?)"),
                  // Format: the one character of code 0 (the movie's format is not recorded); it
                  // is written by the statement, as bound text loses its NUL characters.
                  {textValue(request.Title), request.ID, borrower, textValue(condition),
                   dayValue(request.DateOut), dayValue(request.DateDue)},
                  what);
        // The ID and the title together: a list read before the movie changed lends nothing.
        QSqlQuery q(db);
        // COLLATE BINARY makes this comparison exact: a request for "heat" does not match a movie
        // now stored as "Heat".
        if (!q.prepare(QStringLiteral("UPDATE [Vondrel] SET [Status] = 0 WHERE [ID] = ? AND [Title] = ? COLLATE BINARY")))
            Fail(what, q.lastError());
        q.bindValue(0, request.ID);
        BindValue(q, 1, request.Title);
        if (!q.exec())
            Fail(what, q.lastError());
        // SQLite counts matched rows even when the value stays the same, so 0 means that no movie
        // has this ID and title. The query below serves to choose the message: the movie is gone,
        // or it has another title.
        if (q.numRowsAffected() == 0) {
            const auto now = Rows(db, QStringLiteral("SELECT [Title] FROM [Vondrel] WHERE [ID] = ?"), {request.ID}, what);
            if (now.isEmpty())
                Fail(QString(), QStringLiteral("The movie \"%1\" is no longer in the catalogue.").arg(request.Title));
            Fail(QString(), QStringLiteral("The movie \"%1\" is now titled \"%2\" in the catalogue. Please choose it again.")
                                .arg(request.Title, GetFieldString(now.first().at(0), QString())));
        }
    });
}

// Finds the loan, copies it to the history, deletes it and then resets the movie's status. The
// search, the copy and the delete use the same condition on title and borrower, and must go on
// doing so, or a row could be deleted that was not copied.
Outcome<bool> CheckIn(const QString &catalog, const CheckInRequest &request)
{
    const QString &what = kCatalogueFailed;
    const QString condition = request.ConditionReturned.trimmed();
    // Passes true where the reads pass false, because this function changes tables.
    return onCatalog<bool>(catalog, "cmdCheckIn", true, [&](QSqlDatabase &db) {
        checkLength("ConditionReturned", condition, QStringLiteral("condition"));
        if (!request.DateReturned.isValid())
            Fail(QString(), QStringLiteral("The return date is not a valid date."));
        // ifnull lets an empty borrower match a loan whose borrower is Null; a plain comparison
        // with Null is not true for any value.
        const auto loan = Rows(db,
                               QStringLiteral("SELECT [ID] FROM [BorrowedList] WHERE [Title] = ? AND "
                                              "ifnull([LoanedTo], '') = ?"),
                               {textValue(request.Title), textValue(request.Borrower)}, what);
        // Leaves before the first write, so a false result means that no table was touched.
        if (loan.isEmpty())
            return false;
        // Taken now because the loan row is gone by the time the status update needs the ID.
        const qint32 id = GetFieldLong(loan.first().at(0), 0);
        // The history keeps the loan's columns in the loan table's order.
        ExecBound(db,
                  QStringLiteral("INSERT INTO [BorrowedHistory] ([ID], [Title], [Format], [LoanedTo], [ConditionLoaned], "
                                 "[ConditionReturned], [DateOut], [DateDue], [DateReturned]) "
                                 "SELECT [ID], [Title], [Format], [LoanedTo], [ConditionLoaned], ?, [DateOut], [DateDue], ? "
                                 "FROM [BorrowedList] WHERE [Title] = ? AND ifnull([LoanedTo], '') = ?"),
                  {textValue(condition), dayValue(request.DateReturned), textValue(request.Title), textValue(request.Borrower)},
                  what);
        // Has to follow the copy, which reads its columns from this very row.
        ExecBound(db, QStringLiteral("DELETE FROM [BorrowedList] WHERE [Title] = ? AND ifnull([LoanedTo], '') = ?"),
                  {textValue(request.Title), textValue(request.Borrower)}, what);
        // A movie whose status was changed in the meantime keeps it.
        ExecBound(db, QStringLiteral("UPDATE [Vondrel] SET [Status] = 1 WHERE [Status] = 0 AND [ID] = ?"), {id}, what);
        // True says that the loan was moved, even when the status update matched no movie.
        return true;
    });
}

} // namespace catalog
