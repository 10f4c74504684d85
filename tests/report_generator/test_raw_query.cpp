// The reports read rows through SQLite itself: every value must come out exactly as the Qt
// layer's value of it was written, however odd the stored bytes.
#include "core/Database.h"
#include "report_generator/RawQuery.h"
#include "tests/support/TestEnv.h"

#include <QLocale>
#include <QSqlQuery>

namespace {

using namespace vnpages;

// How the writers wrote a value they had from the Qt layer.
std::string throughQt(const QVariant &v, bool escape)
{
    // A Null leaves the text empty and so is written like an empty string; the test compares
    // isNull separately to tell them apart.
    QString text;
    if (!v.isNull()) {
        // The shortest form that reads back as the same number: 0.1 gives "0.1" and 1e300 gives
        // "1e+300".
        if (v.typeId() == QMetaType::Double)
            text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        else if (v.typeId() == QMetaType::QByteArray)
            text = QString::fromUtf8(v.toByteArray());
        else
            text = v.toString();
    }
    std::string out;
    appendLatin1(out, text, escape);
    return out;
}

class RawQueryTest : public vntest::Env {};

TEST_F(RawQueryTest, EveryKindOfStoredValueIsWrittenAsTheQtLayerGaveIt)
{
    DbConnection c(path(QStringLiteral("values.db")), DbOpenMode::Create, QStringLiteral("test"));
    ASSERT_TRUE(c.isOpen());
    QSqlQuery q(c.db());
    // The TEXT column turns the plain numbers below into text as they are stored, while the x'..'
    // values stay bytes.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (v TEXT COLLATE NOCASE)")));
    // CAST takes the bytes as text without checking them, which is how malformed UTF-8 gets into
    // the table.
    const char *const values[] = {
        "'plain & <tag> \"q\"'", "'caf\xC3\xA9 \xC3\x9C \xEF\xBF\xBE \xE2\x82\xAC'", "'bell \x07 tab \x09 end'", "'\xF0\x9F\x8E\xAC film'",
        "CAST(x'41C3' AS TEXT)",      // cut short
        "CAST(x'8041' AS TEXT)",      // a lone continuation byte
        "CAST(x'EDA080' AS TEXT)",    // an encoded surrogate
        "CAST(x'F4908080' AS TEXT)",  // beyond U+10FFFF
        "CAST(x'C0AF' AS TEXT)",      // an overlong form
        "CAST(x'410042' AS TEXT)",    // a NUL inside
        "12", "-7", "2.5", "1e300", "0.1", "x'C3A9'", "x'FF26'", "NULL", "''",
    };
    // The values are SQL expressions, so they are put into the statement; bound, they would be
    // stored as their own source text.
    for (const char *v : values)
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t (v) VALUES (%1)").arg(QLatin1String(v)))) << v;
    // Numbers stored as numbers, whatever the column's affinity.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE n (v)")));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: read through one, it would end in
    // 992.
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO n (v) VALUES (12), (-7), (2.5), (1e300), (0.1), (-0.0), (9007199254740993)")));

    for (const char *table : {"t", "n"}) {
        QSqlQuery qt(c.db());
        qt.setForwardOnly(true);
        ASSERT_TRUE(qt.exec(QStringLiteral("SELECT v FROM %1 ORDER BY rowid").arg(QLatin1String(table))));
        // Both queries walk the same rows in rowid order, in step, so each value is compared with
        // its own counterpart.
        RawQuery raw(c.db());
        ASSERT_TRUE(raw.prepare(qPrintable(QStringLiteral("SELECT v FROM %1 ORDER BY rowid").arg(QLatin1String(table)))));
        int row = 0;
        while (qt.next()) {
            ASSERT_TRUE(raw.next()) << table << row;
            const QVariant v = qt.value(0);
            EXPECT_EQ(raw.isNull(0), v.isNull()) << table << row;
            for (bool escape : {true, false}) {
                std::string got;
                raw.append(got, 0, escape);
                EXPECT_EQ(got, throughQt(v, escape)) << table << " row " << row << " escape " << escape;
            }
            // The second way out, through UTF-16 and then appendLatin1, must give the same bytes
            // as append does directly.
            std::u16string text;
            raw.text16(0, text);
            std::string viaText;
            appendLatin1(viaText, QStringView(text), true);
            EXPECT_EQ(viaText, throughQt(v, true)) << table << " row " << row;
            ++row;
        }
        EXPECT_FALSE(raw.next());
        // next() is also false after a failure, so the end of the rows has to be told from an
        // error.
        EXPECT_FALSE(raw.failed()) << raw.error().toStdString();
        // Keeps the loop from passing on too few rows: table n has seven, table t more.
        EXPECT_GT(row, 6);
    }
}

TEST_F(RawQueryTest, AFailingStatementSaysWhy)
{
    DbConnection c(path(QStringLiteral("values.db")), DbOpenMode::Create, QStringLiteral("test"));
    RawQuery raw(c.db());
    EXPECT_FALSE(raw.prepare("SELECT missing FROM nowhere"));
    EXPECT_TRUE(raw.error().contains(QStringLiteral("no such"))) << raw.error().toStdString();
    // Stepping after a failed prepare must simply give no row.
    EXPECT_FALSE(raw.next());
}

} // namespace
