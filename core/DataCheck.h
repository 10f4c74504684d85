#pragma once
// Small routines on the catalogue and the web that several windows share: null-safe field
// readers and links to the online movie database. (The status-bar counts are in
// catalog/MovieCounts.h, the start-up data check in catalog/ValidateData.h.)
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

// A request for a page of the online movie database.
struct MovieSiteQuery {
    QString Text;     // replaced by its escaped form during the call
    qint32 Kind = 0;  // 0 name search, 3 home page, anything else title search
};
constexpr qint32 kMovieSiteNameSearch = 0;
constexpr qint32 kMovieSiteHomePage = 3;
constexpr qint32 kMovieSiteTitleSearch = 1;

// The site's home page, ending in a slash.
VN_CORE_EXPORT QString MovieSiteBase();
VN_CORE_EXPORT void OpenMovieSite(MovieSiteQuery &query);
// Opens a web address (http or https; "www.example.com" counts as http) in the user's
// browser. Other kinds of address are not opened.
VN_CORE_EXPORT void OpenWebPage(const QString &address);
// Every character but letters, digits and "-._~" percent-encoded as UTF-8.
VN_CORE_EXPORT QString UrlEncode(const QString &text);
