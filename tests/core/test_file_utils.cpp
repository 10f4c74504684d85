/*
 * Runs lookups, copies, moves, renames and deletions on real files in the test's home folder, and
 * checks both the result code and what is left on disk. CDirStruct looks up one entry name in a
 * given folder, while CFileFunctions takes whole paths, a box title and FOF flags. Its calls give
 * 0 for success or a FileOp code for the reason nothing was done. A ScriptedAnswerer stands in for
 * the user: answers are pushed before the call that asks, and asked() records the boxes shown.
 */
#include "core/FileUtils.h"
#include "platform/MessageBox.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

namespace {

class FileUtilsTest : public vntest::Env {
protected:
    // The flags the record editor copies covers with: silent, no questions, files only.
    static constexpr qint32 kCoverFlags = 660;
};

} // namespace

// The files are written in one case and looked up in another, so these checks also hold on a file
// system that tells case apart.
TEST_F(FileUtilsTest, FindingIgnoresCaseAndTakesNamesLiterally)
{
    writeFile(QStringLiteral("Reports/report.xml"), "x");
    writeFile(QStringLiteral("Data"), "a file");
    writeFile(QStringLiteral("a.jpg"), "j");
    const CDirStruct d;
    const QString h = home();
    EXPECT_TRUE(d.DirectoryExists(QStringLiteral("reports"), h));
    // A trailing slash on the folder makes no difference.
    EXPECT_TRUE(d.DirectoryExists(QStringLiteral("REPORTS"), h + QLatin1Char('/')));
    EXPECT_TRUE(d.FileExists(QStringLiteral("reports"), h));  // a folder counts as an entry
    EXPECT_TRUE(d.FileExists(QStringLiteral("A.JPG"), h));
    EXPECT_TRUE(d.FileExists(QStringLiteral("REPORT.xml"), path(QStringLiteral("Reports"))));
    EXPECT_FALSE(d.DirectoryExists(QStringLiteral("Data"), h));  // a file is no folder
    // a.jpg would match each of these three patterns, so a false result shows that wildcards are
    // not expanded.
    EXPECT_FALSE(d.FileExists(QStringLiteral("*.jpg"), h));
    EXPECT_FALSE(d.FileExists(QStringLiteral("?.jpg"), h));
    EXPECT_FALSE(d.FileExists(QStringLiteral("*"), h));
    EXPECT_FALSE(d.FileExists(QStringLiteral("report.xml"), h));  // only directly in the folder
    // The path leads to a real file, but a name with a separator in it is not an entry of the
    // folder.
    EXPECT_FALSE(d.FileExists(QStringLiteral("Reports/report.xml"), h));
    EXPECT_FALSE(d.FileExists(QStringLiteral(".."), path(QStringLiteral("Reports"))));
    EXPECT_FALSE(d.FileExists(QString(), h));
    // A folder that does not exist gives a plain false.
    EXPECT_FALSE(d.FileExists(QStringLiteral("a.jpg"), path(QStringLiteral("missing"))));
}

TEST_F(FileUtilsTest, DirectoryExistsCreatesOnRequest)
{
    writeFile(QStringLiteral("Data"), "a file");
    const CDirStruct d;
    // Without the third argument the call only looks; the next check makes sure that nothing was
    // created.
    EXPECT_FALSE(d.DirectoryExists(QStringLiteral("pictures"), home()));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("pictures"))));
    EXPECT_TRUE(d.DirectoryExists(QStringLiteral("pictures"), home(), true));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("pictures"))).isDir());
    // A file in the way: creation fails and the file is left alone.
    EXPECT_FALSE(d.DirectoryExists(QStringLiteral("Data"), home(), true));
    EXPECT_EQ(readFile(QStringLiteral("Data")), QByteArray("a file"));
    // Only one level is made.
    EXPECT_FALSE(d.DirectoryExists(QStringLiteral("x"), path(QStringLiteral("no/such")), true));
    // The missing parent is not made either, so a caller who needs a deeper path must create it
    // level by level.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no"))));
}

TEST_F(FileUtilsTest, CopyOverwritesAndCreatesTheTargetFolder)
{
    // No answer is pushed: the empty asked() lists below prove that these flags suppress the
    // questions about overwriting and making folders.
    platform::ScriptedAnswerer answers;
    writeFile(QStringLiteral("in/cover.jpg"), "new picture");
    writeFile(QStringLiteral("pictures/tid7_f.jpg"), "old picture");
    CFileFunctions f;
    const QString src = path(QStringLiteral("in/cover.jpg"));

    EXPECT_EQ(f.CopyFile(src, path(QStringLiteral("pictures/tid7_f.jpg")), QString(), kCoverFlags), 0);
    EXPECT_EQ(readFile(QStringLiteral("pictures/tid7_f.jpg")), QByteArray("new picture"));
    // Neither new nor new/deeper exists, so unlike DirectoryExists the copy makes all the missing
    // levels.
    EXPECT_EQ(f.CopyFile(src, path(QStringLiteral("new/deeper/tid8_f.jpg")), QString(), kCoverFlags), 0);
    EXPECT_EQ(readFile(QStringLiteral("new/deeper/tid8_f.jpg")), QByteArray("new picture"));
    // Into an existing folder under the source's own name.
    EXPECT_EQ(f.CopyFile(src, path(QStringLiteral("pictures")), QString(), kCoverFlags), 0);
    EXPECT_EQ(readFile(QStringLiteral("pictures/cover.jpg")), QByteArray("new picture"));
    EXPECT_EQ(readFile(QStringLiteral("in/cover.jpg")), QByteArray("new picture"));
    EXPECT_TRUE(answers.asked().empty());

    // Nothing to do: success without touching anything.
    EXPECT_EQ(f.CopyFile(src, QString(), QString(), kCoverFlags), 0);
    EXPECT_EQ(f.CopyFile(QString(), path(QStringLiteral("x.jpg")), QString(), kCoverFlags), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.jpg"))));
    EXPECT_TRUE(answers.asked().empty());
}

TEST_F(FileUtilsTest, CopyOntoItselfKeepsTheFile)
{
    platform::ScriptedAnswerer answers;
    writeFile(QStringLiteral("pictures/tid7_f.jpg"), "the only copy");
    CFileFunctions f;
    const QString p = path(QStringLiteral("pictures/tid7_f.jpg"));
    // The target is the same file spelled another way, so comparing the two strings would miss it,
    // and opening it for writing could empty the only copy.
    EXPECT_EQ(f.CopyFile(p, path(QStringLiteral("pictures/../pictures/tid7_f.jpg")), QString(), kCoverFlags),
              FileOpSameFile);
    EXPECT_EQ(readFile(QStringLiteral("pictures/tid7_f.jpg")), QByteArray("the only copy"));
    // The cover flags silence questions but not errors, so one box appears. Its title is the
    // default one because the title passed is empty.
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Copying..."));
    // With errors kept quiet only the result tells.
    answers.clear();
    EXPECT_EQ(f.CopyFile(p, p, QStringLiteral("Covers"), kCoverFlags | FOF_NOERRORUI), FileOpSameFile);
    EXPECT_TRUE(answers.asked().empty());
}

TEST_F(FileUtilsTest, QuestionsWithoutTheirFlags)
{
    platform::ScriptedAnswerer answers;
    writeFile(QStringLiteral("a.txt"), "A");
    writeFile(QStringLiteral("b.txt"), "B");
    CFileFunctions f;
    const QString a = path(QStringLiteral("a.txt")), b = path(QStringLiteral("b.txt"));

    // Flags of 0 leave all questions on. The three answers in this test go to overwriting,
    // overwriting again and making the folder sub, in that order.
    answers.push(platform::MsgAnswer::No);
    EXPECT_EQ(f.CopyFile(a, b, QString(), 0), FileOpCancelled);
    EXPECT_EQ(readFile(QStringLiteral("b.txt")), QByteArray("B"));
    answers.push(platform::MsgAnswer::Yes);
    EXPECT_EQ(f.CopyFile(a, b, QString(), 0), 0);
    EXPECT_EQ(readFile(QStringLiteral("b.txt")), QByteArray("A"));

    answers.push(platform::MsgAnswer::No);
    EXPECT_EQ(f.CopyFile(a, path(QStringLiteral("sub/a.txt")), QString(), 0), FileOpCancelled);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("sub"))));
    ASSERT_EQ(answers.asked().size(), 3u);
    // Index 2 is the folder question, as the two overwrite questions came first.
    EXPECT_EQ(answers.asked()[2].buttons, platform::MsgButtons::YesNo);

    // A missing source is reported, and nothing is created.
    answers.clear();
    EXPECT_EQ(f.CopyFile(path(QStringLiteral("gone.jpg")), path(QStringLiteral("c/d.jpg")), QString(), 660),
              FileOpSourceMissing);
    // The target's folder c must not be left behind when there is nothing to copy.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("c"))));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].icon, platform::MsgIcon::Critical);
}

TEST_F(FileUtilsTest, MoveRenameDelete)
{
    platform::ScriptedAnswerer answers;
    writeFile(QStringLiteral("a.txt"), "A");
    writeFile(QStringLiteral("b.txt"), "B");
    writeFile(QStringLiteral("dir/inner.txt"), "I");
    CFileFunctions f;
    const qint32 quiet = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

    // A rename never replaces an existing file, even with confirmations off; the move onto
    // dir/c.txt below does.
    EXPECT_EQ(f.RenameFile(path(QStringLiteral("a.txt")), path(QStringLiteral("b.txt")), QString(), quiet),
              FileOpTargetExists);
    EXPECT_EQ(readFile(QStringLiteral("b.txt")), QByteArray("B"));
    EXPECT_EQ(f.RenameFile(path(QStringLiteral("a.txt")), path(QStringLiteral("c.txt")), QString(), quiet), 0);
    EXPECT_EQ(readFile(QStringLiteral("c.txt")), QByteArray("A"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.txt"))));

    // The target is an existing folder, so the file keeps its name inside it.
    EXPECT_EQ(f.MoveFile(path(QStringLiteral("c.txt")), path(QStringLiteral("dir")), QString(), quiet), 0);
    EXPECT_EQ(readFile(QStringLiteral("dir/c.txt")), QByteArray("A"));
    EXPECT_EQ(f.MoveFile(path(QStringLiteral("b.txt")), path(QStringLiteral("dir/c.txt")), QString(), quiet), 0);
    EXPECT_EQ(readFile(QStringLiteral("dir/c.txt")), QByteArray("B"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("b.txt"))));

    // copy does not exist yet, so it becomes the copy of dir itself: inner.txt lands in
    // copy/inner.txt, not in copy/dir/inner.txt.
    EXPECT_EQ(f.CopyFile(path(QStringLiteral("dir")), path(QStringLiteral("copy")), QString(), quiet), 0);
    EXPECT_EQ(readFile(QStringLiteral("copy/inner.txt")), QByteArray("I"));

    answers.push(platform::MsgAnswer::No);
    EXPECT_EQ(f.DeleteFile(path(QStringLiteral("dir")), QString(), 0), FileOpCancelled);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("dir/inner.txt"))));
    // One box in the whole test: the calls before this deletion ran with the quiet flags.
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Deleting..."));
    // The folder still holds files and goes with its contents; deleting it again is then an error,
    // not a success.
    EXPECT_EQ(f.DeleteFile(path(QStringLiteral("dir")), QString(), quiet), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dir"))));
    EXPECT_EQ(f.DeleteFile(path(QStringLiteral("dir")), QString(), quiet), FileOpSourceMissing);
}
