#pragma once
// The record a movie data lookup returns. Until the lookup component is part of the
// program its record is declared here, field for field.
#if __has_include("movie_lookup/MovieData.h")
#include "movie_lookup/MovieData.h"
#else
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

    static MovieData blank()
    {
        MovieData m;
        m.thePeople.append(PositionBreakdown{});
        m.theActors.append(PositionBreakdown{});
        return m;
    }

    bool operator==(const MovieData &) const = default;
};
#endif
