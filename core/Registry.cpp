/*
 * Reads and writes single settings as number or text on top of platform::SettingsStore. Section
 * names are first brought into the store's form by sectionOf, for reading and writing alike, so
 * both reach the same group. GetRegNumber and GetRegText wrap the default value and go through
 * GetRegSetting.
 */
#include "core/Registry.h"

#include "platform/Settings.h"

namespace {

QString sectionOf(const QString &section)
{
    QString s = section;
    // "\Main" becomes "Main" and "\Main\Sub" becomes "Main/Sub". Only one leading backslash is
    // dropped; a second would turn into a slash.
    if (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// Byte values were kept with this marker; such a value is neither text nor number.
const QString kBinaryPrefix = QStringLiteral("binary:");

QString readText(const QString &section, const QString &valueName, const QString &defaultValue)
{
    const auto v = platform::SettingsStore::readText(sectionOf(section), valueName);
    if (!v || v->startsWith(kBinaryPrefix))
        return defaultValue;
    // Text ends at the first NUL character. A value that starts with one gives an empty text, not
    // the default.
    const qsizetype nul = v->indexOf(QChar(0));
    return nul >= 0 ? v->left(nul) : *v;
}

} // namespace

RegSettingValue GetRegSetting(const QString &valueName, const QString &section, const RegSettingValue &defaultValue, SettingKind kind)
{
    // Only the member that fits `kind` is filled in; the other stays 0 or empty and does not take
    // over the caller's default.
    RegSettingValue result;
    if (kind == SettingKind::Number)
        result.NumValue =
            platform::SettingsStore::readNumber(sectionOf(section), valueName).value_or(defaultValue.NumValue);
    else if (kind == SettingKind::Text)
        result.StrValue = readText(section, valueName, defaultValue.StrValue);
    return result;
}

void SaveRegSetting(const QString &valueName, const QString &section, qint32 numValue, const QString &strValue, SettingKind kind)
{
    if (kind == SettingKind::Number)
        platform::SettingsStore::writeNumber(sectionOf(section), valueName, numValue);
    else if (kind == SettingKind::Text)
        platform::SettingsStore::writeText(sectionOf(section), valueName, strValue);
}

qint32 GetRegNumber(const QString &valueName, const QString &section, qint32 defaultValue)
{
    RegSettingValue d;
    d.NumValue = defaultValue;
    return GetRegSetting(valueName, section, d, SettingKind::Number).NumValue;
}

QString GetRegText(const QString &valueName, const QString &section, const QString &defaultValue)
{
    RegSettingValue d;
    d.StrValue = defaultValue;
    return GetRegSetting(valueName, section, d, SettingKind::Text).StrValue;
}
