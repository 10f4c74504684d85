#pragma once
// The report generator: writes the single-movie document "report.xml", the eleven
// category reports with their change stamp "report.dat", and the twelve style sheets
// expanded from the templates, all into the folder "Reports" of the application folder.
// An object serves one use of its caller and is released right after.
#include "core/Globals.h"
#include "core/RunLog.h"
#include "report_generator/Export.h"
#include "platform/EventPump.h"

#include <QString>
#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

namespace vnpages {
struct ReportSpec;
struct WriteWork;
struct WriterJob;
}
namespace catalog {
struct MovieRecord;
}

// The "Buy It Now" address: the template with every "#MOVIETITLE#" replaced by the title,
// percent-encoded as UTF-8, and every "&" then written as "&amp;" for the report document.
VN_PAGES_EXPORT QString MakeBuyLink(const QString &linkTemplate, const QString &title);

struct LinkEntry {
    QString Text;  // what the link shows
    QString Link;  // its address
};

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
    void StoreIFrame(const QString &Code, qint16 WhichOne);
    void StoreLinks(const QString &Link, const QString &Text, qint16 WhichOne);
    void StoreMisc(const QString &Data, qint16 WhichOne);
    void StoreActor(const QString &Actor, qint16 WhichOne);
    void StoreCharacter(const QString &Character, qint16 WhichOne);
    void StoreDirector(const QString &Director, qint16 WhichOne);
    void StoreWriter(const QString &Writer, qint16 WhichOne);
    void StoreProducer(const QString &Producer, qint16 WhichOne);
    void StoreExecProducer(const QString &ExecProducer, qint16 WhichOne);

    // The movie's columns, one property each. Kept because the design names them; no code of
    // the program calls them (WriteMovieDetails fills the members from a MovieRecord), only
    // the tests do. The purchase columns, the website and the additional information are held
    // but never written into the document.
    // Title reads back with every "&" written as "&amp;"; the document escapes the title
    // as it escapes every other value.
    void setTitle(const QString &v) { m_Title = v; }
    QString Title() const;
    void setYearReleased(const QString &v) { m_YearReleased = v; }
    QString YearReleased() const { return m_YearReleased; }
    void setRunningTime(const QString &v) { m_RunningTime = v; }
    QString RunningTime() const { return m_RunningTime; }
    void setStudio(const QString &v) { m_Studio = v; }
    QString Studio() const { return m_Studio; }
    void setGenre(const QString &v) { m_Genre = v; }
    QString Genre() const { return m_Genre; }
    void setPresentation(const QString &v) { m_Presentation = v; }
    QString Presentation() const { return m_Presentation; }
    void setMovieType(const QString &v) { m_MovieType = v; }
    QString MovieType() const { return m_MovieType; }
    void setMovieFormat(const QString &v) { m_MovieFormat = v; }
    QString MovieFormat() const { return m_MovieFormat; }
    void setEdition(const QString &v) { m_Edition = v; }
    QString Edition() const { return m_Edition; }
    void setLanguage(const QString &v) { m_Language = v; }
    QString Language() const { return m_Language; }
    void setOwner(const QString &v) { m_Owner = v; }
    QString Owner() const { return m_Owner; }
    void setEncoding(const QString &v) { m_Encoding = v; }
    QString Encoding() const { return m_Encoding; }
    void setLayers(const QString &v) { m_Layers = v; }
    QString Layers() const { return m_Layers; }
    void setSides(const QString &v) { m_Sides = v; }
    QString Sides() const { return m_Sides; }
    void setRating(const QString &v) { m_Rating = v; }
    QString Rating() const { return m_Rating; }
    void setPurchaseDate(const QString &v) { m_PurchaseDate = v; }
    QString PurchaseDate() const { return m_PurchaseDate; }
    void setPurchasePrice(const QString &v) { m_PurchasePrice = v; }
    QString PurchasePrice() const { return m_PurchasePrice; }
    void setPurchaseCondition(const QString &v) { m_PurchaseCondition = v; }
    QString PurchaseCondition() const { return m_PurchaseCondition; }
    void setReplacementCost(const QString &v) { m_ReplacementCost = v; }
    QString ReplacementCost() const { return m_ReplacementCost; }
    void setYourRating(const QString &v) { m_YourRating = v; }
    QString YourRating() const { return m_YourRating; }
    void setWebsite(const QString &v) { m_Website = v; }
    QString Website() const { return m_Website; }
    void setFrontCoverPic(const QString &v) { m_FrontCoverPic = v; }
    QString FrontCoverPic() const { return m_FrontCoverPic; }
    void setBackCoverPic(const QString &v) { m_BackCoverPic = v; }
    QString BackCoverPic() const { return m_BackCoverPic; }
    void setAdditionalInfo(const QString &v) { m_AdditionalInfo = v; }
    QString AdditionalInfo() const { return m_AdditionalInfo; }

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
    // missing; the others stay as they are. It is written on a thread of its own while this
    // one calls `waiting` every 20 ms (to let events run and show how far it is; its
    // WriteWork stops the writer when cancelled). True when the report is up to date; false
    // when it was cancelled (the earlier document is kept and stays due) or failed (logged),
    // or while a regeneration runs.
    bool WriteReportIfDue(const QString &file, const std::function<void(vnpages::WriteWork &)> &waiting = {});
    // The figures of a report's heading (the entries under its root that are no movies, and
    // its movies elements), as its writer counted them; false unless the file is the one
    // the writer put there.
    static bool ReportFigures(const QString &xmlPath, qint64 *groups, qint64 *movies);
    // The details page of one movie, written as WriteXML(true) writes it: its columns as the
    // library tree shows them, the "Buy It Now" link of a desired movie (made from that
    // template, see MakeBuyLink), its cast in stored order and its crew by name (positions
    // past 500 are left out).
    bool WriteMovieDetails(const catalog::MovieRecord &movie, const QString &buyLinkTemplate);

    // Each writes its document and returns true when it was written whole; a document
    // that could not be written whole keeps its earlier content.
    bool WriteAllReports();
    bool WriteTitleReports();
    bool WriteYearReports();
    bool WriteActorReports();
    bool WriteCharacterReports();
    bool WriteDirectorReports();
    bool WriteProducerReports();
    bool WriteExecProducerReports();
    bool WriteWriterReports();
    bool WriteStudioReports();
    bool WriteRunningTimeReports();

    void RecordLog(const QString &theFormName, const QString &theProcedure, const QString &theText, LogLevel Flags,
                   bool StoreToNTLog = false, bool DisplayMessage = false);
    // Busy (hourglass) or ready for this object only; never lowers peClosing or above.
    void Working(bool fAreWorking = false);

    // Read access to the state. Kept with the properties above; only the tests read them.
    const QStringList &Actors() const { return m_Actors; }
    const QStringList &Characters() const { return m_Characters; }
    const QStringList &Writers() const { return m_Writers; }
    const QStringList &Directors() const { return m_Directors; }
    const QStringList &Producers() const { return m_Producers; }
    const QStringList &ExecProducers() const { return m_ExecProducers; }
    const QStringList &MiscData() const { return m_MiscData; }
    const QVector<LinkEntry> &Links() const { return m_Links; }
    const QStringList &IFrames() const { return m_IFrames; }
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
    static void setStretchStartHook(std::function<void()> hook);

private:
    // False when the template could not be read (it is missing or unreadable).
    bool ParseFile(const QString &path, QStringList &lines);
    ColorHexRecord ColorToHex(qint32 colour, const QString &prefix) const;
    void ReplaceColorTags(QString &line) const;
    bool WriteXSLViewReport();

    // One report writer on this thread, its failure logged under its own name.
    bool runWriter(const vnpages::ReportSpec &spec);
    // The reports of a regeneration that are due, and what the stamp records them at.
    struct DueCheck {
        QString stampPath;
        QString print;  // the catalogue's change mark; empty when it could not be read
        QDateTime started;
        std::vector<const vnpages::ReportSpec *> due;
    };
    // Which of `wanted` are due; true when any is.
    bool checkDue(const std::vector<const vnpages::ReportSpec *> &wanted, DueCheck &check);
    // Records in the stamp that these were written whole at the check's mark.
    void recordWritten(const DueCheck &check, const std::vector<const vnpages::ReportSpec *> &written,
                       const std::vector<const vnpages::WriterJob *> &jobs);
    // The writers at once; which of them were written whole.
    std::vector<bool> writeAllSideBySide(const std::vector<const vnpages::ReportSpec *> &specs,
                                         std::vector<vnpages::WriterJob> &jobs);
    void regenerateIfDue();
    QString reportsFolder() const;
    // Lets pending events, user input included, run at most every 50 ms.
    void pumpEvents();

    Program_Status m_status = peLoggingIn;
    bool m_cursorPushed = false;
    QString m_appFolder;
    platform::EventPump m_pump{platform::EventPump::First::RunsAtOnce};

    QString m_Title, m_YearReleased, m_RunningTime, m_Studio, m_Genre, m_Presentation, m_MovieType, m_MovieFormat,
        m_Edition, m_Language, m_Owner, m_Encoding, m_Layers, m_Sides, m_Rating, m_PurchaseDate, m_PurchasePrice,
        m_PurchaseCondition, m_ReplacementCost, m_YourRating, m_Website, m_FrontCoverPic, m_BackCoverPic,
        m_AdditionalInfo;

    QStringList m_Actors, m_Characters, m_Writers, m_Directors, m_Producers, m_ExecProducers, m_MiscData, m_IFrames;
    QVector<LinkEntry> m_Links;

    qint32 m_BodyBackColor = 0xEEEEEE;
    qint32 m_BodyForeColor = 0x222222;
    qint32 m_CategoryBackColor = 0x444444;
    qint32 m_CategoryForeColor = 0xEEEEEE;
    qint32 m_SubItemForeColor = 0x444444;
    qint32 m_SubItemBackColor = 0xAAAAAA;
    QString m_CatalogConnectString;
};
