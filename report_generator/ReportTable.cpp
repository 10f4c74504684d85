#include "report_generator/ReportTable.h"

#include "core/TextOrder.h"

namespace vnpages {

// In the order of titles, which puts only equal texts side by side: the rows of one exact
// key stay together, so that a key never opens a second group.
#define IN_ORDER " COLLATE " VN_TEXT_ORDER
#define GROUP_ORDER(key, table) "SELECT " key ", Title FROM " table " ORDER BY " key IN_ORDER ", Title" IN_ORDER
#define CREW_ROWS "SELECT Name, Title FROM PeopleList WHERE Position = ? COLLATE NOCASE"
#define CREW_ORDER CREW_ROWS " ORDER BY Name" IN_ORDER ", Title" IN_ORDER

const ReportSpec kActors{"WriteActorReports", "Actors.xml", "actors.xsl", GROUP_ORDER("ActorName", "ActorCharacterList"),
                         "actors", Body::Grouped, nullptr, "SELECT ActorName, Title FROM ActorCharacterList"};
const ReportSpec kAllMovies{"WriteAllReports", "AllMovies.xml", "allmovies.xsl", nullptr, "movies", Body::Movies, nullptr};
const ReportSpec kCharacters{"WriteCharacterReports", "Characters.xml", "characters.xsl",
                             GROUP_ORDER("CharacterName", "ActorCharacterList"), "characters", Body::Grouped, nullptr,
                             "SELECT CharacterName, Title FROM ActorCharacterList"};
const ReportSpec kDirectors{"WriteDirectorReports", "Directors.xml", "directors.xsl", CREW_ORDER, "directors",
                            Body::Grouped, "Director", CREW_ROWS};
const ReportSpec kExecProducers{"WriteExecProducerReports", "ExecProducers.xml", "execproducers.xsl", CREW_ORDER,
                                "execproducers", Body::Grouped, "Executive Producer", CREW_ROWS};
const ReportSpec kProducers{"WriteProducerReports", "Producers.xml", "producers.xsl", CREW_ORDER, "producers",
                            Body::Grouped, "Producer", CREW_ROWS};
const ReportSpec kRunningTimes{"WriteRunningTimeReports", "RunningTimes.xml", "runningtimes.xsl",
                               GROUP_ORDER("RunningTime", "Vondrel"), "runningtimes", Body::Grouped, nullptr,
                               "SELECT RunningTime, Title FROM Vondrel"};
const ReportSpec kStudios{"WriteStudioReports", "Studios.xml", "studios.xsl", GROUP_ORDER("Studio", "Vondrel"), "studios",
                          Body::Grouped, nullptr, "SELECT Studio, Title FROM Vondrel"};
const ReportSpec kTitles{"WriteTitleReports", "Titles.xml", "titles.xsl",
                         "SELECT Title FROM Vondrel ORDER BY Title" IN_ORDER, "titles", Body::Flat, nullptr};
const ReportSpec kWriters{"WriteWriterReports", "Writers.xml", "writers.xsl", CREW_ORDER, "writers", Body::Grouped,
                          "Writer", CREW_ROWS};
const ReportSpec kYears{"WriteYearReports", "Years.xml", "years.xsl",
                        "SELECT DISTINCT YearReleased, Title FROM Vondrel ORDER BY YearReleased, Title" IN_ORDER,
                        "years", Body::Years, nullptr, "SELECT YearReleased, Title FROM Vondrel",
                        RowOrder{Collation::Binary, true, Collation::Binary, Collation::NoCase}};

// The order in which a regeneration starts them (their file names in alphabetical order).
const ReportSpec *const kAllReports[11] = {&kActors,        &kAllMovies, &kCharacters,   &kDirectors,
                                           &kExecProducers, &kProducers, &kRunningTimes, &kStudios,
                                           &kTitles,        &kWriters,   &kYears};

void writeHead(DocWriter &out, const char *sheet)
{
    out.line(u"<?xml version='1.0' encoding='ISO-8859-1'?>");
    out.line(QString(QStringLiteral("<?xml-stylesheet type='text/xsl' href='") + QLatin1String(sheet) + QStringLiteral("'?>")));
    out.line(u"");
    out.line(u"<thereport>");
}

} // namespace vnpages
