#include "app/Startup.h"

#include "catalog/MovieCounts.h"
#include "catalog/ValidateData.h"
#include "catalog_builder/CFormat.h"
#include "core/Captions.h"
#include "core/Database.h"
#include "core/FileUtils.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "widgets/MainFrame.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "app/frmSplash.h"
#include "list_editor/ListEditorAccess.h"
#include "main_window/Forms.h"
#include "main_window/MainWindowAccess.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"
#include "widgets/WindowRoutines.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <memory>
#include <stdexcept>

namespace {

StartupSteps defaultSteps()
{
    StartupSteps s;
    s.validateTables = [] {
        auto f = std::make_unique<CFormat>();
        f->CreateDB(false);
        return f->CreateDBStruct();
    };
    s.verifyData = [] { VerifyData(); };
    s.enableMenus = [] { EnableMenus(); };
    s.applySecurity = [] { ApplySecurity(); };
    s.showMainWindow = [] {
        if (QMainWindow *w = MainWindowWidget())
            w->show();
    };
    s.processLogin = [](bool fromStartup) { ProcessLogin(fromStartup); };
    s.movieCounts = [] { MovieCounts(); };
    s.showListEditor = [] { ShowListEditor(); };
    s.showTipWindow = [] { ShowTipModal(); };
    s.setShowTipsCheck = [](bool on) { SetShowTipsCheck(on); };
    s.limitLogFile = [] { DoLimitLogFile(); };
    return s;
}

qint32 number(const char *name, const QString &section, qint32 def)
{
    return GetRegNumber(QString::fromLatin1(name), section, def);
}

} // namespace

StartupSteps &Steps()
{
    static StartupSteps steps = defaultSteps();
    return steps;
}

void ResetStartupSteps()
{
    Steps() = defaultSteps();
}

bool IsDebugCommandLine(const QStringList &args)
{
    return args.join(QLatin1Char(' ')).toLower() == QLatin1String("debug");
}

void SetSplashStatus(const QString &text)
{
    frmSplash *s = Splash();
    if (!s->isVisible())
        s->load();
    s->setStatus(text);
}

void InitializeVariables()
{
    GlobalState &g = G();
    const QString folder = platform::appFolder();
    g.CatalogConnectString = folder + QStringLiteral("/Vondrel.mdb");
    g.CurrentLanguage = GetRegText(QStringLiteral("DefaultLang"), QString(), QStringLiteral("en"));
    g.FontList = QStringList{QString()};
    g.RmbrWndPos = number("RmbrWndPos", QString(), 0) != 0;
    g.VerifyOnStartup = number("VerifyOnStartup", QString(), -1) != 0;
    g.CompactRepairStartup = number("CompactRepairStartup", QString(), 0) != 0;
    g.LimitLogFile = number("LimitLogFile", QString(), 0) != 0;
    g.LimitLogFileKB = number("LimitLogFileKB", QString(), 512);
    g.FontName = GetRegText(QStringLiteral("FontName"), QString(), QStringLiteral("Arial"));
    const qint32 size = number("FontSize", QString(), 10);
    // A size outside 16 bits is bad data, not a reason to stop the start-up.
    g.FontSize = (size < -32768 || size > 32767) ? qint16(10) : static_cast<qint16>(size);

    const QString reports = QStringLiteral("Reports");
    g.BodyBackColor = number("BodyBackColor", reports, 0xEEEEEE);
    g.BodyForeColor = number("BodyForeColor", reports, 0x222222);
    g.CategoryBackColor = number("CategoryBackColor", reports, 0x444444);
    g.CategoryForeColor = number("CategoryForeColor", reports, 0xEEEEEE);
    g.SubItemBackColor = number("SubItemBackColor", reports, 0xAAAAAA);
    g.SubItemForeColor = number("SubItemForeColor", reports, 0x444444);

    LoadLanguage();

    g.AppFolder = folder;

    g.BuyLinkTemplate.clear();
    const QString amazon = platform::deliveredPath(QStringLiteral("amazon.dat"));
    QStringList lines;
    if (QFileInfo::exists(amazon) && platform::readLines(amazon, lines) && !lines.isEmpty())
        g.BuyLinkTemplate = lines.first();
}

void Main(const QStringList &args)
{
    GlobalState &g = G();
    StartupSteps &steps = Steps();
    RecordLog(QString(), QString(), QStringLiteral("Program Startup..."), 4);
    g.StartTime = QDateTime::currentDateTime();
    try {
        const QString folder = platform::appFolder();
        if (IsDebugCommandLine(args))
            QDir::setCurrent(folder);
        g.HelpFile = platform::deliveredPath(HelpFileName());
        CDirStruct().DirectoryExists(QStringLiteral("Reports"), folder, true);

        Splash()->load();
        QCoreApplication::processEvents();

        SetSplashStatus(QStringLiteral("Initializing Variables"));
        Working(true);
        InitializeVariables();

        SetSplashStatus(QStringLiteral("Validating tables"));
        const bool tablesCreated = steps.validateTables();

        if (g.VerifyOnStartup) {
            SetSplashStatus(QStringLiteral("Verifying Data"));
            steps.verifyData();
        }

        steps.enableMenus();
        steps.applySecurity();

        SetSplashStatus(QStringLiteral("Starting Program..."));
        steps.showMainWindow();

        steps.processLogin(true);
        steps.enableMenus();
        steps.applySecurity();

        if (g.LoggedIn) {
            steps.movieCounts();
            if (tablesCreated) {
                if (SplashExists())
                    Splash()->close();
                platform::MessageBox::show(
                    QStringLiteral("Tables were created. Please make any changes to the default entries"), QString(),
                    platform::MsgIcon::Information);
                // Changing the default entries is a right of its own.
                if (g.PermissionLevel >= kLevelUpdateDefaults)
                    steps.showListEditor();
            }
            const qint32 showTips = number("ShowTips", QString(), 1);
            if (showTips != 0) {
                Working(false);
                steps.showTipWindow();
                Working(true);
            }
            steps.setShowTipsCheck(showTips != 0);
        }

        if (g.LimitLogFile)
            steps.limitLogFile();
        Working(false);
    } catch (const std::exception &e) {
        Working(false);
        RecordLog(QString(), QStringLiteral("Main()"), QString::fromLocal8Bit(e.what()), 1);
    } catch (...) {
        Working(false);
        RecordLog(QString(), QStringLiteral("Main()"), QStringLiteral("Unknown error"), 1);
    }
}
