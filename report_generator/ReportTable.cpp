#include "report_generator/ReportTable.h"

namespace vnpages {

// Sorting by the key without and then with regard to case keeps rows of one exact key
// together, so that a key never opens a second group.
#define GROUP_ORDER(key, table) \
    "SELECT " key ", Title FROM " table " ORDER BY " key " COLLATE NOCASE, " key " COLLATE BINARY, Title COLLATE NOCASE"
#define CREW_ORDER                                                                                                   \
    "SELECT Name, Title FROM PeopleList WHERE Position = ? COLLATE NOCASE ORDER BY Name COLLATE NOCASE, Name COLLATE " \
    "BINARY, Title COLLATE NOCASE"

const ReportSpec kActors{"WriteActorReports", "Actors.xml", "actors.xsl", GROUP_ORDER("ActorName", "ActorCharacterList"),
                         "actors", Body::Grouped, nullptr, "SELECT ActorName, Title FROM ActorCharacterList"};
const ReportSpec kAllMovies{"WriteAllReports", "AllMovies.xml", "allmovies.xsl", nullptr, "movies", Body::Movies, nullptr};
const ReportSpec kCharacters{"WriteCharacterReports", "Characters.xml", "characters.xsl",
                             GROUP_ORDER("CharacterName", "ActorCharacterList"), "characters", Body::Grouped, nullptr,
                             "SELECT CharacterName, Title FROM ActorCharacterList"};
const ReportSpec kDirectors{"WriteDirectorReports", "Directors.xml", "directors.xsl", CREW_ORDER, "directors",
                            Body::Grouped, "Director"};
const ReportSpec kExecProducers{"WriteExecProducerReports", "ExecProducers.xml", "execproducers.xsl", CREW_ORDER,
                                "execproducers", Body::Grouped, "Executive Producer"};
const ReportSpec kProducers{"WriteProducerReports", "Producers.xml", "producers.xsl", CREW_ORDER, "producers",
                            Body::Grouped, "Producer"};
const ReportSpec kRunningTimes{"WriteRunningTimeReports", "RunningTimes.xml", "runningtimes.xsl",
                               GROUP_ORDER("RunningTime", "Vondrel"), "runningtimes", Body::Grouped, nullptr,
                               "SELECT RunningTime, Title FROM Vondrel"};
const ReportSpec kStudios{"WriteStudioReports", "Studios.xml", "studios.xsl", GROUP_ORDER("Studio", "Vondrel"), "studios",
                          Body::Grouped, nullptr, "SELECT Studio, Title FROM Vondrel"};
const ReportSpec kTitles{"WriteTitleReports", "Titles.xml", "titles.xsl",
                         "SELECT Title FROM Vondrel ORDER BY Title COLLATE NOCASE", "titles", Body::Flat, nullptr};
const ReportSpec kWriters{"WriteWriterReports", "Writers.xml", "writers.xsl", CREW_ORDER, "writers", Body::Grouped,
                          "Writer"};
const ReportSpec kYears{"WriteYearReports", "Years.xml", "years.xsl",
                        "SELECT DISTINCT YearReleased, Title FROM Vondrel ORDER BY YearReleased, Title COLLATE NOCASE",
                        "years", Body::Years, nullptr};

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
