// One rule for reading a catalogue value as a number, a yes/no or a date, and back.
#include "core/Database.h"
#include "core/FieldReaders.h"
#include "core/Globals.h"
#include "tests/support/MovieTableFixture.h"

#include <QSqlQuery>

namespace {

class FieldReadersTest : public vntest::MovieTableTest {};

}  // namespace

// The fallback passed to a reader is picked so that it can be told apart from a real result.
TEST(FieldReaders, OneRuleForNullNumbersBooleansAndDates)
{
    const QVariant null = QVariant(QMetaType(QMetaType::QString));
    // Starts false so that the check after the Null read proves the reader set it.
    bool ok = false;
    // Null counts as a good read: the fallback 7 comes back with ok true, unlike text that is no
    // number, which gives the fallback with ok false.
    EXPECT_EQ(GetFieldLong(null, 7, &ok), 7);
    EXPECT_TRUE(ok);
    struct LongCase {
        QVariant in;
        qint32 out;
        bool ok;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where cutting off would give 3
    // for the latter. True reads as -1, the value DbBool writes. 1 << 40 does not fit 32 bits and
    // must fail instead of wrapping to 0. Empty text is not Null, so it fails too.
    const LongCase longs[] = {
        {QVariant(qlonglong(42)), 42, true},
        {QVariant(2.5), 2, true},
        {QVariant(3.5), 4, true},
        {QVariant(-1.5), -2, true},
        {QVariant(QStringLiteral(" 12 ")), 12, true},
        {QVariant(true), -1, true},
        {QVariant(qlonglong(1) << 40), 9, false},
        {QVariant(QStringLiteral("abc")), 9, false},
        {QVariant(QString()), 9, false},
    };
    // ok is carried from row to row, so the failing rows after the good ones prove that it is
    // cleared.
    for (const LongCase &c : longs) {
        EXPECT_EQ(GetFieldLong(c.in, 9, &ok), c.out) << c.in.toString().toStdString();
        EXPECT_EQ(ok, c.ok) << c.in.toString().toStdString();
    }

    EXPECT_EQ(GetFieldString(null, QStringLiteral("0.00")), QStringLiteral("0.00"));
    EXPECT_EQ(GetFieldString(QVariant(12.5), QString()), QStringLiteral("12.5"));
    EXPECT_EQ(GetFieldString(QVariant(qlonglong(1999)), QString()), QStringLiteral("1999"));
    EXPECT_EQ(GetFieldString(QVariant(QString()), QStringLiteral("x")), QString());  // empty is not Null

    // Where the value is readable, the fallback is the opposite of the expected answer, so
    // returning it would fail the check.
    EXPECT_TRUE(GetFieldBool(QVariant(-1), false));
    EXPECT_TRUE(GetFieldBool(QVariant(1), false));
    EXPECT_FALSE(GetFieldBool(QVariant(0), true));
    EXPECT_TRUE(GetFieldBool(QVariant(QStringLiteral("True")), false));
    EXPECT_FALSE(GetFieldBool(QVariant(QStringLiteral("0")), true));
    EXPECT_TRUE(GetFieldBool(null, true));
    EXPECT_FALSE(GetFieldBool(QVariant(QStringLiteral("maybe")), false));
    EXPECT_EQ(DbBool(true), QVariant(qint32(-1)));
    EXPECT_EQ(DbBool(false), QVariant(qint32(0)));

    // A leap day with one-digit parts shows the zero padding.
    const QDateTime when(QDate(2004, 2, 29), QTime(13, 5, 9));
    EXPECT_EQ(DbDate(when).toString(), QStringLiteral("2004-02-29 13:05:09"));
    EXPECT_TRUE(DbDate(QDateTime()).isNull());
    EXPECT_EQ(GetFieldDate(DbDate(when)), when);
    EXPECT_EQ(GetFieldDate(QVariant(QStringLiteral("2004-02-29"))), QDateTime(QDate(2004, 2, 29), QTime(0, 0)));
    EXPECT_EQ(GetFieldDate(QVariant(QStringLiteral("not a date")), when), when);
    EXPECT_EQ(GetFieldDate(null, when), when);
}

TEST_F(FieldReadersTest, BooleansAndDatesRoundTripThroughTheCatalogue)
{
    // Booleans and dates bound through the writers read back through the readers.
    makeCatalogue();
    exec(QStringLiteral("ALTER TABLE Vondrel ADD COLUMN Color INTEGER NOT NULL DEFAULT -1"));
    exec(QStringLiteral("ALTER TABLE Vondrel ADD COLUMN Modified DATE"));
    const QDateTime when(QDate(2010, 12, 31), QTime(23, 59, 58));
    // Color defaults to -1, so reading back false proves the bound 0 was stored.
    exec(QStringLiteral("INSERT INTO Vondrel (Title, Status, Color, Modified) VALUES ('x', 1, ?, ?)"),
         {DbBool(false), DbDate(when)});
    DbConnection c(G().CatalogConnectString, DbOpenMode::ReadOnly);
    QSqlQuery q(c.db());
    // Year-first padded text sorts by time, so a plain comparison finds the row.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Color, Modified FROM Vondrel WHERE Modified < '2011-01-01'")));
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(GetFieldBool(q.value(0), true));
    EXPECT_EQ(GetFieldDate(q.value(1)), when);
}
