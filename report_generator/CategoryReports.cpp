// The eleven reports of the whole collection and the change stamp "report.dat".
#include "report_generator/AllMoviesReader.h"
#include "report_generator/CategoryReports.h"
#include "report_generator/RawQuery.h"
#include "report_generator/ReportTable.h"
#include "report_generator/SortedRows.h"
#include "report_generator/XmlText.h"

#include "catalog/ChangeCounter.h"
#include "catalog/RawStatement.h"
#include "catalog/SqlUtil.h"
#include "core/Database.h"
#include "core/OwnFiles.h"
#include "core/RunLog.h"
#include "platform/OffThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace vnpages;

namespace {

// Only one regeneration at a time in the process; a call while one runs does nothing.
platform::OneAtATime g_regenerating;

// False when the job was cancelled.
template <typename Rows>
bool writeGroups(WriterJob &job, const ReportSpec &spec, Rows &q, DocWriter &out)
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
        if (job.cancelled())
            return false;
        job.step();
        if (spec.body == Body::Flat) {
            ++job.groups;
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
                ++job.groups;
                groupKey.swap(key);
            }
        }
        if (years || !q.isNull(1)) {
            ++job.movies;
            out.raw(movieOpen);
            q.append(out.bytes(), 1, true);
            out.raw("</movies>", 9).endLine();
        }
    } while (q.next());
    if (groupOpen)
        out.raw(close).endLine();
    out.line(u"</thereport>");
    return true;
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
        // A cancel stops the engine too, also in a sort before the first row.
        const std::function<void()> noProgress;
        const std::optional<catalog::EngineProgress> stopper =
            job.work ? std::make_optional<catalog::EngineProgress>(conn.db(), noProgress, &job.work->cancel)
                     : std::nullopt;
        RawQuery q(conn.db());
        bool opened = false;
        if (spec.body == Body::Movies) {
            opened = q.prepare("SELECT MIN(ID), MAX(ID) FROM Vondrel");
        } else if (q.prepare(spec.sortedHere ? spec.rows : OrderedStatement(spec).c_str())) {
            if (spec.position)
                q.bindText(1, QLatin1String(spec.position));
            opened = !q.failed();
        }
        if (!opened) {
            job.error = q.failed() ? q.error() : QStringLiteral("The catalogue could not be read.");
            return false;
        }

        // The rows of a report sorted here are counted first, for their room.
        const qint64 scanned = spec.sortedHere ? countRows(conn.db(), spec.rows, spec.position) : 0;
        // How far it is: the rows read and then written for a report sorted here, the
        // movies read and then written for the report of all movies, the rows written for
        // the others (their sort in the catalogue counts none).
        if (job.work) {
            const qint64 rows = spec.sortedHere ? scanned : countRows(conn.db(), "SELECT ID FROM Vondrel");
            job.work->total = spec.sortedHere || spec.body == Body::Movies ? 2 * rows : rows;
        }
        const auto cancelled = [&] {
            job.error = kCancelled;
            return false;
        };
        SortedRows sorted;
        const std::function<void()> readPump = [&job] {
            if (job.pump)
                job.pump();
            job.step(0x1000);
        };
        if (spec.sortedHere && !sorted.read(q, readPump, scanned, spec.order)) {
            if (job.cancelled())
                return cancelled();
            job.error = q.error();
            return false;
        }
        bool any = spec.sortedHere ? sorted.next() : q.next();
        if (spec.body == Body::Movies)
            any = any && q.type(0) == RawQuery::Integer && q.type(1) == RawQuery::Integer;
        if (q.failed()) {
            if (job.cancelled())
                return cancelled();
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
        } else if (spec.sortedHere) {
            if (!writeGroups(job, spec, sorted, out)) {
                out.cancel();
                return cancelled();
            }
        } else {
            const bool whole = writeGroups(job, spec, q, out);
            if (!whole || q.failed()) {
                out.cancel();
                if (job.cancelled())
                    return cancelled();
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

CategoryReports::CategoryReports(const QString &connectString, const QString &reportsFolder,
                                 std::function<void(bool)> working)
    : m_CatalogConnectString(connectString), m_reportsFolder(reportsFolder), m_working(std::move(working))
{
}

void CategoryReports::pumpEvents()
{
    // The catalogue logs its writes ahead, so a store started from a click does not wait
    // for the writer's read; a second regeneration started meanwhile does nothing.
    m_pump();
}

bool CategoryReports::runWriter(const ReportSpec &spec)
{
    WriterJob job{m_CatalogConnectString, reportsFolder(), [this] { pumpEvents(); }, {}};
    const bool ok = writeReport(spec, job);
    if (!ok)
        RecordLog(kClass, QLatin1String(spec.procedure), job.error, LogLevel::Error);
    return ok;
}

bool CategoryReports::WriteTitleReports()
{
    return runWriter(kTitles);
}
bool CategoryReports::WriteYearReports()
{
    return runWriter(kYears);
}
bool CategoryReports::WriteActorReports()
{
    return runWriter(kActors);
}
bool CategoryReports::WriteCharacterReports()
{
    return runWriter(kCharacters);
}
bool CategoryReports::WriteDirectorReports()
{
    return runWriter(kDirectors);
}
bool CategoryReports::WriteProducerReports()
{
    return runWriter(kProducers);
}
bool CategoryReports::WriteExecProducerReports()
{
    return runWriter(kExecProducers);
}
bool CategoryReports::WriteWriterReports()
{
    return runWriter(kWriters);
}
bool CategoryReports::WriteStudioReports()
{
    return runWriter(kStudios);
}
bool CategoryReports::WriteRunningTimeReports()
{
    return runWriter(kRunningTimes);
}

bool CategoryReports::WriteAllReports()
{
    m_working(true);
    const bool ok = runWriter(kAllMovies);
    m_working(false);
    return ok;
}

void CategoryReports::setStretchStartHook(std::function<void()> hook)
{
    vnpages::setStretchStartHook(std::move(hook));
}

namespace {

// The change stamp "report.dat": the time of the last regeneration in its first 8 bytes, then
// "vn3" and, per report written whole, a line of its file name, "=", the catalogue's change
// mark it was written at and, after tabs, the figures of its heading (groups and movies) with
// the file's size and time, by which a viewer knows them before it has read the file. An
// older stamp's "vn2;" and one mark holds for all eleven.
struct Stamp {
    QDateTime time;
    QHash<QString, QByteArray> marks;  // file -> mark and figures

    QByteArray markOf(const QString &file) const { return marks.value(file).split('\t').value(0); }
};

Stamp readStamp(const QString &path)
{
    Stamp s;
    double days = 0;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray data = f.readAll();
        if (data.size() >= 8) {
            quint64 bits = qFromLittleEndian<quint64>(data.constData());
            std::memcpy(&days, &bits, sizeof days);
        }
        const QByteArray rest = data.mid(8);
        if (rest.startsWith("vn2;")) {
            for (const ReportSpec *spec : kAllReports)
                s.marks.insert(QLatin1String(spec->file), rest);
        } else if (rest.startsWith("vn3\n")) {
            for (const QByteArray &line : rest.mid(4).split('\n')) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    s.marks.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1));
            }
        }
    }
    s.time = fromOleDate(days);
    if (!s.time.isValid())
        s.time = fromOleDate(0);
    return s;
}

QByteArray stampBytes(const Stamp &s)
{
    const double value = toOleDate(s.time);
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray data(8, '\0');
    qToLittleEndian(bits, data.data());
    data += "vn3";
    for (const ReportSpec *spec : kAllReports) {
        const auto it = s.marks.constFind(QLatin1String(spec->file));
        if (it != s.marks.constEnd())
            data += '\n' + QByteArray(spec->file) + '=' + *it;
    }
    return data;
}

// False, logged, when it could not be written.
bool writeStamp(const QString &path, const Stamp &stamp)
{
    const QByteArray data = stampBytes(stamp);
    QSaveFile f(path);
    QString why;
    if (OpenOwnSaveFile(f, &why) && f.write(data) == data.size() && f.commit())
        return true;
    RecordLog(kClass, QStringLiteral("WriteXML"),
              QStringLiteral("Unable to write %1: %2").arg(path, why.isEmpty() ? f.errorString() : why), LogLevel::Error);
    return false;
}

}  // namespace

std::vector<bool> CategoryReports::writeAllSideBySide(const std::vector<const ReportSpec *> &specs, std::vector<WriterJob> &jobs)
{
    // Each writer has its own connection and file, so they run side by side on a pool of
    // their own; this thread keeps events moving, user input included (stores do not wait
    // for the writers' reads, and a second regeneration meanwhile does nothing).
    const int count = int(specs.size());
    jobs.assign(specs.size(), WriterJob{});
    std::vector<char> whole(specs.size(), 0);
    QThreadPool pool;
    pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), qMax(1, count)));
    // The longest first (all movies, then the cast reports), so that with few cores the
    // short ones fill in beside them instead of one long one running on alone at the end.
    std::vector<int> order(specs.size());
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    const auto weight = [](const ReportSpec *r) {
        // The reports sorted here read a whole table.
        if (r->body == Body::Movies)
            return 0;
        return r->sortedHere ? 1 : 2;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return weight(specs[size_t(a)]) < weight(specs[size_t(b)]); });
    // The reports that sort in memory hold a whole table's rows each: one after the other,
    // on one thread, so that they stay within the memory budget together.
    std::vector<int> inMemory;
    for (int i : order)
        if (specs[size_t(i)]->sortedHere)
            inMemory.push_back(i);
    for (WriterJob &job : jobs) {
        job = WriterJob{m_CatalogConnectString, reportsFolder(), {}, {}};
        // Two threads for the report of all movies: more would only take turns on the cores
        // the others use, and cost more in all.
        job.stretches = 2;
    }
    platform::RunOffThread(
        [&] {
            std::vector<QFuture<void>> writers;
            for (int i : order) {
                if (specs[size_t(i)]->sortedHere && i != inMemory.front())
                    continue;
                const std::vector<int> run = specs[size_t(i)]->sortedHere ? inMemory : std::vector<int>{i};
                writers.push_back(QtConcurrent::run(&pool, [&, run] {
                    for (int k : run)
                        whole[size_t(k)] = writeReport(*specs[size_t(k)], jobs[size_t(k)]);
                }));
            }
            for (QFuture<void> &writer : writers)
                writer.waitForFinished();
        },
        {.input = platform::OffThreadWait::Input::Runs});
    std::vector<bool> written(specs.size());
    for (int i = 0; i < count; ++i) {
        written[size_t(i)] = whole[size_t(i)] != 0;
        if (!written[size_t(i)])
            RecordLog(kClass, QLatin1String(specs[size_t(i)]->procedure), jobs[size_t(i)].error, LogLevel::Error);
    }
    return written;
}

bool CategoryReports::checkDue(const std::vector<const ReportSpec *> &wanted, DueCheck &check)
{
    const QString proc = QStringLiteral("WriteXML");
    QDir().mkpath(reportsFolder());
    check.stampPath = reportsFolder() + QStringLiteral("/report.dat");
    check.due.clear();
    check.print.clear();
    // Taken before the first writer: what changes while they run is seen next time.
    check.started = QDateTime::currentDateTime();
    check.started.setTime(QTime(check.started.time().hour(), check.started.time().minute(), check.started.time().second()));
    // The catalogue counts its own changes (triggers on the movie, cast and crew tables),
    // so this reads one row whatever the size; each report's line in the stamp holds the
    // count it was written at.
    {
        DbConnection conn(m_CatalogConnectString, DbOpenMode::ReadOnly, kClass);
        if (!conn.isOpen()) {
            RecordLog(kClass, proc, conn.errorText(), LogLevel::Error);
        } else {
            try {
                check.print = QStringLiteral("vn2;") + catalog::ReadChangeMark(conn.db()).text();
            } catch (const catalog::SqlFailure &e) {
                RecordLog(kClass, proc, e.text(), LogLevel::Error);
                check.print.clear();
            }
        }
    }
    Stamp stamp = readStamp(check.stampPath);
    bool forgotten = false;
    for (const ReportSpec *spec : wanted) {
        const QString file = QLatin1String(spec->file);
        if (check.print.isEmpty() || !QFileInfo(reportsFolder() + QLatin1Char('/') + file).isFile() ||
            stamp.markOf(file) != check.print.toLatin1()) {
            check.due.push_back(spec);
            forgotten = stamp.marks.remove(file) > 0 || forgotten;
        }
    }
    // A due report's line goes before its file is replaced: a run ended between the file and
    // the stamp, or a mark that could not be read, must not leave the new file under the old
    // mark, which a copy of the catalogue put back would match again.
    if (forgotten && !writeStamp(check.stampPath, stamp))
        check.due.clear();  // written now, they would be taken for the old mark's
    return !check.due.empty();
}

void CategoryReports::recordWritten(const DueCheck &check, const std::vector<const ReportSpec *> &written,
                                    const std::vector<const WriterJob *> &jobs)
{
    // Without the catalogue's mark nothing can be said to be up to date.
    if (written.empty() || check.print.isEmpty())
        return;
    Stamp stamp = readStamp(check.stampPath);
    stamp.time = check.started;
    for (size_t i = 0; i < written.size(); ++i) {
        const QFileInfo file(reportsFolder() + QLatin1Char('/') + QLatin1String(written[i]->file));
        QByteArray line = check.print.toLatin1();
        for (const qint64 n : {jobs[i]->groups, jobs[i]->movies, file.size(), file.lastModified().toMSecsSinceEpoch()})
            line += '\t' + QByteArray::number(n);
        stamp.marks.insert(file.fileName(), line);
    }
    writeStamp(check.stampPath, stamp);
}

void CategoryReports::regenerateIfDue()
{
    const platform::OneAtATime::Turn turn = g_regenerating.begin();
    if (!turn)
        return;

    try {
        DueCheck check;
        if (!checkDue(std::vector<const ReportSpec *>(std::begin(kAllReports), std::end(kAllReports)), check))
            return;
        m_working(true);
        std::vector<WriterJob> jobs;
        const std::vector<bool> whole = writeAllSideBySide(check.due, jobs);
        m_working(false);
        std::vector<const ReportSpec *> written;
        std::vector<const WriterJob *> done;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (whole[i]) {
                written.push_back(check.due[i]);
                done.push_back(&jobs[i]);
            }
        }
        recordWritten(check, written, done);
    } catch (const std::exception &e) {
        RecordLog(kClass, QStringLiteral("WriteXML"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
    }
}

bool CategoryReports::WriteReportIfDue(const QString &file, const std::function<void(WriteWork &)> &waiting)
{
    const ReportSpec *spec = nullptr;
    for (const ReportSpec *r : kAllReports)
        if (file.compare(QLatin1String(r->file), Qt::CaseInsensitive) == 0)
            spec = r;
    if (!spec)
        return false;
    const platform::OneAtATime::Turn turn = g_regenerating.begin();
    if (!turn)
        return false;

    try {
        DueCheck check;
        if (!checkDue({spec}, check))
            return true;
        // Off this thread, so that the caller's window answers and shows how far it is.
        WriteWork work;
        WriterJob job{m_CatalogConnectString, reportsFolder(), {}, {}, &work};
        m_working(true);
        platform::OffThreadWait how;
        if (waiting) {
            how.input = platform::OffThreadWait::Input::Runs;
            how.tick = [&] { waiting(work); };
        }
        const bool ok = platform::RunOffThread([&job, spec] { return writeReport(*spec, job); }, how);
        m_working(false);
        if (!ok) {
            if (!work.cancelled())
                RecordLog(kClass, QLatin1String(spec->procedure), job.error, LogLevel::Error);
            return false;
        }
        recordWritten(check, {spec}, {&job});
        return true;
    } catch (const std::exception &e) {
        RecordLog(kClass, QStringLiteral("WriteXML"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
        return false;
    }
}

bool CategoryReports::ReportFigures(const QString &xmlPath, qint64 *groups, qint64 *movies)
{
    const QFileInfo file(xmlPath);
    const Stamp stamp = readStamp(file.absolutePath() + QStringLiteral("/report.dat"));
    const QList<QByteArray> parts = stamp.marks.value(file.fileName()).split('\t');
    if (parts.size() < 5 || !file.isFile())
        return false;
    bool ok[4] = {};
    const qint64 values[4] = {parts[1].toLongLong(&ok[0]), parts[2].toLongLong(&ok[1]), parts[3].toLongLong(&ok[2]),
                              parts[4].toLongLong(&ok[3])};
    // Only for the file as it was written: a copy put there since is read as it is.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || values[2] != file.size() ||
        values[3] != file.lastModified().toMSecsSinceEpoch())
        return false;
    *groups = values[0];
    *movies = values[1];
    return true;
}
