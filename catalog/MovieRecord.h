#pragma once
// One movie as the catalogue holds it: the row of `Vondrel` with its cast and crew rows, and
// the status codes with the markers the library tree shows for them.
#include "catalog/Export.h"

#include <QDateTime>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

namespace catalog {

// The `Status` column. A stored value may be none of these (or Null): keep it in a
// std::optional<MovieStatus>, which holds any code.
enum class MovieStatus : qint32 {
    Desired = -2,
    Ordered = -1,
    Borrowed = 0,
    InLibrary = 1,
};

// The order of every status list: a list position is the code + 2.
inline constexpr MovieStatus kStatusListOrder[] = {MovieStatus::Desired, MovieStatus::Ordered, MovieStatus::Borrowed,
                                                   MovieStatus::InLibrary};

// The markers a movie node's tag carries after its ID (the ordered one has no closing "#").
inline constexpr const char *kBorrowedMarker = "#ISBORROWED#";
inline constexpr const char *kDesiredMarker = "#ISDESIRED#";
inline constexpr const char *kOrderedMarker = "#ISORDERED";

VN_CATALOG_EXPORT bool IsKnownStatus(qint32 code);
// "Desired", "Ordered", "Borrowed", "In Library"; empty for any other code. Kept because the
// design names it; no code of the program calls it (only its tests).
VN_CATALOG_EXPORT QString StatusName(MovieStatus status);
// The tree marker of a stored status: Borrowed, Desired and Ordered have one; In Library,
// Null and unknown codes none.
VN_CATALOG_EXPORT QString StatusMarker(std::optional<MovieStatus> status);
// Desired and ordered movies are shown bold in the tree.
VN_CATALOG_EXPORT bool StatusShownBold(std::optional<MovieStatus> status);

// A row of `ActorCharacterList`. An entry with an empty actor is not stored; an empty
// character is stored as Null.
struct CastEntry {
    QString Actor;      // ActorName
    QString Character;  // CharacterName

    bool operator==(const CastEntry &) const = default;
};

// A row of `PeopleList`; every entry is stored, also one with an empty name. The position
// must be an entry of `PeoplePositionList`.
struct CrewEntry {
    QString Name;
    QString Position;

    bool operator==(const CrewEntry &) const = default;
};

// Every column of `Vondrel`, in the table's order.
//
// A std::optional column keeps Null apart from a value: loading a Null gives nullopt, and
// storing nullopt leaves the column unwritten, so an edited movie keeps what it has and a
// new one takes the column's default. The yes/no columns cannot be Null: a loaded Null
// reads as the member's default below.
struct MovieRecord {
    qint32 ID = 0;  // 0: a movie not yet stored
    std::optional<QString> Owner;
    std::optional<QString> Title;
    std::optional<qint32> YearReleased;
    std::optional<QString> Genre;
    std::optional<QString> Presentation;
    std::optional<QString> MovieType;
    std::optional<QString> Studio;
    std::optional<QString> Format;
    std::optional<QString> RunningTime;  // "H:MM"
    std::optional<QString> Plot;
    std::optional<QString> Rating;
    std::optional<QString> Language;
    bool Color = true;
    std::optional<QString> Edition;
    std::optional<qint32> Region;
    std::optional<QString> Side;
    std::optional<QString> Layer;
    std::optional<MovieStatus> Status;
    std::optional<QString> SoundCert;
    bool CloseCaptioning = true;
    bool SubTitles = true;
    std::optional<QDateTime> PurchaseDate;  // an invalid date is not written either
    std::optional<double> PurchasePrice;
    std::optional<double> ReplacementCost;
    std::optional<QString> PurchaseCondition;
    std::optional<QString> YourRating;
    std::optional<QString> Website;
    std::optional<QString> AdditionalInfo;
    std::optional<QString> UPC;
    std::optional<QString> FrontCoverID;  // the stored cover picture paths
    std::optional<QString> BackCoverID;
    std::optional<QDateTime> Modified;
    bool Uploaded = false;

    QVector<CastEntry> Cast;  // in stored order
    QVector<CrewEntry> Crew;  // in stored order

    bool operator==(const MovieRecord &) const = default;
};

// The crew in name order, then position (CompareText).
VN_CATALOG_EXPORT QVector<CrewEntry> CrewByName(const QVector<CrewEntry> &crew);
// "Name: value" texts of the columns that hold a value, in the table's order, without ID and
// Title; values as the user's regional settings write them. The library tree's column nodes
// and the details page show them alike.
VN_CATALOG_EXPORT QVector<QPair<QString, QString>> ColumnTexts(const MovieRecord &record);

} // namespace catalog
