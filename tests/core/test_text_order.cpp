// The order of titles and names: in C++, on UTF-16 and on UTF-8 text, and as the collation
// every catalogue connection has.
#include "core/Database.h"
#include "core/TextOrder.h"
#include "tests/support/PersonOrder.h"
#include "tests/support/TestEnv.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

int utf8(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return CompareTextUtf8(x.constData(), x.size(), y.constData(), y.size());
}

TEST(TextOrder, TitlesAndNamesSortAsAPersonExpectsOnBothEncodings)
{
    const QStringList expected = vntest::InPersonOrder();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        for (qsizetype j = 0; j < expected.size(); ++j) {
            const int want = sign(int(i - j));
            const QString &a = expected.at(i), &b = expected.at(j);
            EXPECT_EQ(sign(CompareText(a, b)), want) << a.toStdString() << " | " << b.toStdString();
            EXPECT_EQ(sign(utf8(a, b)), want) << a.toStdString() << " | " << b.toStdString();
        }
    }
    QStringList sorted = vntest::StoredOrder();
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
    EXPECT_EQ(sorted, expected.mid(1));
}

// Characters beyond the basic plane, a surrogate without its partner and bytes that are no
// UTF-8: a strict order all the same, never a crash.
TEST(TextOrder, OddTextStillHasAStrictOrder)
{
    const QStringList texts = {QStringLiteral("a"), QStringLiteral("A\u0301"), QString(QChar(0xD800)),
                               QString(QChar(0xDC00)) + QStringLiteral("x"), QStringLiteral("\uFFFD"),
                               QStringLiteral("\uE000"), QStringLiteral("𝐀"), QStringLiteral("\u0301"), QString()};
    for (const QString &a : texts) {
        EXPECT_EQ(CompareText(a, a), 0);
        for (const QString &b : texts) {
            EXPECT_EQ(sign(CompareText(a, b)), -sign(CompareText(b, a)));
            if (a != b) {
                EXPECT_NE(CompareText(a, b), 0);
            }
            for (const QString &c : texts) {
                if (CompareText(a, b) < 0 && CompareText(b, c) < 0) {
                    EXPECT_LT(CompareText(a, c), 0);
                }
            }
        }
    }
    // The mathematical bold A is an A; the lone accent is nothing before the empty text's end.
    EXPECT_LT(CompareText(QStringLiteral("𝐀"), QStringLiteral("b")), 0);
    EXPECT_GT(CompareText(QStringLiteral("\u0301"), QString()), 0);

    const QList<QByteArray> bytes = {"a", "\xFF", "\xC3", "\xC3\xA9", "e", "\xE0\x80\x80", "\xF4\x90\x80\x80", "f"};
    for (const QByteArray &a : bytes)
        for (const QByteArray &b : bytes) {
            const int ab = CompareTextUtf8(a.constData(), a.size(), b.constData(), b.size());
            EXPECT_EQ(sign(ab), -sign(CompareTextUtf8(b.constData(), b.size(), a.constData(), a.size())));
            EXPECT_EQ(ab == 0, a == b);
        }
    // "é" goes with the e, a stray byte after every letter.
    EXPECT_LT(CompareTextUtf8("\xC3\xA9", 2, "f", 1), 0);
    EXPECT_GT(CompareTextUtf8("\xFF", 1, "z", 1), 0);
}

class TextOrderSql : public vntest::Env {};

// Every connection sorts by the collation; the catalogue's columns keep their own.
TEST_F(TextOrderSql, OrderByTheCollationOnAnyConnection)
{
    const QString file = path(QStringLiteral("Vondrel.mdb"));
    DbConnection c(file, DbOpenMode::Create);
    ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (x TEXT(75) COLLATE NOCASE)")));
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO t VALUES (?)")));
    for (const QString &s : vntest::StoredOrder()) {
        q.bindValue(0, s);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT x FROM t ORDER BY x COLLATE " VN_TEXT_ORDER))) << q.lastError().text().toStdString();
    QStringList read;
    while (q.next())
        read << q.value(0).toString();
    EXPECT_EQ(read, vntest::InPersonOrder().mid(1));
}

}  // namespace
