/*
 * Checks typed reading and writing of settings. The requested kind decides whether the number or
 * the text of a setting is used, and the caller's default is returned when the value is missing or
 * does not fit that kind. Some tests write straight to platform::SettingsStore, to plant raw
 * values that the typed calls must then interpret.
 */
#include "core/Registry.h"
#include "platform/Settings.h"
#include "tests/support/TestEnv.h"

class RegistryTest : public vntest::Env {};

TEST_F(RegistryTest, DefaultsAndKinds)
{
    RegSettingValue def;
    // Unlike 0, the content of an unused field, so a returned default can be told from a field
    // left alone.
    def.NumValue = -666;
    def.StrValue = QStringLiteral("ignored");
    // Missing value: the default of the requested kind; the other field stays empty.
    const RegSettingValue login = GetRegSetting(QStringLiteral("Login"), QString(), def, SettingKind::Number);
    EXPECT_EQ(login.NumValue, -666);
    EXPECT_TRUE(login.StrValue.isEmpty());
    const RegSettingValue lang = GetRegSetting(QStringLiteral("DefaultLang"), QString(), def, SettingKind::Text);
    EXPECT_EQ(lang.StrValue, QStringLiteral("ignored"));
    EXPECT_EQ(lang.NumValue, 0);
    // Any other kind reads nothing and writes nothing.
    const RegSettingValue other = GetRegSetting(QStringLiteral("Login"), QString(), def, static_cast<SettingKind>(7));
    EXPECT_EQ(other.NumValue, 0);
    EXPECT_TRUE(other.StrValue.isEmpty());
    // Both a number and a text are passed, so falling back to either kind would create the value
    // and be noticed.
    SaveRegSetting(QStringLiteral("Login"), QString(), 5, QStringLiteral("5"), static_cast<SettingKind>(7));
    EXPECT_FALSE(platform::SettingsStore::exists(QString(), QStringLiteral("Login")));
}

TEST_F(RegistryTest, WrittenValuesReadBackAndWrongKindsGiveTheDefault)
{
    // A stored 0 counts as a value: the read must give 0 and not the default -666.
    SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), SettingKind::Number);
    EXPECT_EQ(GetRegNumber(QStringLiteral("Login"), QString(), -666), 0);
    SaveRegSetting(QStringLiteral("FontSize"), QString(), 0, QStringLiteral("ten"), SettingKind::Text);
    EXPECT_EQ(GetRegNumber(QStringLiteral("FontSize"), QString(), 10), 10);
    // The whole text must be a number; leading digits are not enough, so this gives 99 and not
    // 512.
    platform::SettingsStore::writeText(QString(), QStringLiteral("LimitLogFileKB"), QStringLiteral("512kb"));
    EXPECT_EQ(GetRegNumber(QStringLiteral("LimitLogFileKB"), QString(), 99), 99);
    // A section with one leading backslash is the same section.
    SaveRegSetting(QStringLiteral("Width"), QStringLiteral("\\Main"), 12000, QString(), SettingKind::Number);
    EXPECT_EQ(GetRegNumber(QStringLiteral("Width"), QStringLiteral("Main"), 11850), 12000);
    // The same name without a section is a separate setting, so the 12000 stored under Main does
    // not show here.
    EXPECT_EQ(GetRegNumber(QStringLiteral("Width"), QString(), 11850), 11850);
}

TEST_F(RegistryTest, TextIsCutAtItsFirstNul)
{
    QString withNul = QStringLiteral("abc");
    withNul += QChar(0);
    withNul += QStringLiteral("def");
    // Written through the store to get all 7 characters in; the typed read then returns the 3
    // before the NUL.
    ASSERT_TRUE(platform::SettingsStore::writeText(QString(), QStringLiteral("PassPhrase"), withNul));
    EXPECT_EQ(GetRegText(QStringLiteral("PassPhrase"), QString(), QString()), QStringLiteral("abc"));
}

TEST_F(RegistryTest, ByteValues)
{
    // A binary value kept by an earlier version is neither text nor number.
    ASSERT_TRUE(platform::SettingsStore::writeText(QString(), QStringLiteral("Blob"), QStringLiteral("binary:0001ff")));
    EXPECT_EQ(GetRegText(QStringLiteral("Blob"), QString(), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(GetRegNumber(QStringLiteral("Blob"), QString(), 7), 7);
}
