// The catalogue generator that tests and benchmarks use.
#include "bench/CatalogGenerator.h"
#include "tests/catalog_builder/BuilderFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

// Checks the catalogue generator both as a function called in the test program and as a
// command-line program run in a process of its own. The first case writes into the fixture's
// folder, reads the tables back with SQL, lets the builder's start-up pass go over them and then
// generates again to compare titles between seeds. The second looks at exit codes, files and error
// output, in a folder below the fixture's.
class GeneratorTest : public BuilderTest {};

TEST_F(GeneratorTest, WritesARealisticCatalogueTheBuilderAccepts)
{
    QString error;
    ASSERT_TRUE(GenerateCatalog(home(), 120, 7, &error)) << error.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 120);
    const int cast = value(QStringLiteral("SELECT count(*) FROM ActorCharacterList")).toInt();
    const int crew = value(QStringLiteral("SELECT count(*) FROM PeopleList")).toInt();
    // Bounds for the totals: 8 to 12 cast rows a movie give 960 to 1440 for 120 movies, 4 to 6
    // crew rows give 480 to 720.
    EXPECT_GE(cast, 120 * 8);
    EXPECT_LE(cast, 120 * 12);
    EXPECT_GE(crew, 120 * 4);
    EXPECT_LE(crew, 120 * 6);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel v WHERE NOT EXISTS "
                                   "(SELECT 1 FROM PeopleList p WHERE p.TID = v.ID AND p.Position = 'Director')")).toInt(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT Status FROM Vondrel ORDER BY Status")), QStringList({"-2", "-1", "0", "1"}));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM BorrowedList")),
              value(QStringLiteral("SELECT count(*) FROM Vondrel WHERE Status = 0")));
    // Equal counts mean that each loan finds a movie with the same number, the same title and
    // status 0.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM BorrowedList b JOIN Vondrel v ON v.ID = b.ID AND v.Title = b.Title "
                                   "WHERE v.Status = 0")),
              value(QStringLiteral("SELECT count(*) FROM BorrowedList")));
    EXPECT_GT(value(QStringLiteral("SELECT count(*) FROM BorrowedHistory WHERE DateReturned IS NOT NULL")).toInt(), 0);
    // Above zero as soon as one title occurs twice, so code that takes titles for unique gets a
    // counterexample.
    EXPECT_GT(value(QStringLiteral("SELECT count(*) - count(DISTINCT Title) FROM Vondrel")).toInt(), 0);
    EXPECT_GT(value(QStringLiteral("SELECT count(*) FROM Vondrel WHERE Format NOT IN ('DVD', 'VHS')")).toInt(), 0);
    const QStringList titles = column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID"));
    for (const char *c : {"'", "&", "<"})
        EXPECT_FALSE(titles.filter(QLatin1String(c)).isEmpty()) << c;
    EXPECT_FALSE(titles.filter(QRegularExpression(QStringLiteral("[^\\x{0}-\\x{7f}]"))).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
    // SQLite keeps the highest number given out here; a movie added later starts at 121.
    EXPECT_EQ(value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Vondrel'")).toInt(), 120);

    // Complete as it is; the same seed gives the same catalogue.
    EXPECT_FALSE(CFormat(home()).CreateDBStruct());
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
    ASSERT_TRUE(GenerateCatalog(home(), 120, 7, &error)) << error.toStdString();
    // Equal lists also show that the second run replaced the first catalogue: rows added to it
    // would make 240 titles.
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")), titles);
    ASSERT_TRUE(GenerateCatalog(home(), 120, 8, &error)) << error.toStdString();
    EXPECT_NE(column(QStringLiteral("SELECT Title FROM Vondrel ORDER BY ID")), titles);
}

TEST_F(GeneratorTest, CommandLineTool)
{
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/vn_gencatalog");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();
    QProcess p;
    p.start(tool, {path(QStringLiteral("gen")), QStringLiteral("5")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("gen/Vondrel.mdb"))).isFile());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("gen/Log.dat"))).isFile());  // the log stays beside it

    // The same process object can start again because waitForFinished() has seen the first run
    // end.
    p.start(tool, {path(QStringLiteral("gen")), QStringLiteral("many")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("usage: vn_gencatalog FOLDER N [SEED]"));
}
