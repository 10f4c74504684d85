// The start-up data check: empty running times become "0:00".
#include "catalog/ValidateData.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "platform/MessageBox.h"
#include "tests/support/MovieTableFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the start-up check on catalogues in different states and looks at the running times left in
// the table, the message boxes asked for and the text in Log.dat. A ScriptedAnswerer records the
// boxes, so it is created before the check runs. The read-only case rests on file permissions,
// which do not bind root. Under root the program therefore starts itself again as another user,
// runs only the subprocess test, and passes it the catalogue's path in the environment variable
// named here.
const char kChildCatalogue[] = "VN_READONLY_VALIDATE";

// The check of a catalogue this user may not write to: logged, no incident box, nothing
// changed. Run by the parent in its own process, or as "nobody" when the parent is root.
void CheckReadOnlyCatalogue(const QString &file, const QString &logFile)
{
    platform::ScriptedAnswerer answers;
    VerifyData(file);
    EXPECT_EQ(answers.texts(), QStringList{});
    QFile log(logFile);
    // A failing ASSERT leaves only this function, so the calling test still goes on to restore the
    // folder's permissions.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logFile.toStdString();
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("WARNING: CValidateData::ValidateData:The start-up check of the "
                                               "catalogue's running times was not made: the catalogue cannot be written")))
        << logged.toStdString();
    // A failed repair is logged with ERROR and shown in a box, so that word would mean the
    // read-only case had been taken for an incident.
    EXPECT_FALSE(logged.contains(QStringLiteral("ERROR"))) << logged.toStdString();
}

// Run by ReadOnlyCatalogue below as another user when the tests run as root (for whom every
// file is writable); skipped when run alone.
TEST(SubprocessOnlyReadOnlyCatalogue, IsLoggedNotShown)
{
    const QString file = qEnvironmentVariable(kChildCatalogue);
    // An unset variable reads as empty text, which is how an ordinary run of all tests passes over
    // this one.
    if (file.isEmpty())
        GTEST_SKIP() << "only run by ReadOnlyCatalogue";
    // access() returns 0 when writing is allowed. With a writable file the check would simply
    // repair it and the read-only case would not be tested.
    ASSERT_NE(::access(QFile::encodeName(file).constData(), W_OK), 0) << "the catalogue must be read-only for this user";
    const QString log = qEnvironmentVariable("VONDREL_HOME") + QStringLiteral("/Log.dat");
    CheckReadOnlyCatalogue(file, log);
}

class ValidateDataTest : public vntest::MovieTableTest {
protected:
    QStringList runningTimes()
    {
        // Reads whichever file CatalogConnectString names at the moment, so a test can point it at
        // another copy first.
        DbConnection c(G().CatalogConnectString, DbOpenMode::ReadOnly);
        QSqlQuery q(c.db());
        q.exec(QStringLiteral("SELECT RunningTime FROM Vondrel ORDER BY ID"));
        QStringList out;
        // The marker keeps a Null apart from an empty text, which toString() would make look the
        // same.
        while (q.next())
            out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
        return out;
    }
};

TEST_F(ValidateDataTest, VerifyDataRepairsEmptyRunningTimesOnly)
{
    makeCatalogue();
    // The first four, Null, "0", ":00" and the empty text, become "0:00". The rest stay as they
    // are, so the match is on the exact text: " 0" is not trimmed and "00:00" is not read as a
    // zero time.
    const QVariant times[] = {QVariant(QMetaType(QMetaType::QString)),
                              QStringLiteral("0"),
                              QStringLiteral(":00"),
                              QString(""),
                              QStringLiteral("00:00"),
                              QStringLiteral("0:0"),
                              QStringLiteral(" 0"),
                              QStringLiteral("1:45")};
    for (const QVariant &t : times)
        exec(QStringLiteral("INSERT INTO Vondrel (Title, RunningTime, Status) VALUES ('t', ?, 1)"), {t});
    platform::ScriptedAnswerer answers;
    VerifyData(CatalogFilePath());
    EXPECT_EQ(runningTimes(), (QStringList{"0:00", "0:00", "0:00", "0:00", "00:00", "0:0", " 0", "1:45"}));
    EXPECT_TRUE(answers.asked().empty());
    // Both the check and runningTimes() must have closed their connections by now.
    EXPECT_EQ(DbConnection::openCount(), 0);
}

TEST_F(ValidateDataTest, VerifyDataWithoutCatalogueDoesNothing)
{
    platform::ScriptedAnswerer answers;
    int structureChecks = 0;
    // The callback holds a reference to a local variable, so it has to be taken out again before
    // the test returns.
    SetStructureCheck([&] { ++structureChecks; });
    VerifyData(CatalogFilePath());
    // SQLite creates a missing file when it is opened for writing in the usual way, so the check
    // must not leave an empty catalogue behind.
    EXPECT_FALSE(QFileInfo::exists(CatalogFilePath()));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Log.dat"))));
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_EQ(structureChecks, 0);  // only asked for explicitly

    CValidateData v(CatalogFilePath());
    EXPECT_FALSE(v.isOpen());
    // The structure check runs when asked for, even though no catalogue is open.
    v.ValidateData(true);
    EXPECT_EQ(structureChecks, 1);
    SetStructureCheck({});
}

TEST_F(ValidateDataTest, VerifyDataFailureIsLoggedAndShown)
{
    makeCatalogue();
    // Without the table the file is still a valid database, so it opens and the failure comes only
    // at the repair.
    exec(QStringLiteral("DROP TABLE Vondrel"));
    platform::ScriptedAnswerer answers;
    VerifyData(CatalogFilePath());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Logged Incident Report"));
    // Only the start is compared, since the text goes on with the cause of the failure.
    EXPECT_TRUE(answers.asked()[0].text.startsWith(
        QStringLiteral("ERROR: CValidateData::ValidateData:The start-up check of the catalogue could not repair its "
                       "empty running times: ")))
        << answers.asked()[0].text.toStdString();
    EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("Log.dat"))).contains(QStringLiteral("CValidateData::ValidateData:")));

    // A file that is not a catalogue is logged at opening, without a message box.
    answers.clear();
    QFile::remove(CatalogFilePath());
    writeFile(QStringLiteral("Vondrel.mdb"), "Standard Jet DB, not SQLite");
    VerifyData(CatalogFilePath());
    EXPECT_TRUE(answers.asked().empty());
    // The log may still hold the lines of the first failure, so this looks for a different source
    // name, the one used at opening.
    EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("Log.dat"))).contains(QStringLiteral("CValidateData::Class_Initialize:")));
}

// A catalogue in a folder nobody may write to: the start-up has said so once; its check is
// logged, not shown as an incident, and changes nothing.
TEST_F(ValidateDataTest, AReadOnlyCatalogueIsLoggedNotShown)
{
    makeCatalogue();
    // A writable catalogue would have this "0" turned into "0:00", so finding it unchanged at the
    // end shows that nothing was written.
    exec(QStringLiteral("INSERT INTO Vondrel (Title, RunningTime, Status) VALUES ('t', '0', 1)"));
    // With a write-ahead log, recent rows can sit in a second file that the copy below would miss.
    // Rollback journal mode puts everything into the one file.
    exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    const QString folder = path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Vondrel.mdb");
    ASSERT_TRUE(QFile::copy(CatalogFilePath(), file));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    // SQLite creates its journal beside the database, so the folder is closed to writing as well
    // as the file.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    if (::geteuid() != 0) {
        CheckReadOnlyCatalogue(file, path(QStringLiteral("Log.dat")));
    } else {
        // Root writes anywhere: the check is made by this program run again as "nobody",
        // with a run log of its own.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        // GTEST_SKIP returns from the test at once, so the folder's permissions are restored here
        // and not at the end.
        if (setpriv.isEmpty()) {
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            GTEST_SKIP() << "setpriv is needed to run as another user";
        }
        const QString logs = path(QStringLiteral("logs"));
        ASSERT_TRUE(QDir().mkpath(logs));
        // The other user has to pass through the parent folders to reach the catalogue, and needs
        // write access only where its log goes.
        for (const QString &f : {QFileInfo(home()).absolutePath(), home(), logs})
            ::chmod(QFile::encodeName(f).constData(), f == logs ? 0777 : 0755);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildCatalogue), file);
        env.insert(QStringLiteral("VONDREL_HOME"), logs);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Dropping the extra groups matters too, as the child would otherwise keep those of root.
        child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                              QCoreApplication::applicationFilePath(),
                              QStringLiteral("--gtest_filter=SubprocessOnlyReadOnlyCatalogue.IsLoggedNotShown")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A skipped test also ends with exit code 0, so the count of passed tests is what shows
        // that the check really ran.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // runningTimes() must read the read-only copy, not the catalogue it was made from.
    G().CatalogConnectString = file;
    EXPECT_EQ(runningTimes(), QStringList{QStringLiteral("0")});
}

} // namespace
