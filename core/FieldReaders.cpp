/*
 * Turns loosely typed database values into numbers, text, flags and dates, and turns flags and
 * dates back into the stored form. Each reader tests for Null first, then trusts the variant's own
 * type, and parses text only when no typed case fits. The writers mirror the readers, so a value
 * written by DbBool or DbDate reads back through GetFieldBool or GetFieldDate.
 */
#include "core/FieldReaders.h"

#include <cmath>
#include <limits>

namespace {

const char *const kDateFormat = "yyyy-MM-dd HH:mm:ss";

// Rounds before the range test, so 2.5 gives 2, 3.5 gives 4, and 2147483647.5 rounds up out of
// range and is refused. On failure out is left untouched.
bool toLong(double d, qint32 &out)
{
    if (!std::isfinite(d))
        return false;
    const double r = std::nearbyint(d);  // the default rounding mode: a half to the even neighbour
    if (r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        return false;
    out = static_cast<qint32>(r);
    return true;
}

}  // namespace

qint32 GetFieldLong(const QVariant &value, qint32 Default, bool *ok)
{
    if (ok)
        *ok = true;
    // Null is not an error: the default comes back with *ok still true.
    if (value.isNull())
        return Default;
    qint32 out = 0;
    bool good = false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        // True becomes -1, matching the stored yes/no form.
        out = value.toBool() ? -1 : 0;
        good = true;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        good = toLong(value.toDouble(), out);
        break;
    default: {
        bool isNumber = false;
        const double d = value.toString().trimmed().toDouble(&isNumber);
        good = isNumber && toLong(d, out);
        break;
    }
    }
    if (good)
        return out;
    if (ok)
        *ok = false;
    return Default;
}

QString GetFieldString(const QVariant &value, const QString &Default)
{
    if (value.isNull())
        return Default;
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QLatin1String(kDateFormat));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

bool GetFieldBool(const QVariant &value, bool Default)
{
    if (value.isNull())
        return Default;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    bool isNumber = false;
    const double d = text.toDouble(&isNumber);
    if (isNumber)
        return d != 0.0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return Default;
}

QDateTime GetFieldDate(const QVariant &value, const QDateTime &Default)
{
    if (value.isNull())
        return Default;
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    // The stored form is tried first, then ISO forms such as one with a "T" between date and time.
    QDateTime dt = QDateTime::fromString(text, QLatin1String(kDateFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt.isValid() ? dt : Default;
}

QVariant DbBool(bool value)
{
    return QVariant(qint32(value ? -1 : 0));
}

QVariant DbDate(const QDateTime &value)
{
    // An invalid date becomes a Null of text type, which GetFieldDate reads back as its default.
    if (!value.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return QVariant(value.toLocalTime().toString(QLatin1String(kDateFormat)));
}
