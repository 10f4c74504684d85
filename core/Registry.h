#pragma once
// Settings access in the shape the program uses everywhere: GetRegSetting / SaveRegSetting
// over a small registry-like class, stored in the per-user settings file.
#include "core/Export.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct RegSettingValue {
    qint32 NumValue = 0;
    QString StrValue;
};

constexpr int kRegText = 0;    // REG_SZ
constexpr int kRegNumber = 1;  // REG_DWORD

// The only root the program uses.
enum RegRoot { HKEY_CURRENT_USER = 1 };

VN_CORE_EXPORT extern const QString kProgramKey;  // "Software\Tarnhollow Software\Vondrel"

VN_CORE_EXPORT RegSettingValue GetRegSetting(const QString &valueName, const QString &section,
                                             const RegSettingValue &defaultValue, int kind);
VN_CORE_EXPORT void SaveRegSetting(const QString &valueName, const QString &section, qint32 numValue,
                                   const QString &strValue, int kind);

// Convenience forms of the two calls above.
VN_CORE_EXPORT qint32 GetRegNumber(const QString &valueName, const QString &section, qint32 defaultValue);
VN_CORE_EXPORT QString GetRegText(const QString &valueName, const QString &section, const QString &defaultValue);

class VN_CORE_EXPORT CRegistry {
public:
    bool DeleteValue(RegRoot root, const QString &keyPath, const QString &valueName);
    bool DeleteKey(RegRoot root, const QString &keyPath);
    bool CreateKey(RegRoot root, const QString &keyPath);
    QString GetSettingString(RegRoot root, const QString &keyPath, const QString &valueName,
                             const QString &defaultValue = QString());
    bool SaveSettingString(RegRoot root, const QString &keyPath, const QString &valueName, const QString &value);
    bool SaveSettingLong(RegRoot root, const QString &keyPath, const QString &valueName, qint32 value);
    qint32 GetSettingLong(RegRoot root, const QString &keyPath, const QString &valueName, qint32 defaultValue = 0);
    // A byte array when the value is binary; otherwise the default when that is a byte array, else 0.
    QVariant GetSettingByte(RegRoot root, const QString &keyPath, const QString &valueName,
                            const QVariant &defaultValue = QVariant());
    bool SaveSettingByte(RegRoot root, const QString &keyPath, const QString &valueName, const QByteArray &value);

    // The settings section that a key path addresses ("" for the program's key).
    static QString sectionOf(const QString &keyPath);
};
