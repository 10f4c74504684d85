// The eleven reports of the whole collection and the change stamp "report.dat".
#include "report_generator/CXMLReport.h"
#include "report_generator/RawQuery.h"
#include "report_generator/XmlText.h"

#include "catalog/ChangeCounter.h"
#include "catalog/SqlUtil.h"
#include "core/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <vector>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

using namespace vnpages;

namespace vnpages {

enum class Body { Flat, Grouped, Years, Movies };

struct ReportSpec {
    const char *procedure;
    const char *file;
    const char *sheet;
    const char *sql;
    const char *group;     // element of one group
    Body body;
    const char *position;  // crew position the query is bound to, or null
    // The rows of sql in the table's order, sorted here instead (see SortedRows), or null.
    const char *scan = nullptr;
};

} // namespace vnpages

namespace {

const QString kClass = QStringLiteral("CXMLReport");
const QString kNoEntries = QStringLiteral("<html><h1>No Entries found!</h1></html>");

// Only one regeneration at a time in the process; a call while one runs does nothing.
bool g_regenerating = false;

std::function<void()> g_stretchStartHook;

// Sorting by the key without and then with regard to case keeps rows of one exact key
// together, so that a key never opens a second group.
#define GROUP_ORDER(key, table) \
    "SELECT " key ", Title FROM " table " ORDER BY " key " COLLATE NOCASE, " key " COLLATE BINARY, Title COLLATE NOCASE"
#define CREW_ORDER                                                                                                   \
    "SELECT Name, Title FROM PeopleList WHERE Position = ? COLLATE NOCASE ORDER BY Name COLLATE NOCASE, Name COLLATE " \
    "BINARY, Title COLLATE NOCASE"

QString valueText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

enum class ColumnKind { Plain, YesNo, Date };

// The catalogue keeps yes/no columns as whole numbers and dates as text.
ColumnKind kindOf(const QString &column)
{
    static const QStringList yesNo{QStringLiteral("Color"), QStringLiteral("CloseCaptioning"),
                                   QStringLiteral("SubTitles"), QStringLiteral("Uploaded")};
    static const QStringList dates{QStringLiteral("PurchaseDate"), QStringLiteral("Modified")};
    if (yesNo.contains(column, Qt::CaseInsensitive))
        return ColumnKind::YesNo;
    if (dates.contains(column, Qt::CaseInsensitive))
        return ColumnKind::Date;
    return ColumnKind::Plain;
}

QString columnText(const QVariant &v, ColumnKind kind, const GeneralDate &dates)
{
    if (v.isNull())
        return {};
    if (kind == ColumnKind::YesNo) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return n != 0 ? QStringLiteral("True") : QStringLiteral("False");
    } else if (kind == ColumnKind::Date) {
        const QString text = v.toString();
        const StoredDate d = parseStoredDate(text);
        return d.valid() ? dates.format(d) : text;
    }
    return valueText(v);
}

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
                               GROUP_ORDER("RunningTime", "Vondrel"), "runningtimes", Body::Grouped, nullptr};
const ReportSpec kStudios{"WriteStudioReports", "Studios.xml", "studios.xsl", GROUP_ORDER("Studio", "Vondrel"), "studios",
                          Body::Grouped, nullptr};
const ReportSpec kTitles{"WriteTitleReports", "Titles.xml", "titles.xsl",
                         "SELECT Title FROM Vondrel ORDER BY Title COLLATE NOCASE", "titles", Body::Flat, nullptr};
const ReportSpec kWriters{"WriteWriterReports", "Writers.xml", "writers.xsl", CREW_ORDER, "writers", Body::Grouped,
                          "Writer"};
const ReportSpec kYears{"WriteYearReports", "Years.xml", "years.xsl",
                        "SELECT DISTINCT YearReleased, Title FROM Vondrel ORDER BY YearReleased, Title COLLATE NOCASE",
                        "years", Body::Years, nullptr};

// The order in which a regeneration starts them (their file names in alphabetical order).
const ReportSpec *const kAllReports[] = {&kActors,    &kAllMovies, &kCharacters,  &kDirectors,
                                         &kExecProducers, &kProducers, &kRunningTimes, &kStudios,
                                         &kTitles,    &kWriters,   &kYears};

// What a writer needs; it touches nothing else, so it can run on any thread.
struct WriterJob {
    QString connectString;
    QString folder;
    std::function<void()> pump;  // lets events run now and then; empty off the caller's thread
    QString error;               // why the document was not written whole
};

// One value of a row kept for sorting as SQLite sorts it under NOCASE: Null first, then
// numbers, then text (its UTF-8 bytes, ASCII letters without regard to case, then the
// shorter first), then bytes.
struct SortValue {
    int rank = 0;  // 0 Null, 1 number, 2 text, 3 bytes
    double number = 0;
    std::string bytes;

    static SortValue of(const RawQuery &q, int column)
    {
        SortValue v;
        switch (q.type(column)) {
        case RawQuery::Null:
            break;
        case RawQuery::Integer:
        case RawQuery::Float:
            v.rank = 1;
            v.number = q.value(column).toDouble();
            break;
        default: {
            v.rank = q.type(column) == RawQuery::Text ? 2 : 3;
            int size = 0;
            const char *b = q.bytes(column, &size);
            v.bytes.assign(b, size_t(size));
        }
        }
        return v;
    }
};

// As COLLATE NOCASE compares, or with fold false as COLLATE BINARY does.
int compareValues(const SortValue &a, const SortValue &b, bool fold = true)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    const size_t n = std::min(a.bytes.size(), b.bytes.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a.bytes[i]);
        unsigned char y = static_cast<unsigned char>(b.bytes[i]);
        if (fold && a.rank == 2) {
            if (x >= 'A' && x <= 'Z')
                x += 'a' - 'A';
            if (y >= 'A' && y <= 'Z')
                y += 'a' - 'A';
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.bytes.size() == b.bytes.size() ? 0 : a.bytes.size() < b.bytes.size() ? -1 : 1;
}

int compareNoCase(const SortValue &a, const SortValue &b)
{
    return compareValues(a, b, true);
}

// A crew row of one movie: how it sorts and what it writes.
struct CrewLine {
    SortValue name, position;
    std::string text;
};

void writeHead(DocWriter &out, const char *sheet)
{
    out.line(u"<?xml version='1.0' encoding='ISO-8859-1'?>");
    out.line(QString(QStringLiteral("<?xml-stylesheet type='text/xsl' href='") + QLatin1String(sheet) + QStringLiteral("'?>")));
    out.line(u"");
    out.line(u"<thereport>");
}

std::string encoded(QStringView text)
{
    std::string out;
    appendLatin1(out, text, false);
    return out;
}

// One column of a movie row, as columnText() of its value would be written.
void appendColumn(std::string &out, const RawQuery &movies, int column, ColumnKind kind, const GeneralDate &dates)
{
    const RawQuery::Type type = movies.type(column);
    if (kind == ColumnKind::Plain || type == RawQuery::Null) {
        movies.append(out, column, true);
    } else if (kind == ColumnKind::YesNo && type == RawQuery::Integer) {
        out += movies.integer(column) != 0 ? "True" : "False";
    } else if (kind == ColumnKind::Date && type == RawQuery::Text) {
        int size = 0;
        const char *text = movies.bytes(column, &size);
        const StoredDate d = parseStoredDate(text, size);
        if (d.valid())
            dates.append(out, d, true);
        else
            movies.append(out, column, true);
    } else {
        appendLatin1(out, columnText(movies.value(column), kind, dates), true);
    }
}

// Where one movie's part of the report lies in the spill files, and how it sorts.
struct MovieSlot {
    SortValue title;
    qint64 id = 0;
    qint64 offset = 0;
    qint64 size = 0;
    int file = 0;  // the range whose spill file holds it
};

// One stretch of movie IDs (both ends included), read on its own connection into its own
// spill file beside the report.
struct MovieRange {
    qint64 low = 0, high = 0;
    QString error;
    std::unique_ptr<QTemporaryFile> spill;
    std::vector<MovieSlot> placed;
};

// Reads the movies of one range in the catalogue's own order (movies by ID, cast and crew
// through their ID indexes, each page once) and writes each movie's part to the range's
// spill file. Reading in title order instead visits every page of the movie, cast and crew
// tables many times; holding every part in memory would take the size of the report.
bool readMovieRange(const WriterJob &job, QSqlDatabase &db, int index, MovieRange &range)
{
    // Three streams in the same movie order, walked side by side, so the cost stays linear
    // without a query per movie. The statements share the connection's read, so they see
    // one state of the catalogue.
    RawQuery movies(db), cast(db), crew(db);
    const bool opened =
        movies.prepare("SELECT * FROM Vondrel WHERE ID BETWEEN ?1 AND ?2 ORDER BY ID") &&
        cast.prepare("SELECT ID, ActorName, CharacterName FROM ActorCharacterList WHERE ID BETWEEN ?1 AND ?2 ORDER BY ID") &&
        crew.prepare("SELECT TID, Name, Position FROM PeopleList WHERE TID BETWEEN ?1 AND ?2 ORDER BY TID");
    for (RawQuery *q : {&movies, &cast, &crew}) {
        if (opened) {
            q->bindInteger(1, range.low);
            q->bindInteger(2, range.high);
        }
        if (q->failed()) {
            range.error = q->error();
            return false;
        }
    }
    if (!opened) {
        range.error = QStringLiteral("The catalogue could not be read.");
        return false;
    }

    range.spill = std::make_unique<QTemporaryFile>(job.folder + QStringLiteral("/AllMovies-XXXXXX.part"));
    QTemporaryFile &spill = *range.spill;
    if (!spill.open()) {
        range.error = QStringLiteral("Unable to write %1: %2").arg(spill.fileTemplate(), spill.errorString());
        return false;
    }
    if (!movies.next()) {
        range.error = movies.error();
        return !movies.failed();
    }

    const int columns = movies.columnCount();
    std::vector<std::string> opens, closes;
    std::vector<ColumnKind> kinds;
    int idColumn = -1, titleColumn = -1;
    for (int i = 0; i < columns; ++i) {
        const QString field = movies.columnName(i);
        const QString name = elementName(field.toLower());
        opens.push_back(encoded(QString(QStringLiteral("        <") + name + QLatin1Char('>'))));
        closes.push_back(encoded(QString(QStringLiteral("</") + name + QLatin1Char('>'))));
        kinds.push_back(kindOf(field));
        if (idColumn < 0 && field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            idColumn = i;
        if (titleColumn < 0 && field.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0)
            titleColumn = i;
    }
    const GeneralDate dates;
    std::unordered_map<std::string, std::string> elements;  // crew position -> element name, as written
    std::vector<CrewLine> crewLines;
    std::u16string text;

    std::string part;
    qint64 offset = 0;
    // A cast or crew row belongs to the movie of its ID; a row of no movie is passed over.
    const auto belongs = [](const RawQuery &q, qint64 id) { return q.type(0) == RawQuery::Integer && q.integer(0) == id; };
    const auto before = [](const RawQuery &q, qint64 id) { return q.type(0) != RawQuery::Integer || q.integer(0) < id; };

    bool castLeft = cast.next();
    bool crewLeft = crew.next();
    do {
        if (job.pump)
            job.pump();
        part.clear();
        part += "    <movies>\r\n";
        for (int i = 0; i < columns; ++i) {
            part += opens[size_t(i)];
            appendColumn(part, movies, i, kinds[size_t(i)], dates);
            part += closes[size_t(i)];
            part += "\r\n";
        }

        const bool hasId = idColumn >= 0 && movies.type(idColumn) == RawQuery::Integer;
        const qint64 id = hasId ? movies.integer(idColumn) : 0;
        for (; castLeft && hasId && before(cast, id); castLeft = cast.next()) {
        }
        for (; castLeft && hasId && belongs(cast, id); castLeft = cast.next()) {
            if (cast.isNull(2)) {
                part += "        <actors>";
            } else {
                cast.text16(2, text);
                std::replace(text.begin(), text.end(), u'"', u'\'');
                part += "        <actors character=\"";
                appendLatin1(part, QStringView(text), true);
                part += "\">";
            }
            cast.append(part, 1, true);
            part += "</actors>\r\n";
        }
        // Crew by name and position, rows alike in both in the order they were stored.
        crewLines.clear();
        for (; crewLeft && hasId && before(crew, id); crewLeft = crew.next()) {
        }
        for (; crewLeft && hasId && belongs(crew, id); crewLeft = crew.next()) {
            CrewLine line{SortValue::of(crew, 1), SortValue::of(crew, 2), {}};
            std::string key(1, char('0' + crew.type(2)));
            int size = 0;
            const char *position = crew.bytes(2, &size);
            key.append(position, size_t(size));
            auto element = elements.find(key);
            if (element == elements.end()) {
                // A position that cannot be a name as it stands still gets an element.
                crew.text16(2, text);
                element = elements.emplace(key, encoded(elementName(QString::fromStdU16String(text)))).first;
            }
            line.text = "        <" + element->second + '>';
            crew.append(line.text, 1, true);
            line.text += "</" + element->second + '>';
            crewLines.push_back(std::move(line));
        }
        std::stable_sort(crewLines.begin(), crewLines.end(), [](const CrewLine &a, const CrewLine &b) {
            const int byName = compareNoCase(a.name, b.name);
            return byName != 0 ? byName < 0 : compareNoCase(a.position, b.position) < 0;
        });
        for (const CrewLine &line : crewLines) {
            part += line.text;
            part += "\r\n";
        }

        if (spill.write(part.data(), qint64(part.size())) != qint64(part.size())) {
            range.error = QStringLiteral("Unable to write %1: %2").arg(spill.fileName(), spill.errorString());
            return false;
        }
        range.placed.push_back(MovieSlot{titleColumn >= 0 ? SortValue::of(movies, titleColumn) : SortValue{}, id,
                                         offset, qint64(part.size()), index});
        offset += qint64(part.size());
    } while (movies.next());
    for (const RawQuery *q : {&movies, &cast, &crew}) {
        if (q->failed()) {
            range.error = q->error();
            return false;
        }
    }
    if (!spill.flush()) {
        range.error = QStringLiteral("Unable to write %1: %2").arg(spill.fileName(), spill.errorString());
        return false;
    }
    return true;
}

// The stretches' reads begin at one state of the catalogue. Each stretch begins a read on
// its connection and reads the change counter in it: the catalogue bumps the counter with
// every change of the movie, cast and crew tables, so equal counters are one state. The
// first stretch begins before the others, which wait for it; then all wait for the verdict.
class SnapshotGate {
public:
    enum Verdict { Read, Again, Alone };  // Alone: a stretch could not begin; one reads all

    explicit SnapshotGate(size_t stretches) : m_marks(stretches) {}

    // Another stretch: waits until the first has begun.
    void awaitFirst()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_firstBegun; });
    }
    // Another stretch began with this counter, or could not (none); waits for the verdict.
    Verdict arrive(size_t index, std::optional<qint64> mark)
    {
        std::unique_lock lock(m_mutex);
        m_marks[index] = mark;
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_decided; });
        return m_verdict;
    }
    // The first stretch began with this counter (or could not): lets the others begin, waits
    // for them and gives the verdict.
    Verdict decide(std::optional<qint64> mark)
    {
        std::unique_lock lock(m_mutex);
        m_firstBegun = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_arrived == m_marks.size() - 1; });
        m_marks[0] = mark;
        m_verdict = Read;
        for (const std::optional<qint64> &m : m_marks) {
            if (!m)
                m_verdict = Alone;
            else if (m_verdict == Read && *m != *m_marks[0])
                m_verdict = Again;
        }
        m_decided = true;
        m_changed.notify_all();
        return m_verdict;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<qint64>> m_marks;
    size_t m_arrived = 0;
    bool m_firstBegun = false;
    bool m_decided = false;
    Verdict m_verdict = Alone;
};

// Begins a read on the connection; the change counter it sees, or none when the catalogue
// keeps no whole counter or cannot be read.
std::optional<qint64> beginRead(DbConnection &conn)
{
    if (!conn.isOpen() || !conn.db().transaction())
        return std::nullopt;
    try {
        return catalog::ReadChangeMark(conn.db()).changes;
    } catch (const catalog::SqlFailure &) {
        return std::nullopt;
    }
}

// Reads the stretches side by side, each on its own connection and thread, the first on
// this one. False when they could not begin at one state of the catalogue in a few tries
// (stores kept coming in between, or the catalogue keeps no whole counter): nothing was
// read then.
bool readSideBySide(WriterJob &job, std::vector<MovieRange> &parts)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        SnapshotGate gate(parts.size());
        std::vector<std::thread> helpers;
        for (size_t k = 1; k < parts.size(); ++k) {
            helpers.emplace_back([&job, &parts, &gate, k] {
                bool arrived = false;
                try {
                    DbConnection conn(job.connectString, DbOpenMode::ReadOnly, kClass);
                    gate.awaitFirst();
                    const std::optional<qint64> mark = beginRead(conn);
                    arrived = true;
                    if (gate.arrive(k, mark) != SnapshotGate::Read)
                        return;
                    const WriterJob quiet{job.connectString, job.folder, {}, {}};
                    readMovieRange(quiet, conn.db(), int(k), parts[k]);
                } catch (const std::exception &e) {
                    parts[k].error = QString::fromLocal8Bit(e.what());
                    if (!arrived)
                        gate.arrive(k, std::nullopt);
                }
            });
        }
        // The first stretch on this thread, which keeps events moving when it is the caller's.
        std::optional<DbConnection> conn;
        std::optional<qint64> mark;
        try {
            conn.emplace(job.connectString, DbOpenMode::ReadOnly, kClass);
            mark = beginRead(*conn);
            if (mark && g_stretchStartHook)
                g_stretchStartHook();
        } catch (const std::exception &) {
            mark.reset();
        }
        const SnapshotGate::Verdict verdict = gate.decide(mark);
        if (verdict == SnapshotGate::Read) {
            try {
                readMovieRange(job, conn->db(), 0, parts.front());
            } catch (const std::exception &e) {
                parts.front().error = QString::fromLocal8Bit(e.what());
            }
        }
        for (std::thread &t : helpers)
            t.join();
        if (verdict == SnapshotGate::Read)
            return true;
        if (verdict == SnapshotGate::Alone)
            return false;
    }
    return false;
}

// The report of all movies in title order. The movies are split into stretches of ID that
// are read side by side, each into its own spill file; then the parts are copied into the
// report in title order.
bool writeMovieRecords(WriterJob &job, qint64 lowest, qint64 highest, DocWriter &out)
{
    // Stretches of equal width: IDs are given in turn, so they hold about as many movies.
    // The first and last reach to the ends, so a movie stored meanwhile is not lost.
    const __int128 span = __int128(highest) - lowest + 1;
    // A few: the report is the longest of the eleven, which run side by side too.
    const int ranges = int(std::min<__int128>(span, qBound(1, QThread::idealThreadCount(), 4)));
    std::vector<MovieRange> parts(static_cast<size_t>(ranges));
    parts.front().low = std::numeric_limits<qint64>::min();
    parts.back().high = std::numeric_limits<qint64>::max();
    for (int k = 1; k < ranges; ++k) {
        parts[size_t(k)].low = qint64(lowest + span * k / ranges);
        parts[size_t(k - 1)].high = parts[size_t(k)].low - 1;
    }

    if (ranges == 1 || !readSideBySide(job, parts)) {
        // One connection reads them all: it holds one state of the catalogue by itself.
        parts.resize(1);
        parts.front() = MovieRange{};
        parts.front().low = std::numeric_limits<qint64>::min();
        parts.front().high = std::numeric_limits<qint64>::max();
        try {
            DbConnection conn(job.connectString, DbOpenMode::ReadOnly, kClass);
            if (!conn.isOpen()) {
                parts.front().error = conn.errorText();
            } else {
                conn.db().transaction();  // the three statements in one read
                readMovieRange(job, conn.db(), 0, parts.front());
            }
        } catch (const std::exception &e) {
            parts.front().error = QString::fromLocal8Bit(e.what());
        }
    }
    size_t total = 0;
    for (const MovieRange &r : parts) {
        if (!r.error.isEmpty()) {
            job.error = r.error;
            return false;
        }
        total += r.placed.size();
    }
    std::vector<MovieSlot> placed;
    placed.reserve(total);
    for (MovieRange &r : parts) {
        std::move(r.placed.begin(), r.placed.end(), std::back_inserter(placed));
        r.placed = {};
    }
    if (placed.empty()) {  // every movie was taken away meanwhile
        out.line(kNoEntries);
        return true;
    }

    // ORDER BY Title COLLATE NOCASE, ID
    std::sort(placed.begin(), placed.end(), [](const MovieSlot &a, const MovieSlot &b) {
        const int byTitle = compareNoCase(a.title, b.title);
        return byTitle != 0 ? byTitle < 0 : a.id < b.id;
    });
    writeHead(out, "allmovies.xsl");
    bool first = true;
    std::string part;
    for (const MovieSlot &slot : placed) {
        if (job.pump)
            job.pump();
        if (!first)
            out.raw("    </movies>\r\n\r\n", 17);
        first = false;
        part.resize(size_t(slot.size));
        QTemporaryFile &spill = *parts[size_t(slot.file)].spill;
        // Straight from the file: a buffered read would fetch far more than the part.
        if (::pread(spill.handle(), part.data(), size_t(slot.size), off_t(slot.offset)) != ssize_t(slot.size)) {
            job.error = QStringLiteral("Unable to read %1: %2").arg(spill.fileName(), spill.errorString());
            return false;
        }
        // The part ends with a line end: written through endLine, which passes the bytes on.
        out.raw(part.data(), qsizetype(part.size()) - 2).endLine();
    }
    out.line(u"    </movies>");
    out.line(u"</thereport>");
    return true;
}

// The rows of a grouped report, read in the table's order and sorted here as its ORDER BY
// (key NOCASE, key BINARY, Title NOCASE) sorts them, rows alike in all three in the order
// they were read, as SQLite's sort keeps them. SQLite calls the collation for every
// comparison of a million rows; here each distinct value is read and ranked once and the
// rows are sorted by those ranks. The cast table holds few distinct names and about one
// title per movie, so a row costs twelve bytes.
class SortedRows {
public:
    // Reads every row of the statement; false when it failed (see the statement's error()).
    bool read(RawQuery &q, const std::function<void()> &pump, qint64 expected)
    {
        // Room for the rows counted first: grown as they come, the table would take up to
        // three times its size while it moves.
        m_rows.reserve(size_t(std::clamp<qint64>(expected, 0, std::numeric_limits<quint32>::max())));
        std::string key;
        while (q.next()) {
            if (pump && (m_rows.size() & 0xFFF) == 0)
                pump();
            quint32 ids[2];
            for (int c = 0; c < 2; ++c) {
                internKey(q, c, key);
                ids[c] = m_columns[c].intern(key, [&](Column &col) {
                    col.xml.push_back(quint32(col.text.size()));
                    q.append(col.text, c, true);
                    if (c == 0) {  // the name, as the group compares it
                        q.text16(c, m_text16);
                        col.key16.push_back(quint32(col.keys16.size()));
                        col.keys16 += m_text16;
                    }
                });
            }
            m_rows.push_back(Row{ids[0], ids[1], quint32(m_rows.size())});
        }
        if (q.failed())
            return false;
        for (Column &col : m_columns) {
            col.hashed = {};
            col.xml.push_back(quint32(col.text.size()));
            col.key16.push_back(quint32(col.keys16.size()));
        }
        const std::vector<quint32> nameRank = m_columns[0].ranks(true);
        const std::vector<quint32> titleRank = m_columns[1].ranks(false);
        std::sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
            if (a.name != b.name && nameRank[a.name] != nameRank[b.name])
                return nameRank[a.name] < nameRank[b.name];
            if (a.title != b.title && titleRank[a.title] != titleRank[b.title])
                return titleRank[a.title] < titleRank[b.title];
            return a.order < b.order;
        });
        return true;
    }

    // The rows in order, as RawQuery gives them to writeGroups.
    bool next() { return ++m_at < m_rows.size(); }
    bool failed() const { return false; }
    bool isNull(int column) const
    {
        const Column &col = m_columns[column];
        return col.keys[col.keyAt[id(column)]] == char(RawQuery::Null);
    }
    void text16(int column, std::u16string &out) const
    {
        const Column &col = m_columns[column];
        const quint32 v = id(column);
        out.assign(col.keys16, col.key16[v], col.key16[v + 1] - col.key16[v]);
    }
    void append(std::string &out, int column, bool) const
    {
        const Column &col = m_columns[column];
        const quint32 v = id(column);
        out.append(col.text, col.xml[v], col.xml[v + 1] - col.xml[v]);
    }

private:
    struct Row {
        quint32 name, title, order;
    };

    // The distinct values of one column, each kept once: what tells it from the others (its
    // kind and bytes), its text as written and, for the name, as the group compares it.
    struct Column {
        std::string keys, text;
        std::u16string keys16;
        std::vector<quint32> keyAt, xml, key16;  // where each value starts in them
        std::vector<quint32> hashed;            // open hash table of value + 1, 0 free

        std::string_view key(quint32 v) const
        {
            const quint32 end = v + 1 < keyAt.size() ? keyAt[v + 1] : quint32(keys.size());
            return std::string_view(keys).substr(keyAt[v], end - keyAt[v]);
        }

        template <typename Added>
        quint32 intern(const std::string &k, Added added)
        {
            if (hashed.size() < 2 * (keyAt.size() + 1)) {
                std::vector<quint32> grown(std::max<size_t>(1024, hashed.size() * 2), 0);
                for (quint32 v = 0; v < keyAt.size(); ++v)
                    grown[slotOf(grown, key(v))] = v + 1;
                hashed.swap(grown);
            }
            const size_t at = slotOf(hashed, k);
            if (hashed[at] != 0)
                return hashed[at] - 1;
            const quint32 v = quint32(keyAt.size());
            keyAt.push_back(quint32(keys.size()));
            keys += k;
            hashed[at] = v + 1;
            added(*this);
            return v;
        }

        size_t slotOf(const std::vector<quint32> &table, std::string_view k) const
        {
            const size_t mask = table.size() - 1;
            for (size_t at = std::hash<std::string_view>()(k) & mask;; at = (at + 1) & mask)
                if (table[at] == 0 || key(table[at] - 1) == k)
                    return at;
        }

        // Each value's place in the order (NOCASE, then BINARY when both); values that
        // compare equal share one.
        std::vector<quint32> ranks(bool thenBinary) const
        {
            const auto compare = [&](quint32 a, quint32 b) {
                const int byCase = compareKeys(key(a), key(b), true);
                return byCase != 0 || !thenBinary ? byCase : compareKeys(key(a), key(b), false);
            };
            std::vector<quint32> byOrder(keyAt.size());
            for (size_t i = 0; i < byOrder.size(); ++i)
                byOrder[i] = quint32(i);
            std::sort(byOrder.begin(), byOrder.end(), [&](quint32 a, quint32 b) { return compare(a, b) < 0; });
            std::vector<quint32> rank(byOrder.size());
            quint32 r = 0;
            for (size_t i = 0; i < byOrder.size(); ++i) {
                if (i > 0 && compare(byOrder[i - 1], byOrder[i]) != 0)
                    ++r;
                rank[byOrder[i]] = r;
            }
            return rank;
        }
    };

    quint32 id(int column) const { return column == 0 ? m_rows[m_at].name : m_rows[m_at].title; }

    // A value's kind and bytes: numbers as their eight bytes, text and bytes as stored.
    static void internKey(const RawQuery &q, int column, std::string &key)
    {
        const RawQuery::Type type = q.type(column);
        key.assign(1, char(type));
        if (type == RawQuery::Integer) {
            const qint64 n = q.integer(column);
            key.append(reinterpret_cast<const char *>(&n), sizeof n);
        } else if (type == RawQuery::Float) {
            const double d = q.value(column).toDouble();
            key.append(reinterpret_cast<const char *>(&d), sizeof d);
        } else if (type != RawQuery::Null) {
            int size = 0;
            const char *b = q.bytes(column, &size);
            key.append(b, size_t(size));
        }
    }

    // Two kept values as SortValue compares them.
    static int compareKeys(std::string_view a, std::string_view b, bool fold)
    {
        return compareValues(sortValue(a), sortValue(b), fold);
    }
    static SortValue sortValue(std::string_view k)
    {
        SortValue v;
        switch (RawQuery::Type(k[0])) {
        case RawQuery::Null:
            break;
        case RawQuery::Integer: {
            qint64 n = 0;
            std::memcpy(&n, k.data() + 1, sizeof n);
            v.rank = 1;
            v.number = double(n);
            break;
        }
        case RawQuery::Float:
            v.rank = 1;
            std::memcpy(&v.number, k.data() + 1, sizeof v.number);
            break;
        default:
            v.rank = RawQuery::Type(k[0]) == RawQuery::Text ? 2 : 3;
            v.bytes.assign(k.substr(1));
        }
        return v;
    }

    Column m_columns[2];
    std::vector<Row> m_rows;
    std::u16string m_text16;
    size_t m_at = size_t(-1);
};

// How many rows the statement gives (for room, so none when it cannot say).
qint64 countRows(QSqlDatabase &db, const char *sql)
{
    RawQuery count(db);
    const std::string counting = std::string("SELECT count(*) FROM (") + sql + ')';
    return count.prepare(counting.c_str()) && count.next() ? count.integer(0) : 0;
}

template <typename Rows>
void writeGroups(WriterJob &job, const ReportSpec &spec, Rows &q, DocWriter &out)
{
    writeHead(out, spec.sheet);

    const std::string open = std::string("    <") + spec.group + '>';
    const std::string close = std::string("    </") + spec.group + '>';
    const bool years = spec.body == Body::Years;
    const std::string keyOpen = years ? "        <yearreleased>" : "        <name>";
    const std::string keyClose = years ? "</yearreleased>" : "</name>";
    const std::string movieOpen = years ? "    <movies>" : "        <movies>";
    std::u16string groupKey, key;
    bool groupOpen = false;
    do {
        if (job.pump)
            job.pump();
        if (spec.body == Body::Flat) {
            out.raw("    <titles>", 12);
            q.append(out.bytes(), 0, true);
            out.raw("</titles>", 9).endLine();
            continue;
        }
        if (!q.isNull(0)) {
            q.text16(0, key);
            if (key != groupKey) {
                if (groupOpen)
                    out.raw(close).endLine();
                out.raw(open).endLine();
                out.raw(keyOpen);
                appendLatin1(out.bytes(), QStringView(key), true);
                out.raw(keyClose).endLine();
                groupOpen = true;
                groupKey.swap(key);
            }
        }
        if (years || !q.isNull(1)) {
            out.raw(movieOpen);
            q.append(out.bytes(), 1, true);
            out.raw("</movies>", 9).endLine();
        }
    } while (q.next());
    if (groupOpen)
        out.raw(close).endLine();
    out.line(u"</thereport>");
}

// Writes one report; false with job.error set when it could not be written whole (the
// document that was there before is then kept as it was).
bool writeReport(const ReportSpec &spec, WriterJob &job)
{
    try {
        DbConnection conn(job.connectString, DbOpenMode::ReadOnly, kClass);
        if (!conn.isOpen()) {
            job.error = conn.errorText();
            return false;
        }
        RawQuery q(conn.db());
        bool opened = false;
        if (spec.body == Body::Movies) {
            opened = q.prepare("SELECT MIN(ID), MAX(ID) FROM Vondrel");
        } else if (q.prepare(spec.scan ? spec.scan : spec.sql)) {
            if (spec.position)
                q.bindText(1, QLatin1String(spec.position));
            opened = !q.failed();
        }
        if (!opened) {
            job.error = q.failed() ? q.error() : QStringLiteral("The catalogue could not be read.");
            return false;
        }

        SortedRows sorted;
        if (spec.scan && !sorted.read(q, job.pump, countRows(conn.db(), spec.scan))) {
            job.error = q.error();
            return false;
        }
        bool any = spec.scan ? sorted.next() : q.next();
        if (spec.body == Body::Movies)
            any = any && q.type(0) == RawQuery::Integer && q.type(1) == RawQuery::Integer;
        if (q.failed()) {
            job.error = q.error();
            return false;
        }
        DocWriter out(job.folder + QLatin1Char('/') + QLatin1String(spec.file));
        if (!out.open()) {
            job.error = QStringLiteral("Unable to write ") + out.errorText();
            return false;
        }
        if (!any) {
            out.line(kNoEntries);
        } else if (spec.body == Body::Movies) {
            if (!writeMovieRecords(job, q.integer(0), q.integer(1), out)) {
                out.cancel();
                return false;
            }
        } else if (spec.scan) {
            writeGroups(job, spec, sorted, out);
        } else {
            writeGroups(job, spec, q, out);
            if (q.failed()) {
                out.cancel();
                job.error = q.error();
                return false;
            }
        }
        if (!out.commit()) {
            job.error = QStringLiteral("Unable to write ") + out.errorText();
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        job.error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace

bool CXMLReport::runWriter(const ReportSpec &spec)
{
    WriterJob job{m_CatalogConnectString, reportsFolder(), [this] { pumpEvents(); }, {}};
    const bool ok = writeReport(spec, job);
    if (!ok)
        RecordLog(kClass, QLatin1String(spec.procedure), job.error, LogLevel::Error);
    return ok;
}

bool CXMLReport::WriteTitleReports() { return runWriter(kTitles); }
bool CXMLReport::WriteYearReports() { return runWriter(kYears); }
bool CXMLReport::WriteActorReports() { return runWriter(kActors); }
bool CXMLReport::WriteCharacterReports() { return runWriter(kCharacters); }
bool CXMLReport::WriteDirectorReports() { return runWriter(kDirectors); }
bool CXMLReport::WriteProducerReports() { return runWriter(kProducers); }
bool CXMLReport::WriteExecProducerReports() { return runWriter(kExecProducers); }
bool CXMLReport::WriteWriterReports() { return runWriter(kWriters); }
bool CXMLReport::WriteStudioReports() { return runWriter(kStudios); }
bool CXMLReport::WriteRunningTimeReports() { return runWriter(kRunningTimes); }

bool CXMLReport::WriteAllReports()
{
    Working(true);
    const bool ok = runWriter(kAllMovies);
    Working(false);
    return ok;
}

void CXMLReport::setStretchStartHook(std::function<void()> hook)
{
    g_stretchStartHook = std::move(hook);
}

int CXMLReport::writeAllSideBySide()
{
    // Each writer has its own connection and file, so they run side by side on worker
    // threads; this thread keeps events moving, user input included (stores do not wait
    // for the writers' reads, and a second regeneration meanwhile does nothing).
    constexpr int count = int(std::size(kAllReports));
    WriterJob jobs[count];
    bool whole[count] = {};
    QSemaphore finished;
    QThreadPool pool;
    pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), count));
    // The longest first (all movies, then the cast reports), so that with few cores the
    // short ones fill in beside them instead of one long one running on alone at the end.
    int order[count];
    for (int i = 0; i < count; ++i)
        order[i] = i;
    const auto weight = [](const ReportSpec *r) {
        return r->body == Body::Movies ? 0 : r->scan ? 1 : 2;  // the cast reports read a whole table
    };
    std::stable_sort(order, order + count, [&](int a, int b) { return weight(kAllReports[a]) < weight(kAllReports[b]); });
    // The reports that sort in memory hold a whole table's rows each: one after the other,
    // on one thread, so that they stay within the memory budget together.
    std::vector<int> inMemory;
    for (int i : order)
        if (kAllReports[i]->scan)
            inMemory.push_back(i);
    for (WriterJob &job : jobs)
        job = WriterJob{m_CatalogConnectString, reportsFolder(), {}, {}};
    for (int i : order) {
        if (kAllReports[i]->scan && i != inMemory.front())
            continue;
        const std::vector<int> run = kAllReports[i]->scan ? inMemory : std::vector<int>{i};
        pool.start([&, run] {
            for (int k : run) {
                whole[k] = writeReport(*kAllReports[k], jobs[k]);
                finished.release();
            }
        });
    }
    for (int done = 0; done < count;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Back to the events after one short wait, however many writers end meanwhile.
        if (finished.tryAcquire(1, 25)) {
            ++done;
            while (done < count && finished.tryAcquire())
                ++done;
        }
    }
    pool.waitForDone();
    int written = 0;
    for (int i = 0; i < count; ++i) {
        if (whole[i])
            ++written;
        else
            RecordLog(kClass, QLatin1String(kAllReports[i]->procedure), jobs[i].error, LogLevel::Error);
    }
    return written;
}

void CXMLReport::regenerateIfDue()
{
    if (g_regenerating)
        return;
    g_regenerating = true;
    struct Reset {
        ~Reset() { g_regenerating = false; }
    } reset;

    const QString proc = QStringLiteral("WriteXML");
    try {
        QDir().mkpath(reportsFolder());
        const QString stampPath = reportsFolder() + QStringLiteral("/report.dat");

        double stamp = 0;
        QByteArray storedPrint;
        {
            QFile f(stampPath);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray data = f.readAll();
                if (data.size() >= 8) {
                    quint64 bits = qFromLittleEndian<quint64>(data.constData());
                    std::memcpy(&stamp, &bits, sizeof stamp);
                }
                storedPrint = data.mid(8);
            }
        }
        QDateTime stampTime = fromOleDate(stamp);
        if (!stampTime.isValid())
            stampTime = fromOleDate(0);

        bool due = false;
        for (const QString &name : ReportFileNames()) {
            if (!QFileInfo(reportsFolder() + QLatin1Char('/') + name).isFile())
                due = true;
        }

        // Taken before the first writer: what changes while they run is seen next time.
        QDateTime started = QDateTime::currentDateTime();
        started.setTime(QTime(started.time().hour(), started.time().minute(), started.time().second()));
        // The catalogue counts its own changes (triggers on the movie, cast and crew tables),
        // so this reads one row whatever the size; what the stamp holds is the count the
        // last regeneration saw.
        QString print;
        {
            DbConnection conn(m_CatalogConnectString, DbOpenMode::ReadOnly, kClass);
            if (!conn.isOpen()) {
                RecordLog(kClass, proc, conn.errorText(), LogLevel::Error);
                due = true;
            } else {
                try {
                    print = QStringLiteral("vn2;") + catalog::ReadChangeMark(conn.db()).text();
                    if (print.toLatin1() != storedPrint)
                        due = true;
                } catch (const catalog::SqlFailure &e) {
                    RecordLog(kClass, proc, e.text(), LogLevel::Error);
                    print.clear();
                    due = true;
                }
            }
        }
        if (!due)
            return;

        Working(true);
        const int whole = writeAllSideBySide();
        Working(false);
        if (whole != ReportFileNames().size() || print.isEmpty())
            return;

        const double value = toOleDate(started);
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        QByteArray data(8, '\0');
        qToLittleEndian(bits, data.data());
        data += print.toLatin1();
        QSaveFile f(stampPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
            RecordLog(kClass, proc, QStringLiteral("Unable to write %1: %2").arg(stampPath, f.errorString()), LogLevel::Error);
    } catch (const std::exception &e) {
        RecordLog(kClass, proc, QString::fromLocal8Bit(e.what()), LogLevel::Error);
    }
}
