/*
 * Builds web addresses and hands them to the platform layer to open. Searches are put together
 * from a fixed base and an escaped text, while a stored address is parsed first and opened only if
 * its scheme is a web one.
 */
#include "core/WebLinks.h"

#include "platform/Application.h"

#include <QUrl>

QString MovieSiteBase()
{
    return QStringLiteral("https://www.imdb.com/");
}

QString UrlEncode(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void OpenMovieSite(MovieSiteQuery &query)
{
    // Escaping keeps a "&" in a title from ending the parameter. Fill Text afresh for each call,
    // as a second pass would escape the percent signs again.
    query.Text = UrlEncode(query.Text);
    QString address;
    if (query.Kind == MovieSiteKind::NameSearch)
        address = query.Text.isEmpty() ? MovieSiteBase() : MovieSiteBase() + QStringLiteral("Name?") + query.Text;
    else if (query.Kind == MovieSiteKind::HomePage)
        address = MovieSiteBase();
    else
        address = MovieSiteBase() + QStringLiteral("Tsearch?title=") + query.Text;
    platform::OpenUrl(QUrl(address, QUrl::StrictMode));
}

void OpenWebPage(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid())
        return;
    // The scheme is known only after parsing, which adds one where the user typed none.
    const QString scheme = url.scheme().toLower();
    // A stored address must not start a program or open a local file.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    platform::OpenUrl(url);
}
