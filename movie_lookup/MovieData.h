#pragma once
// The movie record exchanged with the movie data lookup, and one person of a movie.
#include <QString>
#include <QVector>

struct PositionBreakdown {
    QString theName;
    QString thePosition;  // cast: the character played; crew: the crew position

    bool operator==(const PositionBreakdown &) const = default;
};

struct MovieData {
    QString theTitle;  // empty: the record holds no movie
    QString theYearReleased;
    QString theGenre;
    QString thePresentation;
    QString theStudio;
    QString theFormat;
    QString theRunningTime;
    QString thePlot;
    QString theRating;
    QString theLanguage;
    bool InColor = false;
    bool CloseCaptioning = false;
    bool SubTitles = false;
    QString theSides;
    QString theLayers;
    QString theSounds;
    QString theUPC;
    QVector<PositionBreakdown> thePeople;  // crew
    QVector<PositionBreakdown> theActors;  // cast

    // A record as the lookup starts one and as every empty result looks: no movie, one
    // empty crew entry and one empty cast entry. A list whose first name is empty counts
    // as empty.
    static MovieData blank()
    {
        MovieData m;
        m.thePeople.append(PositionBreakdown{});
        m.theActors.append(PositionBreakdown{});
        return m;
    }

    bool operator==(const MovieData &) const = default;
};
