#pragma once
// The program's global state: one record per process, filled at start-up.
#include "core/Export.h"
#include "core/ProgramStatus.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

struct LanguageEntry {
    QString Name;  // menu text
    QString Code;  // folder name and file extension
};

constexpr int kMenuCaptionCount = 59;
constexpr int kFormCaptionCount = 124;
constexpr int kButtonCaptionCount = 35;

// Permission levels stored in Security.Permissions.
constexpr qint32 kLevelNoAccess = 0;
constexpr qint32 kLevelViewOnly = 1;
constexpr qint32 kLevelAddMovies = 3;
constexpr qint32 kLevelUpdateDefaults = 4;
constexpr qint32 kLevelAdmin = 65536;
// The rights of an administrator (direct SQL, users, required login) start here.
constexpr qint32 kLevelSecurity = 32768;

struct GlobalState {
    qint32 PermissionLevel = 0;
    QString AppFolder;
    QString BuyLinkTemplate;
    Program_Status ProgramStatus = peLoggingIn;
    QStringList FontList{QString()};
    bool RmbrWndPos = false;
    QDateTime StartTime;
    bool VerifyOnStartup = true;
    bool CompactRepairStartup = false;
    bool LimitLogFile = false;
    qint32 LimitLogFileKB = 512;
    QString FontName = QStringLiteral("Arial");
    qint16 FontSize = 10;
    QString CurrentLanguage = QStringLiteral("en");
    QVector<QString> MenuCaptions = QVector<QString>(kMenuCaptionCount);
    QVector<QString> FormCaptions = QVector<QString>(kFormCaptionCount);
    QVector<QString> ButtonCaptions = QVector<QString>(kButtonCaptionCount);
    QString CatalogConnectString;
    bool LoggedIn = false;
    qint32 BodyBackColor = 0xEEEEEE;
    qint32 BodyForeColor = 0x222222;
    qint32 CategoryBackColor = 0x444444;
    qint32 CategoryForeColor = 0xEEEEEE;
    qint32 SubItemForeColor = 0x444444;
    qint32 SubItemBackColor = 0xAAAAAA;
    QVector<LanguageEntry> InstalledLanguages{LanguageEntry{}};
    QString HelpFile;  // the program's help file; cleared at shut-down
    // What start-up found wrong with the catalogue file (shown to the user once); empty when
    // the file could be used.
    QString CatalogProblem;
};

// The font sizes the options window offers; a "FontSize" setting outside them is taken as
// the nearest one (a size of 32767 would make every window thousands of pixels high).
inline constexpr int kFontSizeLow = 6;
inline constexpr int kFontSizeHigh = 14;
// The "FontSize" setting (default 10), within the sizes offered.
VN_CORE_EXPORT qint16 ReadFontSizeSetting();
VN_CORE_EXPORT qint16 ClampFontSize(qint32 size);

// The one global state record.
VN_CORE_EXPORT GlobalState &G();
// The application folder of this run: the one start-up chose, else the platform's.
VN_CORE_EXPORT QString AppFolderPath();
// Its "Reports" folder, where every report document and style sheet is written.
VN_CORE_EXPORT QString ReportsFolderPath();
VN_CORE_EXPORT QString ReportsFolderPath(const QString &appFolder);
// Back to the values at launch (tests).
VN_CORE_EXPORT void ResetGlobalState();
// Empties the caption tables, the language list and the help file at shut-down.
VN_CORE_EXPORT void ReleaseGlobals();

// Caption entries; an index outside the table gives the empty text.
VN_CORE_EXPORT QString MenuCaption(int i);
VN_CORE_EXPORT QString FormCaption(int i);
VN_CORE_EXPORT QString ButtonCaption(int i);

// Marks the program busy (hourglass) or ready; never lowers peClosing or above.
VN_CORE_EXPORT void Working(bool fAreWorking = false);

