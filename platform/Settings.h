#pragma once
// Per-user settings store: an INI file under the user's config folder
// ("Tarnhollow Software/Vondrel.ini"), one group per section.
#include "platform/Export.h"

#include <QString>
#include <optional>

namespace platform {

class VN_PLATFORM_EXPORT SettingsStore {
public:
    // Section "" is the file's general group; "Main", "Reports" are groups of their own.
    static std::optional<qint32> readNumber(const QString &section, const QString &name);
    static std::optional<QString> readText(const QString &section, const QString &name);
    static bool writeNumber(const QString &section, const QString &name, qint32 value);
    static bool writeText(const QString &section, const QString &name, const QString &value);
    static bool removeValue(const QString &section, const QString &name);
    static bool removeSection(const QString &section);
    static bool exists(const QString &section, const QString &name);
    // Path of the file that holds the settings (for the README and diagnostics).
    static QString fileName();
    // Strict 32-bit parse: decimal with optional sign, or &H / 0x hexadecimal; nothing else.
    static std::optional<qint32> parseNumber(const QString &text);
};

} // namespace platform
