#pragma once
// The report generator: writes the single-movie document "report.xml", the eleven
// category reports with their change stamp "report.dat", and the twelve style sheets
// expanded from the templates, all into the folder "Reports" of the application folder.
// An object serves one use of its caller and is released right after. It holds the
// single-movie document (MovieDocument) and the category reports (CategoryReports) and hands
// their calls on; the style sheets and the busy state are its own.
#include "core/ProgramStatus.h"
#include "core/RunLog.h"
#include "report_generator/CategoryReports.h"
#include "report_generator/Export.h"
#include "report_generator/MovieDocument.h"

#include <QString>
#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

namespace vnpages {
struct WriteWork;
}

struct ColorHexRecord {
    QString VBHex;    // prefix + blue, green, red digits
    QString HTMLHex;  // prefix + red, green, blue digits
    quint8 Red = 0;
    quint8 Green = 0;
    quint8 Blue = 0;
};

class VN_PAGES_EXPORT CXMLReport {
public:
    // Works in that application folder: its catalogue and its "Reports" folder.
    explicit CXMLReport(const QString &appFolder);
    ~CXMLReport();
    CXMLReport(const CXMLReport &) = delete;
    CXMLReport &operator=(const CXMLReport &) = delete;

    // Stored unchecked; RebuildXSL stops before its next template from peClosing on.
    void setProgram_Status(Program_Status value) { m_status = value; }
    Program_Status programStatus() const { return m_status; }

    // The single-movie document: the movie's columns, cast, crew and links it holds until
    // WriteXML(true) writes them. No code of the program fills them one by one
    // (WriteMovieDetails fills them from a MovieRecord); the tests do.
    vnpages::MovieDocument &document() { return m_document; }
    const vnpages::MovieDocument &document() const { return m_document; }

    // Expands the templates into the style sheets: all twelve, or only the missing ones
    // (a sheet older than its template counts as missing).
    void RebuildXSL(bool OnlyIfNotExist = false);
    // True when the template's sheet exists and is not older than the template.
    bool StyleSheetIsCurrent(const QString &templateName) const;
    // Expands one template; true when the style sheet was written whole (a sheet that
    // could not be written whole keeps its earlier content).
    bool WriteXSL(const QString &theXSLInput, const QString &theXSLOutput = QString());
    // True: the single-movie document, and whether it was written whole (a failure is
    // logged). False: the category reports, when they are due; each logs its own failure,
    // and the result is true.
    bool WriteXML(bool ViewReportOnly = false);
    // One category report ("Titles.xml" ... "Years.xml", as ReportFileNames names them)
    // brought up to date alone, when the catalogue changed since it was written or it is
    // missing; the others stay as they are. It is written off this thread while this one
    // runs its events (input too when `waiting` is given) and calls `waiting` at once and
    // every 50 ms (to show how far it is; its WriteWork stops the writer when cancelled). True when the report is up to date; false
    // when it was cancelled (the earlier document is kept and stays due) or failed (logged),
    // or while a regeneration runs.
    bool WriteReportIfDue(const QString &file, const std::function<void(vnpages::WriteWork &)> &waiting = {})
    {
        return m_reports.WriteReportIfDue(file, waiting);
    }
    // The figures of a report's heading (the entries under its root that are no movies, and
    // its movies elements), as its writer counted them; false unless the file is the one
    // the writer put there.
    static bool ReportFigures(const QString &xmlPath, qint64 *groups, qint64 *movies)
    {
        return vnpages::CategoryReports::ReportFigures(xmlPath, groups, movies);
    }
    // The details page of one movie, written as WriteXML(true) writes it: its columns as the
    // library tree shows them, the "Buy It Now" link of a desired movie (made from that
    // template, see MakeBuyLink), its cast in stored order and its crew by name (positions
    // past 500 are left out).
    bool WriteMovieDetails(const catalog::MovieRecord &movie, const QString &buyLinkTemplate)
    {
        return m_document.WriteMovieDetails(movie, buyLinkTemplate);
    }

    // Each writes its document and returns true when it was written whole; a document
    // that could not be written whole keeps its earlier content.
    bool WriteAllReports() { return m_reports.WriteAllReports(); }
    bool WriteTitleReports() { return m_reports.WriteTitleReports(); }
    bool WriteYearReports() { return m_reports.WriteYearReports(); }
    bool WriteActorReports() { return m_reports.WriteActorReports(); }
    bool WriteCharacterReports() { return m_reports.WriteCharacterReports(); }
    bool WriteDirectorReports() { return m_reports.WriteDirectorReports(); }
    bool WriteProducerReports() { return m_reports.WriteProducerReports(); }
    bool WriteExecProducerReports() { return m_reports.WriteExecProducerReports(); }
    bool WriteWriterReports() { return m_reports.WriteWriterReports(); }
    bool WriteStudioReports() { return m_reports.WriteStudioReports(); }
    bool WriteRunningTimeReports() { return m_reports.WriteRunningTimeReports(); }

    void RecordLog(const QString &theFormName, const QString &theProcedure, const QString &theText, LogLevel Flags,
                   bool StoreToNTLog = false, bool DisplayMessage = false);
    // Busy (hourglass) or ready for this object only; never lowers peClosing or above.
    void Working(bool fAreWorking = false);

    // Read access to the state; only the tests read it.
    qint32 BodyBackColor() const { return m_BodyBackColor; }
    qint32 BodyForeColor() const { return m_BodyForeColor; }
    qint32 CategoryBackColor() const { return m_CategoryBackColor; }
    qint32 CategoryForeColor() const { return m_CategoryForeColor; }
    qint32 SubItemBackColor() const { return m_SubItemBackColor; }
    qint32 SubItemForeColor() const { return m_SubItemForeColor; }
    QString CatalogConnectString() const { return m_CatalogConnectString; }

    // The twelve templates in the order they are expanded ("actors.h" ... "report.h").
    static const QStringList &TemplateNames();
    // The eleven category report files ("Actors.xml" ... "Years.xml").
    static const QStringList &ReportFileNames();

    // Test seam: runs on the writer's thread when the first stretch of the all-movies report
    // has begun its read and the others have not begun theirs.
    static void setStretchStartHook(std::function<void()> hook)
    {
        vnpages::CategoryReports::setStretchStartHook(std::move(hook));
    }

private:
    // False when the template could not be read (it is missing or unreadable).
    bool ParseFile(const QString &path, QStringList &lines);
    ColorHexRecord ColorToHex(qint32 colour, const QString &prefix) const;
    void ReplaceColorTags(QString &line) const;
    QString reportsFolder() const;

    Program_Status m_status = peLoggingIn;
    bool m_cursorPushed = false;
    QString m_appFolder;

    qint32 m_BodyBackColor = 0xEEEEEE;
    qint32 m_BodyForeColor = 0x222222;
    qint32 m_CategoryBackColor = 0x444444;
    qint32 m_CategoryForeColor = 0xEEEEEE;
    qint32 m_SubItemForeColor = 0x444444;
    qint32 m_SubItemBackColor = 0xAAAAAA;
    QString m_CatalogConnectString;
    vnpages::MovieDocument m_document;
    vnpages::CategoryReports m_reports;
};
