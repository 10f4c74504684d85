// Links to the movie site's pages and to addresses the user stored.
#include "core/WebLinks.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace {

// Catches what would be opened in the user's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        // QDesktopServices looks the handler up by scheme and calls its slot by the name "open",
        // so the slot must keep that name and its QUrl argument. With file taken as well, a local
        // address that got through would show up in the list.
        for (const char *s : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
    }
    ~UrlCatcher() override
    {
        // Handlers are registered for the whole process and point to this object, so they go
        // before it does.
        for (const char *s : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
    }
    QStringList opened;
public slots:
    // Fully encoded text keeps a space as %20, so the expected addresses can be compared letter
    // for letter.
    void open(const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); }
};

}  // namespace

TEST(WebLinks, UrlEncodeEscapesEverythingButUnreserved)
{
    EXPECT_EQ(UrlEncode(QString()), QString());
    // The percent sign is escaped too: 50% becomes 50%25.
    EXPECT_EQ(UrlEncode(QStringLiteral("Fast & Furious #2? 50% off/on")),
              QStringLiteral("Fast%20%26%20Furious%20%232%3F%2050%25%20off%2Fon"));
    EXPECT_EQ(UrlEncode(QStringLiteral("Amélie")), QStringLiteral("Am%C3%A9lie"));
    EXPECT_EQ(UrlEncode(QStringLiteral("a-b_c.d~e")), QStringLiteral("a-b_c.d~e"));
}

TEST(WebLinks, OpenMovieSitePages)
{
    UrlCatcher catcher;
    const QString base = MovieSiteBase();
    ASSERT_TRUE(base.endsWith(QLatin1Char('/')));
    struct Case {
        MovieSiteKind kind;
        QString text;
        QString page;
        QString escaped;
    };
    // An empty name leads to the base address alone, an empty title still to the title search;
    // kind 7 gives the same page as a title search.
    const Case cases[] = {
        {MovieSiteKind::NameSearch, QStringLiteral("Tom Hanks"), base + QStringLiteral("Name?Tom%20Hanks"), QStringLiteral("Tom%20Hanks")},
        {MovieSiteKind::NameSearch, QString(), base, QString()},
        {MovieSiteKind::HomePage, QStringLiteral("ignored"), base, QStringLiteral("ignored")},
        {MovieSiteKind::TitleSearch, QStringLiteral("Fast & Furious #2?"), base + QStringLiteral("Tsearch?title=Fast%20%26%20Furious%20%232%3F"),
         QStringLiteral("Fast%20%26%20Furious%20%232%3F")},
        {MovieSiteKind::TitleSearch, QString(), base + QStringLiteral("Tsearch?title="), QString()},
        {MovieSiteKind(7), QStringLiteral("x=y"), base + QStringLiteral("Tsearch?title=x%3Dy"), QStringLiteral("x%3Dy")},
    };
    for (const Case &c : cases) {
        catcher.opened.clear();
        MovieSiteQuery q{c.text, c.kind};
        OpenMovieSite(q);
        EXPECT_EQ(catcher.opened, QStringList{c.page}) << c.text.toStdString();
        // The query is changed in place: its text comes back escaped even for the home page, whose
        // address does not use it.
        EXPECT_EQ(q.Text, c.escaped);
    }
}

TEST(WebLinks, OpenWebPageOpensOnlyWebAddresses)
{
    UrlCatcher catcher;
    OpenWebPage(QStringLiteral("  https://example.org/a b  "));
    OpenWebPage(QStringLiteral("www.example.com"));
    OpenWebPage(QStringLiteral("file:///etc/passwd"));
    OpenWebPage(QStringLiteral("/usr/bin/xterm"));
    OpenWebPage(QString());
    EXPECT_EQ(catcher.opened,
              (QStringList{QStringLiteral("https://example.org/a%20b"), QStringLiteral("http://www.example.com")}));
}

#include "test_web_links.moc"
