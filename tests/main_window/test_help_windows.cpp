#include "tests/main_window/AdminTestSupport.h"

#include "widgets/WindowRoutines.h"
#include "main_window/frmAbout.h"
#include "main_window/frmTip.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Settings.h"
#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <sys/stat.h>

using namespace admintest;

namespace {

// Returns the texts in list order. A null list gives an empty result, so a widget that was not
// found fails a comparison with expected entries instead of crashing the run.
QStringList items(QListWidget *l)
{
    QStringList out;
    for (int i = 0; l && i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

class HelpWindowsTest : public AdminEnv {};

// --- known issues ---------------------------------------------------------------------

TEST_F(HelpWindowsTest, KnownIssuesCreatesNoneWhenMissingAndReadsTheFileEachTime)
{
    // No KnownIssues.txt has been written yet, so this load takes the missing-file path: the list
    // shows "None" and the same word is written to disk with a CR LF end.
    ShowIssues();
    QWidget *w = form(QStringLiteral("frmIssues"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Known Issues"));
    EXPECT_EQ(items(child<QListWidget>(w, "lstKnown")), QStringList{QStringLiteral("None")});
    EXPECT_EQ(readFile(QStringLiteral("KnownIssues.txt")), QByteArray("None\r\n"));
    // Closing is needed before the second half: with the window still open, ShowIssues would bring
    // it forward with its old entries and never look at the new file.
    MainWindowArea()->closeAllSubWindows();
    EXPECT_FALSE(isOpen("frmIssues"));

    // Mixes CR LF, LF and a lone CR as line ends. That makes five lines, "First issue", an empty
    // one, "Indented one", one of blanks and "Last"; trimming and dropping the blank ones leaves
    // three entries.
    writeFile(QStringLiteral("KnownIssues.txt"), "  First issue\r\n\r\n\tIndented one  \n   \rLast");
    ShowIssues();
    w = form(QStringLiteral("frmIssues"));
    EXPECT_EQ(items(child<QListWidget>(w, "lstKnown")),
              (QStringList{QStringLiteral("First issue"), QStringLiteral("Indented one"), QStringLiteral("Last")}));
}

// --- desired changes --------------------------------------------------------------------

class DesiredTest : public AdminEnv {
protected:
    // Shows the window and looks it up by object name. After a Save or Cancel has closed the
    // window, calling this again builds a new one that reads Desired.txt afresh, so pointers from
    // the earlier call must not be used any more.
    QWidget *open()
    {
        ShowDesiredChanges();
        return form(QStringLiteral("frmDesiredChanges"));
    }
    // Replaces the whole text at once and sends no key events, so the Add button's state has to
    // follow the text itself rather than key presses.
    static void type(QWidget *w, const QString &text) { child<QPlainTextEdit>(w, "txtChange")->setPlainText(text); }
    static QPushButton *button(QWidget *w, const char *name) { return child<QPushButton>(w, name); }
};

TEST_F(DesiredTest, AddRemoveAndSave)
{
    // Blanks around an entry are trimmed on load, but the empty middle line is kept, unlike in the
    // known issues list, which drops such lines.
    writeFile(QStringLiteral("Desired.txt"), "  first wish  \r\n\r\nsecond wish\r\n");
    QWidget *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Desired Changes"));
    auto *list = child<QListWidget>(w, "lstExisting");
    // An empty line is an entry of its own here.
    EXPECT_EQ(items(list), (QStringList{QStringLiteral("first wish"), QString(), QStringLiteral("second wish")}));
    EXPECT_FALSE(button(w, "cmdAdd")->isEnabled());
    EXPECT_FALSE(button(w, "cmdRemove")->isEnabled());

    // Text made of blanks and tabs counts as nothing to add.
    type(w, QStringLiteral("   \t  "));
    EXPECT_FALSE(button(w, "cmdAdd")->isEnabled());
    // The commas are deliberate: the entry must stay whole in the list, in the file and after
    // reading it back at the end of the test.
    type(w, QStringLiteral("  bigger covers, a loan reminder, more reports "));
    ASSERT_TRUE(button(w, "cmdAdd")->isEnabled());
    button(w, "cmdAdd")->click();
    // Add empties the text box, and the empty box in turn disables Add again.
    EXPECT_EQ(child<QPlainTextEdit>(w, "txtChange")->toPlainText(), QString());
    EXPECT_FALSE(button(w, "cmdAdd")->isEnabled());
    type(w, QStringLiteral("twice"));
    button(w, "cmdAdd")->click();
    // Duplicates are accepted; both copies appear in the saved file.
    type(w, QStringLiteral("twice"));
    button(w, "cmdAdd")->click();

    // Remove takes the selected entry; nothing selected removes nothing.
    button(w, "cmdRemove")->click();
    // Three entries read and three added make six, so the click without a selection removed
    // nothing.
    EXPECT_EQ(list->count(), 6);
    // Row 1 is the empty entry between the two wishes, which is why the saved file below has no
    // blank line.
    list->setCurrentRow(1);
    EXPECT_TRUE(button(w, "cmdRemove")->isEnabled());
    button(w, "cmdRemove")->click();

    // Save writes the entries in list order, ends each with CR LF including the last, and closes
    // the window.
    button(w, "cmdSave")->click();
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")),
              QByteArray("first wish\r\nsecond wish\r\nbigger covers, a loan reminder, more reports\r\ntwice\r\ntwice\r\n"));
    EXPECT_FALSE(isOpen("frmDesiredChanges"));

    // The comma list comes back as one entry.
    w = open();
    // With the empty entry gone, the two wishes hold rows 0 and 1, so the first added entry is row
    // 2.
    EXPECT_EQ(child<QListWidget>(w, "lstExisting")->item(2)->text(),
              QStringLiteral("bigger covers, a loan reminder, more reports"));
}

TEST_F(DesiredTest, AnEntryWithLineBreaksStaysOneEntry)
{
    QWidget *w = open();
    // The file holds one entry per line, so a line break kept inside an entry would split it at
    // the next load. A run of breaks becomes one space ("\r\n\r\n" between two and three), and the
    // break at the end disappears.
    type(w, QStringLiteral("line one\nline two\r\n\r\nline three\n"));
    button(w, "cmdAdd")->click();
    button(w, "cmdSave")->click();
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), QByteArray("line one line two line three\r\n"));
}

TEST_F(DesiredTest, EnterPressesAddWhileItIsEnabled)
{
    QWidget *w = open();
    auto *txt = child<QPlainTextEdit>(w, "txtChange");
    QTest::keyClick(txt, Qt::Key_Return);  // nothing to add: the text box takes the key
    EXPECT_EQ(child<QListWidget>(w, "lstExisting")->count(), 0);
    type(w, QStringLiteral("a wish"));
    // With Add enabled, Return adds the entry and clears the box; it must not also leave a line
    // break in the text, which the last check would catch.
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(items(child<QListWidget>(w, "lstExisting")), QStringList{QStringLiteral("a wish")});
    EXPECT_EQ(txt->toPlainText(), QString());
}

TEST_F(DesiredTest, MissingFileIsCreatedEmptyAndCancelWritesNothing)
{
    QWidget *w = open();
    // Opening the window is enough to create the missing file, with zero bytes, unlike
    // KnownIssues.txt, which starts with a "None" line.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Desired.txt"))));
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), QByteArray());
    type(w, QStringLiteral("lost on cancel"));
    button(w, "cmdAdd")->click();
    QTest::keyClick(child<QListWidget>(w, "lstExisting"), Qt::Key_Escape);  // Escape is Cancel
    EXPECT_FALSE(isOpen("frmDesiredChanges"));
    // Added entries live in the list until Save, so Cancel leaves the file exactly as the load
    // left it.
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), QByteArray());

    // Save with an empty list leaves a zero-byte file.
    writeFile(QStringLiteral("Desired.txt"), "only\r\n");
    w = open();
    // Remove works on the current row, so the row has to be selected before the click.
    child<QListWidget>(w, "lstExisting")->setCurrentRow(0);
    button(w, "cmdRemove")->click();
    button(w, "cmdSave")->click();
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), QByteArray());
}

TEST_F(DesiredTest, FailedSaveKeepsTheWindowAndItsEntries)
{
    // A folder where the file should be: reading and writing both fail.
    QDir(home()).mkdir(QStringLiteral("Desired.txt"));
    // Created before the window opens, so that a message raised during loading would be recorded
    // too.
    platform::ScriptedAnswerer answers;
    QWidget *w = open();
    // The failed read still opens the window; it is reported in the log under Form_Load.
    EXPECT_TRUE(readFile(QStringLiteral("Log.dat")).contains("ERROR: frmDesiredChanges::Form_Load:"));
    EXPECT_EQ(G().ProgramStatus, peReady);  // busy state cleared
    type(w, QStringLiteral("keep me"));
    button(w, "cmdAdd")->click();
    button(w, "cmdSave")->click();
    // One message for the whole test: the failed load raised none, and the failed save raised this
    // one.
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Save Error"));
    EXPECT_EQ(answers.asked()[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_TRUE(answers.asked()[0].text.startsWith(QStringLiteral("Error: ")));
    EXPECT_TRUE(readFile(QStringLiteral("Log.dat")).contains("ERROR: frmDesiredChanges::cmdSave_Click:"));
    EXPECT_TRUE(isOpen("frmDesiredChanges"));
    // The entry typed before the failed save is still in the list, so the user can try again or
    // copy it.
    EXPECT_EQ(items(child<QListWidget>(form(QStringLiteral("frmDesiredChanges")), "lstExisting")),
              QStringList{QStringLiteral("keep me")});
}

// A file written before in the single-byte code page: its letters are read, and a save
// without an edit keeps them (now in UTF-8), never as replacement characters.
TEST_F(DesiredTest, AnOlderFileKeepsItsLettersThroughASave)
{
    // Byte 0x80 is the euro sign in Windows-1252 but not in Latin-1, so this line tells the two
    // single-byte pages apart. Neither line is valid UTF-8, which is what makes the reader take
    // the old page.
    writeFile(QStringLiteral("Desired.txt"), "Am\xe9lie on the \x80 shelf\r\nd\xe9j\xe0 vu\r\n");
    platform::ScriptedAnswerer answers;
    QWidget *w = open();
    EXPECT_EQ(items(child<QListWidget>(w, "lstExisting")),
              (QStringList{QString::fromUtf8("Amélie on the € shelf"), QString::fromUtf8("déjà vu")}));
    // Nothing was edited, yet the bytes change: 0xE9 in the file becomes the two bytes C3 A9,
    // because Save writes UTF-8 whatever encoding was read.
    button(w, "cmdSave")->click();
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), QByteArray("Am\xc3\xa9lie on the \xe2\x82\xac shelf\r\nd\xc3\xa9j\xc3\xa0 vu\r\n"));
    EXPECT_TRUE(answers.asked().empty());
}

// A file written whole in the old code page is read so to its end, also a line of it that
// happens to be valid UTF-8; a file saved as UTF-16 is read as such. Save writes the letters
// shown.
TEST_F(DesiredTest, AFileIsReadInTheEncodingItWasWrittenIn)
{
    // In the first case C3 A9 alone would be valid UTF-8, but the E9 on the next line is not, so
    // the whole file is read in the old page. C3 and A9 then become two letters, and each takes
    // two bytes when saved: C3 83 C2 A9.
    const struct {
        const char *name;
        // The UTF-16 data needs its explicit length of 10, since it contains zero bytes at which a
        // plain C string would end. In the last case the literal is split after \xbf because c, a
        // and f are hex digits and would be read as part of the escape. The saved bytes carry no
        // byte order mark, and a missing final line end is added.
        QByteArray data, saved;
    } cases[] = {
        {"old code page", "\xc3\xa9tude\r\ncaf\xe9\r\n", "\xc3\x83\xc2\xa9tude\r\ncaf\xc3\xa9\r\n"},
        {"UTF-16", QByteArray("\xff\xfe\xa9\x03\r\0\n\0\xe9\0", 10), "\xce\xa9\r\n\xc3\xa9\r\n"},
        {"UTF-8 mark, old code page", "\xef\xbb\xbf"
                                      "caf\xe9\r\n",
         "caf\xc3\xa9\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass relies on the Save of the pass before having closed the window; otherwise
        // open() would return the old one with the old text.
        writeFile(QStringLiteral("Desired.txt"), c.data);
        platform::ScriptedAnswerer answers;
        QWidget *w = open();
        button(w, "cmdSave")->click();
        EXPECT_TRUE(answers.asked().empty());
        EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), c.saved);
    }
}

// A file larger than the window reads (a runaway file, or a runaway line): its beginning is
// shown with a message, and Save leaves the file as it is.
TEST_F(DesiredTest, AFileOverTheBoundIsShownInPartAndNotReplaced)
{
    // The line is 27 + 1000 + 2 = 1029 bytes. Repeating it kLargestEntryFile / 1029 + 10 times
    // exceeds the bound by more than nine lines, however the division rounds.
    const QByteArray line = "a wish that goes on and on " + QByteArray(1000, 'x') + "\r\n";
    // The two cases hit different limits: the first the size of the whole file, the second the
    // length of a single line, which is five characters too long and stands between two short
    // ones.
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"many lines", line.repeated(int(kLargestEntryFile / line.size()) + 10)},
        {"one long line", "first\r\n" + QByteArray(int(kLongestEntryLine) + 5, 'x') + "\r\nlast\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("Desired.txt"), c.data);
        platform::ScriptedAnswerer answers;
        QWidget *w = open();
        ASSERT_TRUE(w);
        // This message comes from loading, before any button has been pressed.
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Desired Changes"));
        EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("only its beginning is shown")))
            << answers.asked()[0].text.toStdString();
        auto *list = child<QListWidget>(w, "lstExisting");
        EXPECT_GT(list->count(), 0);
        // Whichever limit was hit, no entry in the list may be longer than the line limit, so an
        // overlong line is not taken in whole.
        for (int i = 0; i < list->count(); ++i)
            EXPECT_LE(list->item(i)->text().size(), kLongestEntryLine);
        type(w, QStringLiteral("one more"));
        button(w, "cmdAdd")->click();
        button(w, "cmdSave")->click();
        // The second message is the refused Save. Writing the list back would cut the file down to
        // the part that was shown, so the file must still equal the original bytes, without the
        // new entry.
        ASSERT_EQ(answers.asked().size(), 2u);
        EXPECT_EQ(answers.asked()[1].title, QStringLiteral("Vondrel - Save Error"));
        EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), c.data);
        EXPECT_TRUE(isOpen("frmDesiredChanges"));
        // A refused Save leaves the window open, so it has to be closed here; the next case would
        // otherwise get this window back instead of loading its own file.
        CloseChildForm(form(QStringLiteral("frmDesiredChanges")));
    }
}

// Two windows (two instances of the program) on the file: the later Save does not drop the
// earlier one's entries unasked.
TEST_F(DesiredTest, AFileChangedSinceItWasReadIsReplacedOnlyWhenTheUserSaysSo)
{
    writeFile(QStringLiteral("Desired.txt"), "one\r\n");
    platform::ScriptedAnswerer answers;
    QWidget *w = open();
    // Changes the file behind the open window, as a second instance would. The window still holds
    // the list it read, "one".
    writeFile(QStringLiteral("Desired.txt"), "one\r\ntwo from the other\r\n");
    type(w, QStringLiteral("mine"));
    button(w, "cmdAdd")->click();
    // The answer must be queued before the click, because the question is asked and answered
    // inside it.
    answers.push(platform::MsgAnswer::No);
    button(w, "cmdSave")->click();
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("was changed by another program")));
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), QByteArray("one\r\ntwo from the other\r\n"));
    // After No, both sides are kept: the other program's file on disk and the user's entries in
    // the open window.
    ASSERT_TRUE(isOpen("frmDesiredChanges"));
    answers.push(platform::MsgAnswer::Yes);
    button(w, "cmdSave")->click();
    // Yes replaces the file with this window's list; nothing is merged, so "two from the other" is
    // gone.
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), QByteArray("one\r\nmine\r\n"));
    EXPECT_FALSE(isOpen("frmDesiredChanges"));

    // A missing file is created at load: another's file written meanwhile is not replaced unasked.
    QFile::remove(path(QStringLiteral("Desired.txt")));
    // Empties the record so that the count below covers just the questions of this second part.
    answers.clear();
    // Loading creates Desired.txt with zero bytes, and that empty state is what Save compares
    // with. The text written next differs from it, so the Save asks first, and without a scripted
    // Yes the file stays.
    w = open();
    writeFile(QStringLiteral("Desired.txt"), "theirs\r\n");
    button(w, "cmdSave")->click();
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(readFile(QStringLiteral("Desired.txt")), QByteArray("theirs\r\n"));
}

// A named pipe (whose open would wait for ever), or a link to another file or a device: the
// window opens, and Save changes neither the link nor what it names.
TEST_F(DesiredTest, ANameThatIsNoPlainFileIsNeverReplaced)
{
    // The target of one of the links below; its content shows whether a Save wrote through the
    // link.
    writeFile(QStringLiteral("other.txt"), "not a wish\r\n");
    const QString file = path(QStringLiteral("Desired.txt"));
    const struct {
        const char *name;
        // Creates the special file at the name Desired.txt. The name must be free, since both
        // mkfifo and QFile::link fail on an existing one.
        std::function<bool()> make;
    } cases[] = {
        {"named pipe", [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; }},
        {"link to another file", [&] { return QFile::link(path(QStringLiteral("other.txt")), file); }},
        {"link to a device", [&] { return QFile::link(QStringLiteral("/dev/zero"), file); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        platform::ScriptedAnswerer answers;
        QWidget *w = open();
        ASSERT_TRUE(w);
        button(w, "cmdSave")->click();
        // Loading may raise a message of its own, so the number is left open and the last message
        // is the one checked.
        ASSERT_FALSE(answers.asked().empty());
        EXPECT_EQ(answers.asked().back().title, QStringLiteral("Vondrel - Save Error"));
        EXPECT_TRUE(isOpen("frmDesiredChanges"));
        EXPECT_EQ(readFile(QStringLiteral("other.txt")), QByteArray("not a wish\r\n"));
        const QFileInfo fi(file);
        // isFile() follows links, so a link to other.txt would count as a plain file; isSymLink()
        // covers that case, and the pipe passes through the second half.
        EXPECT_TRUE(fi.isSymLink() || !fi.isFile());
        CloseChildForm(form(QStringLiteral("frmDesiredChanges")));
        // Removes the link itself, not what it points to, and frees the name for the next case.
        ASSERT_TRUE(QFile::remove(file));
    }
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/zero")).isSymLink() || !QFileInfo(QStringLiteral("/dev/zero")).isFile());
}

TEST_F(HelpWindowsTest, KnownIssuesReadOlderFilesAndAreBounded)
{
    // The literal is split after \x93 because the E that follows is a hex digit and would be taken
    // into the escape.
    writeFile(QStringLiteral("KnownIssues.txt"), "Caf\xe9 titles sort with \x93"
                                                 "E\x94\r\n");
    ShowIssues();
    EXPECT_EQ(items(child<QListWidget>(form(QStringLiteral("frmIssues")), "lstKnown")),
              QStringList{QString::fromUtf8("Café titles sort with “E”")});
    MainWindowArea()->closeAllSubWindows();

    // Each line is 9 + 1000 + 2 = 1011 bytes, and ten lines more than fit are written, so the file
    // is over the bound for certain.
    const QByteArray line = "an issue " + QByteArray(1000, 'x') + "\r\n";
    const QByteArray big = line.repeated(int(kLargestEntryFile / line.size()) + 10);
    writeFile(QStringLiteral("KnownIssues.txt"), big);
    platform::ScriptedAnswerer answers;
    ShowIssues();
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("only its beginning is shown")));
    // The most entries the bounded part can give: the whole lines that fit, plus one line cut off
    // at the bound.
    EXPECT_LE(child<QListWidget>(form(QStringLiteral("frmIssues")), "lstKnown")->count(), kLargestEntryFile / line.size() + 1);
    EXPECT_EQ(readFile(QStringLiteral("KnownIssues.txt")), big);
}

// --- tip of the day ---------------------------------------------------------------------

class TipTest : public AdminEnv {
protected:
    // The base set-up runs first, then the language is chosen; "xx" makes the tip window look for
    // the file that tips() writes. Both must be in place before a frmTip is constructed, because
    // the constructor loads the tips.
    void SetUp() override
    {
        AdminEnv::SetUp();
        G().CurrentLanguage = QStringLiteral("xx");
    }
    void tips(const QByteArray &content) { writeFile(QStringLiteral("lang/xx/tipofday.xx"), content); }
    static QString shown(frmTip &t) { return child<QLabel>(&t, "lblTipText")->text(); }
};

// Shown in place of a tip when there is no file for the language or no language is set; an empty
// file does not produce it.
const QString kNoTips = QStringLiteral("No tips found for the language specified.");

TEST_F(TipTest, DrawsTipsAtRandomFromTheLanguageFile)
{
    tips("First tip\r\n\r\nThird tip\r\n");
    frmTip t;
    EXPECT_EQ(t.windowTitle(), QStringLiteral("Tip of the Day"));
    EXPECT_EQ(child<QLabel>(&t, "Label1")->text(), QStringLiteral("Did you know..."));
    EXPECT_EQ(child<QPushButton>(&t, "cmdNextTip")->text(), QStringLiteral("&Next Tip"));
    EXPECT_EQ(child<QCheckBox>(&t, "chkLoadTipsAtStartup")->text(), QStringLiteral("&Show at Startup"));
    ASSERT_EQ(t.TipList, (QStringList{QStringLiteral("First tip"), QString(), QStringLiteral("Third tip")}));
    // Starts with the tip shown by the constructor, before any click.
    QSet<QString> seen{shown(t)};
    // If the three tips are drawn evenly, the chance that a given one is missing after 300 draws
    // is (2/3)^300, less than one in 10^50, so the check on the full set does not fail by bad
    // luck.
    for (int i = 0; i < 300; ++i) {
        child<QPushButton>(&t, "cmdNextTip")->click();
        ASSERT_GE(t.CurrentTip, 1);
        ASSERT_LE(t.CurrentTip, 3);
        // CurrentTip counts from 1 while TipList counts from 0, hence the subtraction.
        EXPECT_EQ(shown(t), t.TipList.at(t.CurrentTip - 1));
        seen.insert(shown(t));
    }
    // The blank line is a tip too and can be drawn.
    EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("First tip"), QString(), QStringLiteral("Third tip")}));
}

TEST_F(TipTest, FileEdgeCases)
{
    {
        // One line without a line end is still a tip, and with a single tip each draw must give
        // that one again.
        tips("The only tip");
        frmTip t;
        for (int i = 0; i < 5; ++i) {
            child<QPushButton>(&t, "cmdNextTip")->click();
            EXPECT_EQ(shown(t), QStringLiteral("The only tip"));
        }
    }
    {
        tips("");
        frmTip t;
        // An empty file counts as loaded, in contrast to an empty language below, where LoadTips
        // returns false.
        EXPECT_TRUE(t.LoadTips());
        EXPECT_EQ(shown(t), QString());  // no tips, and no message either
        child<QPushButton>(&t, "cmdNextTip")->click();
        EXPECT_EQ(shown(t), QString());
    }
    {
        G().CurrentLanguage = QStringLiteral("zz");  // no file for this language
        frmTip t;
        EXPECT_EQ(shown(t), kNoTips);
    }
    {
        G().CurrentLanguage.clear();
        frmTip t;
        EXPECT_EQ(shown(t), kNoTips);
        EXPECT_FALSE(t.LoadTips());
    }
    // None of these cases, the missing file included, may be logged as an error.
    EXPECT_FALSE(readFile(QStringLiteral("Log.dat")).contains("ERROR"));
}

TEST_F(TipTest, ARunawayTipLineIsCutToASaneLength)
{
    // The attack: a tip file of one 10 MB line.
    tips(QByteArray(10 * 1024 * 1024, 'T') + "\r\nShort tip\r\n");
    frmTip t;
    // The long line alone passes the read limit, so "Short tip" after it is never reached and the
    // list has one entry.
    ASSERT_EQ(t.TipList.size(), 1);  // nothing past the first megabyte is read
    // What was read of the line is then cut again, to 2000 characters, and that is what the label
    // shows.
    EXPECT_EQ(t.TipList.first(), QString(2000, QLatin1Char('T')));
    EXPECT_EQ(shown(t), t.TipList.first());
}

TEST_F(TipTest, ShowTipsIsKeptByTheCheckBox)
{
    tips("A tip\r\n");
    const struct {
        // The value in the settings before the window opens. Nonzero values and a missing one tick
        // the box and end as 1; 0 alone leaves it unticked.
        qint32 stored;  // -999: never written
        bool ticked;
        qint32 after;
    } cases[] = {{-999, true, 1}, {1, true, 1}, {-1, true, 1}, {0, false, 0}, {7, true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // For -999 the value is deleted instead of stored, so that the window meets a setting that
        // really is absent.
        if (c.stored != -999)
            setRegNumber("ShowTips", c.stored);
        else
            platform::SettingsStore::removeValue(QString(), QStringLiteral("ShowTips"));
        frmTip t;
        EXPECT_EQ(child<QCheckBox>(&t, "chkLoadTipsAtStartup")->isChecked(), c.ticked);
        // No click has happened yet: constructing the window already writes the cleaned-up value,
        // for instance 7 becomes 1.
        EXPECT_EQ(regNumber("ShowTips"), c.after);
    }
    // Every change is written at once, before the window closes.
    frmTip t;
    child<QCheckBox>(&t, "chkLoadTipsAtStartup")->setChecked(false);
    EXPECT_EQ(regNumber("ShowTips"), 0);
    child<QCheckBox>(&t, "chkLoadTipsAtStartup")->setChecked(true);
    EXPECT_EQ(regNumber("ShowTips"), 1);
    // Shown first, so that the check for it being hidden after OK means something.
    t.show();
    child<QPushButton>(&t, "cmdOK")->click();
    EXPECT_FALSE(t.isVisible());
    EXPECT_EQ(t.result(), QDialog::Accepted);
}

TEST_F(TipTest, DeliveredEnglishTipsAreThere)
{
    QStringList lines;
    ASSERT_TRUE(platform::readLines(platform::shareFolder() + QStringLiteral("/lang/en/tipofday.en"), lines));
    EXPECT_GE(lines.size(), 12);
    // The tip window draws blank lines as tips, so a blank line in the delivered file would now
    // and then show an empty window.
    for (const QString &l : lines)
        EXPECT_FALSE(l.trimmed().isEmpty());
    G().CurrentLanguage = QStringLiteral("en");
    frmTip t;
    EXPECT_TRUE(lines.contains(shown(t)));
}

// --- about ----------------------------------------------------------------------------

class AboutTest : public AdminEnv {
protected:
    void SetUp() override
    {
        AdminEnv::SetUp();
        // Set before a frmAbout is constructed, since the constructor fills the revision list; an
        // empty share folder leaves ChangeLog.txt in the test's own folder as the one source.
        qputenv("VONDREL_SHARE", emptyShare.path().toLocal8Bit());  // no delivered change log
    }
    void TearDown() override
    {
        // The variable belongs to the whole process, so leaving it set would point later tests,
        // such as those needing the delivered tips, at an empty folder.
        qunsetenv("VONDREL_SHARE");
        AdminEnv::TearDown();
    }
    // QTemporaryDir deletes its folder when destroyed; as a fixture member it lives until after
    // TearDown, so the variable never names a folder that is already gone.
    QTemporaryDir emptyShare;
};

// Takes the place of the browser or help viewer: QDesktopServices calls the slot by its name, so
// the class needs Q_OBJECT, and being defined in a .cpp file it needs the .moc include at the end.
class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST_F(AboutTest, ShowsVersionAndRevisions)
{
    {
        frmAbout a;
        EXPECT_EQ(items(child<QListWidget>(&a, "lstRevisions")), QStringList());  // no change log, no message
        EXPECT_EQ(a.windowTitle(), QStringLiteral("About..."));
        EXPECT_EQ(child<QPushButton>(&a, "cmdOk")->text(), QStringLiteral("OK"));
        EXPECT_EQ(child<QLabel>(&a, "lblVersion")->text(), frmAbout::versionText());
        // Three numbers without leading zeros: "0.1.2" matches, "0.01.2" does not.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$"))
                        .match(frmAbout::versionText())
                        .hasMatch());
        EXPECT_TRUE(child<QLabel>(&a, "lblCredit")->text().startsWith(
            QStringLiteral("This product is built with the Qt toolkit")));
    }
    // Blank lines are dropped and the indent is trimmed, but the two spaces inside "0.1.2  Newest"
    // stay. The last line has no line end and must still appear.
    writeFile(QStringLiteral("ChangeLog.txt"), "0.1.2  Newest\r\n\r\n   \r\n    0.1.1  Indented\n0.1.0  First");
    frmAbout a;
    EXPECT_EQ(items(child<QListWidget>(&a, "lstRevisions")),
              (QStringList{QStringLiteral("0.1.2  Newest"), QStringLiteral("0.1.1  Indented"), QStringLiteral("0.1.0  First")}));
}

TEST_F(AboutTest, LinksOpenTheMakersSitesAndClose)
{
    UrlRecorder rec;
    // From here until it is unset, https links go to rec and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &rec, "open");
    // The order matters: the checks after the loop expect the site's link at index 0 and the
    // forum's at index 1.
    for (const char *name : {"lblTHWWeb", "lblTHWForum"}) {
        frmAbout a;
        a.show();
        auto *link = child<QLabel>(&a, name);
        // The label's text is itself the host name, so it serves as the expected value for the
        // opened address.
        const QString host = link->text();
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_FALSE(a.isVisible());
        ASSERT_FALSE(rec.urls.isEmpty());
        EXPECT_EQ(rec.urls.last().host(), host);
        EXPECT_EQ(rec.urls.last().scheme(), QStringLiteral("https"));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(rec.urls.size(), 2);
    EXPECT_EQ(rec.urls[0].host(), frmAbout::kWebHost);
    EXPECT_EQ(rec.urls[1].host(), frmAbout::kForumHost);
}

TEST_F(AboutTest, EscapeAndEnterClose)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        frmAbout a;
        a.show();
        // The key goes to the list, not to the dialog, so this also shows that the list does not
        // keep Escape or Return for itself.
        QTest::keyClick(child(&a, "lstRevisions"), key);
        EXPECT_FALSE(a.isVisible());
    }
}

TEST_F(AboutTest, ShownModallyThroughTheDialogSeamAndFitsALargeFont)
{
    writeFile(QStringLiteral("ChangeLog.txt"), "0.1.0  First");
    // Runs the pushed function on the dialog instead of waiting for a user, so the modal call
    // below returns.
    platform::ScriptedDialogs dialogs;
    for (int size : {8, 20}) {
        SCOPED_TRACE(size);
        G().FontSize = size;
        // The checks have to run inside this function, while the dialog is laid out and its
        // widgets exist.
        dialogs.push([](QDialog &d) {
            auto *list = d.findChild<QListWidget *>(QStringLiteral("lstRevisions"));
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name).isEmpty());
            // The preset size is a lower limit; with the larger font the dialog may grow beyond
            // it.
            EXPECT_GE(d.width(), platform::twipsToPixels(5730, &d));
            EXPECT_GE(d.height(), platform::twipsToPixels(4455, &d));
            for (QWidget *c : d.findChildren<QWidget *>()) {
                // geometry() is relative to the parent, so it can be compared with the dialog's
                // own rectangle for direct children only; inner parts of the list and the like are
                // skipped.
                if (c->parentWidget() != &d)
                    continue;
                EXPECT_TRUE(d.rect().contains(c->geometry())) << c->objectName().toStdString();
                // A widget narrower than its minimum size hint would cut off its text at the large
                // font.
                EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
            }
            // The links stand left of OK, the site level with it, the forum below.
            auto *ok = d.findChild<QPushButton *>(QStringLiteral("cmdOk"));
            auto *web = d.findChild<QLabel *>(QStringLiteral("lblTHWWeb"));
            auto *forum = d.findChild<QLabel *>(QStringLiteral("lblTHWForum"));
            EXPECT_LE(web->geometry().right(), ok->x());
            EXPECT_EQ(web->geometry().right(), forum->geometry().right());
            EXPECT_GT(forum->y(), web->geometry().bottom());
            ok->click();
            return int(QDialog::Rejected);
        });
        ShowAboutModal();
    }
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].name, QStringLiteral("frmAbout"));
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("About..."));

    // The tip window goes the same way; closed by its title bar here.
    ShowTipModal();
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[2].name, QStringLiteral("frmTip"));
}

// --- run log viewer -----------------------------------------------------------------------

class RunLogTest : public AdminEnv {
protected:
    QPlainTextEdit *open()
    {
        ShowViewRunLog();
        return child<QPlainTextEdit>(form(QStringLiteral("frmViewRunLog")), "txt");
    }
};

TEST_F(RunLogTest, ShowsLogDatWithALineEndAfterEveryLine)
{
    writeFile(QStringLiteral("Log.dat"), "2024 March 01 10:00  INFO: Program Startup...\r\n2024 March 01 10:05  ERROR: last line");
    // The viewer adds a line end after the last line even though the file lacks one.
    QPlainTextEdit *txt = open();
    ASSERT_TRUE(txt);
    EXPECT_EQ(form(QStringLiteral("frmViewRunLog"))->windowTitle(), QStringLiteral("The Run Log"));
    EXPECT_TRUE(txt->isReadOnly());
    EXPECT_EQ(txt->toPlainText(),
              QStringLiteral("2024 March 01 10:00  INFO: Program Startup...\n2024 March 01 10:05  ERROR: last line\n"));
    MainWindowArea()->closeAllSubWindows();

    // An empty log must give empty text, not a single line end.
    writeFile(QStringLiteral("Log.dat"), "");
    txt = open();
    EXPECT_EQ(txt->toPlainText(), QString());
}

// The run log is appended to by older versions (in the old code page) and newer ones (UTF-8):
// each line reads in its own encoding.
TEST_F(RunLogTest, LinesOfOlderAndNewerVersionsEachKeepTheirLetters)
{
    // The first line is not valid UTF-8 and reads in the old page, the second is and reads as
    // UTF-8; both show the same word. Desired.txt works differently: there one such byte decides
    // for the whole file.
    writeFile(QStringLiteral("Log.dat"), "INFO: Caf\xe9 opened\r\nINFO: Caf\xc3\xa9 opened\r\n");
    QPlainTextEdit *txt = open();
    ASSERT_TRUE(txt);
    EXPECT_EQ(txt->toPlainText(), QString::fromUtf8("INFO: Café opened\nINFO: Café opened\n"));
}

TEST_F(RunLogTest, EscapeClosesItWhereverTheFocusIs)
{
    writeFile(QStringLiteral("Log.dat"), "one line\r\n");
    QPlainTextEdit *txt = open();
    ASSERT_TRUE(isOpen("frmViewRunLog"));
    // The key goes to the text box, which has the content, and must still reach the window; after
    // closing, the lookup by name gives null.
    QTest::keyClick(txt, Qt::Key_Escape);
    EXPECT_FALSE(isOpen("frmViewRunLog"));
    EXPECT_EQ(form(QStringLiteral("frmViewRunLog")), nullptr);
}

// --- what the working windows share --------------------------------------------------------

class SharedServicesTest : public AdminEnv {};

TEST_F(SharedServicesTest, WorkingWindowsHoldTheirMinimumSizeAndHelpTopicWhileOpen)
{
    UrlRecorder help;
    // Help opens as a file address through QDesktopServices, so this handler catches it and no
    // viewer starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &help, "open");
    writeFile(QStringLiteral("help.chm"), "help");
    // The help file is a real file and is named before the first F1, so a missing one cannot be
    // what a check below trips over.
    G().HelpFile = path(QStringLiteral("help.chm"));
    platform::ScriptedAnswerer answers;
    const struct {
        void (*show)();
        const char *name;
        double widthTwips, heightTwips;  // the window's minimum
        const char *control;  // F1 is pressed in it
        bool hasHelp;
    } windows[] = {
        {ShowOptions, "frmOptions", 6400, 3940, "lstOptions", true},
        {ShowDirectSQL, "frmDirectSQL", 5000, 1600, "txtSQL", true},
        {ShowIssues, "frmIssues", 6675, 4965, "lstKnown", true},
        {ShowDesiredChanges, "frmDesiredChanges", 7755, 4965, "txtChange", true},
        {ShowViewRunLog, "frmViewRunLog", 4800, 3600, "txt", true},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        w.show();
        QWidget *f = form(QString::fromLatin1(w.name));
        ASSERT_TRUE(f);
        QMdiSubWindow *frame = ChildWindowOf(f);
        ASSERT_TRUE(frame);
        // The minimum is set on the frame in the main area rather than on the form inside it, and
        // the twips are converted for that same frame.
        EXPECT_EQ(frame->minimumSize(), QSize(platform::twipsToPixels(w.widthTwips, frame),
                                              platform::twipsToPixels(w.heightTwips, frame)));

        // The count before the key press makes each row independent of the addresses recorded by
        // earlier rows.
        const qsizetype opened = help.urls.size();
        // Sent to a control inside the window, so F1 has to work from where the user is typing and
        // not just from the window itself.
        QTest::keyClick(child(f, w.control), Qt::Key_F1);
        EXPECT_EQ(help.urls.size(), opened + (w.hasHelp ? 1 : 0));

        CloseChildForm(f);
        EXPECT_FALSE(isOpen(w.name));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(answers.asked().empty());
}

TEST_F(SharedServicesTest, ShowingAnOpenWindowAgainOnlyBringsItForward)
{
    QMdiArea *area = MainWindowArea();
    ShowIssues();
    QMdiSubWindow *issues = ChildWindowOf(form(QStringLiteral("frmIssues")));
    ASSERT_TRUE(issues);
    EXPECT_EQ(issues->pos(), QPoint(0, 0));
    // Moves the window off its opening place, so that a later reset to (0, 0) would be noticed.
    issues->move(50, 40);
    ShowDirectSQL();  // goes where the area puts it; nothing else moves
    EXPECT_EQ(issues->pos(), QPoint(50, 40));
    EXPECT_EQ(area->activeSubWindow(), ChildWindowOf(form(QStringLiteral("frmDirectSQL"))));

    ShowDesiredChanges();
    QMdiSubWindow *desired = ChildWindowOf(form(QStringLiteral("frmDesiredChanges")));
    EXPECT_EQ(area->activeSubWindow(), desired);
    // Recorded after both windows are in place, so that showing the first one again can be checked
    // for moving either.
    const QPoint issuesAt = issues->pos();
    const QPoint desiredAt = desired->pos();
    ShowIssues();
    // The same frame pointer means that no second window was created.
    EXPECT_EQ(ChildWindowOf(form(QStringLiteral("frmIssues"))), issues);
    EXPECT_EQ(area->activeSubWindow(), issues);
    EXPECT_EQ(issues->pos(), issuesAt);
    EXPECT_EQ(desired->pos(), desiredAt);
}

TEST_F(SharedServicesTest, WindowsTakeTheUserFontAndSizeTheirButtons)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // Taken from the installed families, so the name is one the system knows. Font and size must
    // be set before the windows are made.
    G().FontName = families.last();
    G().FontSize = 12;
    G().CurrentLanguage = QStringLiteral("xx");
    ShowOptions();
    ShowIssues();
    ShowDesiredChanges();
    frmAbout about;
    frmTip tip;
    // The casts give the list one element type, which its deduction needs; the two dialogs are
    // local objects, while the other three are looked up in the main area.
    for (QWidget *w : {form(QStringLiteral("frmOptions")), form(QStringLiteral("frmIssues")),
                       form(QStringLiteral("frmDesiredChanges")), static_cast<QWidget *>(&about),
                       static_cast<QWidget *>(&tip)}) {
        ASSERT_TRUE(w);
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->font().family(), G().FontName);
        EXPECT_EQ(w->font().pointSize(), 12);
        // No caption is smaller than the smallest preset size (Add and Remove).
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            // At 1440 twips to the inch and 96 dots per inch, 900 by 281.25 twips come to 60 by
            // 18.75 pixels. The check is on minimum sizes, so it holds whatever the layout does
            // with the buttons.
            EXPECT_GE(b->minimumWidth(), platform::twipsToPixels(900, b)) << b->objectName().toStdString();
            EXPECT_GE(b->minimumHeight(), platform::twipsToPixels(281.25, b)) << b->objectName().toStdString();
        }
    }
}

} // namespace

#include "test_help_windows.moc"
