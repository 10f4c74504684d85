#pragma once
// The single-movie document "report.xml" that the details pane shows: the movie's columns,
// its cast, crew and links, held until they are written.
#include "report_generator/Export.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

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

namespace vnpages {

class VN_PAGES_EXPORT MovieDocument {
public:
    // Writes into that folder; `prepareSheet` runs before each write to bring its style
    // sheet up to date.
    MovieDocument(const QString &reportsFolder, std::function<void()> prepareSheet);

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

    // The movie's columns, one property each. The purchase columns, the website and the
    // additional information are held but never written into the document.
    // Title reads back with every "&" written as "&amp;"; the document escapes the title as it
    // escapes every other value.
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

    const QStringList &Actors() const { return m_Actors; }
    const QStringList &Characters() const { return m_Characters; }
    const QStringList &Writers() const { return m_Writers; }
    const QStringList &Directors() const { return m_Directors; }
    const QStringList &Producers() const { return m_Producers; }
    const QStringList &ExecProducers() const { return m_ExecProducers; }
    const QStringList &MiscData() const { return m_MiscData; }
    const QVector<LinkEntry> &Links() const { return m_Links; }
    const QStringList &IFrames() const { return m_IFrames; }

    // Fills the members from the movie and writes the document; see CXMLReport.
    bool WriteMovieDetails(const catalog::MovieRecord &movie, const QString &buyLinkTemplate);
    // Writes the document from the members; true when it was written whole (a failure is
    // logged and leaves no document behind).
    bool WriteXSLViewReport();

private:
    QString m_reportsFolder;
    std::function<void()> m_prepareSheet;

    QString m_Title, m_YearReleased, m_RunningTime, m_Studio, m_Genre, m_Presentation, m_MovieType, m_MovieFormat,
        m_Edition, m_Language, m_Owner, m_Encoding, m_Layers, m_Sides, m_Rating, m_PurchaseDate, m_PurchasePrice,
        m_PurchaseCondition, m_ReplacementCost, m_YourRating, m_Website, m_FrontCoverPic, m_BackCoverPic,
        m_AdditionalInfo;

    QStringList m_Actors, m_Characters, m_Writers, m_Directors, m_Producers, m_ExecProducers, m_MiscData, m_IFrames;
    QVector<LinkEntry> m_Links;
};

}  // namespace vnpages
