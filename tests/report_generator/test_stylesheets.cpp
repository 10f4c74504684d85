// Style sheets made from the templates: creation, rebuilding, expansion and colours.
#include "tests/report_generator/ReportFixture.h"

#include "core/Registry.h"
#include "core/Globals.h"
#include "report_generator/CXMLReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <memory>
#include <utility>

namespace {

using vntest::ReportEnv;

// Runs templates through CXMLReport in an application folder of the case's own and checks the
// sheets that come out, mostly byte for byte. A template goes into templates/, a CXMLReport is
// built on the folder, and the result is read back from Reports/. Building the report is itself a
// step, since it writes sheets that are missing or older than their template, while WriteXSL makes
// one named sheet on request. Templates and settings a case depends on must therefore be in place
// before that step.
class StyleSheets : public ReportEnv {
protected:
    QString sheet(const QString &name) const { return reports(name + QStringLiteral(".xsl")); }
    // A template of the case's own (the application folder's copy wins over the delivered one).
    void writeTemplate(const QString &name, const QByteArray &text) const { writeFile(QStringLiteral("templates/") + name, text); }
    // Writes the text as case.h, lets a fresh report convert it and returns case.xsl. A failed
    // conversion is recorded but does not stop the helper, so the bytes returned may then be those
    // of an earlier call in the same test.
    QByteArray expand(const QByteArray &templateText)
    {
        writeTemplate(QStringLiteral("case.h"), templateText);
        CXMLReport r(AppFolderPath());
        EXPECT_TRUE(r.WriteXSL(QStringLiteral("case")));
        return report(QStringLiteral("case.xsl"));
    }
};

TEST_F(StyleSheets, NewObjectStartsWithTwelveSheetsAndEmptyState)
{
    ASSERT_FALSE(QFileInfo::exists(path(QStringLiteral("Reports"))));
    CXMLReport r(AppFolderPath());
    for (const QString &t : CXMLReport::TemplateNames()) {
        const QString s = sheet(t.left(t.size() - 2));
        ASSERT_TRUE(QFileInfo::exists(s)) << s.toStdString();
        const QByteArray text = readFile(QStringLiteral("Reports/") + QFileInfo(s).fileName());
        EXPECT_TRUE(text.contains("xsl:stylesheet")) << s.toStdString();
        // The placeholders share this ending, so one search finds them all. It also finds
        // %BODYFORECOLOR%, which the conversion leaves as text, so no delivered template may use
        // that one.
        EXPECT_FALSE(text.contains("COLOR%")) << "placeholder left in " << s.toStdString();
    }
    EXPECT_TRUE(report(QStringLiteral("report.xsl")).contains("#EEEEEE"));  // body back colour default
    EXPECT_EQ(QDir(path(QStringLiteral("Reports"))).entryList({QStringLiteral("*.xsl")}).size(), 12);

    // An unfilled list holds one empty string and is not an empty list; Links follows the same
    // rule with one blank entry.
    for (const QStringList *l : {&r.document().Actors(), &r.document().Characters(), &r.document().Writers(), &r.document().Directors(), &r.document().Producers(),
                                 &r.document().ExecProducers(), &r.document().MiscData(), &r.document().IFrames()})
        EXPECT_EQ(*l, QStringList{QString()});
    ASSERT_EQ(r.document().Links().size(), 1);
    EXPECT_TRUE(r.document().Links().at(0).Link.isEmpty() && r.document().Links().at(0).Text.isEmpty());
    EXPECT_TRUE(r.document().Title().isEmpty() && r.document().AdditionalInfo().isEmpty());
    EXPECT_LT(r.programStatus(), peClosing);
    // The default colours are greys with three equal bytes, so they cannot show a mix-up of red
    // and blue; the colour test below uses unequal bytes for that.
    EXPECT_EQ(r.BodyBackColor(), 0xEEEEEE);
    EXPECT_EQ(r.BodyForeColor(), 0x222222);
    EXPECT_EQ(r.CategoryBackColor(), 0x444444);
    EXPECT_EQ(r.CategoryForeColor(), 0xEEEEEE);
    EXPECT_EQ(r.SubItemBackColor(), 0xAAAAAA);
    EXPECT_EQ(r.SubItemForeColor(), 0x444444);
    EXPECT_TRUE(r.CatalogConnectString().contains(path(QStringLiteral("Vondrel.mdb"))));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(StyleSheets, RebuildWritesMissingOnlyOrAllAndStopsWhenClosing)
{
    { CXMLReport first(AppFolderPath()); }
    // The marker is written after the first report has made its sheets, so it is not older than
    // its template and the age rule leaves it alone.
    writeFile(QStringLiteral("Reports/titles.xsl"), "mine");
    QFile::remove(sheet(QStringLiteral("years")));

    CXMLReport r(AppFolderPath());  // creation writes only what is missing
    EXPECT_EQ(report(QStringLiteral("titles.xsl")), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo::exists(sheet(QStringLiteral("years"))));

    r.RebuildXSL(true);
    EXPECT_EQ(report(QStringLiteral("titles.xsl")), QByteArray("mine"));
    r.RebuildXSL(false);
    EXPECT_TRUE(report(QStringLiteral("titles.xsl")).contains("xsl:stylesheet"));

    // From peClosing on nothing is written, and the pointer is still given back.
    for (const QString &t : CXMLReport::TemplateNames())
        QFile::remove(sheet(t.left(t.size() - 2)));
    // All sheets were removed just before, so even one file written by the next call would show up
    // in the listing.
    r.setProgram_Status(peClosing);
    r.RebuildXSL(false);
    EXPECT_TRUE(QDir(path(QStringLiteral("Reports"))).entryList({QStringLiteral("*.xsl")}).isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(r.programStatus(), peClosing);
}

TEST_F(StyleSheets, ASheetOlderThanItsTemplateIsMadeAgain)
{
    // A new version of the program brings newer templates: sheets made by the old one must not
    // stay, or new headings and layouts never reach the reports.
    { CXMLReport first(AppFolderPath()); }
    writeFile(QStringLiteral("Reports/titles.xsl"), "old sheet");
    writeFile(QStringLiteral("Reports/years.xsl"), "kept sheet");
    const QDateTime now = QDateTime::currentDateTime();
    // Both files were written a moment ago, so their times are set by hand: titles.xsl goes 30
    // days back, behind the template written below, and years.xsl one day ahead of its template.
    for (const auto &[name, when] : {std::pair{"titles.xsl", now.addDays(-30)}, std::pair{"years.xsl", now.addDays(1)}}) {
        QFile f(reports(QLatin1String(name)));
        // setFileTime needs an open file. ReadWrite opens it without emptying it, where WriteOnly
        // alone would cut it to nothing and lose the marker text.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    writeTemplate(QStringLiteral("titles.h"), "<new-titles/>\r\n");

    CXMLReport r(AppFolderPath());
    EXPECT_EQ(report(QStringLiteral("titles.xsl")), QByteArray("<new-titles/>\r\n"));
    EXPECT_EQ(report(QStringLiteral("years.xsl")), QByteArray("kept sheet"));  // newer than its template
}

TEST_F(StyleSheets, CommentsAndBlankLines)
{
    const QByteArray out = expand("// a whole comment line\r\n"
                                  "    // indented comment\r\n"
                                  "      \r\n"
                                  "  keep me  \r\n"
                                  "code // trailing comment\r\n"
                                  "<a href=\"http://host/p\">x</a> // stays with the link\r\n"
                                  "see // then http://later\r\n"
                                  "https://cut//here\r\n"
                                  "\t\r\n"
                                  "last line without an end");
    EXPECT_EQ(out, QByteArray("  keep me  \r\n"
                              "code \r\n"
                              "<a href=\"http://host/p\">x</a> // stays with the link\r\n"
                              "see \r\n"
                              "https:\r\n"
                              "\t\r\n"
                              "last line without an end\r\n"));
    // A template of comments only gives a sheet of one empty line.
    EXPECT_EQ(expand("// nothing\n   \n  // more\n"), QByteArray("\r\n"));
}

TEST_F(StyleSheets, LoopsUnrollWithEveryPattern)
{
    struct Case {
        const char *name;
        QByteArray templ;
        QByteArray expected;
    };
    // The longest pattern has to win: in c" & i & ""/> the text " & i & " becomes 1 and gives
    // c1"/>, while replacing only " & i would leave c1 & ""/>. A head counts only in the first
    // column, in either case of letters. The first "next" ends the loop, so an inner head is plain
    // body text and is repeated with it. Both bounds are included: -1 to 0 makes two rounds, 3 to
    // 1 makes none.
    const Case cases[] = {
        {"quoted pattern", "for i = 1 to 3\r\n<td id=\"c\" & i & \"\"/>\r\nnext\r\n",
         "<td id=\"c1\"/>\r\n<td id=\"c2\"/>\r\n<td id=\"c3\"/>\r\n"},
        {"upper-case head", "FOR I = 1 TO 2\r\nrow \" & i & \"\r\nNEXT I\r\n", "row 1\r\nrow 2\r\n"},
        {"the other five patterns", "for i = 7 to 7\r\ni & \"a|b\" & i|c & i & d|i  e|f & i\r\nnext\r\n",
         "7a|b7|c7d|7e|f7\r\n"},
        {"negative values", "for i = -1 to 0\r\nv\" & i\r\nnext\r\n", "v-1\r\nv0\r\n"},
        {"start above end", "before\r\nfor i = 3 to 1\r\nbody\r\nnext\r\nafter\r\n", "before\r\nafter\r\n"},
        {"indented head is text", " for i = 1 to 2\r\nbody\r\nnext\r\n", " for i = 1 to 2\r\nbody\r\nnext\r\n"},
        {"no next runs to the end", "for i = 1 to 2\r\na\r\nb\r\n", "a\r\nb\r\na\r\nb\r\n"},
        {"loops do not nest", "for i = 1 to 2\r\nfor i = 5 to 6\r\nx\r\nnext\r\n",
         "for i = 5 to 6\r\nx\r\nfor i = 5 to 6\r\nx\r\n"},
        {"colour in every repetition", "for i = 1 to 2\r\n<td bgcolor=\"%BODYBACKCOLOR%\">\" & i & \"</td>\r\nnext\r\n",
         "<td bgcolor=\"#EEEEEE\">1</td>\r\n<td bgcolor=\"#EEEEEE\">2</td>\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(expand(c.templ), c.expected) << c.name;
}

TEST_F(StyleSheets, ColoursFromSettingsMaskedTo24Bits)
{
    // The low byte of the number is red and comes first in the sheet: 255 is 0x0000FF and gives
    // #FF0000, and 0x1000FF below gives #FF0010.
    SaveRegSetting(QStringLiteral("BodyBackColor"), QStringLiteral("Reports"), 255, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("CategoryBackColor"), QStringLiteral("Reports"), 0x1000FF, QString(), SettingKind::Number);
    // The top byte 7F is masked off, which leaves 0x0000FF and so #FF0000 again.
    SaveRegSetting(QStringLiteral("CategoryForeColor"), QStringLiteral("Reports"), 0x7F0000FF, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("SubItemBackColor"), QStringLiteral("Reports"), -1, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("SubItemForeColor"), QStringLiteral("Reports"), 0x0A0B0C, QString(), SettingKind::Number);
    // This setting reaches the getter but not the sheet: its placeholder comes out unchanged, as
    // does the lower-case spelling of a known one.
    SaveRegSetting(QStringLiteral("BodyForeColor"), QStringLiteral("Reports"), 0x123456, QString(), SettingKind::Number);
    const QByteArray out = expand("%BODYBACKCOLOR%|%CATEGORYBACKCOLOR%|%CATEGORYFORECOLOR%|%SUBITEMBACKCOLOR%|"
                                  "%SUBITEMFORECOLOR%|%BODYFORECOLOR%|%bodybackcolor%|%BODYBACKCOLOR%\r\n");
    EXPECT_EQ(out, QByteArray("#FF0000|#FF0010|#FF0000|#FFFFFF|#0C0B0A|%BODYFORECOLOR%|%bodybackcolor%|#FF0000\r\n"));
    CXMLReport r(AppFolderPath());
    EXPECT_EQ(r.BodyForeColor(), 0x123456);
    EXPECT_EQ(r.SubItemBackColor(), -1);  // kept as stored; only its sheet text is masked
}

TEST_F(StyleSheets, MissingOrBrokenTemplateKeepsTheSheetThatIsThere)
{
    CXMLReport r(AppFolderPath());
    const QByteArray before = report(QStringLiteral("actors.xsl"));

    // No template and no sheet yet: a sheet of one empty line, logged as information.
    EXPECT_TRUE(r.WriteXSL(QStringLiteral("nosuch")));
    EXPECT_EQ(report(QStringLiteral("nosuch.xsl")), QByteArray("\r\n"));
    EXPECT_TRUE(logText().contains(QStringLiteral("INFO: CXMLReport::ParseFile:Unable to find file: ")));

    // No template but a sheet there: the sheet stays as it is.
    writeFile(QStringLiteral("Reports/kept.xsl"), "whole sheet");
    // False tells the caller that nothing was written. The name may be given with or without ".h";
    // both lead to the same sheet name.
    EXPECT_FALSE(r.WriteXSL(QStringLiteral("kept.h")));
    EXPECT_EQ(report(QStringLiteral("kept.xsl")), QByteArray("whole sheet"));

    // A loop head that is no loop head fails and leaves the earlier sheet whole.
    for (const char *bad : {"for i = x to 3\nbody\nnext\n", "for i =1 to 3\nbody\nnext\n", "for i = 1 to 99999\nb\nnext\n"}) {
        // The good line ahead of the bad head matters: output sent straight to the sheet would
        // have replaced it with "first line" before the failure was noticed.
        writeTemplate(QStringLiteral("actors.h"), QByteArray("first line\n") + bad);
        EXPECT_FALSE(r.WriteXSL(QStringLiteral("actors"))) << bad;
        EXPECT_EQ(report(QStringLiteral("actors.xsl")), before) << bad;
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("ERROR: CXMLReport::WriteXSL:")));
}

TEST_F(StyleSheets, AHugeLoopIsRefusedAtOnceAndTheOldSheetKept)
{
    CXMLReport r(AppFolderPath());
    const QByteArray before = report(QStringLiteral("actors.xsl"));
    // The attack: 65536 rounds of a long body, gigabytes of output.
    const QByteArray longLine = "<xsl:value-of select='a" + QByteArray(4000, 'x') + "\" & i & \"'/>\n";
    QByteArray body;
    for (int k = 0; k < 50; ++k)
        body += longLine;
    // One round is 50 lines of about 4,030 bytes, some 200 KB, and -32768 to 32767 makes 65536
    // rounds, about 13 GB. The limit of 2097152 bytes would already be passed in the eleventh
    // round.
    writeTemplate(QStringLiteral("actors.h"), "<head/>\nfor i = -32768 to 32767\n" + body + "next\n");
    EXPECT_FALSE(r.WriteXSL(QStringLiteral("actors")));
    EXPECT_EQ(report(QStringLiteral("actors.xsl")), before);
    EXPECT_TRUE(logText().contains(QStringLiteral("would be larger than 2097152 bytes; the sheet there is kept")))
        << logText().toStdString();
    // Nothing half-written is left in the folder.
    EXPECT_EQ(QDir(reports(QString())).entryList(QStringList{QStringLiteral("*actors*")}, QDir::Files),
              QStringList{QStringLiteral("actors.xsl")});

    // So is one that grows past the size line by line, outside any loop.
    QByteArray many;
    // 600 lines of about 4,030 bytes come to some 2.4 million bytes, just over the limit, so the
    // size must be watched for plain lines too.
    for (int k = 0; k < 600; ++k)
        many += longLine;
    writeTemplate(QStringLiteral("actors.h"), many);
    EXPECT_FALSE(r.WriteXSL(QStringLiteral("actors")));
    EXPECT_EQ(report(QStringLiteral("actors.xsl")), before);

    // A loop of sane size still unrolls.
    writeTemplate(QStringLiteral("actors.h"), "for i = 1 to 500\n<x n=\"\" & i & \"\"/>\nnext\n");
    // 500 rounds of at most 14 bytes stay near 7 KB. Finding n="500" shows that the last round was
    // written as well.
    EXPECT_TRUE(r.WriteXSL(QStringLiteral("actors")));
    EXPECT_TRUE(report(QStringLiteral("actors.xsl")).contains("<x n=\"500\"/>"));
}

TEST_F(StyleSheets, OutputNames)
{
    writeTemplate(QStringLiteral("actors.h"), "mine\n");
    CXMLReport r(AppFolderPath());
    EXPECT_TRUE(r.WriteXSL(QStringLiteral("actors")));
    EXPECT_EQ(report(QStringLiteral("actors.xsl")), QByteArray("mine\r\n"));
    EXPECT_TRUE(r.WriteXSL(QStringLiteral("actors.h"), QStringLiteral("copy.xsl")));
    EXPECT_EQ(report(QStringLiteral("copy.xsl")), QByteArray("mine\r\n"));
    EXPECT_TRUE(r.WriteXSL(QStringLiteral("actors.h"), QStringLiteral("\\Reports\\other.xsl")));
    EXPECT_EQ(report(QStringLiteral("other.xsl")), QByteArray("mine\r\n"));
    // A name ending in ".H" is not a template name yet.
    EXPECT_TRUE(r.WriteXSL(QStringLiteral("actors.H")));
    // The ending is compared with its case, so the name is taken whole, no template is found for
    // it, and the sheet is the single empty line a missing template gives instead of "mine".
    EXPECT_EQ(report(QStringLiteral("actors.H.xsl")), QByteArray("\r\n"));
}

} // namespace
