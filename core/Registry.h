#pragma once
// Settings access in the shape the program uses everywhere: GetRegSetting / SaveRegSetting,
// stored in the per-user settings file. A section is a sub-key of the program's own ("Main",
// "Reports"; one leading backslash is ignored); "" is the program's key itself.
#include "core/Export.h"

#include <QString>

struct RegSettingValue {
    qint32 NumValue = 0;
    QString StrValue;
};

constexpr int kRegText = 0;    // REG_SZ
constexpr int kRegNumber = 1;  // REG_DWORD

VN_CORE_EXPORT RegSettingValue GetRegSetting(const QString &valueName, const QString &section,
                                             const RegSettingValue &defaultValue, int kind);
VN_CORE_EXPORT void SaveRegSetting(const QString &valueName, const QString &section, qint32 numValue,
                                   const QString &strValue, int kind);

// Convenience forms of the two calls above.
VN_CORE_EXPORT qint32 GetRegNumber(const QString &valueName, const QString &section, qint32 defaultValue);
VN_CORE_EXPORT QString GetRegText(const QString &valueName, const QString &section, const QString &defaultValue);
