#include "catalog/Loans.h"

#include "catalog/CatalogAccess.h"
#include "catalog/Schema.h"
#include "catalog/SqlUtil.h"
#include "core/DataCheck.h"

#include <QSqlQuery>

namespace catalog {

namespace {

QVariant dayValue(const QDate &d)
{
    return DbDate(QDateTime(d, QTime(0, 0)));
}

std::optional<QString> optionalText(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

std::optional<QDateTime> optionalDate(const QVariant &v)
{
    const QDateTime d = GetFieldDate(v);
    return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

// Fails when the text is longer than the loan table's column can hold.
void checkLength(const char *column, const QString &text, const QString &what, const QString &label)
{
    const int size = TextColumnSize(QStringLiteral("BorrowedList"), QLatin1String(column));
    if (size > 0 && text.size() > size)
        Fail(what, QStringLiteral("The %1 may be at most %2 characters long.").arg(label).arg(size));
}

} // namespace

QString LoanEntryText(const LendableMovie &movie)
{
    return QStringLiteral("%1 %2").arg(movie.ID, 3, 10, QLatin1Char('0')).arg(movie.Title);
}

std::optional<LendableMovie> ParseLoanEntry(const QString &entry)
{
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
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
    if (title.isEmpty())
        return {};
    const bool pair = title.size() > 1 && title.at(0).isHighSurrogate() && title.at(1).isLowSurrogate();
    QString letter = title.left(pair ? 2 : 1);
    const char16_t c = letter.at(0).unicode();
    if (c >= u'a' && c <= u'z')
        letter[0] = QChar(c - u'a' + u'A');
    return letter;
}

Outcome<QStringList> ReadLendableFirstLetters(const QString &catalog)
{
    return onCatalog<QStringList>(catalog, "GetMovieFirstLetter", false, [&](QSqlDatabase &db) {
        QStringList out;
        // One forward-only pass; the catalogue groups and sorts the letters without ASCII case,
        // so LoanLetter gives each group one text.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString sql = QStringLiteral(
            "SELECT substr([Title], 1, 1) FROM [Vondrel] WHERE [Status] <> 0 AND [Title] <> '' "
            "GROUP BY substr([Title], 1, 1) COLLATE NOCASE ORDER BY substr([Title], 1, 1) COLLATE NOCASE");
        if (!q.exec(sql))
            Fail(QStringLiteral("reading the first letters"), q.lastError());
        while (q.next())
            out << LoanLetter(q.value(0).toString());
        return out;
    });
}

Outcome<QVector<LendableMovie>> ReadLendableMovies(const QString &catalog, const QString &letter)
{
    return onCatalog<QVector<LendableMovie>>(catalog, "FillMovieList", false, [&](QSqlDatabase &db) {
        QVector<LendableMovie> out;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT [ID], [Title] FROM [Vondrel] WHERE substr([Title], 1, 1) = ? COLLATE NOCASE "
                                      "AND [Status] <> 0 AND [Title] <> '' ORDER BY [Title], [ID]")))
            Fail(QStringLiteral("reading the movies"), q.lastError());
        BindValue(q, 0, textValue(letter));
        if (!q.exec())
            Fail(QStringLiteral("reading the movies"), q.lastError());
        while (q.next())
            out.push_back(LendableMovie{q.value(0).toInt(), q.value(1).toString()});
        return out;
    });
}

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
        for (const QVariantList &r :
             Rows(db, QStringLiteral("SELECT [Title] FROM [BorrowedList] WHERE [DateReturned] IS NULL AND [Title] IS NOT NULL "
                                     "ORDER BY [Title]"),
                  {}, QStringLiteral("reading the titles on loan")))
            out << r.at(0).toString();
        return out;
    });
}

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
                                     "FROM [BorrowedList] WHERE [Title] IS NOT NULL ORDER BY [Title]"),
                  {}, QStringLiteral("reading the loans"))) {
            LoanRecord l;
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

QString CheckOut(const QString &catalog, const CheckOutRequest &request)
{
    const QString what = QStringLiteral("checking out");
    const QString borrower = request.Borrower.trimmed();
    const QString condition = request.Condition.trimmed();
    return changeCatalog(catalog, "cmdCheckOut", [&](QSqlDatabase &db) {
        if (request.ID <= 0 || request.Title.isEmpty())
            Fail(what, QStringLiteral("No movie was chosen."));
        if (borrower.isEmpty())
            Fail(what, QStringLiteral("No borrower was given."));
        checkLength("LoanedTo", borrower, what, QStringLiteral("borrower"));
        checkLength("ConditionLoaned", condition, what, QStringLiteral("condition"));
        if (!request.DateOut.isValid() || !request.DateDue.isValid())
            Fail(what, QStringLiteral("The due date is not a valid date."));
        const auto lent = Rows(db, QStringLiteral("SELECT [LoanedTo] FROM [BorrowedList] WHERE [Title] = ?"),
                               {textValue(request.Title)}, what);
        if (!lent.isEmpty())
            Fail(what, QStringLiteral("A movie titled \"%1\" is already lent to %2.")
                           .arg(request.Title, GetFieldString(lent.first().at(0), QString())));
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
        if (!q.prepare(QStringLiteral("UPDATE [Vondrel] SET [Status] = 0 WHERE [ID] = ? AND [Title] = ? COLLATE BINARY")))
            Fail(what, q.lastError());
        q.bindValue(0, request.ID);
        BindValue(q, 1, request.Title);
        if (!q.exec())
            Fail(what, q.lastError());
        if (q.numRowsAffected() == 0)
            Fail(what, QStringLiteral("No movie with the ID %1 is titled \"%2\".").arg(request.ID).arg(request.Title));
    });
}

Outcome<bool> CheckIn(const QString &catalog, const CheckInRequest &request)
{
    const QString what = QStringLiteral("checking in");
    const QString condition = request.ConditionReturned.trimmed();
    return onCatalog<bool>(catalog, "cmdCheckIn", true, [&](QSqlDatabase &db) {
        checkLength("ConditionReturned", condition, what, QStringLiteral("condition"));
        if (!request.DateReturned.isValid())
            Fail(what, QStringLiteral("The return date is not a valid date."));
        const auto loan = Rows(db,
                               QStringLiteral("SELECT [ID] FROM [BorrowedList] WHERE [Title] = ? AND "
                                              "ifnull([LoanedTo], '') = ?"),
                               {textValue(request.Title), textValue(request.Borrower)}, what);
        if (loan.isEmpty())
            return false;
        const qint32 id = GetFieldLong(loan.first().at(0), 0);
        // The history keeps the loan's columns in the loan table's order.
        ExecBound(db,
                  QStringLiteral("INSERT INTO [BorrowedHistory] ([ID], [Title], [Format], [LoanedTo], [ConditionLoaned], "
                                 "[ConditionReturned], [DateOut], [DateDue], [DateReturned]) "
                                 "SELECT [ID], [Title], [Format], [LoanedTo], [ConditionLoaned], ?, [DateOut], [DateDue], ? "
                                 "FROM [BorrowedList] WHERE [Title] = ? AND ifnull([LoanedTo], '') = ?"),
                  {textValue(condition), dayValue(request.DateReturned), textValue(request.Title), textValue(request.Borrower)},
                  what);
        ExecBound(db, QStringLiteral("DELETE FROM [BorrowedList] WHERE [Title] = ? AND ifnull([LoanedTo], '') = ?"),
                  {textValue(request.Title), textValue(request.Borrower)}, what);
        // A movie whose status was changed in the meantime keeps it.
        ExecBound(db, QStringLiteral("UPDATE [Vondrel] SET [Status] = 1 WHERE [Status] = 0 AND [ID] = ?"), {id}, what);
        return true;
    });
}

} // namespace catalog
