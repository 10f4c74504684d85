/*
 * Runs the program's start sequence with the steps that reach other parts swapped for recorders,
 * then compares what was recorded, what the user was asked and what the global state holds. Each
 * recorder adds its step and the splash text of that moment to one shared list, so one comparison
 * covers both order and status text. Settings and files have to be written before Main or
 * InitializeVariables is called, because the checks look at what those calls made of them. The
 * last test moves the splash on by calling its tick directly instead of waiting for the timer.
 */
#include "core/Globals.h"
#include "core/Registry.h"
#include "app/Startup.h"
#include "app/frmSplash.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// Replaces every step that reaches other parts of the program with a recorder.
class StartupTest : public vntest::Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        QDir::setCurrent(QDir::tempPath());
        // A reference to the program's shared table of steps: what is assigned here stays in force
        // beyond this test until TearDown resets it.
        StartupSteps &s = Steps();
        // Builds entries such as "verifyData [Verifying Data]". The lambdas below each hold a copy
        // of it, but all copies write to this fixture's list.
        auto rec = [this](const QString &what) { calls << what + QStringLiteral(" [") + splashText() + QLatin1Char(']'); };
        // The result is read when the step runs, not here, so a test can still change
        // tablesCreated after SetUp and before Main.
        s.validateTables = [this, rec] { rec(QStringLiteral("validateTables")); return tablesCreated; };
        s.verifyData = [rec] { rec(QStringLiteral("verifyData")); };
        s.enableMenus = [rec] { rec(QStringLiteral("enableMenus")); };
        s.applySecurity = [rec] { rec(QStringLiteral("applySecurity")); };
        s.showMainWindow = [rec] { rec(QStringLiteral("showMainWindow")); };
        // Sets both globals as a login would, since the steps that follow depend on them. A failed
        // login leaves level 0 whatever the fixture's level is.
        s.processLogin = [this, rec](bool) {
            rec(QStringLiteral("processLogin"));
            G().LoggedIn = loginSucceeds;
            G().PermissionLevel = loginSucceeds ? level : 0;
        };
        s.movieCounts = [rec] { rec(QStringLiteral("movieCounts")); };
        s.showListEditor = [rec] { rec(QStringLiteral("showListEditor")); };
        s.showTipWindow = [rec] {
            // The word " ready" is added only if the status is already peReady at this moment,
            // which lets the order test check when the status changes and not just its final
            // value.
            rec(QStringLiteral("showTipWindow") + (G().ProgramStatus == peReady ? QStringLiteral(" ready") : QString()));
        };
        s.setShowTipsCheck = [rec](bool on) { rec(QStringLiteral("setShowTipsCheck ") + (on ? "on" : "off")); };
        s.limitLogFile = [rec] { rec(QStringLiteral("limitLogFile")); };
    }
    void TearDown() override
    {
        // The recorders hold a pointer to this fixture, so they must be gone from the shared table
        // before the fixture is destroyed.
        ResetStartupSteps();
        if (SplashExists())
            Splash()->close();
        Env::TearDown();
    }
    // "-" stands for a splash that does not exist or is hidden. Existence is asked first, so
    // Splash() is not called when there is none.
    static QString splashText() { return SplashExists() && Splash()->isVisible() ? Splash()->status() : QStringLiteral("-"); }

    QStringList calls;
    // The defaults describe a start with existing tables and an administrator who logs in; tests
    // change them before calling Main.
    bool tablesCreated = false;
    bool loginSucceeds = true;
    qint32 level = kLevelAdmin;
};

} // namespace

TEST_F(StartupTest, StepsRunInOrder)
{
    platform::ScriptedAnswerer answers;
    Main({});
    // Menus and security are set twice, before and after the login, because the login changes the
    // permission level. With no new tables and no log limit stored, showListEditor and
    // limitLogFile do not appear.
    const QStringList want = {
        "validateTables [Validating tables]", "verifyData [Verifying Data]", "enableMenus [Verifying Data]",
        "applySecurity [Verifying Data]", "showMainWindow [Starting Program...]", "processLogin [Starting Program...]",
        "enableMenus [Starting Program...]", "applySecurity [Starting Program...]", "movieCounts [Starting Program...]",
        "showTipWindow ready [Starting Program...]", "setShowTipsCheck on [Starting Program...]",
    };
    EXPECT_EQ(calls, want);
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_EQ(G().ProgramStatus, peReady);
    // The folder and the log of a first start.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Reports"))).isDir());
    QStringList log;
    // Must stop the test on failure, as does the next check, because log.first() needs a line to
    // look at.
    ASSERT_TRUE(platform::readLines(path(QStringLiteral("Log.dat")), log));
    ASSERT_FALSE(log.isEmpty());
    // Year, month name, two-digit day and time, then two blanks before the text. Only the first
    // line of the log is held to this.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4} [A-Z][a-z]+ \\d{2} \\d{2}:\\d{2}  INFO: Program Startup\\.\\.\\.$"))
                    .match(log.first())
                    .hasMatch())
        << log.first().toStdString();
    EXPECT_TRUE(G().StartTime.isValid());
}

TEST_F(StartupTest, SettingsDecideTheOptionalSteps)
{
    // Zero switches off two steps that run when nothing is stored, as the order test shows; the 1
    // further down switches on one that does not.
    SaveRegSetting(QStringLiteral("VerifyOnStartup"), QString(), 0, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("ShowTips"), QString(), 0, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("LimitLogFile"), QString(), 1, QString(), SettingKind::Number);
    Main({});
    // Entries carry the splash text in brackets, so a bare step name would never equal one;
    // joining the list allows a search for part of an entry.
    EXPECT_FALSE(calls.join(QLatin1Char(',')).contains(QStringLiteral("verifyData")));
    EXPECT_FALSE(calls.join(QLatin1Char(',')).contains(QStringLiteral("showTipWindow")));
    EXPECT_TRUE(calls.contains(QStringLiteral("setShowTipsCheck off [Starting Program...]")));
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("limitLogFile")));
}

TEST_F(StartupTest, CancelledLoginSkipsCountsTipsAndListEditor)
{
    // New tables would normally bring the message and the list editor, so their absence below is
    // due to the failed login alone.
    tablesCreated = true;
    loginSucceeds = false;
    SaveRegSetting(QStringLiteral("LimitLogFile"), QString(), 1, QString(), SettingKind::Number);
    platform::ScriptedAnswerer answers;
    Main({});
    const QString all = calls.join(QLatin1Char(','));
    for (const char *skipped : {"movieCounts", "showTipWindow", "setShowTipsCheck", "showListEditor"})
        EXPECT_FALSE(all.contains(QLatin1String(skipped))) << skipped;
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("limitLogFile")));
}

TEST_F(StartupTest, AReadOnlyApplicationFolderIsSaidOnceAndTheStartGoesOn)
{
    // A folder nobody may write into; the superuser may write everywhere but in /proc.
    QString folder = path(QStringLiteral("readonly"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() == 0)
        folder = QStringLiteral("/proc");
    qputenv("VONDREL_HOME", QFile::encodeName(folder));
    platform::ScriptedAnswerer answers;
    Main({});
    // Gives the write permission back before the first ASSERT, which could leave the test early
    // and keep the folder locked.
    QFile::setPermissions(path(QStringLiteral("readonly")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(answers.asked().size(), 1u) << answers.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(answers.asked()[0].text.startsWith(QStringLiteral("Vondrel cannot write into its folder \"%1\"").arg(folder)))
        << answers.asked()[0].text.toStdString();
    EXPECT_EQ(answers.asked()[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_TRUE(calls.join(QLatin1Char(',')).contains(QStringLiteral("setShowTipsCheck on")));

    // A writable folder says nothing.
    qputenv("VONDREL_HOME", QFile::encodeName(home()));
    platform::ScriptedAnswerer none;
    Main({});
    EXPECT_TRUE(none.asked().empty());
}

TEST_F(StartupTest, CreatedTablesCloseTheSplashThenAskForDefaults)
{
    tablesCreated = true;
    platform::ScriptedAnswerer answers;
    // Starts as true so that the check below also fails when no message was shown at all.
    bool splashOpenAtMessage = true;
    // The message goes into the same list as the steps, which makes its place among them testable.
    platform::MessageBox::setAnswerer([&](const platform::MsgRequest &r) {
        splashOpenAtMessage = Splash()->isVisible();
        calls << QStringLiteral("message ") + r.text + QStringLiteral(" / ") + r.title;
        return platform::MsgAnswer::Ok;
    });
    Main({});
    // The answerer refers to locals of this test and must not outlive them.
    platform::MessageBox::setAnswerer({});
    EXPECT_FALSE(splashOpenAtMessage);
    const qsizetype m = calls.indexOf(QStringLiteral("message Tables were created. Please make any changes to the default "
                                                     "entries / ") + platform::MessageBox::productTitle());
    ASSERT_GE(m, 0) << calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(calls.at(m + 1).startsWith(QStringLiteral("showListEditor")));

    // Below the level that may change defaults the list editor stays closed.
    calls.clear();
    // The login still succeeds, so the message appears once more; only the lower level keeps the
    // editor closed.
    level = kLevelAddMovies;
    platform::ScriptedAnswerer again;
    Main({});
    EXPECT_EQ(again.asked().size(), 1u);
    EXPECT_FALSE(calls.join(QLatin1Char(',')).contains(QStringLiteral("showListEditor")));
}

TEST(StartupDebugSwitch, WholeCommandLineOnly)
{
    struct Case { QStringList args; bool want; };
    const Case cases[] = {
        {{"debug"}, true}, {{"DEBUG"}, true}, {{"DeBuG"}, true}, {{"/debug"}, false},
        {{"debug", "x"}, false}, {{}, false}, {{"debugger"}, false},
    };
    // The switch counts in any letter case, but only as the sole argument: "debug" followed by "x"
    // is refused, and so is an empty list.
    for (const Case &c : cases)
        EXPECT_EQ(IsDebugCommandLine(c.args), c.want) << c.args.join(' ').toStdString();
}

TEST_F(StartupTest, DebugMakesTheApplicationFolderCurrent)
{
    Main({QStringLiteral("Debug")});
    // Canonical paths resolve symbolic links, so two spellings of the same folder compare as
    // equal. SetUp had made the temporary folder current.
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(home()).canonicalFilePath());
}

TEST_F(StartupTest, InitializeVariablesReadsEverySetting)
{
    SaveRegSetting(QStringLiteral("RmbrWndPos"), QString(), 1, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("LimitLogFileKB"), QString(), 64, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("FontSize"), QString(), 70000, QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("FontName"), QString(), 0, QStringLiteral("DejaVu Sans"), SettingKind::Text);
    SaveRegSetting(QStringLiteral("CategoryBackColor"), QStringLiteral("Reports"), 0x123456, QString(), SettingKind::Number);
    // Only the first line becomes the link template, without its line ending; "second" must not
    // show up in it.
    writeFile(QStringLiteral("amazon.dat"), "https://shop.example/?q=%TITLE%\r\nsecond\r\n");
    InitializeVariables();
    const GlobalState &g = G();
    EXPECT_TRUE(g.RmbrWndPos);
    // Nothing is stored for this setting or the next, so these two checks cover the defaults.
    EXPECT_TRUE(g.VerifyOnStartup);
    EXPECT_FALSE(g.CompactRepairStartup);
    EXPECT_EQ(g.LimitLogFileKB, 64);
    EXPECT_EQ(g.FontSize, 14);  // far outside the sizes offered: the nearest of them
    EXPECT_EQ(g.FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(g.CategoryBackColor, 0x123456);
    EXPECT_EQ(g.BodyBackColor, 0xEEEEEE);
    EXPECT_EQ(g.SubItemBackColor, 0xAAAAAA);
    EXPECT_EQ(g.CurrentLanguage, QStringLiteral("en"));
    EXPECT_EQ(g.BuyLinkTemplate, QStringLiteral("https://shop.example/?q=%TITLE%"));
    EXPECT_EQ(g.AppFolder, home());
    EXPECT_EQ(g.CatalogConnectString, home() + QStringLiteral("/Vondrel.mdb"));
    EXPECT_EQ(g.MenuCaptions.at(0), QStringLiteral("&File"));

    // An empty file is not the same as a missing one: it gives an empty template, while removing
    // it below brings back the delivered search.
    writeFile(QStringLiteral("amazon.dat"), "");
    InitializeVariables();
    EXPECT_TRUE(G().BuyLinkTemplate.isEmpty());

    // Without a copy of the user's own, the delivered shop search is used: a web address
    // with the place for the title, so that desired movies get their "Buy It Now" link.
    QFile::remove(path(QStringLiteral("amazon.dat")));
    InitializeVariables();
    EXPECT_TRUE(G().BuyLinkTemplate.startsWith(QStringLiteral("https://"))) << G().BuyLinkTemplate.toStdString();
    EXPECT_TRUE(G().BuyLinkTemplate.contains(QStringLiteral("#MOVIETITLE#"))) << G().BuyLinkTemplate.toStdString();

    ReleaseGlobals();
    EXPECT_TRUE(G().MenuCaptions.at(0).isEmpty());
    // Releasing empties the captions but keeps their 59 places, so reading one by index stays
    // valid.
    EXPECT_EQ(G().MenuCaptions.size(), 59);
    EXPECT_TRUE(G().InstalledLanguages.isEmpty());
}

TEST_F(StartupTest, HostileFontSizesAndLanguageCodesFromTheSettingsAreTamed)
{
    const struct {
        qint32 stored;
        qint16 used;
    } sizes[] = {{32767, 14}, {-5, 6}, {0, 6}, {6, 6}, {11, 11}, {14, 14}, {15, 14}};
    // Sizes are held between 6 and 14: 15 becomes 14, -5 becomes 6, and 11 passes unchanged.
    for (const auto &c : sizes) {
        SaveRegSetting(QStringLiteral("FontSize"), QString(), c.stored, QString(), SettingKind::Number);
        InitializeVariables();
        EXPECT_EQ(G().FontSize, c.used) << c.stored;
    }

    // A language code that is a path, or names no installed language, gives English.
    writeFile(QStringLiteral("lang/xx/menus.xx"), "&Datei\r\n");
    // This folder lies beside "lang", so "../evil" counted from there names a folder that really
    // exists.
    writeFile(QStringLiteral("evil/menus.evil"), "EVIL\r\n");
    const struct {
        const char *stored;
        const char *used;
    } codes[] = {{"xx", "xx"}, {"../evil", "en"}, {"../../../../etc", "en"}, {"zz", "en"}, {"", "en"}};
    for (const auto &c : codes) {
        SaveRegSetting(QStringLiteral("DefaultLang"), QString(), 0, QString::fromLatin1(c.stored), SettingKind::Text);
        InitializeVariables();
        EXPECT_EQ(G().CurrentLanguage, QString::fromLatin1(c.used)) << c.stored;
        EXPECT_NE(G().MenuCaptions.at(0), QStringLiteral("EVIL"));
        // The file for "xx" has a single line, so a second caption shows that entries it lacks are
        // filled in.
        EXPECT_FALSE(G().MenuCaptions.at(1).isEmpty());
    }
}

TEST_F(StartupTest, SplashLeavesTheTopBandThenClosesAndComesBackOnANewStatus)
{
    frmSplash *s = Splash();
    s->load();
    // The splash can be left over from an earlier test with its count above zero. From zero, the
    // first tick only drops the stay-on-top flag and the second closes; otherwise one tick closes
    // it.
    const int before = s->ticks();
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    s->tick();
    if (before == 0) {
        EXPECT_FALSE(s->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(s->isVisible());
        s->tick();
    }
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(s->timer()->isActive());
    // A later status shows it again; its counter survives, so the next tick closes it.
    SetSplashStatus(QStringLiteral("Verifying Data"));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->status(), QStringLiteral("Verifying Data"));
    s->tick();
    EXPECT_FALSE(s->isVisible());
}
