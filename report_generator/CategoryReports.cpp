// The eleven reports of the whole collection and the change stamp "report.dat".
#include "report_generator/CXMLReport.h"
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
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <cstring>
#include <exception>
#include <functional>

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
};

} // namespace vnpages

namespace {

const QString kClass = QStringLiteral("CXMLReport");
const QString kNoEntries = QStringLiteral("<html><h1>No Entries found!</h1></html>");

// Only one regeneration at a time in the process; a call while one runs does nothing.
bool g_regenerating = false;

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

QString sqlError(const QSqlQuery &q)
{
    const QString t = q.lastError().text();
    return t.isEmpty() ? QStringLiteral("The catalogue could not be read.") : t;
}

bool failed(const QSqlQuery &q)
{
    return q.lastError().type() != QSqlError::NoError;
}


const ReportSpec kActors{"WriteActorReports", "Actors.xml", "actors.xsl", GROUP_ORDER("ActorName", "ActorCharacterList"),
                         "actors", Body::Grouped, nullptr};
const ReportSpec kAllMovies{"WriteAllReports", "AllMovies.xml", "allmovies.xsl", nullptr, "movies", Body::Movies, nullptr};
const ReportSpec kCharacters{"WriteCharacterReports", "Characters.xml", "characters.xsl",
                             GROUP_ORDER("CharacterName", "ActorCharacterList"), "characters", Body::Grouped, nullptr};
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

bool writeMovieRecords(WriterJob &job, QSqlQuery &movies, QSqlQuery &cast, QSqlQuery &crew, DocWriter &out)
{
    out.line(u"<?xml version='1.0' encoding='ISO-8859-1'?>");
    out.line(u"<?xml-stylesheet type='text/xsl' href='allmovies.xsl'?>");
    out.line(u"");
    out.line(u"<thereport>");

    const QSqlRecord rec = movies.record();
    const int columns = rec.count();
    QStringList opens, closes;
    QVector<ColumnKind> kinds;
    for (int i = 0; i < columns; ++i) {
        const QString name = elementName(rec.fieldName(i).toLower());
        opens << QStringLiteral("        <") + name + QLatin1Char('>');
        closes << QStringLiteral("</") + name + QLatin1Char('>');
        kinds << kindOf(rec.fieldName(i));
    }
    const int idColumn = rec.indexOf(QStringLiteral("ID"));
    const GeneralDate dates;

    bool castLeft = cast.next();
    bool crewLeft = crew.next();
    bool first = true;
    do {
        if (job.pump)
            job.pump();
        if (!first) {
            out.line(u"    </movies>");
            out.line(u"");
        }
        first = false;
        out.line(u"    <movies>");
        for (int i = 0; i < columns; ++i)
            out.put(opens.at(i)).putEscaped(columnText(movies.value(i), kinds.at(i), dates)).put(closes.at(i)).endLine();

        const QVariant idValue = idColumn >= 0 ? movies.value(idColumn) : QVariant();
        const qint64 id = idValue.toLongLong();
        // The heads of the cast and crew streams belong to this movie or a later one.
        for (; castLeft && !idValue.isNull() && cast.value(0).toLongLong() == id; castLeft = cast.next()) {
            const QVariant character = cast.value(2);
            if (character.isNull()) {
                out.put(u"        <actors>");
            } else {
                QString c = valueText(character);
                c.replace(QLatin1Char('"'), QLatin1Char('\''));
                out.put(u"        <actors character=\"").putEscaped(c).put(u"\">");
            }
            out.putEscaped(valueText(cast.value(1))).put(u"</actors>").endLine();
        }
        for (; crewLeft && !idValue.isNull() && crew.value(0).toLongLong() == id; crewLeft = crew.next()) {
            // A position that cannot be a name as it stands still gets an element.
            const QString element = elementName(valueText(crew.value(2)));
            out.put(u"        <").put(element).put(u">").putEscaped(valueText(crew.value(1)));
            out.put(u"</").put(element).put(u">").endLine();
        }
    } while (movies.next());
    for (const QSqlQuery *q : {&movies, &cast, &crew}) {
        if (failed(*q)) {
            job.error = sqlError(*q);
            return false;
        }
    }
    out.line(u"    </movies>");
    out.line(u"</thereport>");
    return true;
}

void writeGroups(WriterJob &job, const ReportSpec &spec, QSqlQuery &q, DocWriter &out)
{
    out.line(u"<?xml version='1.0' encoding='ISO-8859-1'?>");
    out.line(QStringLiteral("<?xml-stylesheet type='text/xsl' href='") + QLatin1String(spec.sheet) + QStringLiteral("'?>"));
    out.line(u"");
    out.line(u"<thereport>");

    const QString open = QStringLiteral("    <") + QLatin1String(spec.group) + QLatin1Char('>');
    const QString close = QStringLiteral("    </") + QLatin1String(spec.group) + QLatin1Char('>');
    const bool years = spec.body == Body::Years;
    const QStringView keyOpen = years ? QStringView(u"        <yearreleased>") : QStringView(u"        <name>");
    const QStringView keyClose = years ? QStringView(u"</yearreleased>") : QStringView(u"</name>");
    const QStringView movieOpen = years ? QStringView(u"    <movies>") : QStringView(u"        <movies>");
    QString groupKey;
    bool groupOpen = false;
    do {
        if (job.pump)
            job.pump();
        if (spec.body == Body::Flat) {
            out.put(u"    <titles>").putEscaped(valueText(q.value(0))).put(u"</titles>").endLine();
            continue;
        }
        const QVariant key = q.value(0);
        const QVariant title = q.value(1);
        if (!key.isNull()) {
            const QString k = valueText(key);
            if (k != groupKey) {
                if (groupOpen)
                    out.line(close);
                out.line(open);
                out.put(keyOpen).putEscaped(k).put(keyClose).endLine();
                groupOpen = true;
                groupKey = k;
            }
        }
        if (years || !title.isNull())
            out.put(movieOpen).putEscaped(valueText(title)).put(u"</movies>").endLine();
    } while (q.next());
    if (groupOpen)
        out.line(close);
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
        QSqlQuery q(conn.db());
        // All movies: three streams in the same movie order (title, then ID), walked side by
        // side; the database joins cast and crew through their ID indexes, so the cost stays
        // linear without a query per movie. The open statements share one snapshot.
        QSqlQuery cast(conn.db());
        QSqlQuery crew(conn.db());
        for (QSqlQuery *each : {&q, &cast, &crew})
            each->setForwardOnly(true);
        bool opened = false;
        if (spec.body == Body::Movies) {
            opened = q.exec(QStringLiteral("SELECT * FROM Vondrel ORDER BY Title COLLATE NOCASE, ID")) &&
                     cast.exec(QStringLiteral("SELECT a.ID, a.ActorName, a.CharacterName FROM Vondrel v "
                                              "CROSS JOIN ActorCharacterList a ON a.ID = v.ID "
                                              "ORDER BY v.Title COLLATE NOCASE, v.ID")) &&
                     crew.exec(QStringLiteral("SELECT p.TID, p.Name, p.Position FROM Vondrel v "
                                              "CROSS JOIN PeopleList p ON p.TID = v.ID "
                                              "ORDER BY v.Title COLLATE NOCASE, v.ID, p.Name COLLATE NOCASE, "
                                              "p.Position COLLATE NOCASE"));
        } else if (q.prepare(QLatin1String(spec.sql))) {
            if (spec.position)
                q.addBindValue(QLatin1String(spec.position));
            opened = q.exec();
        }
        if (!opened) {
            for (const QSqlQuery *each : {&q, &cast, &crew}) {
                if (failed(*each)) {
                    job.error = sqlError(*each);
                    break;
                }
            }
            if (job.error.isEmpty())
                job.error = QStringLiteral("The catalogue could not be read.");
            return false;
        }

        DocWriter out(job.folder + QLatin1Char('/') + QLatin1String(spec.file));
        if (!out.open()) {
            job.error = QStringLiteral("Unable to write ") + out.errorText();
            return false;
        }
        if (!q.next()) {
            if (failed(q)) {
                out.cancel();
                job.error = sqlError(q);
                return false;
            }
            out.line(kNoEntries);
        } else if (spec.body == Body::Movies) {
            if (!writeMovieRecords(job, q, cast, crew, out)) {
                out.cancel();
                return false;
            }
        } else {
            writeGroups(job, spec, q, out);
            if (failed(q)) {
                out.cancel();
                job.error = sqlError(q);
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
        RecordLog(kClass, QLatin1String(spec.procedure), job.error, 1);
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
    for (int i = 0; i < count; ++i) {
        jobs[i] = WriterJob{m_CatalogConnectString, reportsFolder(), {}, {}};
        pool.start([&, i] {
            whole[i] = writeReport(*kAllReports[i], jobs[i]);
            finished.release();
        });
    }
    for (int done = 0; done < count;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        while (done < count && finished.tryAcquire(1, 50))
            ++done;
    }
    pool.waitForDone();
    int written = 0;
    for (int i = 0; i < count; ++i) {
        if (whole[i])
            ++written;
        else
            RecordLog(kClass, QLatin1String(kAllReports[i]->procedure), jobs[i].error, 1);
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
                RecordLog(kClass, proc, conn.errorText(), 1);
                due = true;
            } else {
                try {
                    print = QStringLiteral("vn2;") + catalog::ReadChangeMark(conn.db()).text();
                    if (print.toLatin1() != storedPrint)
                        due = true;
                } catch (const catalog::SqlFailure &e) {
                    RecordLog(kClass, proc, e.text(), 1);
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
            RecordLog(kClass, proc, QStringLiteral("Unable to write %1: %2").arg(stampPath, f.errorString()), 1);
    } catch (const std::exception &e) {
        RecordLog(kClass, proc, QString::fromLocal8Bit(e.what()), 1);
    }
}
