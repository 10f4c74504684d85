#pragma once
// The loan desk's reads and its two whole changes. A loan is one row of `BorrowedList` from
// its check-out to its check-in; the check-in moves it into `BorrowedHistory`. The movie's
// `Status` follows: Borrowed (0) at check-out, In Library (1) at check-in. Titles are used
// exactly as stored. Each function opens its own connection to the catalogue file it is
// given; a change runs in one transaction and, when it fails, leaves every table as it was.
#include "catalog/Export.h"
#include "catalog/MovieRecord.h"
#include "catalog/Outcome.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace catalog {

// A movie that can be lent: the list entry is its ID with at least three digits, a blank
// and the title ("007 Heat").
struct LendableMovie {
    qint32 ID = 0;
    QString Title;

    bool operator==(const LendableMovie &) const = default;
};
VN_CATALOG_EXPORT QString LoanEntryText(const LendableMovie &movie);
// The ID and title of an entry: the number before the first blank and everything after it.
// nullopt when the text has no blank or no number before it.
VN_CATALOG_EXPORT std::optional<LendableMovie> ParseLoanEntry(const QString &entry);

// The letter a title is listed under: the letter the order of titles files it under
// (TextLetter: its first character that is not a blank, with case and accents taken off,
// "Æ" as "A"), shown as its base letter in upper case; empty for an empty title. The letter
// list and every preset of the loan desk use this one rule.
VN_CATALOG_EXPORT QString LoanLetter(const QString &title);

// The letters (LoanLetter) of the titles of movies that can be lent (a status other than
// Borrowed; a Null status does not count; title not empty), each once, in the order of
// titles (CompareText).
VN_CATALOG_EXPORT Outcome<QStringList> ReadLendableFirstLetters(const QString &catalog);
// The movies that can be lent whose title is listed under that letter (given in any case or
// with any accent), in the order of titles (CompareText), equal titles by ID.
VN_CATALOG_EXPORT Outcome<QVector<LendableMovie>> ReadLendableMovies(const QString &catalog, const QString &letter);
// The movie with that ID when it can be lent; nullopt when it cannot (lent, gone, Null status).
VN_CATALOG_EXPORT Outcome<std::optional<LendableMovie>> ReadLendableMovie(const QString &catalog, qint32 id);

// A movie's stored status, as the library tree marks it.
struct MovieState {
    bool found = false;                 // a row has the ID
    std::optional<MovieStatus> status;  // nullopt for a Null status
};
VN_CATALOG_EXPORT Outcome<MovieState> ReadMovieState(const QString &catalog, qint32 id);
// The titles of the open loans (no return date), in the order of titles (CompareText).
VN_CATALOG_EXPORT Outcome<QStringList> ReadTitlesOnLoan(const QString &catalog);
// The borrowers of the title on loan (the title is the key, so at most one).
VN_CATALOG_EXPORT Outcome<QStringList> ReadBorrowers(const QString &catalog, const QString &title);

// A row of `BorrowedList` as the Movies Out view shows it.
struct LoanRecord {
    qint32 ID = 0;
    QString Title;
    std::optional<QString> LoanedTo;
    std::optional<QString> ConditionLoaned;
    std::optional<QDateTime> DateOut;
    std::optional<QDateTime> DateDue;
};
// Every row of `BorrowedList` that has a title, in title order.
VN_CATALOG_EXPORT Outcome<QVector<LoanRecord>> ReadLoans(const QString &catalog);

struct CheckOutRequest {
    qint32 ID = 0;
    QString Title;      // as stored in `Vondrel`
    QString Borrower;   // blanks around it are dropped
    QString Condition;  // likewise
    QDate DateOut;      // the day of the check-out
    QDate DateDue;
};
// Adds the loan row and sets the movie's status to Borrowed. Fails, changing nothing, when
// the borrower is empty, a text is longer than its column, a date is not valid, no movie has
// that ID and title, or the title is on loan already (a second copy of one title included).
VN_CATALOG_EXPORT Outcome<void> CheckOut(const QString &catalog, const CheckOutRequest &request);

struct CheckInRequest {
    QString Title;              // the title on loan, as stored
    QString Borrower;           // as listed
    QString ConditionReturned;  // blanks around it are dropped
    QDate DateReturned;
};
// Copies the loan into `BorrowedHistory` with the return condition and date, removes it from
// `BorrowedList` and sets the movie back to In Library when its status is still Borrowed.
// The value is false (and nothing changed) when no open loan has that title and borrower.
VN_CATALOG_EXPORT Outcome<bool> CheckIn(const QString &catalog, const CheckInRequest &request);

} // namespace catalog
