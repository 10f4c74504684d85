// Start-up with the real builder: an empty application folder gets the full catalogue, the
// user is asked to look at the default entries, and a second start creates nothing.
#include "catalog/CoverNames.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/Registry.h"
#include "app/Startup.h"
#include "app/frmSplash.h"
#include "platform/MessageBox.h"
#include "tests/catalog_builder/BuilderFixture.h"
#include "tests/catalog_builder/FullDisk.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSqlDatabase>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include <unistd.h>

namespace {

class StartupWithBuilder : public BuilderTest {
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        QDir::setCurrent(QDir::tempPath());
        // Everything but the builder is replaced; the windows have tests of their own.
        StartupSteps &s = Steps();
        s.verifyData = [] {};
        s.enableMenus = [] {};
        s.applySecurity = [] {};
        s.showMainWindow = [] {};
        s.processLogin = [](bool) {
            G().LoggedIn = true;
            G().PermissionLevel = kLevelAdmin;
        };
        s.movieCounts = [] {};
        s.showListEditor = [this] { ++listEditorShown; };
        s.showTipWindow = [] {};
        s.setShowTipsCheck = [](bool) {};
        s.limitLogFile = [] {};
    }
    void TearDown() override
    {
        ResetStartupSteps();
        if (SplashExists())
            Splash()->close();
        BuilderTest::TearDown();
    }
    int listEditorShown = 0;
};

} // namespace

TEST_F(StartupWithBuilder, EmptyFolderGetsTheFullCatalogueOnce)
{
    ASSERT_FALSE(QFileInfo::exists(mdb()));
    {
        platform::ScriptedAnswerer answers;
        Main({});
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Tables were created. Please make any changes to the default entries")});
        EXPECT_EQ(listEditorShown, 1);
    }
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT IN ('sqlite_sequence', 'vndbver', 'ChangeCounter', 'StatusCounts')")).toInt(), 25);
    EXPECT_EQ(value(QStringLiteral("SELECT Version FROM vndbver")), QVariant(QStringLiteral("1.0")));
    EXPECT_EQ(value(QStringLiteral("SELECT (SELECT count(*) FROM EncodingList) + (SELECT count(*) FROM EncodingCountryList) + "
                                   "(SELECT count(*) FROM SideList) + (SELECT count(*) FROM LayerList) + (SELECT count(*) FROM StudioList) + "
                                   "(SELECT count(*) FROM GenreList) + (SELECT count(*) FROM PresentationList) + "
                                   "(SELECT count(*) FROM MovieTypeList) + (SELECT count(*) FROM OwnerList) + (SELECT count(*) FROM FormatList) + "
                                   "(SELECT count(*) FROM EditionList) + (SELECT count(*) FROM LanguageList) + (SELECT count(*) FROM RatingList) + "
                                   "(SELECT count(*) FROM SoundList) + (SELECT count(*) FROM PeoplePositionList)")).toInt(), 335);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT id FROM pragma_foreign_key_list('Vondrel') UNION ALL "
                                   "SELECT DISTINCT id FROM pragma_foreign_key_list('EncodingCountryList') UNION ALL "
                                   "SELECT DISTINCT id FROM pragma_foreign_key_list('PeopleList'))")).toInt(), 15);
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();

    platform::ScriptedAnswerer again;
    Main({});
    EXPECT_TRUE(again.asked().empty());
    EXPECT_EQ(listEditorShown, 1);
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
}

TEST_F(StartupWithBuilder, ABuilderFailureDoesNotStopTheStartUp)
{
    writeFile(QStringLiteral("Vondrel.mdb"), QByteArray("not a database at all") + QByteArray(1024, 'x'));
    // A failure that the check of the file does not foresee.
    Steps().checkCatalogue = [] { return QString(); };
    bool loginDecided = false;
    Steps().processLogin = [&](bool) { loginDecided = true; G().LoggedIn = true; G().PermissionLevel = kLevelAdmin; };
    platform::ScriptedAnswerer answers;
    Main({});
    EXPECT_TRUE(loginDecided);
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_EQ(listEditorShown, 0);
    EXPECT_FALSE(logLines(QStringLiteral("ERROR: CFormat::CreateDBStruct:")).isEmpty());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR: Main()")).isEmpty());
}

namespace {

// A database of another program, made without any of our helpers.
void makeForeignDatabase(const QString &file, qint32 applicationId, bool withVersionTable)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("another-program"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Vondrel (Key INTEGER PRIMARY KEY, Colour TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Security (Who TEXT, Secret BLOB)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Vondrel (Colour) VALUES ('red'), ('green')")));
        if (withVersionTable) {
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE vndbver (Version TEXT)")));
        }
        if (applicationId) {
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA application_id = %1").arg(applicationId)));
        }
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("another-program"));
}

QByteArray fingerprint(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST_F(StartupWithBuilder, AFileOfAnotherProgramIsNeverChangedAndNamedOnce)
{
    // The real login decision: it must not blame the user list for what the file is.
    Steps().processLogin = [](bool fromStartup) { ProcessLogin(fromStartup); };
    for (const qint32 id : {0, 0x12345678}) {
        SCOPED_TRACE(id);
        QFile::remove(mdb());
        makeForeignDatabase(mdb(), id, id != 0);
        const QByteArray before = fingerprint(mdb());
        platform::ScriptedAnswerer answers;
        Main({});
        EXPECT_EQ(fingerprint(mdb()), before);
        for (const char *side : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(mdb() + QLatin1String(side))) << side;
        ASSERT_EQ(answers.asked().size(), 1u) << answers.texts().join('\n').toStdString();
        const QString said = answers.asked()[0].text;
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(mdb()))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("not a Vondrel catalogue: it is a database of another program"))) << said.toStdString();
        EXPECT_FALSE(G().LoggedIn);
        EXPECT_TRUE(logLines(QStringLiteral("list of users")).isEmpty());
        EXPECT_TRUE(logLines(QStringLiteral("ERROR: CFormat")).isEmpty()) << logLines().join('\n').toStdString();
    }
    // Whatever else opens it for writing is refused as well.
    DbConnection writer(mdb(), DbOpenMode::ReadWrite, QStringLiteral("test"));
    EXPECT_FALSE(writer.isOpen());
    EXPECT_TRUE(writer.isForeign());
}

TEST_F(StartupWithBuilder, AnEmptyFileOrAnOlderCatalogueOfOursIsUsedAndMarked)
{
    const auto mark = [this] { return value(QStringLiteral("PRAGMA application_id")).toInt(); };
    writeFile(QStringLiteral("Vondrel.mdb"), QByteArray());
    {
        platform::ScriptedAnswerer answers;
        Main({});
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Tables were created. Please make any changes to the default entries")});
    }
    EXPECT_EQ(mark(), kCatalogApplicationId);

    // A catalogue made before the mark existed: the version table says it is ours.
    run(QStringLiteral("PRAGMA application_id = 0"));
    ASSERT_EQ(mark(), 0);
    platform::ScriptedAnswerer answers;
    Main({});
    EXPECT_TRUE(answers.asked().empty()) << answers.texts().join('\n').toStdString();
    EXPECT_EQ(mark(), kCatalogApplicationId);
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
}

TEST_F(StartupWithBuilder, DamagedOrOldOrUnreadableCataloguesGetOneClearMessage)
{
    // A whole catalogue to damage.
    ASSERT_TRUE(startBuilder());
    QFile f(mdb());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    ASSERT_GT(whole.size(), 8192);
    QByteArray jet(4096, '\0');
    jet.replace(4, 15, "Standard Jet DB");

    Steps().processLogin = [](bool fromStartup) { ProcessLogin(fromStartup); };
    SaveRegSetting(QStringLiteral("Login"), QString(), 1, QString(), SettingKind::Number);
    const struct {
        const char *name;
        QByteArray content;
        const char *says;
    } cases[] = {
        {"cut in half", whole.left(whole.size() / 2), "is damaged: it is shorter than it should be"},
        {"cut in the header", whole.left(40), "is damaged: it was cut off"},
        {"old Access file", jet, "it is an Access (Jet) database"},
        {"no database", QByteArray("just some text\r\n"), "not an SQLite 3 database"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("Log.dat")));
        writeFile(QStringLiteral("Vondrel.mdb"), c.content);
        platform::ScriptedAnswerer answers;
        Main({});
        ASSERT_EQ(answers.asked().size(), 1u) << answers.texts().join('\n').toStdString();
        const platform::MsgRequest &m = answers.asked()[0];
        EXPECT_EQ(m.title, QStringLiteral("Vondrel - Catalogue"));
        EXPECT_TRUE(m.text.contains(QLatin1Char('"') + QDir::toNativeSeparators(mdb()) + QLatin1Char('"'))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QLatin1String(c.says))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QLatin1String("start Vondrel again"))) << m.text.toStdString();
        EXPECT_TRUE(logLines(QStringLiteral("list of users")).isEmpty());
        EXPECT_FALSE(G().LoggedIn);
        // The file is left as it was.
        EXPECT_EQ(readFile(QStringLiteral("Vondrel.mdb")), c.content);
    }

    if (::geteuid() != 0) {  // the superuser reads every file
        writeFile(QStringLiteral("Vondrel.mdb"), whole);
        QFile::setPermissions(mdb(), QFileDevice::WriteOwner);
        platform::ScriptedAnswerer answers;
        Main({});
        QFile::setPermissions(mdb(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(answers.asked()[0].text.contains(QLatin1String("cannot be read"))) << answers.asked()[0].text.toStdString();
    }
}

// The attack: a catalogue with the journal of an unfinished store (the program was killed),
// on a full disk, was called "not a Vondrel catalogue" again and again. The journal is played
// back where it can be; where it cannot, the real cause is named once.
TEST_F(StartupWithBuilder, AJournalLeftBehindIsPlayedBackOrItsRealObstacleNamedOnce)
{
    ASSERT_TRUE(startBuilder());
    run(QStringLiteral("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 3000) "
                       "INSERT INTO Vondrel (ID, Title) SELECT v, 'Movie number ' || v FROM n"));
    // A copy in the middle of a store that spilled into the file: with its journal, it is hot.
    const QString src = path(QStringLiteral("src.mdb"));
    ASSERT_TRUE(QFile::copy(mdb(), src));
    QByteArray hot, journal;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killed"));
        db.setDatabaseName(src);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA cache_size=5")));
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE Vondrel SET Title = 'half-stored ' || Title")));
        hot = readFile(QStringLiteral("src.mdb"));
        journal = readFile(QStringLiteral("src.mdb-journal"));
        ASSERT_FALSE(journal.isEmpty());
        q.exec(QStringLiteral("ROLLBACK"));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("killed"));
    Steps().processLogin = [](bool fromStartup) { ProcessLogin(fromStartup); };
    SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), SettingKind::Number);
    const auto leaveKilled = [&] {
        for (const char *side : {"-wal", "-shm"})
            QFile::remove(mdb() + QLatin1String(side));
        writeFile(QStringLiteral("Vondrel.mdb"), hot);
        writeFile(QStringLiteral("Vondrel.mdb-journal"), journal);
    };

    {
        SCOPED_TRACE("full disk");
        leaveKilled();
        QFile::remove(path(QStringLiteral("Log.dat")));
        platform::ScriptedAnswerer answers;
        {
            FullDisk disk(0, {QByteArrayLiteral("Vondrel.mdb")});
            Main({});
        }
        ASSERT_EQ(answers.asked().size(), 1u) << answers.texts().join('\n').toStdString();
        EXPECT_TRUE(answers.asked()[0].text.contains(QStringLiteral("the disk it is on is full"))) << answers.texts().join('\n').toStdString();
        EXPECT_TRUE(logLines(QStringLiteral("not a Vondrel catalogue")).isEmpty()) << logLines().join('\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(mdb() + QStringLiteral("-journal")));
    }
    {
        SCOPED_TRACE("room again");
        leaveKilled();
        platform::ScriptedAnswerer answers;
        Main({});
        EXPECT_TRUE(answers.asked().empty()) << answers.texts().join('\n').toStdString();
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel WHERE Title LIKE 'half-stored%'")).toInt(), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 3000);
        EXPECT_EQ(value(QStringLiteral("PRAGMA quick_check")), QVariant(QStringLiteral("ok")));
    }
}

namespace {

// The picture folder's file names.
QStringList pictureFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

// The attack: stores of the record editor killed between their steps left their pictures
// behind for good (each killed store up to two of 64 MB), or lost a committed cover. The next
// start finishes each: a copy that never had a cover's name goes, one that had takes its place
// in the picture folder (whether its store was committed or not: when in doubt it is kept).
// Nothing else in the picture folder is touched, named by a row or not.
TEST_F(StartupWithBuilder, KilledStoresAreFinishedAtTheNextStart)
{
    ASSERT_TRUE(startBuilder());
    const QString pictures = path(QStringLiteral("pictures"));
    const QString staging = path(QStringLiteral("pictures/.staging"));
    writeFile(QStringLiteral("pictures/tid1_f.jpg"), "front");
    writeFile(QStringLiteral("pictures/tid1_b.jpg"), "back");
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, FrontCoverID, BackCoverID) VALUES (1, 'Heat', ?, ?)"),
        {path(QStringLiteral("pictures/tid1_f.jpg")), path(QStringLiteral("pictures/tid1_b.jpg"))});
    // No row names these: the user's own picture, a cover name no row uses, and a link.
    writeFile(QStringLiteral("pictures/holiday.jpg"), "mine");
    writeFile(QStringLiteral("pictures/tid9_f.png"), "unnamed");
    writeFile(QStringLiteral("elsewhere/tid5_f.jpg"), "linked");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/tid5_f.jpg")), path(QStringLiteral("pictures/tid5_f.jpg"))));
    // Another instance storing right now: its copies were written after this start.
    writeFile(QStringLiteral("pictures/.staging/tid6_f.jpg"), "storing now");
    writeFile(QStringLiteral("pictures/.staging/new_cover_a1b2c3.jpg"), "storing now");
    for (const char *fresh : {"pictures/.staging/tid6_f.jpg", "pictures/.staging/new_cover_a1b2c3.jpg"}) {
        QFile f(path(QLatin1String(fresh)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }
    const QStringList kept = pictureFiles(pictures);
    const QStringList storing = pictureFiles(staging);

    // Killed once the picture was copied in; inside the store's transaction once the copy had
    // the cover's name (over the movie's cover, and for a new movie); and after the commit,
    // before the copy went to its place (a new movie, and over the movie's cover).
    writeFile(QStringLiteral("scans/cover.jpg"), QByteArray(4096, 'p'));
    const struct {
        const char *step;
        qint32 id;
    } kills[] = {{"staged", 0}, {"placed", 1}, {"placed", 0}, {"committed", 0}, {"committed", 1}};
    for (const auto &k : kills) {
        QProcess store;
        store.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vn_test_killedstore"),
                    {home(), path(QStringLiteral("scans/cover.jpg")), QLatin1String(k.step), QString::number(k.id)});
        ASSERT_TRUE(store.waitForFinished(60000));
        ASSERT_EQ(store.exitStatus(), QProcess::CrashExit) << k.step << ' ' << store.readAllStandardError().toStdString();
    }
    EXPECT_EQ(pictureFiles(pictures), kept);
    QStringList left = pictureFiles(staging);
    for (const QString &name : storing)
        left.removeOne(name);
    ASSERT_EQ(left.size(), 5) << left.join(' ').toStdString();
    // The copies of the uncommitted stores still held their names: the committed ones took the next.
    const QStringList rowsBefore = table(QStringLiteral("SELECT ID, FrontCoverID FROM Vondrel ORDER BY ID"));
    ASSERT_EQ(rowsBefore, (QStringList{QStringLiteral("1|") + path(QStringLiteral("pictures/tid1_f_2.jpg")),
                                       QStringLiteral("2|") + path(QStringLiteral("pictures/tid2_f_1.jpg"))}));

    platform::ScriptedAnswerer answers;
    Main({});
    EXPECT_TRUE(answers.asked().empty()) << answers.texts().join('\n').toStdString();
    // The committed copies are where their rows name them, the uncommitted ones beside
    // them; the old cover stays (the store that would have removed it was killed); the rest
    // is as it was.
    EXPECT_EQ(table(QStringLiteral("SELECT ID, FrontCoverID FROM Vondrel ORDER BY ID")), rowsBefore);
    QStringList now = pictureFiles(pictures);
    for (const char *placed : {"tid1_f_2.jpg", "tid2_f_1.jpg", "tid1_f_1.jpg", "tid2_f.jpg"}) {
        EXPECT_EQ(readFile(QStringLiteral("pictures/") + QLatin1String(placed)), QByteArray(4096, 'p')) << placed;
        now.removeOne(QLatin1String(placed));
    }
    EXPECT_EQ(now, kept);
    EXPECT_EQ(readFile(QStringLiteral("pictures/tid1_f.jpg")), QByteArray("front"));
    EXPECT_EQ(readFile(QStringLiteral("elsewhere/tid5_f.jpg")), QByteArray("linked"));
    EXPECT_EQ(pictureFiles(staging), storing);
    EXPECT_EQ(logLines(QStringLiteral("INFO: Main():Placed 4 cover file(s)")).size(), 1) << logLines().join('\n').toStdString();
    EXPECT_EQ(logLines(QStringLiteral("INFO: Main():Removed 1 cover file(s)")).size(), 1) << logLines().join('\n').toStdString();

    // Nothing more happens at the next start.
    const QStringList after = pictureFiles(pictures);
    Main({});
    EXPECT_EQ(pictureFiles(pictures), after);
    EXPECT_EQ(pictureFiles(staging), storing);
    EXPECT_EQ(logLines(QStringLiteral("INFO: Main():Placed")).size(), 1);
    EXPECT_EQ(logLines(QStringLiteral("INFO: Main():Removed")).size(), 1);
}

// The attack: the start-up removed every cover picture that no row of the open catalogue
// named, so a catalogue that is not the one the pictures belong to cost them: a start while
// the catalogue was away made an empty one and the next start removed all 12 of 12 pictures;
// an older copy put back lost the newer movies' pictures; rows deleted through SQL lost
// theirs. A picture under a cover's name is never removed at start-up.
TEST_F(StartupWithBuilder, APictureTheOpenCatalogueDoesNotNameStays)
{
    const auto moveCatalogue = [this](const QString &from, const QString &to) {
        for (const char *side : {"", "-wal", "-shm", "-journal"}) {
            QFile::remove(path(to + QLatin1String(side)));
            if (QFileInfo::exists(path(from + QLatin1String(side)))) {
                ASSERT_TRUE(QFile::rename(path(from + QLatin1String(side)), path(to + QLatin1String(side))));
            }
        }
    };
    const auto addMovie = [this](int id) {
        QVariantList names;
        for (const char *side : {"f", "b"}) {
            const QString name = QStringLiteral("pictures/tid%1_%2.jpg").arg(id).arg(QLatin1String(side));
            writeFile(name, name.toUtf8());
            names << path(name);
        }
        run(QStringLiteral("INSERT INTO Vondrel (ID, Title, FrontCoverID, BackCoverID) VALUES (?, 'Movie', ?, ?)"),
            {id, names.at(0), names.at(1)});
    };
    // Every picture a row of the catalogue names is there, with its own bytes.
    const auto namedPicturesThere = [this] {
        int count = 0;
        for (const QString &named : column(QStringLiteral("SELECT FrontCoverID FROM Vondrel UNION ALL SELECT BackCoverID FROM Vondrel"))) {
            const QString name = QStringLiteral("pictures/") + QFileInfo(named).fileName();
            EXPECT_EQ(QString::fromUtf8(readFile(name)), name) << named.toStdString();
            ++count;
        }
        return count;
    };

    const struct {
        const char *name;
        std::function<void()> away;  // the open catalogue no longer names the pictures
        std::function<void()> back;  // the catalogue that names them is open again
    } cases[] = {
        {"the catalogue was away", [&] { moveCatalogue(QStringLiteral("Vondrel.mdb"), QStringLiteral("backup.mdb")); },
         [&] { moveCatalogue(QStringLiteral("backup.mdb"), QStringLiteral("Vondrel.mdb")); }},
        {"an older copy was put back",
         [&] {
             moveCatalogue(QStringLiteral("Vondrel.mdb"), QStringLiteral("newer.mdb"));
             ASSERT_TRUE(QFile::copy(path(QStringLiteral("older.mdb")), mdb()));
         },
         [&] { moveCatalogue(QStringLiteral("newer.mdb"), QStringLiteral("Vondrel.mdb")); }},
        {"rows were deleted through SQL",
         [&] {
             ASSERT_TRUE(QFile::copy(mdb(), path(QStringLiteral("before.mdb"))));
             run(QStringLiteral("DELETE FROM Vondrel"));
         },
         [&] { moveCatalogue(QStringLiteral("before.mdb"), QStringLiteral("Vondrel.mdb")); }},
    };
    ASSERT_TRUE(startBuilder());
    for (int id = 1; id <= 12; ++id) {
        addMovie(id);
        if (id == 6) {
            ASSERT_TRUE(QFile::copy(mdb(), path(QStringLiteral("older.mdb"))));
        }
    }
    const QStringList all = pictureFiles(path(QStringLiteral("pictures")));
    ASSERT_EQ(all.size(), 24);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.away();
        // Two starts: the first may make a new catalogue, the second opens it.
        for (int start = 0; start < 2; ++start) {
            platform::ScriptedAnswerer answers;
            Main({});
        }
        EXPECT_EQ(pictureFiles(path(QStringLiteral("pictures"))), all);
        c.back();
        Main({});
        EXPECT_EQ(namedPicturesThere(), 24);
    }
}

// The attack: a store killed between its commit and the move of its picture, followed by a
// start on another catalogue, lost the new picture (one per such kill): no row of the open
// catalogue named it. It is placed all the same, and the catalogue that names it finds it.
TEST_F(StartupWithBuilder, AKilledStoresCoverIsKeptWhenAnotherCatalogueIsOpen)
{
    ASSERT_TRUE(startBuilder());
    writeFile(QStringLiteral("scans/cover.jpg"), "picture");
    QProcess store;
    store.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vn_test_killedstore"),
                {home(), path(QStringLiteral("scans/cover.jpg")), QStringLiteral("committed"), QStringLiteral("0")});
    ASSERT_TRUE(store.waitForFinished(60000));
    ASSERT_EQ(store.exitStatus(), QProcess::CrashExit) << store.readAllStandardError().toStdString();
    const QString target = value(QStringLiteral("SELECT FrontCoverID FROM Vondrel")).toString();
    const QString name = QFileInfo(target).fileName();
    ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("pictures/.staging/") + name)));

    // Another catalogue: the one that names the picture is away (or its writer holds it).
    for (const char *side : {"", "-wal", "-shm"})
        QFile::rename(mdb() + QLatin1String(side), path(QStringLiteral("away.mdb")) + QLatin1String(side));
    for (int start = 0; start < 2; ++start) {
        platform::ScriptedAnswerer answers;
        Main({});
    }
    EXPECT_EQ(readFile(QStringLiteral("pictures/") + name), QByteArray("picture"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("pictures/.staging/") + name)));
    for (const char *side : {"", "-wal", "-shm"}) {
        QFile::remove(mdb() + QLatin1String(side));
        QFile::rename(path(QStringLiteral("away.mdb")) + QLatin1String(side), mdb() + QLatin1String(side));
    }
    EXPECT_EQ(value(QStringLiteral("SELECT FrontCoverID FROM Vondrel")).toString(), target);
    EXPECT_EQ(readFile(QStringLiteral("pictures/") + name), QByteArray("picture"));
}

// The attack: a staging folder that was a link made the start-up list another folder as its
// own: with ".staging -> ." every picture counted as a placed copy and was removed; with a
// link to a folder of the user's, files there named like a store's were removed or moved
// into the picture folder; with ".staging -> .." a file of the program's folder went. A
// staging folder that is no real folder is left alone and named in the log; in a real one,
// entries that are links or no regular files stay, and a name taken in the picture folder
// keeps its copy in staging.
TEST_F(StartupWithBuilder, TheStartUpTouchesNothingThroughALink)
{
    ASSERT_TRUE(startBuilder());
    const QString pictures = path(QStringLiteral("pictures"));
    for (int id = 1; id <= 12; ++id)
        writeFile(QStringLiteral("pictures/tid%1_f.jpg").arg(id), "cover");
    writeFile(QStringLiteral("user/tid20_f.jpg"), "user's");
    writeFile(QStringLiteral("user/new_cover_abcdef.jpg"), "user's");
    writeFile(QStringLiteral("tid30_b.jpg"), "in the program's folder");
    writeFile(QStringLiteral("new_cover_ABCDEF"), "in the program's folder");
    const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
    // The files a wrong step could reach, with their sizes.
    const auto everything = [this] {
        QStringList all;
        QDirIterator it(home(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString name = it.filePath().mid(home().size());
            for (const char *watched : {"/pictures", "/user", "/tid30_b.jpg", "/new_cover_ABCDEF"})
                if (name.startsWith(QLatin1String(watched)))
                    all << name + QLatin1Char(' ') + QString::number(it.fileInfo().size());
        }
        all.sort();
        return all;
    };
    const auto symlink = [](const char *target, const QString &name) {
        return ::symlink(target, QFile::encodeName(name).constData()) == 0;
    };
    for (const char *target : {".", "../user", "..", "../user/tid20_f.jpg"}) {
        SCOPED_TRACE(target);
        const QString staging = path(QStringLiteral("pictures/.staging"));
        QFile::remove(staging);
        ASSERT_TRUE(symlink(target, staging));
        const QStringList before = everything();
        const auto done = catalog::FinishCoverStores(pictures, later);
        EXPECT_FALSE(done.ok());
        EXPECT_TRUE(done.value.placed.isEmpty() && done.value.removed.isEmpty() && done.value.kept.isEmpty());
        EXPECT_EQ(everything(), before);
        QFile::remove(staging);
    }
    // The same through the start-up, which names the link in the log.
    ASSERT_TRUE(symlink(".", path(QStringLiteral("pictures/.staging"))));
    const QStringList before = everything();
    {
        platform::ScriptedAnswerer answers;
        Main({});
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(logLines(QStringLiteral("WARNING: Main():The cover files of stores that did not finish were left")).size(), 1)
        << logLines().join('\n').toStdString();
    QFile::remove(path(QStringLiteral("pictures/.staging")));

    // A real staging folder: links and other entries under a store's names stay, a copy
    // whose name is taken (by a file or a link) stays, names of any bytes are handled as
    // they are, and the rest is finished.
    writeFile(QStringLiteral("pictures/.staging/tid1_f.jpg"), "taken by a file");
    writeFile(QStringLiteral("pictures/.staging/tid40_f.jpg"), "taken by a link");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("user/tid20_f.jpg")), path(QStringLiteral("pictures/tid40_f.jpg"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("user/tid20_f.jpg")), path(QStringLiteral("pictures/.staging/tid20_f.jpg"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("user/new_cover_abcdef.jpg")), path(QStringLiteral("pictures/.staging/new_cover_abcdef.jpg"))));
    QDir().mkpath(path(QStringLiteral("pictures/.staging/tid21_f.jpg")));
    writeFile(QStringLiteral("pictures/.staging/tid21_f.jpg/inside"), "a folder's");
    const QByteArray odd = QFile::encodeName(path(QStringLiteral("pictures/.staging"))) + QByteArray("/tid50_f.\xff");
    const QByteArray oddStaged = QFile::encodeName(path(QStringLiteral("pictures/.staging"))) + QByteArray("/new_cover_zzzzzz.\xff");
    for (const QByteArray &file : {odd, oddStaged}) {
        FILE *f = std::fopen(file.constData(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("odd", f);
        std::fclose(f);
    }
    const auto done = catalog::FinishCoverStores(pictures, later);
    EXPECT_TRUE(done.ok()) << done.error.toStdString();
    EXPECT_EQ(done.value.placed.size(), 1);
    EXPECT_EQ(done.value.removed.size(), 1);
    QStringList kept = done.value.kept;
    kept.sort();
    EXPECT_EQ(kept, (QStringList{QStringLiteral("tid1_f.jpg"), QStringLiteral("tid40_f.jpg")}));
    struct stat st;
    EXPECT_EQ(::lstat(QByteArray(QFile::encodeName(pictures) + QByteArray("/tid50_f.\xff")).constData(), &st), 0);
    EXPECT_NE(::lstat(oddStaged.constData(), &st), 0);
    EXPECT_EQ(readFile(QStringLiteral("pictures/tid1_f.jpg")), QByteArray("cover"));
    EXPECT_EQ(readFile(QStringLiteral("pictures/.staging/tid1_f.jpg")), QByteArray("taken by a file"));
    EXPECT_EQ(readFile(QStringLiteral("pictures/.staging/tid40_f.jpg")), QByteArray("taken by a link"));
    EXPECT_EQ(readFile(QStringLiteral("user/tid20_f.jpg")), QByteArray("user's"));
    EXPECT_EQ(readFile(QStringLiteral("user/new_cover_abcdef.jpg")), QByteArray("user's"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("pictures/.staging/tid20_f.jpg"))).isSymLink());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("pictures/.staging/new_cover_abcdef.jpg"))).isSymLink());
    EXPECT_EQ(readFile(QStringLiteral("pictures/.staging/tid21_f.jpg/inside")), QByteArray("a folder's"));
    EXPECT_EQ(readFile(QStringLiteral("tid30_b.jpg")), QByteArray("in the program's folder"));

    // A picture folder that is a link is not gone through either. (Qt cannot remove a name
    // that is no UTF-8.)
    std::filesystem::remove_all(QFile::encodeName(pictures).toStdString());
    writeFile(QStringLiteral("elsewhere/.staging/tid60_f.jpg"), "behind a linked picture folder");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), pictures));
    EXPECT_FALSE(catalog::FinishCoverStores(pictures, later).ok());
    EXPECT_EQ(readFile(QStringLiteral("elsewhere/.staging/tid60_f.jpg")), QByteArray("behind a linked picture folder"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("elsewhere/tid60_f.jpg"))));
}
