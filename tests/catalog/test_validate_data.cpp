// The start-up data check: empty running times become "0:00".
#include "catalog/ValidateData.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "platform/MessageBox.h"
#include "tests/support/MovieTableFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

class ValidateDataTest : public vntest::MovieTableTest {
protected:
    QStringList runningTimes()
    {
        DbConnection c(G().CatalogConnectString, DbOpenMode::ReadOnly);
        QSqlQuery q(c.db());
        q.exec(QStringLiteral("SELECT RunningTime FROM Vondrel ORDER BY ID"));
        QStringList out;
        while (q.next())
            out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
        return out;
    }
};

TEST_F(ValidateDataTest, VerifyDataRepairsEmptyRunningTimesOnly)
{
    makeCatalogue();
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
    EXPECT_EQ(DbConnection::openCount(), 0);
}

TEST_F(ValidateDataTest, VerifyDataWithoutCatalogueDoesNothing)
{
    platform::ScriptedAnswerer answers;
    int structureChecks = 0;
    SetStructureCheck([&] { ++structureChecks; });
    VerifyData(CatalogFilePath());
    EXPECT_FALSE(QFileInfo::exists(CatalogFilePath()));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Log.dat"))));
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_EQ(structureChecks, 0);  // only asked for explicitly

    CValidateData v(CatalogFilePath());
    EXPECT_FALSE(v.isOpen());
    v.ValidateData(true);
    EXPECT_EQ(structureChecks, 1);
    SetStructureCheck({});
}

TEST_F(ValidateDataTest, VerifyDataFailureIsLoggedAndShown)
{
    makeCatalogue();
    exec(QStringLiteral("DROP TABLE Vondrel"));
    platform::ScriptedAnswerer answers;
    VerifyData(CatalogFilePath());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - Logged Incident Report"));
    EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("Log.dat"))).contains(QStringLiteral("CValidateData::ValidateData:")));

    // A file that is not a catalogue is logged at opening, without a message box.
    answers.clear();
    QFile::remove(CatalogFilePath());
    writeFile(QStringLiteral("Vondrel.mdb"), "Standard Jet DB, not SQLite");
    VerifyData(CatalogFilePath());
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("Log.dat"))).contains(QStringLiteral("CValidateData::Class_Initialize:")));
}

} // namespace
