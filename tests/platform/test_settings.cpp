/*
 * Checks how settings text is turned into 32-bit numbers, and that stored values keep to their own
 * section. Parsing is tested on plain strings without the fixture. The storage test is one
 * sequence in which later checks rely on earlier writes.
 */
#include "platform/Settings.h"
#include "tests/support/TestEnv.h"

using platform::SettingsStore;

class SettingsTest : public vntest::Env {};

TEST(SettingsParse, StrictThirtyTwoBitNumbers)
{
    struct Case { const char *text; std::optional<qint32> want; };
    // Hexadecimal text is taken as a 32-bit pattern, so &HFFFFFFFF is -1, while &H1FFFFFFFF needs
    // 33 bits and gives no number. Decimal text must fit the signed range: 2147483648 is one too
    // many.
    const Case cases[] = {
        {"0", 0}, {"-1", -1}, {" 42 ", 42}, {"2147483647", 2147483647}, {"-2147483648", std::numeric_limits<qint32>::min()},
        {"2147483648", std::nullopt}, {"12abc", std::nullopt}, {"", std::nullopt}, {"ten", std::nullopt},
        {"1.5", std::nullopt}, {"&HEEEEEE", 0xEEEEEE}, {"0x444444", 0x444444}, {"&HFFFFFFFF", -1}, {"&H1FFFFFFFF", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsStore::parseNumber(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST_F(SettingsTest, ValuesRoundTripPerSection)
{
    // A value never written reads as absent, which callers can tell from a stored 0.
    EXPECT_FALSE(SettingsStore::readNumber(QString(), QStringLiteral("FontSize")).has_value());
    ASSERT_TRUE(SettingsStore::writeNumber(QString(), QStringLiteral("FontSize"), 12));
    ASSERT_TRUE(SettingsStore::writeNumber(QStringLiteral("Main"), QStringLiteral("FontSize"), 7));
    // The comma must come back as part of one text.
    ASSERT_TRUE(SettingsStore::writeText(QString(), QStringLiteral("FontName"), QStringLiteral("DejaVu Sans, Bold")));
    EXPECT_EQ(SettingsStore::readNumber(QString(), QStringLiteral("FontSize")), 12);
    EXPECT_EQ(SettingsStore::readNumber(QStringLiteral("Main"), QStringLiteral("FontSize")), 7);
    EXPECT_EQ(SettingsStore::readText(QString(), QStringLiteral("FontName")), QStringLiteral("DejaVu Sans, Bold"));
    // Text where a number is expected is no number.
    EXPECT_FALSE(SettingsStore::readNumber(QString(), QStringLiteral("FontName")).has_value());
    // Removal touches one section only; the same name under "Main" must survive.
    ASSERT_TRUE(SettingsStore::removeValue(QString(), QStringLiteral("FontSize")));
    EXPECT_FALSE(SettingsStore::exists(QString(), QStringLiteral("FontSize")));
    EXPECT_TRUE(SettingsStore::exists(QStringLiteral("Main"), QStringLiteral("FontSize")));
}
