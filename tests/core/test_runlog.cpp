/*
 * Checks the path of a log entry and the trimming of the log file. LogEntryText builds the text
 * from name, procedure, message and level; RecordLog puts a time stamp before it and appends it to
 * Log.dat, or shows it in a message box. DoLimitLogFile drops the older part of the file once it
 * exceeds the limit held in G(), so those globals must be set before it is called.
 */
#include "core/Globals.h"
#include "core/RunLog.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"
#include "tests/support/TestEnv.h"

#include <QRegularExpression>

class RunLogTest : public vntest::Env {
protected:
    // Lines come back without their endings, and the result of readLines is ignored. Callers
    // therefore assert the number of lines before they index the list.
    QStringList logLines() const
    {
        QStringList lines;
        platform::readLines(path(QStringLiteral("Log.dat")), lines);
        return lines;
    }
};

TEST(RunLogFormat, NameProcedureAndLevel)
{
    struct Case { const char *name, *proc; qint32 flags; const char *want; };
    // The name is followed by "::" only if a procedure follows; without either, no separator is
    // left over. Levels are compared as whole values, not as bits: 3 is 1|2, yet it gives UNKNOWN
    // and not ERROR.
    const Case cases[] = {
        {"CFormat", "CreateDBStruct", 1, "ERROR: CFormat::CreateDBStruct:boom"},
        {"frmLogin", "", 2, "WARNING: frmLogin:boom"},
        {"", "Main()", 4, "INFO: Main():boom"},
        {"", "", 4, "INFO: boom"},
        {"x", "y", 3, "UNKNOWN: x::y:boom"},
        {"", "", 0, "UNKNOWN: boom"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LogEntryText(QString::fromLatin1(c.name), QString::fromLatin1(c.proc), QStringLiteral("boom"), static_cast<LogLevel>(c.flags)),
                  QString::fromLatin1(c.want));
}

TEST_F(RunLogTest, AppendsOneStampedLinePerEntry)
{
    RecordLog(QString(), QString(), QStringLiteral("Program Startup..."), LogLevel::Information);
    // CR LF and a lone LF each become one space, so an entry cannot spread over several lines of
    // the log.
    RecordLog(QStringLiteral("frmX"), QStringLiteral("Load"), QStringLiteral("line one\r\nline two\nthree"), LogLevel::Error);
    // Read raw because logLines drops the line endings that are checked here.
    const QByteArray raw = readFile(QStringLiteral("Log.dat"));
    EXPECT_TRUE(raw.endsWith("\r\n"));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    // The month names are English whatever the locale, and two spaces separate the stamp from the
    // entry.
    const QRegularExpression stamp(QStringLiteral("^\\d{4} (January|February|March|April|May|June|July|August|September|"
                                                  "October|November|December) \\d{2} \\d{2}:\\d{2}  "));
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  INFO: Program Startup...")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  ERROR: frmX::Load:line one line two three"))) << lines[1].toStdString();
}

TEST_F(RunLogTest, DisplayMessageShowsTheEntryWithTheLevelIcon)
{
    // Must exist before the first RecordLog call, as it records the boxes that are asked for.
    platform::ScriptedAnswerer answers;
    RecordLog(QStringLiteral("CXMLReport"), QStringLiteral("WriteXML"), QStringLiteral("disk full"), LogLevel::Error, false, true);
    RecordLog(QString(), QString(), QStringLiteral("odd"), static_cast<LogLevel>(3), false, true);
    RecordLog(QString(), QString(), QStringLiteral("fine"), LogLevel::Information, false, true);
    ASSERT_EQ(answers.asked().size(), 3u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Logged Incident Report"));
    EXPECT_EQ(answers.asked()[0].text, QStringLiteral("ERROR: CXMLReport::WriteXML:disk full"));
    EXPECT_EQ(answers.asked()[0].icon, platform::MsgIcon::Critical);
    // An unknown level gets the Exclamation icon.
    EXPECT_EQ(answers.asked()[1].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(answers.asked()[2].icon, platform::MsgIcon::Information);
}

TEST_F(RunLogTest, LimitTrimsOnlyAboveTheLimitInKilobytes)
{
    G().LimitLogFile = true;
    G().LimitLogFileKB = 1;
    // 1024 bytes exactly: left alone.
    QByteArray exact;
    // 16 lines of 62 letters plus CR LF make 16 * 64 = 1024 bytes. Each line has its own letter,
    // which later shows where the cut fell.
    for (int i = 0; i < 16; ++i)
        exact += QByteArray(62, 'a' + i) + "\r\n";
    ASSERT_EQ(exact.size(), 1024);
    writeFile(QStringLiteral("Log.dat"), exact);
    DoLimitLogFile();
    EXPECT_EQ(readFile(QStringLiteral("Log.dat")), exact);

    writeFile(QStringLiteral("Log.dat"), exact + "q\r\n");  // 17 lines, over the limit
    DoLimitLogFile();
    const QStringList lines = logLines();
    // The first index kept is (17 - 1) / 2 = 8, which leaves 9 lines; index 8 is the line of 'a' +
    // 8 = 'i'.
    ASSERT_EQ(lines.size(), 9);  // indexes 8..16
    EXPECT_EQ(lines.first(), QString(62, QLatin1Char('i')));
    EXPECT_EQ(lines.last(), QStringLiteral("q"));

    // Switched off: nothing happens.
    G().LimitLogFile = false;
    // Twice the limit, so the file would be trimmed if the switch were ignored.
    writeFile(QStringLiteral("Log.dat"), exact + exact);
    DoLimitLogFile();
    EXPECT_EQ(readFile(QStringLiteral("Log.dat")).size(), 2048);
}

TEST_F(RunLogTest, TrimKeepsTheSecondHalfWithoutBlankLines)
{
    G().LimitLogFile = true;
    // With a limit of 0, a file with content is over it, so small files can be used.
    G().LimitLogFileKB = 0;
    struct Case { int lines; int firstKept; };
    // The first line kept has index (n - 1) / 2, rounded down: 10 lines give index 4, which is
    // line5, and 11 give index 5, line6. A single line gives index 0 and is kept, so trimming does
    // not empty the log.
    for (const Case c : {Case{10, 5}, Case{11, 6}, Case{1, 1}}) {
        QByteArray data;
        for (int i = 1; i <= c.lines; ++i)
            data += "line" + QByteArray::number(i) + "\r\n";
        writeFile(QStringLiteral("Log.dat"), data);
        DoLimitLogFile();
        const QStringList lines = logLines();
        ASSERT_EQ(lines.size(), c.lines - c.firstKept + 1) << c.lines;
        EXPECT_EQ(lines.first(), QStringLiteral("line%1").arg(c.firstKept));
        EXPECT_EQ(lines.last(), QStringLiteral("line%1").arg(c.lines));
    }
    // Six lines, so the cut is at index 2. Blank lines after it are dropped, spaces around the
    // text are stripped, and the lone LF at the end becomes CR LF.
    writeFile(QStringLiteral("Log.dat"), "a\r\nb\r\n   \r\n\r\n  kept  \r\nlast\n");
    DoLimitLogFile();
    EXPECT_EQ(readFile(QStringLiteral("Log.dat")), QByteArray("kept\r\nlast\r\n"));
}

TEST_F(RunLogTest, MissingLogIsLoggedWhichCreatesIt)
{
    // The switch must be on, or the call would return without noticing the missing file.
    G().LimitLogFile = true;
    DoLimitLogFile();
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ERROR: DoLimitLogFile:")));
}

TEST_F(RunLogTest, AnOversizedMessageIsCutToOneSaneLine)
{
    // A service's warning page of 16 MB once went whole into the log.
    QString huge = QStringLiteral("<b>Warning</b>\r\n");
    // 16 characters of heading plus 16777216 give a message of 16777232.
    huge += QString(16 * 1024 * 1024, QLatin1Char('x'));
    RecordLog(QStringLiteral("CSearch"), QStringLiteral("Retrieve Data"), huge, LogLevel::Error);
    // A pair of UTF-16 halves at the cut stays whole or goes whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");
    // The message has 3999 + 2 + 4 = 4005 UTF-16 units. A cut at 4000 would split the emoji, so it
    // moves back to 3999 and drops 6 units.
    RecordLog(QString(), QString(), QString(3999, QLatin1Char('a')) + emoji + QStringLiteral("tail"), LogLevel::Warning);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_LT(lines[0].size(), 4200);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ERROR: CSearch::Retrieve Data:<b>Warning</b> xxx")));
    // The limit of 4000 covers "CSearch::Retrieve Data:", 23 characters, but not the stamp or the
    // level. The length is taken before CR LF shrinks to one space: 16777232 + 23 - 4000 =
    // 16773255.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" ... [%1 more characters not logged]")
                                      .arg(huge.size() + 23 - 4000)))
        << lines[0].right(80).toStdString();
    // Looks for the first half of the pair, which a cut at exactly 4000 would have left behind.
    EXPECT_FALSE(lines[1].contains(QChar(emoji.at(0))));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("a ... [6 more characters not logged]"))) << lines[1].right(80).toStdString();
    // A message within the limit is kept whole.
    const QString fits = QString(3990, QLatin1Char('b'));
    EXPECT_EQ(LogEntryText(QString(), QString(), fits, LogLevel::Information), QStringLiteral("INFO: ") + fits);
}
