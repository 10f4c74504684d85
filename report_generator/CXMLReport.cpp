/*
 * Prepares a report object for use and hands its calls on. Construction wires the single-movie
 * document and the category reports to callbacks on this object, then loads the colours, makes the
 * folder and expands missing style sheets. WriteXML picks between the two writers, and the
 * category reports signal their busy state back through Working, which shares the pushed-cursor
 * flag with the destructor.
 */
#include "report_generator/CXMLReport.h"

#include "core/Database.h"
#include "core/Globals.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QCursor>
#include <QGuiApplication>

#include <exception>

namespace {

qint32 readColour(const char *name, qint32 fallback)
{
    RegSettingValue def;
    def.NumValue = fallback;
    return GetRegSetting(QLatin1String(name), QStringLiteral("Reports"), def, SettingKind::Number).NumValue;
}

} // namespace

// m_reports is built from m_CatalogConnectString, so the header must keep declaring that member
// first. Both callbacks capture this object's address, so it must stay in place while either
// writer can call back.
CXMLReport::CXMLReport(const QString &appFolder)
    : m_appFolder(appFolder), m_CatalogConnectString(appFolder + QStringLiteral("/Vondrel.mdb")), m_document(ReportsFolderPath(appFolder), [this] {
          if (!StyleSheetIsCurrent(QStringLiteral("report.h")))
              WriteXSL(QStringLiteral("report.h"));
      }),
      m_reports(m_CatalogConnectString, ReportsFolderPath(appFolder), [this](bool working) { Working(working); })
{
    // A failure is logged and the object still gets built. Colours not yet read then keep the
    // header's defaults.
    try {
        m_BodyBackColor = readColour("BodyBackColor", 0xEEEEEE);
        m_BodyForeColor = readColour("BodyForeColor", 0x222222);
        m_CategoryBackColor = readColour("CategoryBackColor", 0x444444);
        m_CategoryForeColor = readColour("CategoryForeColor", 0xEEEEEE);
        m_SubItemBackColor = readColour("SubItemBackColor", 0xAAAAAA);
        m_SubItemForeColor = readColour("SubItemForeColor", 0x444444);

        // Every document lands in "Reports"; a folder the user removed comes back.
        QDir().mkpath(reportsFolder());
        RebuildXSL(true);
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("CXMLReport"), QStringLiteral("Class_Initialize"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
    } catch (...) {
        RecordLog(QStringLiteral("CXMLReport"), QStringLiteral("Class_Initialize"), QStringLiteral("Unknown error"), LogLevel::Error);
    }
}

CXMLReport::~CXMLReport()
{
    // Takes back a wait cursor still pushed when the object goes, since Qt keeps override cursors
    // on an application-wide stack.
    if (m_cursorPushed && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

bool CXMLReport::WriteXML(bool ViewReportOnly)
{
    if (ViewReportOnly)
        return m_document.WriteXSLViewReport();
    // Gives no result, and returns at once while another regeneration runs in the process, so true
    // here does not mean fresh reports.
    m_reports.regenerateIfDue();
    return true;
}

// The leading :: reaches the global function; without it this method would call itself endlessly.
void CXMLReport::RecordLog(const QString &theFormName, const QString &theProcedure, const QString &theText,
                           LogLevel Flags, bool StoreToNTLog, bool DisplayMessage)
{
    ::RecordLog(theFormName, theProcedure, theText, Flags, StoreToNTLog, DisplayMessage);
}

void CXMLReport::Working(bool fAreWorking)
{
    try {
        if (m_status < peClosing)
            m_status = fAreWorking ? peWorking : peReady;
        // One pointer push per object, however often this is called.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        // The flag is no counter: after two calls with true, a single false restores the pointer.
        if (fAreWorking && !m_cursorPushed) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_cursorPushed = true;
        } else if (!fAreWorking && m_cursorPushed) {
            QGuiApplication::restoreOverrideCursor();
            m_cursorPushed = false;
        }
    } catch (...) {
    }
}

QString CXMLReport::reportsFolder() const
{
    return ReportsFolderPath(m_appFolder);
}

const QStringList &CXMLReport::TemplateNames()
{
    static const QStringList names{
        QStringLiteral("actors.h"),      QStringLiteral("characters.h"),   QStringLiteral("directors.h"),
        QStringLiteral("producers.h"),   QStringLiteral("execproducers.h"), QStringLiteral("writers.h"),
        QStringLiteral("titles.h"),      QStringLiteral("allmovies.h"),    QStringLiteral("studios.h"),
        QStringLiteral("runningtimes.h"), QStringLiteral("years.h"),       QStringLiteral("report.h"),
    };
    return names;
}

const QStringList &CXMLReport::ReportFileNames()
{
    // Not parallel to TemplateNames: index 1 is "AllMovies.xml" here but "characters.h" there, so
    // never pair them by position.
    static const QStringList names{
        QStringLiteral("Actors.xml"),       QStringLiteral("AllMovies.xml"),    QStringLiteral("Characters.xml"),
        QStringLiteral("Directors.xml"),    QStringLiteral("ExecProducers.xml"), QStringLiteral("Producers.xml"),
        QStringLiteral("RunningTimes.xml"), QStringLiteral("Studios.xml"),      QStringLiteral("Titles.xml"),
        QStringLiteral("Writers.xml"),      QStringLiteral("Years.xml"),
    };
    return names;
}
