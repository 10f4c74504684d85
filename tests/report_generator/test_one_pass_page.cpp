// The one-pass web page of a grouped report: only a report as the program writes it, whole,
// goes that way; anything else is left to the full parser, with nothing written.
#include "report_generator/GroupedPage.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>

namespace {

class OnePassPageTest : public vntest::Env {
protected:
    // What a sheet would make around the values, short enough to count in.
    static vnpages::GroupedPageParts parts()
    {
        vnpages::GroupedPageParts p;
        p.loose = "<h2>none</h2>";
        p.itemBefore = "<i>";
        p.itemAfter = "</i>";
        p.groupBefore = "<h2>";
        p.groupMiddle = " (";
        p.groupAfter = ")</h2>";
        p.group = "actors";
        p.key = "name";
        return p;
    }
    // True when written; `unusual` says it was left to the full parser.
    bool write(const QByteArray &doc, bool *unusual, QByteArray *page)
    {
        writeFile(QStringLiteral("Reports/Actors.xml"), doc);
        const QString html = path(QStringLiteral("Reports/Actors.html"));
        QFile::remove(html);
        vnpages::PageWork work;
        QString error;
        const bool ok = vnpages::WriteGroupedPage(path(QStringLiteral("Reports/Actors.xml")), html, "<body>", "</body>", parts(),
                                                  work, &error, unusual);
        *page = readFile(QStringLiteral("Reports/Actors.html"));
        EXPECT_EQ(ok, QFileInfo::exists(html));
        return ok;
    }
};

TEST_F(OnePassPageTest, OnlyAWholeReportAsWrittenIsMadeInOnePass)
{
    const QByteArray head = "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<?xml-stylesheet type='text/xsl' href='actors.xsl'?>\r\n"
                            "\r\n<thereport>\r\n";
    QByteArray body = "    <movies>Loose</movies>\r\n";
    for (int i = 0; i < 3; ++i)
        body += "    <actors>\r\n        <name>A" + QByteArray::number(i) + "</name>\r\n        <movies>M" + QByteArray::number(i) +
                "</movies>\r\n    </actors>\r\n";
    const QByteArray end = "</thereport>\r\n";
    const QByteArray whole = head + body + end;

    struct Case {
        const char *what;
        QByteArray doc;
    };
    const Case unusual[] = {
        {"a second declaration and report after the end", whole + head + body + end},
        {"entries after the end", whole + body},
        {"without the root's end", head + body},
        {"line ends of a carriage return only", QByteArray(whole).replace("\r\n", "\r")},
        {"no line ends", QByteArray(whole).replace("\r\n", "")},
        {"a second declaration in the head", "<?xml version='1.0'?>\r\n" + whole},
        {"the declaration not at the start", "  " + whole},
        {"an instruction among the entries", head + "<?note?>\r\n" + body + end},
        {"an end tag of the root before the groups end", head + body.left(body.lastIndexOf("    </actors>")) + end},
        {"a second root", whole + "<thereport>\r\n</thereport>\r\n"},
        // The full parser reads these bytes as other characters than ISO-8859-1 has there.
        {"another encoding", QByteArray(whole).replace("ISO-8859-1", "windows-1252").replace("M1", "M\x80")},
        {"no declaration (UTF-8)", QByteArray(whole).mid(whole.indexOf("<?xml-")).replace("M1", "M\xC3\xA9")},
    };
    for (const Case &c : unusual) {
        bool odd = false;
        QByteArray page;
        EXPECT_FALSE(write(c.doc, &odd, &page)) << c.what << ": " << page.toStdString();
        EXPECT_TRUE(odd) << c.what;
    }

    // As written, or with line ends of a line feed only: every entry, once.
    for (const QByteArray &doc : {whole, QByteArray(whole).replace("\r\n", "\n")}) {
        bool odd = true;
        QByteArray page;
        ASSERT_TRUE(write(doc, &odd, &page));
        EXPECT_FALSE(odd);
        EXPECT_EQ(page, QByteArray("<body><h2>none</h2><i>Loose</i><h2>A0 (1)</h2><i>M0</i><h2>A1 (1)</h2><i>M1</i>"
                                   "<h2>A2 (1)</h2><i>M2</i></body>"));
    }
}

}  // namespace
