// The eleven reports of the whole collection and the change stamp "report.dat".
#include "report_generator/AllMoviesReader.h"
#include "report_generator/CXMLReport.h"
#include "report_generator/RawQuery.h"
#include "report_generator/ReportTable.h"
#include "report_generator/SortedRows.h"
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
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace vnpages;

namespace {

// Only one regeneration at a time in the process; a call while one runs does nothing.
bool g_regenerating = false;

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
    vnpages::setStretchStartHook(std::move(hook));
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
