#include "report_generator/CXMLReport.h"

#include "core/Database.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QCursor>
#include <QGuiApplication>

#include <exception>

namespace {

constexpr qint16 kHighestPosition = 500;

template <class List, class Value>
void storeAt(List &list, qint16 which, const Value &value)
{
    if (which < 0 || which > kHighestPosition)
        return;
    if (which >= list.size())
        list.resize(which + 1);
    list[which] = value;
}

qint32 readColour(const char *name, qint32 fallback)
{
    RegSettingValue def;
    def.NumValue = fallback;
    return GetRegSetting(QLatin1String(name), QStringLiteral("Reports"), def, SettingKind::Number).NumValue;
}

} // namespace

CXMLReport::CXMLReport(const QString &appFolder)
    : m_Actors(1), m_Characters(1), m_Writers(1), m_Directors(1), m_Producers(1), m_ExecProducers(1),
      m_MiscData(1), m_IFrames(1), m_Links(1)
{
    try {
        m_appFolder = appFolder;
        m_CatalogConnectString = m_appFolder + QStringLiteral("/Vondrel.mdb");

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
    if (m_cursorPushed && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

void CXMLReport::StoreIFrame(const QString &Code, qint16 WhichOne) { storeAt(m_IFrames, WhichOne, Code); }
void CXMLReport::StoreLinks(const QString &Link, const QString &Text, qint16 WhichOne)
{
    storeAt(m_Links, WhichOne, LinkEntry{Text, Link});
}
void CXMLReport::StoreMisc(const QString &Data, qint16 WhichOne) { storeAt(m_MiscData, WhichOne, Data); }
void CXMLReport::StoreActor(const QString &Actor, qint16 WhichOne) { storeAt(m_Actors, WhichOne, Actor); }
void CXMLReport::StoreCharacter(const QString &Character, qint16 WhichOne)
{
    storeAt(m_Characters, WhichOne, Character);
}
void CXMLReport::StoreDirector(const QString &Director, qint16 WhichOne) { storeAt(m_Directors, WhichOne, Director); }
void CXMLReport::StoreWriter(const QString &Writer, qint16 WhichOne) { storeAt(m_Writers, WhichOne, Writer); }
void CXMLReport::StoreProducer(const QString &Producer, qint16 WhichOne) { storeAt(m_Producers, WhichOne, Producer); }
void CXMLReport::StoreExecProducer(const QString &ExecProducer, qint16 WhichOne)
{
    storeAt(m_ExecProducers, WhichOne, ExecProducer);
}

QString CXMLReport::Title() const
{
    QString out = m_Title;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    return out;
}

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

void CXMLReport::pumpEvents()
{
    // The catalogue logs its writes ahead, so a store started from a click does not wait
    // for the writer's read; a second regeneration started meanwhile does nothing.
    m_pump();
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
    static const QStringList names{
        QStringLiteral("Actors.xml"),       QStringLiteral("AllMovies.xml"),    QStringLiteral("Characters.xml"),
        QStringLiteral("Directors.xml"),    QStringLiteral("ExecProducers.xml"), QStringLiteral("Producers.xml"),
        QStringLiteral("RunningTimes.xml"), QStringLiteral("Studios.xml"),      QStringLiteral("Titles.xml"),
        QStringLiteral("Writers.xml"),      QStringLiteral("Years.xml"),
    };
    return names;
}
