#include "platform/SafeFile.h"
#include "platform/TextFile.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

class TextFileTest : public vntest::Env {};

TEST(TextFileSplit, AnyLineEnd)
{
    struct Case { QByteArray data; QStringList want; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"caf\xc3\xa9\n", {QString::fromUtf8("caf\xc3\xa9")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::splitLines(c.data), c.want) << c.data.toStdString();
}

TEST_F(TextFileTest, WritesCrLfAndAppends)
{
    const QString p = path(QStringLiteral("t.txt"));
    ASSERT_TRUE(platform::writeLines(p, {QStringLiteral("one"), QStringLiteral("two")}));
    ASSERT_TRUE(platform::appendLine(p, QStringLiteral("three")));
    EXPECT_EQ(readFile(QStringLiteral("t.txt")), QByteArray("one\r\ntwo\r\nthree\r\n"));
    QStringList lines;
    EXPECT_FALSE(platform::readLines(path(QStringLiteral("missing.txt")), lines));
}

// The run log, its trimming and the lists kept in the program's folder: a link under the
// name (to a file of the user's) is neither written into nor trimmed, and a pipe under it
// is not waited on (the first log line would hang the program).
TEST_F(TextFileTest, NeverWritesThroughALinkNorWaitsOnAPipe)
{
    writeFile(QStringLiteral("user.txt"), "one\r\ntwo\r\nthree\r\nfour\r\n");
    const QString link = path(QStringLiteral("Log.dat"));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("user.txt"))).constData(), QFile::encodeName(link).constData()), 0);
    const QString pipe = path(QStringLiteral("Desired.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir().mkpath(path(QStringLiteral("folder.txt")));
    for (const QString &p : {link, pipe, path(QStringLiteral("folder.txt"))}) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_FALSE(platform::appendLine(p, QStringLiteral("logged")));
        EXPECT_FALSE(platform::writeLines(p, {QStringLiteral("three"), QStringLiteral("four")}));
    }
    EXPECT_EQ(readFile(QStringLiteral("user.txt")), QByteArray("one\r\ntwo\r\nthree\r\nfour\r\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Text from a file with a NUL or half a surrogate pair: kept whole, made clean.
TEST(TextFileSplit, BrokenTextIsMadeClean)
{
    const QChar high(char16_t(0xD83C)), low(char16_t(0xDF7F)), bad(QChar::ReplacementCharacter);
    const struct {
        const char *name;
        QString in, want;
    } cases[] = {
        {"clean stays as it is", QStringLiteral("Amélie ") + high + low, QStringLiteral("Amélie ") + high + low},
        {"NUL removed", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), QStringLiteral("ab")},
        {"lone high before a character", QString(high) + QChar(char16_t(0x202E)), QString(bad) + QChar(char16_t(0x202E))},
        {"lone high at the end", QStringLiteral("x") + high, QStringLiteral("x") + bad},
        {"lone low", QString(low) + QStringLiteral("y"), QString(bad) + QStringLiteral("y")},
        {"two highs then a low", QString(high) + high + low, QString(bad) + high + low},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::cleanText(c.in), c.want) << c.name;
    // A file's NUL bytes and its encoded surrogates (not UTF-8, so read a byte a character) do
    // not reach a line.
    EXPECT_EQ(platform::splitLines(QByteArray("a\0b\r\n\xed\xa0\x80z", 10)),
              QStringList({"ab", QString::fromUtf8("\xc3\xad\xc2\xa0\xe2\x82\xacz")}));
}

// Files written before in the single-byte code page read with their letters, not as
// replacement characters that a save would write back; a line that is UTF-8 reads as UTF-8.
TEST(TextFileSplit, ALineThatIsNotUtf8IsReadInTheOldCodePage)
{
    using platform::Encoding;
    const struct {
        QByteArray data;
        Encoding encoding;
        QStringList want;
    } cases[] = {
        {"Am\xe9lie \xe0 Montr\xe9"
         "al\r\n",
         Encoding::OfFile,
         {QString::fromUtf8("Amélie à Montréal")}},
        {"\x80 5, \x93quoted\x94 \x85\r\n", Encoding::OfFile, {QString::fromUtf8("€ 5, “quoted” …")}},
        // Lines added in UTF-8 to an older run log: each line in its own encoding.
        {"d\xe9j\xe0 vu\r\ncaf\xc3\xa9\n\xc6on Flux",
         Encoding::OfEachLine,
         {QString::fromUtf8("déjà vu"), QString::fromUtf8("café"), QString::fromUtf8("Æon Flux")}},
        // A file written whole in the old code page whose one line happens to be valid UTF-8
        // ("Ã©"): read as UTF-8, a save would write "é" for it.
        {"\xc3\xa9tude\r\ncaf\xe9\r\n", Encoding::OfFile, {QString::fromUtf8("Ã©tude"), QString::fromUtf8("café")}},
        {"\xc3\xa9tude\r\ncaf\xe9\r\n", Encoding::OfEachLine, {QString::fromUtf8("étude"), QString::fromUtf8("café")}},
        // Byte-order marks: UTF-8's is dropped (also before a line in the old code page), and
        // a UTF-16 file is read as UTF-16, not a byte a letter.
        {"\xef\xbb\xbf"
         "caf\xc3\xa9\r\nx",
         Encoding::OfFile,
         {QString::fromUtf8("café"), QStringLiteral("x")}},
        {"\xef\xbb\xbf"
         "caf\xe9\r\nx",
         Encoding::OfFile,
         {QString::fromUtf8("café"), QStringLiteral("x")}},
        {QByteArray("\xff\xfe"
                    "c\0a\0f\0\xe9\0\xa9\x03\r\0\n\0x\0",
                    18),
         Encoding::OfFile,
         {QString::fromUtf8("caféΩ"), QStringLiteral("x")}},
        {QByteArray("\xfe\xff\0c\0a\0f\0\xe9\x03\xa9\0\r\0x", 16),
         Encoding::OfFile,
         {QString::fromUtf8("caféΩ"), QStringLiteral("x")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::splitLines(c.data, c.encoding), c.want) << c.data.toHex(' ').toStdString();
}

// A bound that stops inside a UTF-8 character leaves that character out instead of reading
// the line in the old code page.
TEST_F(TextFileTest, ABoundInsideACharacterKeepsTheLineUtf8)
{
    writeFile(QStringLiteral("t.txt"), "one\r\nd\xc3\xa9j\xc3\xa0 vu\r\n");
    QStringList lines;
    bool cut = false;
    ASSERT_TRUE(platform::readLines(path(QStringLiteral("t.txt")), lines, 100, 10, &cut));
    EXPECT_EQ(lines, QStringList({QStringLiteral("one"), QString::fromUtf8("déj")}));
    EXPECT_TRUE(cut);
    ASSERT_TRUE(platform::readLines(path(QStringLiteral("t.txt")), lines, 100, 100, &cut));
    EXPECT_EQ(lines, QStringList({QStringLiteral("one"), QString::fromUtf8("déjà vu")}));
    EXPECT_FALSE(cut);
}

// A line cut at its bound inside a character beyond U+FFFF keeps no half of it.
TEST_F(TextFileTest, ALineCutAtItsBoundKeepsNoHalfCharacter)
{
    writeFile(QStringLiteral("t.txt"), "ab\xf0\x9f\x8e\xac"
                                       "cd\r\n");
    QStringList lines;
    bool cut = false;
    ASSERT_TRUE(platform::readLines(path(QStringLiteral("t.txt")), lines, 3, 100, &cut));
    EXPECT_EQ(lines, QStringList({QStringLiteral("ab")}));
    EXPECT_TRUE(cut);
}

// The attack: a report written on a full disk was logged as "Unknown error".
TEST(WriteFailure, AFullDiskIsNamedAsSuch)
{
    const QString file = QStringLiteral("/r/Titles.xml");
    const struct {
        int error;
        const char *reported;
        const char *says;
    } cases[] = {
        {ENOSPC, "Unknown error", "the disk is full"},
        {EDQUOT, "Writing canceled by application", "the disk is full"},
        {EIO, "Unknown error", "Input/output error"},
        {0, "Permission denied", "Permission denied"},
        {0, "Unknown error", "write failed"},
    };
    for (const auto &c : cases) {
        const QString t = platform::writeFailureText(file, c.error, QLatin1String(c.reported));
        EXPECT_TRUE(t.startsWith(file)) << t.toStdString();
        EXPECT_TRUE(t.contains(QLatin1String(c.says))) << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1String("Unknown error"))) << t.toStdString();
    }
}

// A small file's name may lead to a named pipe (whose open would wait for a writer forever)
// or a device (that never ends): it is not read. A file exactly at the bound is read whole.
TEST_F(TextFileTest, OnlyARegularFileIsReadAndTheBoundIsExact)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    QDir(home()).mkdir(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.txt"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), path(QStringLiteral("random.txt"))));
    for (const char *name : {"pipe.txt", "folder.txt", "zero.txt", "random.txt"}) {
        QStringList lines{QStringLiteral("before")};
        bool cut = false;
        EXPECT_FALSE(platform::readLines(path(QLatin1String(name)), lines, 100, 1000, &cut)) << name;
    }

    writeFile(QStringLiteral("t.txt"), "12345\r\n789");
    QStringList lines;
    bool cut = true;
    ASSERT_TRUE(platform::readLines(path(QStringLiteral("t.txt")), lines, 100, 10, &cut));
    EXPECT_EQ(lines, QStringList({QStringLiteral("12345"), QStringLiteral("789")}));
    EXPECT_FALSE(cut);
    ASSERT_TRUE(platform::readLines(path(QStringLiteral("t.txt")), lines, 100, 9, &cut));
    EXPECT_EQ(lines, QStringList({QStringLiteral("12345"), QStringLiteral("78")}));
    EXPECT_TRUE(cut);
}

// A file replaced whole is never written through a link onto what the link names (another
// file, a device), nor over a named pipe.
TEST_F(TextFileTest, WritingReplacesOnlyARegularFile)
{
    writeFile(QStringLiteral("other.txt"), "keep\r\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("other.txt")), path(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere.txt")), path(QStringLiteral("dangling.txt"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    for (const char *name : {"link.txt", "dangling.txt", "pipe.txt"})
        EXPECT_FALSE(platform::writeLines(path(QLatin1String(name)), {QStringLiteral("new")})) << name;
    EXPECT_EQ(readFile(QStringLiteral("other.txt")), QByteArray("keep\r\n"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere.txt"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.txt"))).isSymLink());
    EXPECT_EQ(QFileInfo(path(QStringLiteral("pipe.txt"))).isFile(), false);
}
