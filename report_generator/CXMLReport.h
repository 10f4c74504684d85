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

    // Positions 0 to 500; any other position is ignored. Values are kept as given.
    // StoreIFrame is kept because the design names it; no code calls it, so IFrames stays empty.
    void StoreIFrame(const QString &Code, qint16 WhichOne) { m_document.StoreIFrame(Code, WhichOne); }
    void StoreLinks(const QString &Link, const QString &Text, qint16 WhichOne)
    {
        m_document.StoreLinks(Link, Text, WhichOne);
    }
    void StoreMisc(const QString &Data, qint16 WhichOne) { m_document.StoreMisc(Data, WhichOne); }
    void StoreActor(const QString &Actor, qint16 WhichOne) { m_document.StoreActor(Actor, WhichOne); }
    void StoreCharacter(const QString &Character, qint16 WhichOne) { m_document.StoreCharacter(Character, WhichOne); }
    void StoreDirector(const QString &Director, qint16 WhichOne) { m_document.StoreDirector(Director, WhichOne); }
    void StoreWriter(const QString &Writer, qint16 WhichOne) { m_document.StoreWriter(Writer, WhichOne); }
    void StoreProducer(const QString &Producer, qint16 WhichOne) { m_document.StoreProducer(Producer, WhichOne); }
    void StoreExecProducer(const QString &ExecProducer, qint16 WhichOne) { m_document.StoreExecProducer(ExecProducer, WhichOne); }

    // The movie's columns, one property each. Kept because the design names them; no code of
    // the program calls them (WriteMovieDetails fills the members from a MovieRecord), only
    // the tests do. The purchase columns, the website and the additional information are held
    // but never written into the document.
    // Title reads back with every "&" written as "&amp;"; the document escapes the title
    // as it escapes every other value.
    void setTitle(const QString &v) { m_document.setTitle(v); }
    QString Title() const { return m_document.Title(); }
    void setYearReleased(const QString &v) { m_document.setYearReleased(v); }
    QString YearReleased() const { return m_document.YearReleased(); }
    void setRunningTime(const QString &v) { m_document.setRunningTime(v); }
    QString RunningTime() const { return m_document.RunningTime(); }
    void setStudio(const QString &v) { m_document.setStudio(v); }
    QString Studio() const { return m_document.Studio(); }
    void setGenre(const QString &v) { m_document.setGenre(v); }
    QString Genre() const { return m_document.Genre(); }
    void setPresentation(const QString &v) { m_document.setPresentation(v); }
    QString Presentation() const { return m_document.Presentation(); }
    void setMovieType(const QString &v) { m_document.setMovieType(v); }
    QString MovieType() const { return m_document.MovieType(); }
    void setMovieFormat(const QString &v) { m_document.setMovieFormat(v); }
    QString MovieFormat() const { return m_document.MovieFormat(); }
    void setEdition(const QString &v) { m_document.setEdition(v); }
    QString Edition() const { return m_document.Edition(); }
    void setLanguage(const QString &v) { m_document.setLanguage(v); }
    QString Language() const { return m_document.Language(); }
    void setOwner(const QString &v) { m_document.setOwner(v); }
    QString Owner() const { return m_document.Owner(); }
    void setEncoding(const QString &v) { m_document.setEncoding(v); }
    QString Encoding() const { return m_document.Encoding(); }
    void setLayers(const QString &v) { m_document.setLayers(v); }
    QString Layers() const { return m_document.Layers(); }
    void setSides(const QString &v) { m_document.setSides(v); }
    QString Sides() const { return m_document.Sides(); }
    void setRating(const QString &v) { m_document.setRating(v); }
    QString Rating() const { return m_document.Rating(); }
    void setPurchaseDate(const QString &v) { m_document.setPurchaseDate(v); }
    QString PurchaseDate() const { return m_document.PurchaseDate(); }
    void setPurchasePrice(const QString &v) { m_document.setPurchasePrice(v); }
    QString PurchasePrice() const { return m_document.PurchasePrice(); }
    void setPurchaseCondition(const QString &v) { m_document.setPurchaseCondition(v); }
    QString PurchaseCondition() const { return m_document.PurchaseCondition(); }
    void setReplacementCost(const QString &v) { m_document.setReplacementCost(v); }
    QString ReplacementCost() const { return m_document.ReplacementCost(); }
    void setYourRating(const QString &v) { m_document.setYourRating(v); }
    QString YourRating() const { return m_document.YourRating(); }
    void setWebsite(const QString &v) { m_document.setWebsite(v); }
    QString Website() const { return m_document.Website(); }
    void setFrontCoverPic(const QString &v) { m_document.setFrontCoverPic(v); }
    QString FrontCoverPic() const { return m_document.FrontCoverPic(); }
    void setBackCoverPic(const QString &v) { m_document.setBackCoverPic(v); }
    QString BackCoverPic() const { return m_document.BackCoverPic(); }
    void setAdditionalInfo(const QString &v) { m_document.setAdditionalInfo(v); }
    QString AdditionalInfo() const { return m_document.AdditionalInfo(); }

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

    // Read access to the state. Kept with the properties above; only the tests read them.
    const QStringList &Actors() const { return m_document.Actors(); }
    const QStringList &Characters() const { return m_document.Characters(); }
    const QStringList &Writers() const { return m_document.Writers(); }
    const QStringList &Directors() const { return m_document.Directors(); }
    const QStringList &Producers() const { return m_document.Producers(); }
    const QStringList &ExecProducers() const { return m_document.ExecProducers(); }
    const QStringList &MiscData() const { return m_document.MiscData(); }
    const QVector<LinkEntry> &Links() const { return m_document.Links(); }
    const QStringList &IFrames() const { return m_document.IFrames(); }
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
