#include "report_generator/AllMoviesReader.h"
#include "report_generator/MergeRuns.h"
#include "report_generator/RawQuery.h"
#include "report_generator/SortedRows.h"

#include "catalog/ChangeCounter.h"
#include "catalog/SqlUtil.h"
#include "core/Database.h"

#include <QFuture>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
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
int g_stretchCount = 0;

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
        movies.append(out, column, true, type);
    } else if (kind == ColumnKind::YesNo && type == RawQuery::Integer) {
        out += movies.integer(column) != 0 ? "True" : "False";
    } else if (kind == ColumnKind::Date && type == RawQuery::Text) {
        int size = 0;
        const char *text = movies.bytes(column, type, &size);
        const StoredDate d = parseStoredDate(text, size);
        if (d.valid())
            dates.append(out, d, true);
        else
            movies.append(out, column, true, type);
    } else {
        appendLatin1(out, columnText(movies.value(column), kind, dates), true);
    }
}

// A cast or crew statement walked beside the movies, the movie ID of its row read once.
struct Beside {
    RawQuery &q;
    bool left = false;
    bool whole = false;  // the row names a movie by a whole number
    qint64 id = 0;

    void advance()
    {
        left = q.next();
        whole = left && q.type(0) == RawQuery::Integer;
        id = whole ? q.integer(0) : 0;
    }
    // Passes over the rows before that movie; a row of no movie is passed over.
    void skipTo(qint64 movie)
    {
        while (left && (!whole || id < movie))
            advance();
    }
    bool at(qint64 movie) const { return left && whole && id == movie; }
};

// Where one movie's part of the report lies in the spill files, and how it sorts.
struct MovieSlot {
    SortValue title;
    qint64 id = 0;
    qint64 offset = 0;
    qint64 size = 0;
    int file = 0;  // the range whose spill file holds it
    int run = 0;   // and the run in that file
};

// ORDER BY Title COLLATE VNTEXT, ID; parts of one ID (which the catalogue does not hold) in
// the order they lie in the spill files.
bool inTitleOrder(const MovieSlot &a, const MovieSlot &b)
{
    const int byTitle = compareValues(a.title, b.title);
    if (byTitle != 0)
        return byTitle < 0;
    return a.id != b.id ? a.id < b.id : std::tie(a.file, a.offset) < std::tie(b.file, b.offset);
}

// The movies of a range are written to its spill file in runs of about this size, each in
// title order, so that the final copy reads every run from start to end in large pieces
// instead of seeking for every movie.
constexpr size_t kRunBytes = 4 << 20;

// One stretch of movie IDs (both ends included), read on its own connection into its own
// spill file beside the report.
struct MovieRange {
    qint64 low = 0, high = 0;
    QString error;
    std::unique_ptr<QTemporaryFile> spill;
    std::vector<MovieSlot> placed;
    std::vector<std::pair<qint64, qint64>> runs;  // where each run starts and ends in the file
    qint64 written = 0;
};

// Writes the movies gathered in `parts` to the range's spill file as one run in title order.
bool spillRun(MovieRange &range, std::vector<MovieSlot> &gathered, std::string &parts)
{
    std::sort(gathered.begin(), gathered.end(), inTitleOrder);
    std::vector<iovec> pieces;
    pieces.reserve(gathered.size());
    const qint64 start = range.written;
    for (MovieSlot &slot : gathered) {
        pieces.push_back(iovec{parts.data() + slot.offset, size_t(slot.size)});
        slot.offset = range.written;
        slot.run = int(range.runs.size());
        range.written += slot.size;
    }
    for (size_t at = 0; at < pieces.size();) {
        ssize_t done = ::writev(range.spill->handle(), pieces.data() + at, int(std::min<size_t>(pieces.size() - at, IOV_MAX)));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            range.error = QStringLiteral("Unable to write %1: %2").arg(range.spill->fileName(), qt_error_string(errno));
            return false;
        }
        for (; at < pieces.size() && size_t(done) >= pieces[at].iov_len; ++at)
            done -= ssize_t(pieces[at].iov_len);
        if (done > 0) {
            pieces[at].iov_base = static_cast<char *>(pieces[at].iov_base) + done;
            pieces[at].iov_len -= size_t(done);
        }
    }
    range.runs.emplace_back(start, range.written);
    std::move(gathered.begin(), gathered.end(), std::back_inserter(range.placed));
    gathered.clear();
    parts.clear();
    return true;
}

// One run of a spill file, read from start to end in large pieces.
class RunReader {
public:
    RunReader(int fd, qint64 from, qint64 to)
        : m_fd(fd), m_next(from), m_end(to) {}

    // The run's next `size` bytes; null when they could not be read.
    const char *take(size_t size)
    {
        if (m_filled - m_at < size && !fill(size))
            return nullptr;
        const char *bytes = m_data.get() + m_at;
        m_at += size;
        return bytes;
    }

private:
    static constexpr size_t kPiece = 128 * 1024;

    bool fill(size_t size)
    {
        const size_t kept = m_filled - m_at;
        const size_t room = std::max(size, kPiece);
        if (room > m_room) {
            std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(room);
            if (kept > 0)
                std::memcpy(grown.get(), m_data.get() + m_at, kept);
            m_data = std::move(grown);
            m_room = room;
        } else if (kept > 0) {
            std::memmove(m_data.get(), m_data.get() + m_at, kept);
        }
        m_at = 0;
        m_filled = kept;
        const size_t wanted = size_t(std::min<qint64>(m_end - m_next, qint64(m_room - kept)));
        while (m_filled < kept + wanted) {
            const ssize_t n = ::pread(m_fd, m_data.get() + m_filled, kept + wanted - m_filled, off_t(m_next));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            m_filled += size_t(n);
            m_next += n;
        }
        return m_filled >= size;
    }

    int m_fd;
    qint64 m_next, m_end;
    std::unique_ptr<char[]> m_data;
    size_t m_room = 0, m_at = 0, m_filled = 0;
};

// Reads the movies of one range in the catalogue's own order (movies by ID, cast and crew
// through their ID indexes, each page once) and writes each movie's part to the range's
// spill file, in runs. Reading in title order instead visits every page of the movie, cast and crew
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
    std::string key;
    std::u16string text;

    // The movies of the run being gathered, their parts side by side.
    std::vector<MovieSlot> gathered;
    std::string part;
    part.reserve(kRunBytes + kRunBytes / 4);
    // A cast or crew row belongs to the movie of its ID.
    Beside castRows{cast}, crewRows{crew};
    castRows.advance();
    crewRows.advance();
    do {
        if (job.pump)
            job.pump();
        if (job.cancelled()) {
            range.error = kCancelled;
            return false;
        }
        job.step();
        const size_t start = part.size();
        part += "    <movies>\r\n";
        for (int i = 0; i < columns; ++i) {
            part += opens[size_t(i)];
            appendColumn(part, movies, i, kinds[size_t(i)], dates);
            part += closes[size_t(i)];
            part += "\r\n";
        }

        const bool hasId = idColumn >= 0 && movies.type(idColumn) == RawQuery::Integer;
        const qint64 id = hasId ? movies.integer(idColumn) : 0;
        if (hasId)
            castRows.skipTo(id);
        for (; hasId && castRows.at(id); castRows.advance()) {
            const RawQuery::Type characterType = cast.type(2);
            if (characterType == RawQuery::Null) {
                part += "        <actors>";
            } else {
                part += "        <actors character=\"";
                int size = 0;
                const char *bytes = characterType == RawQuery::Text ? cast.bytes(2, characterType, &size) : nullptr;
                if (bytes && !std::memchr(bytes, '"', size_t(size))) {
                    cast.append(part, 2, true, characterType);  // no quote to change
                } else {
                    cast.text16(2, text);
                    std::replace(text.begin(), text.end(), u'"', u'\'');
                    appendLatin1(part, QStringView(text), true);
                }
                part += "\">";
            }
            cast.append(part, 1, true);
            part += "</actors>\r\n";
        }
        // Crew by name and position, rows alike in both in the order they were stored.
        // The lines of the movie before are taken over, keeping their room.
        size_t crewCount = 0;
        if (hasId)
            crewRows.skipTo(id);
        for (; hasId && crewRows.at(id); crewRows.advance()) {
            const RawQuery::Type positionType = crew.type(2);
            if (crewCount == crewLines.size())
                crewLines.emplace_back();
            CrewLine &line = crewLines[crewCount++];
            line.name.read(crew, 1);
            line.position.read(crew, 2);
            // The kind and the bytes of a text or bytes position (those of no other kind).
            key.assign(1, char('0' + positionType));
            key += line.position.bytes;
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
        }
        const auto before = [](const CrewLine &a, const CrewLine &b) {
            const int byName = compareValues(a.name, b.name);
            return byName != 0 ? byName < 0 : compareValues(a.position, b.position) < 0;
        };
        const auto lines = crewLines.begin();
        const auto end = lines + std::ptrdiff_t(crewCount);
        if (crewCount > 32) {
            std::stable_sort(lines, end, before);
        } else {
            // A movie has few: each is put after those before it that sort before or alike,
            // with no room taken for the sort.
            for (auto i = lines + 1; i < end; ++i)
                std::rotate(std::upper_bound(lines, i, *i, before), i, i + 1);
        }
        for (size_t i = 0; i < crewCount; ++i) {
            part += crewLines[i].text;
            part += "\r\n";
        }

        gathered.push_back(MovieSlot{titleColumn >= 0 ? SortValue::of(movies, titleColumn) : SortValue{}, id,
                                     qint64(start), qint64(part.size() - start), index});
        if (part.size() >= kRunBytes && !spillRun(range, gathered, part))
            return false;
    } while (movies.next());
    for (const RawQuery *q : {&movies, &cast, &crew}) {
        if (q->failed()) {
            range.error = q->error();
            return false;
        }
    }
    return gathered.empty() || spillRun(range, gathered, part);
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
        // A pool of their own with a thread for each: the helpers wait at the gate for one
        // another, so none may wait in a queue for a thread.
        QThreadPool pool;
        pool.setMaxThreadCount(int(std::max<size_t>(1, parts.size() - 1)));
        std::vector<QFuture<void>> helpers;
        for (size_t k = 1; k < parts.size(); ++k) {
            helpers.push_back(QtConcurrent::run(&pool, [&job, &parts, &gate, k] {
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
            }));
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
        for (QFuture<void> &helper : helpers)
            helper.waitForFinished();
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

void setStretchCount(int count)
{
    g_stretchCount = count;
}

// The report of all movies in title order. The movies are split into stretches of ID that
// are read side by side, each into its own spill file; then the parts are copied into the
// report in title order.
bool writeMovieRecords(WriterJob &job, qint64 lowest, qint64 highest, DocWriter &out)
{
    // Stretches of equal width: IDs are given in turn, so they hold about as many movies.
    // The first and last reach to the ends, so a movie stored meanwhile is not lost.
    const __int128 span = __int128(highest) - lowest + 1;
    // A few: the report is the longest of the eleven.
    const int wanted = g_stretchCount > 0 ? g_stretchCount : qBound(1, QThread::idealThreadCount(), job.stretches);
    const int ranges = int(std::min<__int128>(span, wanted));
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

    // Each run is in title order already.
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i <= placed.size(); ++i)
        if (i == placed.size() || placed[i].file != placed[i - 1].file || placed[i].run != placed[i - 1].run)
            bounds.push_back(i);
    mergeRuns(placed, std::move(bounds), inTitleOrder);
    // Each run's parts come in the order they lie in it.
    std::vector<RunReader> runs;
    std::vector<size_t> firstRun;
    for (const MovieRange &r : parts) {
        firstRun.push_back(runs.size());
        for (const auto &[from, to] : r.runs)
            runs.emplace_back(r.spill->handle(), from, to);
    }
    writeHead(out, "allmovies.xsl");
    job.movies = qint64(placed.size());
    bool first = true;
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
        const char *bytes = runs[firstRun[size_t(slot.file)] + size_t(slot.run)].take(size_t(slot.size));
        if (!bytes) {
            const QTemporaryFile &spill = *parts[size_t(slot.file)].spill;
            job.error = QStringLiteral("Unable to read %1: %2").arg(spill.fileName(), qt_error_string(errno));
            return false;
        }
        // The part ends with a line end: written through endLine, which passes the bytes on.
        out.raw(bytes, qsizetype(slot.size) - 2).endLine();
    }
    out.line(u"    </movies>");
    out.line(u"</thereport>");
    return true;
}

} // namespace vnpages
