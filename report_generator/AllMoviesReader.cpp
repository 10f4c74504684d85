#include "report_generator/AllMoviesReader.h"
#include "report_generator/RawQuery.h"
#include "report_generator/SortedRows.h"

#include "catalog/ChangeCounter.h"
#include "catalog/SqlUtil.h"
#include "core/Database.h"

#include <QTemporaryFile>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

namespace vnpages {

void SnapshotGate::awaitFirst()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_firstBegun; });
}

SnapshotGate::Verdict SnapshotGate::arrive(size_t index, std::optional<qint64> mark)
{
    std::unique_lock lock(m_mutex);
    m_marks[index] = mark;
    ++m_arrived;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_decided; });
    return m_verdict;
}

SnapshotGate::Verdict SnapshotGate::decide(std::optional<qint64> mark)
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

namespace {

std::function<void()> g_stretchStartHook;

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

// A crew row of one movie: how it sorts and what it writes.
struct CrewLine {
    SortValue name, position;
    std::string text;
};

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
    // A crew position's tags, as written: the element is named after the position without its
    // blanks and hyphens, and says the position as stored, for its label.
    struct CrewTags {
        std::string open, close;
    };
    std::unordered_map<std::string, CrewTags> elements;  // by the position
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
        if (job.cancelled()) {
            range.error = kCancelled;
            return false;
        }
        job.step();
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
                const std::string name = encoded(elementName(QString::fromStdU16String(text)));
                CrewTags tags{"        <" + name, "</" + name + '>'};
                if (!text.empty()) {
                    std::replace(text.begin(), text.end(), u'"', u'\'');
                    tags.open += " position=\"";
                    appendLatin1(tags.open, QStringView(text), true);
                    tags.open += '"';
                }
                tags.open += '>';
                element = elements.emplace(key, std::move(tags)).first;
            }
            line.text = element->second.open;
            crew.append(line.text, 1, true);
            line.text += element->second.close;
            crewLines.push_back(std::move(line));
        }
        std::stable_sort(crewLines.begin(), crewLines.end(), [](const CrewLine &a, const CrewLine &b) {
            const int byName = compareValues(a.name, b.name);
            return byName != 0 ? byName < 0 : compareValues(a.position, b.position) < 0;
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
                    const WriterJob quiet{job.connectString, job.folder, {}, {}, job.work};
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

} // namespace

void setStretchStartHook(std::function<void()> hook)
{
    g_stretchStartHook = std::move(hook);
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

    // ORDER BY Title COLLATE VNTEXT, ID
    std::sort(placed.begin(), placed.end(), [](const MovieSlot &a, const MovieSlot &b) {
        const int byTitle = compareValues(a.title, b.title);
        return byTitle != 0 ? byTitle < 0 : a.id < b.id;
    });
    writeHead(out, "allmovies.xsl");
    job.movies = qint64(placed.size());
    bool first = true;
    std::string part;
    for (const MovieSlot &slot : placed) {
        if (job.pump)
            job.pump();
        if (job.cancelled()) {
            job.error = kCancelled;
            return false;
        }
        job.step();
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

} // namespace vnpages
