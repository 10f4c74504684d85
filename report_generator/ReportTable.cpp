#include "report_generator/ReportTable.h"

#include "core/TextOrder.h"

#include <cstring>

namespace vnpages {

namespace {

constexpr const char *kCrewRows = "SELECT Name, Title FROM PeopleList WHERE Position = ?1 COLLATE NOCASE";
// By the key in the order of titles, which puts only equal texts side by side: the rows of one
// exact key stay together, so that a key never opens a second group.
constexpr RowOrder byKey(const char *column)
{
    return RowOrder{column};
}
constexpr RowOrder kByName = byKey("Name");

const char *collationName(Collation c)
{
    switch (c) {
    case Collation::TextOrder:
        return VN_TEXT_ORDER;
    case Collation::NoCase:
        return "NOCASE";
    case Collation::Binary:
        break;
    }
    return "BINARY";
}

}  // namespace

const ReportSpec kActors{"WriteActorReports", "Actors.xml", "actors.xsl", "actors", Body::Grouped, nullptr,
                         "SELECT ActorName, Title FROM ActorCharacterList", byKey("ActorName"), true};
const ReportSpec kAllMovies{"WriteAllReports", "AllMovies.xml", "allmovies.xsl", "movies", Body::Movies, nullptr, nullptr, {}, false};
const ReportSpec kCharacters{"WriteCharacterReports", "Characters.xml", "characters.xsl", "characters", Body::Grouped,
                             nullptr, "SELECT CharacterName, Title FROM ActorCharacterList", byKey("CharacterName"), true};
const ReportSpec kDirectors{"WriteDirectorReports", "Directors.xml", "directors.xsl", "directors", Body::Grouped,
                            "Director", kCrewRows, kByName, true};
const ReportSpec kExecProducers{"WriteExecProducerReports", "ExecProducers.xml", "execproducers.xsl", "execproducers",
                                Body::Grouped, "Executive Producer", kCrewRows, kByName, true};
const ReportSpec kProducers{"WriteProducerReports", "Producers.xml", "producers.xsl", "producers", Body::Grouped,
                            "Producer", kCrewRows, kByName, true};
const ReportSpec kRunningTimes{"WriteRunningTimeReports", "RunningTimes.xml", "runningtimes.xsl", "runningtimes",
                               Body::Grouped, nullptr, "SELECT RunningTime, Title FROM Vondrel", byKey("RunningTime"), true};
const ReportSpec kStudios{"WriteStudioReports", "Studios.xml", "studios.xsl", "studios", Body::Grouped, nullptr,
                          "SELECT Studio, Title FROM Vondrel", byKey("Studio"), true};
// One column, sorted by the catalogue through its title index.
const ReportSpec kTitles{"WriteTitleReports", "Titles.xml", "titles.xsl", "titles", Body::Flat, nullptr, "SELECT Title FROM Vondrel", {}, false};
const ReportSpec kWriters{"WriteWriterReports", "Writers.xml", "writers.xsl", "writers", Body::Grouped, "Writer",
                          kCrewRows, kByName, true};
// The years as numbers and text compare plainly; one title per year, as DISTINCT keeps it.
const ReportSpec kYears{"WriteYearReports", "Years.xml", "years.xsl", "years", Body::Years, nullptr,
                        "SELECT YearReleased, Title FROM Vondrel",
                        RowOrder{"YearReleased", Collation::Binary, true, Collation::Binary, Collation::NoCase}, true};

// The order in which a regeneration starts them (their file names in alphabetical order).
const ReportSpec *const kAllReports[11] = {&kActors,        &kAllMovies, &kCharacters,   &kDirectors,
                                           &kExecProducers, &kProducers, &kRunningTimes, &kStudios,
                                           &kTitles,        &kWriters,   &kYears};

std::string OrderedStatement(const ReportSpec &spec)
{
    if (!spec.rows)
        return {};
    std::string sql = spec.rows;
    if (spec.order.distinct)
        sql.replace(0, std::strlen("SELECT"), "SELECT DISTINCT");
    sql += " ORDER BY ";
    if (spec.order.column) {
        sql += spec.order.column;
        sql += " COLLATE ";
        sql += collationName(spec.order.key);
        sql += ", ";
    }
    sql += "Title COLLATE " VN_TEXT_ORDER;
    return sql;
}

void writeHead(DocWriter &out, const char *sheet)
{
    out.line(u"<?xml version='1.0' encoding='ISO-8859-1'?>");
    out.line(QString(QStringLiteral("<?xml-stylesheet type='text/xsl' href='") + QLatin1String(sheet) + QStringLiteral("'?>")));
    out.line(u"");
    out.line(u"<thereport>");
}

} // namespace vnpages
