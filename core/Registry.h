#pragma once
// Settings access in the shape the program uses everywhere: GetRegSetting / SaveRegSetting,
// kept in the per-user settings file (an INI file). A section is a group of that file ("Main",
// "Reports"; one leading backslash is ignored); "" is the file's general group.
#include "core/Export.h"

#include <QString>

struct RegSettingValue {
    qint32 NumValue = 0;
    QString StrValue;
};

// How a value is read and written. The file holds text either way: a Text value as it is, a
// Number as its decimal digits, read back strictly as a 32-bit integer (anything else gives
// the caller's default). Any other kind reads and writes nothing.
enum class SettingKind { Text = 0, Number = 1 };

VN_CORE_EXPORT RegSettingValue GetRegSetting(const QString &valueName, const QString &section,
                                             const RegSettingValue &defaultValue, SettingKind kind);
VN_CORE_EXPORT void SaveRegSetting(const QString &valueName, const QString &section, qint32 numValue,
                                   const QString &strValue, SettingKind kind);

// Convenience forms of the two calls above.
VN_CORE_EXPORT qint32 GetRegNumber(const QString &valueName, const QString &section, qint32 defaultValue);
VN_CORE_EXPORT QString GetRegText(const QString &valueName, const QString &section, const QString &defaultValue);
