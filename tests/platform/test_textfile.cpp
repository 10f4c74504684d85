#include "platform/TextFile.h"
#include "tests/support/TestEnv.h"

class TextFileTest : public vntest::Env {};

TEST(TextFileSplit, AnyLineEnd)
{
    struct Case { QByteArray data; QStringList want; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"caf\xc3\xa9\n", {QString::fromUtf8("caf\xc3\xa9")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::splitLines(c.data), c.want) << c.data.toStdString();
}

TEST_F(TextFileTest, WritesCrLfAndAppends)
{
    const QString p = path(QStringLiteral("t.txt"));
    ASSERT_TRUE(platform::writeLines(p, {QStringLiteral("one"), QStringLiteral("two")}));
    ASSERT_TRUE(platform::appendLine(p, QStringLiteral("three")));
    EXPECT_EQ(readFile(QStringLiteral("t.txt")), QByteArray("one\r\ntwo\r\nthree\r\n"));
    QStringList lines;
    EXPECT_FALSE(platform::readLines(path(QStringLiteral("missing.txt")), lines));
}
