/*
 * Checks how caption files and the language list under "lang" become the caption tables in G() and
 * the items of the main window's language menu. The fixture tests put their own files into the
 * test folder, set G().CurrentLanguage where the case needs a certain language, and only then call
 * a loader, since the language decides which files are read. Results are read back from three
 * places: the tables in G() or passed in, the menu kept by the fake window, and the warnings in
 * Log.dat. The comment-stripping rules are checked apart, with no fixture.
 */
#include "core/Captions.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/TextFile.h"
#include "tests/support/TestEnv.h"


namespace {

// A bare main window that keeps its language menu as texts; "*" marks the checked item.
class FakeMain : public MainWindowLink {
public:
    void setLanguageItem(int index, const QString &name, bool current) override
    {
        // Pads with empty texts so that any index from 0 up can be written: with one item in the
        // menu, index 2 first grows it to three.
        while (menu.size() <= index)
            menu << QString();
        menu[index] = (current ? QStringLiteral("*") : QString()) + name;
    }
    void setStatusText(int, const QString &) override {}
    // Starts with one item, as a designed menu does, so that a loader that appended instead of
    // writing index 0 would leave "(design)" in the result.
    QStringList menu{QStringLiteral("(design)")};
};

class CaptionsTest : public vntest::Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        fake = std::make_unique<FakeMain>();
        // The provider asks for the pointer at each call, so fake has to exist before any loader
        // runs.
        SetMainWindowProvider([this] { return fake.get(); });
    }
    void TearDown() override
    {
        // The window is withdrawn and forgotten before it is destroyed, so nothing can reach it
        // through the provider in between.
        SetMainWindowProvider({});
        ForgetMainWindow();
        fake.reset();
        Env::TearDown();
    }
    QStringList logLines() const
    {
        // The result of reading is not checked: a test that expects no warnings also passes when
        // no log was written.
        QStringList l;
        platform::readLines(path(QStringLiteral("Log.dat")), l);
        return l;
    }
    std::unique_ptr<FakeMain> fake;
};

} // namespace

TEST(CaptionsStrip, CommentRules)
{
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"// a comment", ""}, {"&File", "&File"}, {"Word  // note", "Word  "}, {"   ", "   "},
        {"a/b", "a/b"}, {"http://x", "http:"}, {"  // indented", "  "},
    };
    for (const Case &c : cases) {
        QString s = QString::fromLatin1(c.in);
        StripComment(s);
        EXPECT_EQ(s, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST_F(CaptionsTest, NumberingSkipsCommentsAndEmptyLinesAndWarnsOnSurplus)
{
    G().CurrentLanguage = QStringLiteral("xx");
    // Lines end here in CR LF, LF alone and CR alone. The header, the empty line and "// mid" take
    // no number, while the line of three spaces does: OK is 0, "Word  " 1, the spaces 2, Four 3,
    // Five 4. Six finds no place in a table of five and causes the warning, yet the load still
    // succeeds.
    writeFile(QStringLiteral("lang/xx/buttons.xx"), "// header\r\nOK\r\n\r\nWord  // c\r\n   \r\n// mid\nFour\rFive\r\nSix\r\n");
    QVector<QString> table(5);
    ASSERT_TRUE(LoadLanguageFile(QStringLiteral("buttons"), table));
    EXPECT_EQ(table, (QVector<QString>{"OK", "Word  ", "   ", "Four", "Five"}));
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].endsWith(QStringLiteral("WARNING: LoadLanguageFile:") + path(QStringLiteral("lang/xx/buttons.xx")) +
                                QStringLiteral(" more information than expected.")))
        << log[0].toStdString();

    // Fewer lines leave the rest empty; a missing file leaves the table as it was.
    QVector<QString> menus(3, QStringLiteral("old"));
    EXPECT_FALSE(LoadLanguageFile(QStringLiteral("menus"), menus));
    EXPECT_EQ(menus, QVector<QString>(3, QStringLiteral("old")));
}

TEST_F(CaptionsTest, UnknownLanguageGivesTheDeliveredEnglishCaptionsWithoutWarnings)
{
    G().CurrentLanguage = QStringLiteral("zz");
    LoadLanguage();
    for (const auto *t : {&G().MenuCaptions, &G().FormCaptions, &G().ButtonCaptions})
        for (const QString &c : *t)
            EXPECT_FALSE(c.isEmpty());
    EXPECT_EQ(G().MenuCaptions.at(0), QStringLiteral("&File"));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(CaptionsTest, ACaptionFileCutShortLeavesNoMenuOrButtonBlank)
{
    // The attack: a language whose files stop after a few lines.
    G().CurrentLanguage = QStringLiteral("xx");
    writeFile(QStringLiteral("lang/xx/menus.xx"), "&Datei\r\n&Neu\r\n");
    writeFile(QStringLiteral("lang/xx/buttons.xx"), "Gut\r\n");
    // An empty file is the extreme case: every form caption has to come from the English file.
    writeFile(QStringLiteral("lang/xx/forms.xx"), "");
    LoadLanguage();
    EXPECT_EQ(G().MenuCaptions.at(0), QStringLiteral("&Datei"));
    EXPECT_EQ(G().MenuCaptions.at(1), QStringLiteral("&Neu"));
    EXPECT_EQ(G().ButtonCaptions.at(0), QStringLiteral("Gut"));
    for (const auto *t : {&G().MenuCaptions, &G().FormCaptions, &G().ButtonCaptions})
        for (const QString &c : *t)
            EXPECT_FALSE(c.isEmpty());
    // The rest are the delivered English ones, in their places.
    QVector<QString> english(G().ButtonCaptions.size());
    G().CurrentLanguage = QStringLiteral("en");
    LoadLanguageFile(QStringLiteral("buttons"), english);
    // Compared from index 1, as 0 is "Gut". Equal positions show that the gaps are filled by index
    // and not by moving the English captions up.
    EXPECT_EQ(G().ButtonCaptions.mid(1), english.mid(1));
}

TEST_F(CaptionsTest, OnlyAPlainNameOfAnExistingLanguageFolderIsALanguage)
{
    writeFile(QStringLiteral("lang/xx/menus.xx"), "&Datei\r\n");
    writeFile(QStringLiteral("outside/menus.outside"), "EVIL\r\n");
    // "xx/../en" would lead to an existing folder and is still refused: the code itself must be a
    // plain name.
    struct Case {
        const char *code;
        bool known;
    } cases[] = {{"en", true}, {"xx", true}, {"zz", false}, {"../outside", false}, {"..", false},
                 {"xx/../en", false}, {"/etc", false}, {"", false}, {"x x", false}};
    for (const Case &c : cases)
        EXPECT_EQ(IsKnownLanguage(QString::fromLatin1(c.code)), c.known) << c.code;

    // Set directly, a path never leads out of "lang".
    G().CurrentLanguage = QStringLiteral("../outside");
    QVector<QString> table(2);
    EXPECT_FALSE(LoadLanguageFile(QStringLiteral("menus"), table));
    EXPECT_EQ(table, QVector<QString>(2));
}

TEST_F(CaptionsTest, HugeLinesAreCutToASaneLength)
{
    // The attack: one caption line of 10 MB, and a language list line as long.
    G().CurrentLanguage = QStringLiteral("xx");
    writeFile(QStringLiteral("lang/xx/menus.xx"), QByteArray(10 * 1024 * 1024, 'M') + "\r\nSecond\r\n");
    // The tab and code of the second entry lie beyond the first megabyte, so the check below only
    // bounds the names that do get listed.
    writeFile(QStringLiteral("lang/languagelist.dat"), "English\ten\r\n" + QByteArray(10 * 1024 * 1024, 'L') + "\txx\r\n");
    LoadLanguage();
    // Beyond the first megabyte nothing is read; what is read is cut to caption length.
    EXPECT_EQ(G().MenuCaptions.at(0), QString(kLongestCaption, QLatin1Char('M')));
    EXPECT_EQ(G().MenuCaptions.at(1), QStringLiteral("&Login/Logout"));  // the second line was never reached
    for (const LanguageEntry &l : G().InstalledLanguages)
        EXPECT_LE(l.Name.size(), kLongestCaption);
    EXPECT_FALSE(logLines().filter(QStringLiteral("were cut")).isEmpty());
}

TEST_F(CaptionsTest, DeliveredEnglishFilesFillEveryTableExactly)
{
    LoadLanguage();
    EXPECT_EQ(G().MenuCaptions.at(0), QStringLiteral("&File"));
    EXPECT_EQ(G().ButtonCaptions.at(0), QStringLiteral("OK"));
    // A caption this far down shows that the file did not run out of lines before it; the empty
    // log below shows that it had none too many.
    EXPECT_FALSE(G().FormCaptions.at(123).isEmpty());
    EXPECT_FALSE(G().ButtonCaptions.at(34).isEmpty());
    EXPECT_TRUE(logLines().isEmpty());  // no surplus lines
    ASSERT_GE(G().InstalledLanguages.size(), 1);
    EXPECT_EQ(G().InstalledLanguages.at(0).Code, QStringLiteral("en"));
}

TEST_F(CaptionsTest, LanguageListFillsTheMenuAndMarksTheCurrentLanguage)
{
    G().CurrentLanguage = QStringLiteral("de");
    // Six lines give three entries: the comment and the empty line are passed over silently, and
    // "broken line" has no tab to part name from code.
    writeFile(QStringLiteral("lang/languagelist.dat"),
              "// languages\r\nEnglish\ten\r\n\r\nDeutsch\tde\r\nbroken line\r\nOdd\tx\ty\r\n");
    LoadLanguageList();
    const auto &langs = G().InstalledLanguages;
    ASSERT_EQ(langs.size(), 3);
    EXPECT_EQ(langs[0].Name, QStringLiteral("English"));
    EXPECT_EQ(langs[1].Code, QStringLiteral("de"));
    EXPECT_EQ(langs[2].Code, QStringLiteral("x\ty"));  // a second tab stays in the code
    // The design-time item is reused.
    EXPECT_EQ(fake->menu, QStringList({"English", "*Deutsch", "Odd"}));
    // The broken line is skipped with a warning instead of ending the start-up.
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("WARNING: LoadLanguageList:")));

    // No entry has this code, so the reload must take the mark off Deutsch and rewrite the three
    // items without adding more.
    G().CurrentLanguage = QStringLiteral("fr");
    LoadLanguageList();
    EXPECT_EQ(fake->menu, QStringList({"English", "Deutsch", "Odd"}));
}
