#pragma once
// Links to web pages: the online movie database's pages and an address the user stored.
#include "core/Export.h"

#include <QString>

// Which page of the online movie database a request opens; stored as a 32-bit number, and
// any number but these opens the title search.
enum class MovieSiteKind : qint32 {
    NameSearch = 0,
    TitleSearch = 1,
    HomePage = 3
};

// A request for a page of the online movie database.
struct MovieSiteQuery {
    QString Text;  // replaced by its escaped form during the call
    MovieSiteKind Kind = MovieSiteKind::NameSearch;
};

// The site's home page, ending in a slash.
VN_CORE_EXPORT QString MovieSiteBase();
VN_CORE_EXPORT void OpenMovieSite(MovieSiteQuery &query);
// Opens a web address (http or https; "www.example.com" counts as http) in the user's
// browser. Other kinds of address are not opened.
VN_CORE_EXPORT void OpenWebPage(const QString &address);
// Every character but letters, digits and "-._~" percent-encoded as UTF-8.
VN_CORE_EXPORT QString UrlEncode(const QString &text);
