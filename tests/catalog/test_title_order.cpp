// Titles and names come in the order a person expects from every read that lists them (the
// library tree, the loan desk, the lookup lists, the crew), and sorting that way leaves the
// catalogue as any SQLite tool reads and checks it.
#include "catalog/Loans.h"
#include "catalog/LookupLists.h"
#include "catalog/MovieList.h"
#include "catalog/MovieStore.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/MovieQueryTestSeam.h"
#include "tests/support/PersonOrder.h"

#include <sqlite3.h>

using namespace catalog;

namespace {

class TitleOrderTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        const QStringList stored = vntest::StoredOrder();
        for (qsizetype i = 0; i < stored.size(); ++i)
            run(QStringLiteral("INSERT INTO Vondrel (ID, Title, Format, Status) VALUES (?, ?, 'DVD', 1)"),
                {qint32(i + 1), stored.at(i)});
    }

    static QStringList expected() { return vntest::InPersonOrder().mid(1); }
    static qint32 idOf(const QString &title) { return qint32(vntest::StoredOrder().indexOf(title) + 1); }
    // The names a key column (declared NOCASE) takes side by side: "okami" is "Okami" there.
    static QStringList keyable()
    {
        QStringList out = expected();
        out.removeOne(QStringLiteral("okami"));
        return out;
    }
};

TEST_F(TitleOrderTest, TheLibraryTreeAndASearchListTitlesAsAPersonExpects)
{
    const Outcome<MovieList> every = ReadMovieList(mdb());
    ASSERT_TRUE(every.ok()) << every.error.toStdString();
    const Outcome<MovieList> found = ReadMovieList(mdb(), QueryOf(QStringLiteral("SELECT * FROM Vondrel WHERE ID > 0")));
    ASSERT_TRUE(found.ok()) << found.error.toStdString();
    for (const MovieList *list : {&every.value, &found.value}) {
        QStringList titles;
        for (const MovieListEntry &e : list->Movies)
            titles << e.Title;
        EXPECT_EQ(titles, expected());
    }
}

TEST_F(TitleOrderTest, TheLoanDeskListsLettersTitlesAndLoansAsAPersonExpects)
{
    const Outcome<QStringList> letters = ReadLendableFirstLetters(mdb());
    ASSERT_TRUE(letters.ok()) << letters.error.toStdString();
    // A letter holds its accented, case and wide forms, as the titles sort.
    EXPECT_EQ(letters.value, QStringList({"1", "A", "E", "L", "O", "S", "T", "Z", "Ω", "😀"}));
    for (const auto &[letter, titles] : {std::pair{QStringLiteral("O"), QStringList{"Okami", "okami", "Ōkami"}},
                                         std::pair{QStringLiteral("S"), QStringList{"Strasse", "Straße", "Strauss"}}}) {
        const Outcome<QVector<LendableMovie>> movies = ReadLendableMovies(mdb(), letter);
        ASSERT_TRUE(movies.ok()) << movies.error.toStdString();
        QStringList read;
        for (const LendableMovie &m : movies.value)
            read << m.Title;
        EXPECT_EQ(read, titles) << letter.toStdString();
    }

    // Every title that can be a loan's key lent, in an order far from the person's.
    const QStringList lent = keyable();
    for (const QString &title : vntest::StoredOrder()) {
        if (!lent.contains(title))
            continue;
        const QString error = CheckOut(mdb(), CheckOutRequest{idOf(title), title, QStringLiteral("Ann"), QString(),
                                                              QDate(2024, 3, 1), QDate(2024, 3, 15)})
                                  .error;
        ASSERT_EQ(error, QString()) << title.toStdString();
    }
    const Outcome<QStringList> onLoan = ReadTitlesOnLoan(mdb());
    ASSERT_TRUE(onLoan.ok()) << onLoan.error.toStdString();
    EXPECT_EQ(onLoan.value, lent);
    const Outcome<QVector<LoanRecord>> loans = ReadLoans(mdb());
    ASSERT_TRUE(loans.ok()) << loans.error.toStdString();
    QStringList loanTitles;
    for (const LoanRecord &l : loans.value)
        loanTitles << l.Title;
    EXPECT_EQ(loanTitles, lent);
}

TEST_F(TitleOrderTest, LookupListsAndTheCrewListNamesAsAPersonExpects)
{
    run(QStringLiteral("DELETE FROM StudioList"));
    QVector<CrewEntry> crew;
    for (const QString &name : vntest::StoredOrder()) {
        if (keyable().contains(name))
            run(QStringLiteral("INSERT INTO StudioList (StudioName, UseDefault) VALUES (?, 0)"), {name});
        crew << CrewEntry{name, QStringLiteral("Director")};
    }
    const Outcome<QVector<LookupEntry>> studios = ReadLookupList(mdb(), QStringLiteral("StudioList"));
    ASSERT_TRUE(studios.ok()) << studios.error.toStdString();
    QStringList read;
    for (const LookupEntry &e : studios.value)
        read << e.Value;
    EXPECT_EQ(read, keyable());

    QStringList byName;
    for (const CrewEntry &e : CrewByName(crew))
        byName << e.Name;
    EXPECT_EQ(byName, expected());
}

// The program's own collation lives on its connections only: after it has written and read,
// a connection that knows nothing of it reads every table and stored query, finds the file
// whole and every table defined as before.
TEST_F(TitleOrderTest, TheCatalogueStaysWholeForAPlainSqliteConnection)
{
    const auto plain = [this](const std::function<void(sqlite3 *)> &use) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(mdb().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        use(db);
        sqlite3_close(db);
    };
    const auto texts = [](sqlite3 *db, const char *sql) {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    const char *schema = "SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM sqlite_master ORDER BY name";
    QStringList before;
    plain([&](sqlite3 *db) { before = texts(db, schema); });

    MovieRecord m = fullMovie();
    m.Title = QStringLiteral("Ōkami II");
    const Outcome<qint32> stored = StoreMovie(mdb(), m);
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    ASSERT_EQ(CheckOut(mdb(), CheckOutRequest{idOf(QStringLiteral("Été")), QStringLiteral("Été"), QStringLiteral("Ann"),
                                              QString(), QDate(2024, 3, 1), QDate(2024, 3, 15)})
                  .error,
              QString());
    ASSERT_TRUE(ReadMovieList(mdb()).ok());
    ASSERT_TRUE(ReadLoans(mdb()).ok());

    plain([&](sqlite3 *db) {
        EXPECT_EQ(texts(db, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        EXPECT_EQ(texts(db, schema), before);
        for (const QString &name : texts(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"))
            texts(db, QStringLiteral("SELECT count(*) FROM [%1]").arg(name).toUtf8().constData());
        EXPECT_EQ(texts(db, "SELECT Title FROM Vondrel WHERE ID = 1"), QStringList{vntest::StoredOrder().first()});
    });
}

}  // namespace
