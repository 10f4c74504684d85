/*
 * Carries the program from launch to a usable main window. Main works in a fixed order: folder
 * check, splash, settings, catalogue check and tables, verification, menus and rights, main
 * window, login, then the work meant for a logged-in user. Calls into other parts go through the
 * table that Steps() holds, so replacing an entry changes what Main runs. Settings and results
 * travel in the state behind G(), which InitializeVariables must fill before any step uses the
 * connect string. An exception thrown inside the sequence is logged and ends it early.
 */
#include "app/Startup.h"

#include "catalog/CatalogFile.h"
#include "catalog/CoverNames.h"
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
#include "movie_editor/CoverFiles.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"
#include "widgets/WindowRoutines.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryFile>
#include <memory>
#include <stdexcept>

namespace {

StartupSteps defaultSteps()
{
    // The lambdas read G() when they are called, not when the table is built. The table may
    // therefore exist before InitializeVariables has set the connect string.
    StartupSteps s;
    s.checkCatalogue = [] { return catalog::CatalogFileProblem(G().CatalogConnectString); };
    s.validateTables = [] {
        // A builder is made for this one call. What CreateDBStruct returns becomes tablesCreated
        // in Main and decides whether the user is asked to change the default entries.
        auto f = std::make_unique<CFormat>();
        f->CreateDB(false);
        return f->CreateDBStruct();
    };
    s.finishCoverStores = [] {
        // Only files written before this start: a store of another instance running now keeps its own.
        const auto done = catalog::FinishCoverStores(editor::PicturesFolder(), G().StartTime);
        // An empty list writes no log line. Otherwise the count fills %1 and the joined names %2:
        // two placed files a.jpg and b.jpg give "Placed 2 cover file(s) ... in pictures: a.jpg,
        // b.jpg".
        const auto say = [](const QString &what, const QStringList &names) {
            if (!names.isEmpty())
                RecordLog(QString(), QStringLiteral("Main()"),
                          what.arg(names.size()).arg(names.join(QStringLiteral(", "))), LogLevel::Information);
        };
        say(QStringLiteral("Placed %1 cover file(s) of stores that did not finish in pictures: %2"), done.value.placed);
        say(QStringLiteral("Removed %1 cover file(s) of stores that did not finish: %2"), done.value.removed);
        say(QStringLiteral("Kept %1 cover file(s) of stores that did not finish in pictures/.staging, their names being taken: %2"), done.value.kept);
        // The three lists are reported first, so work done before a failure is logged even when
        // ok() is false.
        if (!done.ok())
            RecordLog(QString(), QStringLiteral("Main()"),
                      QStringLiteral("The cover files of stores that did not finish were left for the next start: ") + done.error,
                      LogLevel::Warning);
    };
    s.verifyData = [] { VerifyData(G().CatalogConnectString); };
    s.enableMenus = [] { EnableMenus(); };
    s.applySecurity = [] { ApplySecurity(); };
    // Without a main window this step does nothing.
    s.showMainWindow = [] {
        if (QMainWindow *w = MainWindowWidget())
            w->show();
    };
    s.processLogin = [](bool fromStartup) { ProcessLogin(fromStartup); };
    s.movieCounts = [] { MovieCounts(G().CatalogConnectString); };
    s.showListEditor = [] { ShowListEditor(); };
    s.showTipWindow = [] { ShowTipModal(); };
    s.setShowTipsCheck = [](bool on) { SetShowTipsCheck(on); };
    s.limitLogFile = [] { DoLimitLogFile(); };
    return s;
}

// Why nothing can be written into the application folder (a read-only medium or folder, a
// run log the user may not write); empty when it can.
QString whyNotWritable(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("it does not exist and cannot be created");
    // Really creating a file also finds a read-only medium, which permission flags may not show.
    // The X's become a unique name, and the file is removed when probe goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.vondrel-write-check-XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    probe.close();
    // Append mode leaves the existing log text untouched by this test. A log that does not exist
    // yet passes, since the probe has just shown that files can be created here.
    QFile log(LogFilePath());
    if (log.exists() && !log.open(QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("the run log \"%1\" cannot be written: %2").arg(log.fileName(), log.errorString());
    return {};
}

qint32 number(const char *name, const QString &section, qint32 def)
{
    return GetRegNumber(QString::fromLatin1(name), section, def);
}

} // namespace

StartupSteps &Steps()
{
    // Built at the first call and kept for the whole run, so a replaced step stays in force until
    // ResetStartupSteps.
    static StartupSteps steps = defaultSteps();
    return steps;
}

void ResetStartupSteps()
{
    // Assigns into the same object, so a reference obtained from Steps() earlier stays valid and
    // sees the defaults again.
    Steps() = defaultSteps();
}

bool IsDebugCommandLine(const QStringList &args)
{
    // "DEBUG" alone matches; "debug" followed by "x" joins to "debug x" and does not.
    return args.join(QLatin1Char(' ')).toLower() == QLatin1String("debug");
}

void SetSplashStatus(const QString &text)
{
    // The splash may have closed itself during a slow step. load() then brings it back and starts
    // its timer again before the new text is set.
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
    // Only a language that is delivered or the user's own; never a path.
    if (!IsKnownLanguage(g.CurrentLanguage)) {
        // The value is cut to kLongestCaption characters so that an overlong setting cannot swell
        // the log.
        RecordLog(QString(), QStringLiteral("InitializeVariables"),
                  QStringLiteral("The language \"%1\" of the setting DefaultLang is not installed; English is used.")
                      .arg(g.CurrentLanguage.left(kLongestCaption)),
                  LogLevel::Warning);
        g.CurrentLanguage = QStringLiteral("en");
    }
    g.FontList = QStringList{QString()};
    // Flags are stored as numbers and anything but 0 means on. With no stored value, verification
    // is on (-1), while the position, compact and log limit flags are off.
    g.RmbrWndPos = number("RmbrWndPos", QString(), 0) != 0;
    g.VerifyOnStartup = number("VerifyOnStartup", QString(), -1) != 0;
    g.CompactRepairStartup = number("CompactRepairStartup", QString(), 0) != 0;
    g.LimitLogFile = number("LimitLogFile", QString(), 0) != 0;
    g.LimitLogFileKB = number("LimitLogFileKB", QString(), 512);
    g.FontName = GetRegText(QStringLiteral("FontName"), QString(), QStringLiteral("Arial"));
    // A size outside those offered is bad data, not a reason to stop the start-up.
    g.FontSize = ReadFontSizeSetting();

    const QString reports = QStringLiteral("Reports");
    g.BodyBackColor = number("BodyBackColor", reports, 0xEEEEEE);
    g.BodyForeColor = number("BodyForeColor", reports, 0x222222);
    g.CategoryBackColor = number("CategoryBackColor", reports, 0x444444);
    g.CategoryForeColor = number("CategoryForeColor", reports, 0xEEEEEE);
    g.SubItemBackColor = number("SubItemBackColor", reports, 0xAAAAAA);
    g.SubItemForeColor = number("SubItemForeColor", reports, 0x444444);

    // Has to follow the check above: by now CurrentLanguage is a known language or "en".
    LoadLanguage();

    g.AppFolder = folder;

    // Cleared first, so a missing, unreadable or empty file leaves no template. Only the first
    // line of the file is used.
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
    RecordLog(QString(), QString(), QStringLiteral("Program Startup..."), LogLevel::Information);
    // Must be set before finishCoverStores runs, which uses this time to tell leftovers of earlier
    // runs from files still being stored.
    g.StartTime = QDateTime::currentDateTime();
    try {
        const QString folder = platform::appFolder();
        if (IsDebugCommandLine(args))
            QDir::setCurrent(folder);
        g.HelpFile = platform::deliveredPath(HelpFileName());
        CDirStruct().DirectoryExists(QStringLiteral("Reports"), folder, true);
        const QString readOnly = whyNotWritable(folder);
        // This is a warning only: start-up goes on once the message is closed.
        if (!readOnly.isEmpty()) {
            const QString text =
                QStringLiteral("Vondrel cannot write into its folder \"%1\": %2.\n\nThe run log, reports, pictures and "
                               "changes to the catalogue cannot be saved while this lasts. Make the folder writable, or "
                               "set VONDREL_HOME to a folder you may write to, and start Vondrel again.")
                    .arg(QDir::toNativeSeparators(folder), readOnly);
            RecordLog(QString(), QStringLiteral("Main()"), text, LogLevel::Warning, true);  // the system log still takes it
            platform::MessageBox::show(text, QStringLiteral("Vondrel"), platform::MsgIcon::Exclamation);
        }

        Splash()->load();
        QCoreApplication::processEvents();

        SetSplashStatus(QStringLiteral("Initializing Variables"));
        // Switched off again at the end of the sequence and in both catch blocks, so an exception
        // does not leave it on.
        Working(true);
        InitializeVariables();

        SetSplashStatus(QStringLiteral("Validating tables"));
        // A file that is not a usable catalogue is said so once, and the builder leaves it alone.
        g.CatalogProblem = steps.checkCatalogue ? steps.checkCatalogue() : QString();
        bool tablesCreated = false;
        if (g.CatalogProblem.isEmpty()) {
            tablesCreated = steps.validateTables();
            // A catalogue made at this start names no cover yet: a committed store's copy waits.
            if (!tablesCreated && steps.finishCoverStores)
                steps.finishCoverStores();
        } else {
            RecordLog(QString(), QStringLiteral("Main()"), g.CatalogProblem, LogLevel::Error);
            // The splash can still be topmost and would cover the message. Asking SplashExists()
            // first avoids creating a splash only to close it.
            if (SplashExists())
                Splash()->close();
            platform::MessageBox::show(g.CatalogProblem, QStringLiteral("Vondrel - Catalogue"), platform::MsgIcon::Critical);
        }

        // This and the later steps run even when CatalogProblem is set; tablesCreated is then
        // false.
        if (g.VerifyOnStartup) {
            SetSplashStatus(QStringLiteral("Verifying Data"));
            steps.verifyData();
        }

        // Set up before the window is shown and again after the login, whose outcome can change
        // what the user may do.
        steps.enableMenus();
        steps.applySecurity();

        SetSplashStatus(QStringLiteral("Starting Program..."));
        steps.showMainWindow();

        steps.processLogin(true);
        steps.enableMenus();
        steps.applySecurity();

        // Without a login the counts, the list editor and the tips are all skipped, and the tips
        // check is not set either.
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
            // Working is switched off while the modal tip window waits for the user, then on again
            // for the rest.
            if (showTips != 0) {
                Working(false);
                steps.showTipWindow();
                Working(true);
            }
            steps.setShowTipsCheck(showTips != 0);
        }

        // Runs last, so the lines logged by the steps above are already in the file when it is
        // limited.
        if (g.LimitLogFile)
            steps.limitLogFile();
        Working(false);
    } catch (const std::exception &e) {
        // The exception is not passed on. Main returns normally, and main() then decides by the
        // open windows whether the program keeps running.
        Working(false);
        RecordLog(QString(), QStringLiteral("Main()"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
    } catch (...) {
        Working(false);
        RecordLog(QString(), QStringLiteral("Main()"), QStringLiteral("Unknown error"), LogLevel::Error);
    }
}
