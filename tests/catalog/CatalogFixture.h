/*
 * Gives each test a catalogue of its own and points the program's globals at it, so that code
 * under test and direct SQL work on the same file. The copy must be in place before the owners are
 * inserted. A sample record with awkward text, and a short printed form of records, serve the
 * tests built on top.
 */
#pragma once
// A real catalogue made by the builder (a copy of the one made for the whole test program) in
// the case's own folder, with owners whose names hold an apostrophe and non-Latin letters.
#include "catalog/MovieRecord.h"
#include "core/Globals.h"
#include "tests/catalog_builder/BuilderFixture.h"

#include <ostream>

class CatalogTest : public BuilderTest {
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        // A failed copy ends only this function; a derived SetUp has to check HasFatalFailure()
        // before it goes on, as SearchTest does.
        ASSERT_TRUE(vntest::CopyBuiltCatalogue(home()));
        G().AppFolder = home();
        G().CatalogConnectString = mdb();
        // The doubled apostrophe is SQL's way of writing one inside a quoted text, so the stored
        // name is O'Brien, the owner fullMovie() uses.
        run(QStringLiteral("INSERT INTO OwnerList (OwnerName, UseDefault) VALUES ('Me', -1), ('O''Brien', 0), "
                           "('Дмитрий 李', 0)"));
    }

    // A movie with every column set, 10 cast and 5 crew entries.
    static catalog::MovieRecord fullMovie()
    {
        catalog::MovieRecord m;
        m.Owner = QStringLiteral("O'Brien");
        m.Title = QStringLiteral("L'Été de Дмитрий: 東京 \"Story\"");
        m.YearReleased = 1999;
        m.Genre = QStringLiteral("Gay & Lesbian");
        m.Presentation = QStringLiteral("Pan & Scan (16:9)");
        m.MovieType = QStringLiteral("TV Show");
        m.Studio = QStringLiteral("Lions' Gate Films");
        m.Format = QStringLiteral("VHS");
        m.RunningTime = QStringLiteral("2:05");
        m.Plot = QStringLiteral("Line one.\r\nLine two with 'quotes' and ünïcödé.");
        m.Rating = QStringLiteral("PG-13");
        m.Language = QStringLiteral("Japanese");
        m.Color = false;
        m.Edition = QStringLiteral("Collectors");
        m.Region = 2;
        m.Side = QStringLiteral("Double");
        m.Layer = QStringLiteral("Dual");
        m.Status = catalog::MovieStatus::Ordered;
        m.SoundCert = QStringLiteral("DTS-ES");
        m.CloseCaptioning = false;
        m.SubTitles = true;
        m.PurchaseDate = QDateTime(QDate(2004, 2, 29), QTime(13, 5, 9));
        m.PurchasePrice = 12.5;
        // Zero is a set value here, different from a cost that was never entered.
        m.ReplacementCost = 0;
        m.PurchaseCondition = QStringLiteral("Like new");
        m.YourRating = QStringLiteral("*****");
        m.Website = QStringLiteral("https://example.org/a?b=c&d='e'");
        m.AdditionalInfo = QString();  // empty, not Null
        m.UPC = QStringLiteral("012345678905");
        m.FrontCoverID = QStringLiteral("/home/u/pictures/tid1_f.jpg");
        m.BackCoverID = QStringLiteral("");
        m.Uploaded = true;
        // Every third actor, 0, 3, 6 and 9, has no role, while actor 1 gets "Rôle 1", so both
        // kinds of entry occur in one cast.
        for (int i = 0; i < 10; ++i)
            m.Cast << catalog::CastEntry{QStringLiteral("Actor %1 O'Neil Ødegård").arg(i),
                                         i % 3 ? QStringLiteral("Rôle %1").arg(i) : QString()};
        const char *positions[] = {"Director", "Producer", "Writer", "Executive Producer", "Story by"};
        for (int i = 0; i < 5; ++i)
            m.Crew << catalog::CrewEntry{QStringLiteral("Crew %1 D'Angelo 王").arg(i), QString::fromLatin1(positions[i])};
        return m;
    }
};

// A missing title prints as <null>, which tells it apart from an empty one; cast and crew are
// given as counts to keep the output short.
inline void PrintTo(const catalog::MovieRecord &m, std::ostream *os)
{
    *os << "MovieRecord{ID " << m.ID << ", Title " << m.Title.value_or(QStringLiteral("<null>")).toStdString() << ", "
        << m.Cast.size() << " cast, " << m.Crew.size() << " crew}";
}
