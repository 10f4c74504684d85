#pragma once
// Null-safe readers of catalogue values and the forms values are written in. (Links to web
// pages are in core/WebLinks.h, the status-bar counts in catalog/MovieCounts.h, the start-up
// data check in catalog/ValidateData.h.)
#include "core/Export.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// Field readers. One rule for the whole program: Null gives the default; yes/no columns
// hold -1 (True) and 0 (False) and any non-zero number reads as True; dates are stored as
// text "yyyy-MM-dd HH:mm:ss" in local time.
//
// The value as a 32-bit number (a fraction rounds to the even neighbour at one half).
// A value that is not a number, or does not fit, gives the default and sets *ok false.
VN_CORE_EXPORT qint32 GetFieldLong(const QVariant &value, qint32 Default, bool *ok = nullptr);
// The value as text ("12", "2.5", dates as stored), or the default when Null.
VN_CORE_EXPORT QString GetFieldString(const QVariant &value, const QString &Default);
// Non-zero numbers and "True" are True; 0 and "False" are False; anything else the default.
VN_CORE_EXPORT bool GetFieldBool(const QVariant &value, bool Default);
// A stored date ("yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd"); the default when Null or unreadable.
VN_CORE_EXPORT QDateTime GetFieldDate(const QVariant &value, const QDateTime &Default = QDateTime());
// What to bind when writing: -1/0 for a yes/no column, the stored text (or Null) for a date.
VN_CORE_EXPORT QVariant DbBool(bool value);
VN_CORE_EXPORT QVariant DbDate(const QDateTime &value);
