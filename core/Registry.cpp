#include "core/Registry.h"

#include "platform/Settings.h"

#include <QSettings>

const QString kProgramKey = QStringLiteral("Software\\Tarnhollow Software\\Vondrel");

namespace {

QString keyPathOf(const QString &section)
{
    if (section.isEmpty())
        return kProgramKey;
    QString s = section;
    if (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return kProgramKey + QLatin1Char('\\') + s;
}

// Byte values are kept with a marker so that they never read as text or number.
const QString kBinaryPrefix = QStringLiteral("binary:");

} // namespace

QString CRegistry::sectionOf(const QString &keyPath)
{
    QString p = keyPath;
    if (p.compare(kProgramKey, Qt::CaseInsensitive) == 0)
        return QString();
    if (p.startsWith(kProgramKey + QLatin1Char('\\'), Qt::CaseInsensitive))
        p = p.mid(kProgramKey.size() + 1);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool CRegistry::DeleteValue(RegRoot, const QString &keyPath, const QString &valueName)
{
    return platform::SettingsStore::removeValue(sectionOf(keyPath), valueName);
}

bool CRegistry::DeleteKey(RegRoot, const QString &keyPath)
{
    return platform::SettingsStore::removeSection(sectionOf(keyPath));
}

bool CRegistry::CreateKey(RegRoot, const QString &)
{
    return true;  // sections come into being with their first value
}

QString CRegistry::GetSettingString(RegRoot, const QString &keyPath, const QString &valueName, const QString &defaultValue)
{
    const auto v = platform::SettingsStore::readText(sectionOf(keyPath), valueName);
    if (!v || v->startsWith(kBinaryPrefix))
        return defaultValue;
    const qsizetype nul = v->indexOf(QChar(0));
    return nul >= 0 ? v->left(nul) : *v;
}

bool CRegistry::SaveSettingString(RegRoot, const QString &keyPath, const QString &valueName, const QString &value)
{
    return platform::SettingsStore::writeText(sectionOf(keyPath), valueName, value);
}

bool CRegistry::SaveSettingLong(RegRoot, const QString &keyPath, const QString &valueName, qint32 value)
{
    return platform::SettingsStore::writeNumber(sectionOf(keyPath), valueName, value);
}

qint32 CRegistry::GetSettingLong(RegRoot, const QString &keyPath, const QString &valueName, qint32 defaultValue)
{
    return platform::SettingsStore::readNumber(sectionOf(keyPath), valueName).value_or(defaultValue);
}

QVariant CRegistry::GetSettingByte(RegRoot, const QString &keyPath, const QString &valueName, const QVariant &defaultValue)
{
    const auto v = platform::SettingsStore::readText(sectionOf(keyPath), valueName);
    if (v && v->startsWith(kBinaryPrefix))
        return QByteArray::fromHex(v->mid(kBinaryPrefix.size()).toLatin1());
    if (defaultValue.typeId() == QMetaType::QByteArray)
        return defaultValue;
    return 0;
}

bool CRegistry::SaveSettingByte(RegRoot, const QString &keyPath, const QString &valueName, const QByteArray &value)
{
    return platform::SettingsStore::writeText(sectionOf(keyPath), valueName,
                                              kBinaryPrefix + QString::fromLatin1(value.toHex()));
}

RegSettingValue GetRegSetting(const QString &valueName, const QString &section, const RegSettingValue &defaultValue, int kind)
{
    RegSettingValue result;
    CRegistry reg;
    const QString path = keyPathOf(section);
    if (kind == kRegNumber)
        result.NumValue = reg.GetSettingLong(HKEY_CURRENT_USER, path, valueName, defaultValue.NumValue);
    else if (kind == kRegText)
        result.StrValue = reg.GetSettingString(HKEY_CURRENT_USER, path, valueName, defaultValue.StrValue);
    return result;
}

void SaveRegSetting(const QString &valueName, const QString &section, qint32 numValue, const QString &strValue, int kind)
{
    CRegistry reg;
    const QString path = keyPathOf(section);
    if (kind == kRegNumber)
        reg.SaveSettingLong(HKEY_CURRENT_USER, path, valueName, numValue);
    else if (kind == kRegText)
        reg.SaveSettingString(HKEY_CURRENT_USER, path, valueName, strValue);
}

qint32 GetRegNumber(const QString &valueName, const QString &section, qint32 defaultValue)
{
    RegSettingValue d;
    d.NumValue = defaultValue;
    return GetRegSetting(valueName, section, d, kRegNumber).NumValue;
}

QString GetRegText(const QString &valueName, const QString &section, const QString &defaultValue)
{
    RegSettingValue d;
    d.StrValue = defaultValue;
    return GetRegSetting(valueName, section, d, kRegText).StrValue;
}
