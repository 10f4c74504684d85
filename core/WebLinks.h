#pragma once
// Links to web pages: the online movie database's pages and an address the user stored.
#include "core/Export.h"

#include <QString>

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
