// The rows of the reports sorted here come in the order the catalogue's own ORDER BY gives,
// for each report's order, on a small database in memory.
#include "core/Database.h"
#include "core/TextOrder.h"
#include "report_generator/RawQuery.h"
#include "report_generator/ReportTable.h"
#include "report_generator/SortedRows.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vnpages::kAllReports;
using vnpages::OrderedStatement;
using vnpages::RawQuery;
using vnpages::ReportSpec;
using vnpages::SortedRows;

const ReportSpec &report(const char *file)
{
    for (const ReportSpec *spec : kAllReports)
        if (qstrcmp(spec->file, file) == 0)
            return *spec;
    throw std::logic_error(file);
}

// A value as a row shows it: Null apart from every text (the title as the report writes it).
QString shown(bool null, const QString &text)
{
    return null ? QStringLiteral("<null>") : QLatin1Char('"') + text + QLatin1Char('"');
}

class SortedRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sorted-rows"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(InstallTextOrder(SqliteHandle(db)));
        // The columns the reports read, with the catalogue's declared types and collations.
        for (const char *table : {
                 "CREATE TABLE ActorCharacterList (ActorName TEXT(50) COLLATE NOCASE, CharacterName TEXT(50) COLLATE NOCASE, "
                 "Title TEXT(75) COLLATE NOCASE, ID NUMERIC)",
                 "CREATE TABLE Vondrel (Title TEXT(75) COLLATE NOCASE, YearReleased NUMERIC, Studio TEXT(25) COLLATE NOCASE, "
                 "RunningTime TEXT(5) COLLATE NOCASE)",
                 "CREATE TABLE PeopleList (Name TEXT(50) COLLATE NOCASE, Position TEXT(50) COLLATE NOCASE, "
                 "Title TEXT(75) COLLATE NOCASE)"})
            exec(QLatin1String(table));
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("sorted-rows"));
    }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // The report's rows as SortedRows puts them, and as the catalogue's ORDER BY does.
    QStringList sortedHere(const ReportSpec &spec)
    {
        RawQuery q(db);
        EXPECT_TRUE(q.prepare(spec.rows));
        if (spec.position)
            q.bindText(1, QLatin1String(spec.position));
        SortedRows rows;
        EXPECT_TRUE(rows.read(q, {}, 0, spec.order));
        QStringList out;
        std::u16string key;
        std::string title;
        while (rows.next()) {
            rows.text16(0, key);
            title.clear();
            rows.append(title, 1, true);
            out << shown(rows.isNull(0), QString::fromStdU16String(key)) + QLatin1Char('|') +
                       shown(rows.isNull(1), QString::fromLatin1(title));
        }
        return out;
    }
    QStringList inTheCatalogue(const ReportSpec &spec)
    {
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(QString::fromStdString(OrderedStatement(spec))));
        if (spec.position)
            q.addBindValue(QLatin1String(spec.position));
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList out;
        std::string title;
        while (q.next()) {
            title.clear();
            vnpages::appendLatin1(title, q.value(1).toString(), true);
            out << shown(q.isNull(0), q.value(0).toString()) + QLatin1Char('|') +
                       shown(q.isNull(1), QString::fromLatin1(title));
        }
        return out;
    }

    QSqlDatabase db;
};

// Every key beside every title, stored in a scrambled order: Null, whole numbers, reals, a
// number stored as text, bytes, and texts that differ in case, accent and a trailing blank.
// Titles alike but for case show which one a DISTINCT report keeps.
TEST_F(SortedRowsTest, EachReportsOrderIsTheCataloguesOwn)
{
    const QVariant keys[] = {"Smith", "smith", "SMITH", QVariant(), "", 7, 7.5, -3, 1999, "1999", 1e10,
                             QString::fromUtf8("\xC3\x89mile"), QString::fromUtf8("\xC3\xA9mile"), "Emile", "Smith ",
                             "Smit", "n/a", "N/A", QByteArray("\x01\xFF", 2)};
    const QVariant titles[] = {"alpha", "Alpha", "ALPHA", "beta", QVariant(), "", "Beta", "10", 9, 2.25,
                               QString::fromUtf8("\xC3\x89t\xC3\xA9"), "ete"};
    const char *const positions[] = {"Director", "director", "Writer", "Producer", "Executive Producer", "Grip"};
    const qsizetype nKeys = qsizetype(std::size(keys)), nTitles = qsizetype(std::size(titles));
    // Each pair once, a few twice, in an order far from any sorted one.
    const qsizetype count = nKeys * nTitles + 40;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = (i * 37) % (nKeys * nTitles);
        const QVariant &key = keys[at / nTitles], &title = titles[at % nTitles];
        exec(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, CharacterName, Title) VALUES (?, ?, ?)"),
             {key, keys[(at + i) % nKeys], title});
        exec(QStringLiteral("INSERT INTO Vondrel (Title, YearReleased, Studio, RunningTime) VALUES (?, ?, ?, ?)"),
             {title, key, key, keys[(at + 3 * i) % nKeys]});
        exec(QStringLiteral("INSERT INTO PeopleList (Name, Position, Title) VALUES (?, ?, ?)"),
             {key, QLatin1String(positions[i % qsizetype(std::size(positions))]), title});
    }

    int orders = 0;
    for (const ReportSpec *spec : kAllReports) {
        if (!spec->sortedHere)
            continue;
        SCOPED_TRACE(spec->file);
        ++orders;
        const QStringList expected = inTheCatalogue(*spec);
        ASSERT_GT(expected.size(), 40);
        EXPECT_EQ(sortedHere(*spec).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    }
    EXPECT_EQ(orders, 9);
}

// A table with no rows, and one with a single row, sort to themselves.
TEST_F(SortedRowsTest, NoRowAndOneRow)
{
    const ReportSpec &actors = report("Actors.xml"), &years = report("Years.xml");
    EXPECT_TRUE(sortedHere(actors).isEmpty());
    EXPECT_TRUE(sortedHere(years).isEmpty());
    exec(QStringLiteral("INSERT INTO Vondrel (Title, YearReleased) VALUES (NULL, NULL)"));
    EXPECT_EQ(sortedHere(years), QStringList{QStringLiteral("<null>|<null>")});
    EXPECT_EQ(sortedHere(years), inTheCatalogue(years));
}

}  // namespace
