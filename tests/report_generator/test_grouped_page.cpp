// The pieces a style sheet makes around a grouped report's values are learnt from what it
// makes of examples, and used only when they make the check example as the sheet does.
#include "report_generator/GroupedPage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <string>

namespace {

using vnpages::GroupedPageParts;

// How a stand-in sheet differs from one the pass can follow.
enum class Sheet {
    Plain,        // as a sheet of the program makes a page
    NoSeparator,  // a group's count without the thousands' separator
    Shouting,     // titles in capitals: not the report's text
    LooseLast,    // the movies of no group after the groups
    Fails,        // the transformation fails
};

std::string escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\"")).toStdString();
}

// A stand-in for a report's sheet: the body of the page it makes of the document.
bool render(Sheet sheet, const QByteArray &doc, std::string *body)
{
    if (sheet == Sheet::Fails)
        return false;
    QXmlStreamReader x(doc);
    std::string loose, groups;
    const auto item = [&](const QString &title) {
        return "<p>" + escaped(sheet == Sheet::Shouting ? title.toUpper() : title) + "</p>\n";
    };
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() == QLatin1String("thereport"))
            continue;
        if (x.name() == QLatin1String("titles") || x.name() == QLatin1String("movies")) {
            loose += item(x.readElementText());
            continue;
        }
        // A group: its key and its movies, written whole with their count.
        std::string key, items;
        int count = 0;
        while (x.readNextStartElement()) {
            if (x.name() == QLatin1String("movies"))
                items += item(x.readElementText()), ++count;
            else
                key = escaped(x.readElementText());
        }
        std::string figure = std::to_string(count);
        for (size_t at = figure.size(); sheet != Sheet::NoSeparator && at > 3; at -= 3)
            figure.insert(at - 3, ",");
        groups += "<h3>" + key + "</h3> (" + figure + " titles)\n" + items;
    }
    if (x.hasError())
        return false;
    const bool flat = doc.contains("<titles>");
    if (flat)
        *body = loose;
    else if (sheet == Sheet::LooseLast)
        *body = "\n" + groups + (loose.empty() ? "" : "<h2>Other</h2>\n" + loose);
    else
        *body = "\n" + (loose.empty() ? "" : "<h2>Other</h2>\n" + loose) + groups;
    return true;
}

class GroupedPageTest : public ::testing::Test {
protected:
    // A report file of that name with the program's head and the given entries.
    QString report(const QString &name, const QByteArray &entries = {})
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<?xml-stylesheet type='text/xsl' href='x.xsl'?>\r\n\r\n"
                "<thereport>\r\n" +
                entries + "</thereport>\r\n");
        return path;
    }
    static vnpages::SheetBody through(Sheet sheet)
    {
        return [sheet](const QByteArray &doc, std::string *body) { return render(sheet, doc, body); };
    }

    QTemporaryDir dir;
};

TEST_F(GroupedPageTest, ThePiecesAroundTheValuesAreLearntForGroupsYearsAndTitles)
{
    GroupedPageParts parts;
    ASSERT_TRUE(vnpages::LearnGroupedPage(report(QStringLiteral("Actors.xml")), through(Sheet::Plain), &parts));
    EXPECT_FALSE(parts.flat);
    EXPECT_EQ(parts.group, "actors");
    EXPECT_EQ(parts.key, "name");
    EXPECT_EQ(parts.loose, "<h2>Other</h2>\n");
    EXPECT_EQ(parts.itemBefore, "<p>");
    EXPECT_EQ(parts.itemAfter, "</p>\n");
    EXPECT_EQ(parts.groupBefore, "<h3>");
    EXPECT_EQ(parts.groupMiddle, "</h3> (");
    EXPECT_EQ(parts.groupAfter, " titles)\n");

    ASSERT_TRUE(vnpages::LearnGroupedPage(report(QStringLiteral("years.XML")), through(Sheet::Plain), &parts));
    EXPECT_EQ(parts.group, "years");
    EXPECT_EQ(parts.key, "yearreleased");

    ASSERT_TRUE(vnpages::LearnGroupedPage(report(QStringLiteral("Titles.xml")), through(Sheet::Plain), &parts));
    EXPECT_TRUE(parts.flat);
    EXPECT_EQ(parts.itemBefore, "<p>");
    EXPECT_EQ(parts.itemAfter, "</p>\n");
}

// The pieces learnt make a whole report as the sheet makes it.
TEST_F(GroupedPageTest, TheLearntPiecesMakeTheReportAsTheSheetDoes)
{
    const QByteArray entries = "    <movies>Loose &amp; Co</movies>\r\n"
                               "    <studios>\r\n        <name>Acme &lt;1&gt;</name>\r\n"
                               "        <movies>Caf\xE9</movies>\r\n        <movies>Zed</movies>\r\n    </studios>\r\n"
                               "    <studios>\r\n        <name>Beta</name>\r\n        <movies>One</movies>\r\n    </studios>\r\n";
    const QString xml = report(QStringLiteral("Studios.xml"), entries);
    GroupedPageParts parts;
    ASSERT_TRUE(vnpages::LearnGroupedPage(xml, through(Sheet::Plain), &parts));
    vnpages::PageWork work;
    QString error;
    bool unusual = true;
    const QString html = dir.filePath(QStringLiteral("Studios.html"));
    ASSERT_TRUE(vnpages::WriteGroupedPage(xml, html, "[head]", "[tail]", parts, work, &error, &unusual))
        << error.toStdString();
    EXPECT_FALSE(unusual);
    QFile xmlFile(xml), page(html);
    ASSERT_TRUE(xmlFile.open(QIODevice::ReadOnly) && page.open(QIODevice::ReadOnly));
    std::string expected;
    ASSERT_TRUE(render(Sheet::Plain, xmlFile.readAll(), &expected));
    EXPECT_EQ(page.readAll().toStdString(), "[head]" + expected.substr(1) + "[tail]");
}

// Whatever the pass cannot follow goes through the sheet (false): a sheet that makes its values
// otherwise, one that fails, and a file that is none of the ten grouped reports or no report.
TEST_F(GroupedPageTest, WhatThePassCannotFollowIsLeftToTheSheet)
{
    const struct {
        const char *what;
        QString file;
        Sheet sheet;
    } cases[] = {
        {"a count without separator", report(QStringLiteral("Directors.xml")), Sheet::NoSeparator},
        {"titles in capitals", report(QStringLiteral("Directors.xml")), Sheet::Shouting},
        {"titles in capitals, flat", report(QStringLiteral("Titles.xml")), Sheet::Shouting},
        {"loose movies last", report(QStringLiteral("Writers.xml")), Sheet::LooseLast},
        {"the sheet fails", report(QStringLiteral("Writers.xml")), Sheet::Fails},
        {"the report of all movies", report(QStringLiteral("AllMovies.xml")), Sheet::Plain},
        {"the single movie's document", report(QStringLiteral("report.xml")), Sheet::Plain},
        {"no such file", dir.filePath(QStringLiteral("none/Actors.xml")), Sheet::Plain},
    };
    for (const auto &c : cases) {
        GroupedPageParts parts;
        parts.group = "untouched";
        EXPECT_FALSE(vnpages::LearnGroupedPage(c.file, through(c.sheet), &parts)) << c.what;
        EXPECT_EQ(parts.group, "untouched") << c.what;
    }
    // A file of that name that holds no report.
    const QString odd = dir.filePath(QStringLiteral("Studios.xml"));
    QFile f(odd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<html><h1>No Entries found!</h1></html>\r\n");
    f.close();
    GroupedPageParts parts;
    EXPECT_FALSE(vnpages::LearnGroupedPage(odd, through(Sheet::Plain), &parts));
}

}  // namespace
