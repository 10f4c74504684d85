// Start-up with the real builder: an empty application folder gets the full catalogue, the
// user is asked to look at the default entries, and a second start creates nothing.
#include "core/Globals.h"
#include "app/Startup.h"
#include "app/frmSplash.h"
#include "platform/MessageBox.h"
#include "tests/catalog_builder/BuilderFixture.h"

#include <QDir>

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
