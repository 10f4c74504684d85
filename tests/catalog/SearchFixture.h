#pragma once
// A small catalogue for searches: two movies share the title "Alien" but neither its cast nor
// its crew, names and titles hold apostrophes, and one person both directs and writes.
#include "catalog/MovieList.h"
#include "catalog/MovieStore.h"
#include "catalog/SearchStatement.h"
#include "tests/catalog/CatalogFixture.h"

#include <algorithm>

class SearchTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        if (HasFatalFailure())
            return;
        // ID 1: Alien, Weaver as Ripley, Skerritt as Dallas; Scott directs, O'Bannon writes.
        add(QStringLiteral("Alien"), QStringLiteral("Drama"), QStringLiteral("Fox, 20th Century"), QStringLiteral("1:57"),
            {{QStringLiteral("Sigourney Weaver"), QStringLiteral("Ripley")},
             {QStringLiteral("Tom Skerritt"), QStringLiteral("Dallas")}},
            {{QStringLiteral("Ridley Scott"), QStringLiteral("Director")},
             {QStringLiteral("Dan O'Bannon"), QStringLiteral("Writer")},
             {QStringLiteral("Gordon Carroll"), QStringLiteral("Producer")}});
        // ID 2: another movie titled Alien, with a cast and crew of its own.
        add(QStringLiteral("Alien"), QStringLiteral("Comedy"), QStringLiteral("Paramount"), QStringLiteral("0:45"),
            {{QStringLiteral("John Hurt"), QStringLiteral("Kane")}},
            {{QStringLiteral("Pat Doe"), QStringLiteral("Co-Director")}});
        // ID 3: a title with an apostrophe; Scott writes here, he does not direct.
        add(QStringLiteral("Don't Look Now"), QStringLiteral("Drama"), QStringLiteral("Lions' Gate Films"),
            QStringLiteral("1:50"), {{QStringLiteral("Julie Christie"), QStringLiteral("Laura")}},
            {{QStringLiteral("Nicolas Roeg"), QStringLiteral("Director")},
             {QStringLiteral("Allan Scott"), QStringLiteral("Writer")},
             {QStringLiteral("Peter Katz"), QStringLiteral("Executive Producer")}});
        // ID 4: Cameron directs and writes.
        add(QStringLiteral("Aliens"), QStringLiteral("Action"), QStringLiteral("Fox, 20th Century"), QStringLiteral("2:10"),
            {{QStringLiteral("Sigourney Weaver"), QStringLiteral("Ripley")},
             {QStringLiteral("Michael Biehn"), QStringLiteral("Hicks")}},
            {{QStringLiteral("James Cameron"), QStringLiteral("Director")},
             {QStringLiteral("James Cameron"), QStringLiteral("Writer")},
             {QStringLiteral("Gale Anne Hurd"), QStringLiteral("Producer")}});
    }

    void add(const QString &title, const QString &genre, const QString &studio, const QString &runningTime,
             const QVector<catalog::CastEntry> &cast, const QVector<catalog::CrewEntry> &crew)
    {
        catalog::MovieRecord m;
        m.Title = title;
        m.Genre = genre;
        m.Studio = studio;
        m.RunningTime = runningTime;
        m.Format = QStringLiteral("DVD");
        m.Status = catalog::MovieStatus::InLibrary;
        m.Cast = cast;
        m.Crew = crew;
        const catalog::Outcome<qint32> stored = catalog::StoreMovie(mdb(), m);
        ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    }

    // The IDs a statement selects with its values bound, read as the library browser reads
    // them, in ID order.
    QList<qint32> idsOf(const catalog::MovieQuery &query)
    {
        const catalog::Outcome<catalog::MovieList> read = catalog::ReadMovieList(mdb(), query);
        EXPECT_TRUE(read.ok()) << read.error.toStdString();
        QList<qint32> out;
        for (const catalog::MovieListEntry &e : read.value.Movies)
            out << e.ID;
        std::sort(out.begin(), out.end());
        return out;
    }
    QList<qint32> idsOf(const catalog::SearchStatement &s) { return idsOf(s.Query()); }
};
