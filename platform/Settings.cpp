/*
 * Keeps named numbers and texts in a per-user INI file. Each call opens its own QSettings on the
 * same file, so no handle is held between calls. Reads give an empty optional when there is no
 * usable value; writes and removals sync at once and return whether that worked.
 */
#include "platform/Settings.h"

#include <QSettings>

#include <limits>

namespace platform {
namespace {

QSettings store()
{
    // QSettings can be neither copied nor moved; this works because the returned temporary is
    // built directly in the caller's object.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnhollow Software"),
                     QStringLiteral("Vondrel"));
}

QString keyOf(const QString &section, const QString &name)
{
    // Values of the program's key itself live in QSettings' General group.
    return section.isEmpty() ? name : section + QLatin1Char('/') + name;
}

} // namespace

std::optional<qint32> SettingsStore::parseNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Hexadecimal is a 32-bit pattern, as a stored DWORD would be.
        const quint64 u = t.mid(2).toULongLong(&ok, 16);
        // Values above 0x7FFFFFFF come out negative: "&HFFFFFFFF" gives -1, while a ninth
        // significant digit is refused.
        if (!ok || u > 0xFFFFFFFFull)
            return std::nullopt;
        return static_cast<qint32>(static_cast<quint32>(u));
    }
    v = t.toLongLong(&ok, 10);
    // Decimal text has no such wrap: "2147483648" is refused, though "0x80000000" gives
    // -2147483648.
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(v);
}

std::optional<qint32> SettingsStore::readNumber(const QString &section, const QString &name)
{
    const QVariant v = store().value(keyOf(section, name));
    if (!v.isValid())
        return std::nullopt;
    // A number set earlier in this process can come back as an int; one loaded from the file is
    // text and goes through parseNumber.
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return parseNumber(v.toString());
}

std::optional<QString> SettingsStore::readText(const QString &section, const QString &name)
{
    const QVariant v = store().value(keyOf(section, name));
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QStringList)  // an unquoted text with commas reads as a list
        return v.toStringList().join(QLatin1Char(','));
    if (!v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

bool SettingsStore::writeNumber(const QString &section, const QString &name, qint32 value)
{
    QSettings s = store();
    s.setValue(keyOf(section, name), value);
    // Writes now, so that status() covers the file access too; left to the destructor, a failure
    // would go unreported.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool SettingsStore::writeText(const QString &section, const QString &name, const QString &value)
{
    QSettings s = store();
    s.setValue(keyOf(section, name), value);
    s.sync();
    return s.status() == QSettings::NoError;
}

bool SettingsStore::removeValue(const QString &section, const QString &name)
{
    QSettings s = store();
    // Removing a name that isn't there is no error, so the result is still true.
    s.remove(keyOf(section, name));
    s.sync();
    return s.status() == QSettings::NoError;
}

bool SettingsStore::removeSection(const QString &section)
{
    QSettings s = store();
    // Here an empty section empties the whole store, named sections included.
    if (section.isEmpty())
        s.clear();
    else
        s.remove(section);
    s.sync();
    return s.status() == QSettings::NoError;
}

bool SettingsStore::exists(const QString &section, const QString &name)
{
    return store().contains(keyOf(section, name));
}

QString SettingsStore::fileName()
{
    return store().fileName();
}

} // namespace platform
