// The eleven reports of the whole collection and the change stamp "report.dat".
#include "report_generator/CXMLReport.h"
#include "report_generator/XmlText.h"

#include "core/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>

#include <cstring>
#include <exception>

using namespace vnpages;

struct CXMLReport::ReportSpec {
    const char *procedure;
    const char *file;
    const char *sheet;
    const char *sql;
    const char *group;     // element of one group
    Body body;
    const char *position;  // crew position the query is bound to, or null
};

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

QString columnText(const QVariant &v, ColumnKind kind)
{
    if (v.isNull())
        return {};
    if (kind == ColumnKind::YesNo) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return n != 0 ? QStringLiteral("True") : QStringLiteral("False");
    } else if (kind == ColumnKind::Date) {
        const QDateTime dt = parseStoredDate(v.toString());
        if (dt.isValid())
            return generalDate(dt);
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

// Row counts and key sums of the three tables the reports read. A movie, cast or crew
// row deleted, or a status changed, without a new Modified time changes it.
bool fingerprint(QSqlDatabase &db, QString &out, QString &error)
{
    static const char *const queries[] = {
        "SELECT count(*), total(ID), total(Status), total(Status * ID) FROM Vondrel",
        "SELECT count(*), total(ID) FROM ActorCharacterList",
        "SELECT count(*), total(LID), total(TID) FROM PeopleList",
    };
    QStringList parts{QStringLiteral("vn1")};
    for (const char *sql : queries) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QLatin1String(sql)) || !q.next()) {
            error = sqlError(q);
            return false;
        }
        const int n = q.record().count();
        for (int i = 0; i < n; ++i)
            parts << QString::number(q.value(i).toDouble(), 'g', 17);
    }
    out = parts.join(QLatin1Char(';'));
    return true;
}

QString storedDateText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

bool CXMLReport::writeCategoryReport(const ReportSpec &spec)
{
    const QString proc = QLatin1String(spec.procedure);
    try {
        DbConnection conn(m_CatalogConnectString, DbOpenMode::ReadOnly, kClass);
        if (!conn.isOpen()) {
            RecordLog(kClass, proc, conn.errorText(), 1);
            return false;
        }
        QSqlQuery q(conn.db());
        q.setForwardOnly(true);
        if (!q.prepare(QLatin1String(spec.sql))) {
            RecordLog(kClass, proc, sqlError(q), 1);
            return false;
        }
        if (spec.position)
            q.addBindValue(QLatin1String(spec.position));
        if (!q.exec()) {
            RecordLog(kClass, proc, sqlError(q), 1);
            return false;
        }

        DocWriter out(reportsFolder() + QLatin1Char('/') + QLatin1String(spec.file));
        if (!out.open()) {
            RecordLog(kClass, proc, QStringLiteral("Unable to write ") + out.errorText(), 1);
            return false;
        }
        if (!q.next()) {
            if (failed(q)) {
                out.cancel();
                RecordLog(kClass, proc, sqlError(q), 1);
                return false;
            }
            out.line(kNoEntries);
        } else {
            out.line(QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?>"));
            out.line(QStringLiteral("<?xml-stylesheet type='text/xsl' href='") + QLatin1String(spec.sheet) +
                     QStringLiteral("'?>"));
            out.line(QString());
            out.line(QStringLiteral("<thereport>"));

            const QString open = QStringLiteral("    <") + QLatin1String(spec.group) + QLatin1Char('>');
            const QString close = QStringLiteral("    </") + QLatin1String(spec.group) + QLatin1Char('>');
            const bool years = spec.body == Body::Years;
            const QString keyOpen = years ? QStringLiteral("        <yearreleased>") : QStringLiteral("        <name>");
            const QString keyClose = years ? QStringLiteral("</yearreleased>") : QStringLiteral("</name>");
            const QString movieOpen = years ? QStringLiteral("    <movies>") : QStringLiteral("        <movies>");
            QString groupKey;
            bool groupOpen = false;
            do {
                pumpEvents();
                if (spec.body == Body::Flat) {
                    out.line(QStringLiteral("    <titles>") + escapeText(valueText(q.value(0))) +
                             QStringLiteral("</titles>"));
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
                        out.line(keyOpen + escapeText(k) + keyClose);
                        groupOpen = true;
                        groupKey = k;
                    }
                }
                if (years || !title.isNull())
                    out.line(movieOpen + escapeText(valueText(title)) + QStringLiteral("</movies>"));
            } while (q.next());
            if (failed(q)) {
                out.cancel();
                RecordLog(kClass, proc, sqlError(q), 1);
                return false;
            }
            if (groupOpen)
                out.line(close);
            out.line(QStringLiteral("</thereport>"));
        }
        if (!out.commit()) {
            RecordLog(kClass, proc, QStringLiteral("Unable to write ") + out.errorText(), 1);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        RecordLog(kClass, proc, QString::fromLocal8Bit(e.what()), 1);
        return false;
    }
}

bool CXMLReport::WriteTitleReports()
{
    static const ReportSpec s{"WriteTitleReports", "Titles.xml", "titles.xsl",
                              "SELECT Title FROM Vondrel ORDER BY Title COLLATE NOCASE", "titles", Body::Flat, nullptr};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteYearReports()
{
    static const ReportSpec s{"WriteYearReports", "Years.xml", "years.xsl",
                              "SELECT DISTINCT YearReleased, Title FROM Vondrel ORDER BY YearReleased, Title COLLATE NOCASE",
                              "years", Body::Years, nullptr};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteActorReports()
{
    static const ReportSpec s{"WriteActorReports", "Actors.xml", "actors.xsl",
                              GROUP_ORDER("ActorName", "ActorCharacterList"), "actors", Body::Grouped, nullptr};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteCharacterReports()
{
    static const ReportSpec s{"WriteCharacterReports", "Characters.xml", "characters.xsl",
                              GROUP_ORDER("CharacterName", "ActorCharacterList"), "characters", Body::Grouped, nullptr};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteDirectorReports()
{
    static const ReportSpec s{"WriteDirectorReports", "Directors.xml", "directors.xsl", CREW_ORDER, "directors",
                              Body::Grouped, "Director"};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteProducerReports()
{
    static const ReportSpec s{"WriteProducerReports", "Producers.xml", "producers.xsl", CREW_ORDER, "producers",
                              Body::Grouped, "Producer"};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteExecProducerReports()
{
    static const ReportSpec s{"WriteExecProducerReports", "ExecProducers.xml", "execproducers.xsl", CREW_ORDER,
                              "execproducers", Body::Grouped, "Executive Producer"};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteWriterReports()
{
    static const ReportSpec s{"WriteWriterReports", "Writers.xml", "writers.xsl", CREW_ORDER, "writers",
                              Body::Grouped, "Writer"};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteStudioReports()
{
    static const ReportSpec s{"WriteStudioReports", "Studios.xml", "studios.xsl", GROUP_ORDER("Studio", "Vondrel"),
                              "studios", Body::Grouped, nullptr};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteRunningTimeReports()
{
    static const ReportSpec s{"WriteRunningTimeReports", "RunningTimes.xml", "runningtimes.xsl",
                              GROUP_ORDER("RunningTime", "Vondrel"), "runningtimes", Body::Grouped, nullptr};
    return writeCategoryReport(s);
}

bool CXMLReport::WriteAllReports()
{
    const QString proc = QStringLiteral("WriteAllReports");
    Working(true);
    bool ok = false;
    try {
        ok = [&]() -> bool {
            DbConnection conn(m_CatalogConnectString, DbOpenMode::ReadOnly, kClass);
            if (!conn.isOpen()) {
                RecordLog(kClass, proc, conn.errorText(), 1);
                return false;
            }
            QSqlQuery movies(conn.db());
            movies.setForwardOnly(true);
            if (!movies.exec(QStringLiteral("SELECT * FROM Vondrel ORDER BY Title COLLATE NOCASE"))) {
                RecordLog(kClass, proc, sqlError(movies), 1);
                return false;
            }
            // One prepared statement each for cast and crew, reused for every movie.
            QSqlQuery cast(conn.db());
            cast.setForwardOnly(true);
            QSqlQuery crew(conn.db());
            crew.setForwardOnly(true);
            if (!cast.prepare(QStringLiteral("SELECT ActorName, CharacterName FROM ActorCharacterList WHERE ID = ?"))) {
                RecordLog(kClass, proc, sqlError(cast), 1);
                return false;
            }
            if (!crew.prepare(QStringLiteral("SELECT Name, Position FROM PeopleList WHERE TID = ? "
                                             "ORDER BY Name COLLATE NOCASE, Position COLLATE NOCASE"))) {
                RecordLog(kClass, proc, sqlError(crew), 1);
                return false;
            }

            DocWriter out(reportsFolder() + QStringLiteral("/AllMovies.xml"));
            if (!out.open()) {
                RecordLog(kClass, proc, QStringLiteral("Unable to write ") + out.errorText(), 1);
                return false;
            }
            auto fail = [&](const QSqlQuery &q) {
                out.cancel();
                RecordLog(kClass, proc, sqlError(q), 1);
                return false;
            };
            if (!movies.next()) {
                if (failed(movies))
                    return fail(movies);
                out.line(kNoEntries);
            } else if (!writeMovieRecords(movies, cast, crew, out)) {
                return false;
            }
            if (!out.commit()) {
                RecordLog(kClass, proc, QStringLiteral("Unable to write ") + out.errorText(), 1);
                return false;
            }
            return true;
        }();
    } catch (const std::exception &e) {
        RecordLog(kClass, proc, QString::fromLocal8Bit(e.what()), 1);
        ok = false;
    }
    Working(false);
    return ok;
}

bool CXMLReport::writeMovieRecords(QSqlQuery &movies, QSqlQuery &cast, QSqlQuery &crew, vnpages::DocWriter &out)
{
    const QString proc = QStringLiteral("WriteAllReports");
    auto fail = [&](const QSqlQuery &q) {
        out.cancel();
        RecordLog(kClass, proc, sqlError(q), 1);
        return false;
    };
    out.line(QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?>"));
    out.line(QStringLiteral("<?xml-stylesheet type='text/xsl' href='allmovies.xsl'?>"));
    out.line(QString());
    out.line(QStringLiteral("<thereport>"));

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

    bool first = true;
    do {
        pumpEvents();
        if (!first) {
            out.line(QStringLiteral("    </movies>"));
            out.line(QString());
        }
        first = false;
        out.line(QStringLiteral("    <movies>"));
        for (int i = 0; i < columns; ++i)
            out.line(opens.at(i) + escapeText(columnText(movies.value(i), kinds.at(i))) + closes.at(i));

        const QVariant id = idColumn >= 0 ? movies.value(idColumn) : QVariant();
        cast.bindValue(0, id);
        if (!cast.exec())
            return fail(cast);
        while (cast.next()) {
            const QVariant character = cast.value(1);
            const QString actor = escapeText(valueText(cast.value(0)));
            if (character.isNull()) {
                out.line(QStringLiteral("        <actors>") + actor + QStringLiteral("</actors>"));
            } else {
                QString c = valueText(character);
                c.replace(QLatin1Char('"'), QLatin1Char('\''));
                out.line(QStringLiteral("        <actors character=\"") + escapeText(c) + QStringLiteral("\">") +
                         actor + QStringLiteral("</actors>"));
            }
        }
        if (failed(cast))
            return fail(cast);
        cast.finish();

        crew.bindValue(0, id);
        if (!crew.exec())
            return fail(crew);
        while (crew.next()) {
            pumpEvents();
            // A position that cannot be a name as it stands still gets an element.
            const QString element = elementName(valueText(crew.value(1)));
            out.line(QStringLiteral("        <") + element + QLatin1Char('>') + escapeText(valueText(crew.value(0))) +
                     QStringLiteral("</") + element + QLatin1Char('>'));
        }
        if (failed(crew))
            return fail(crew);
        crew.finish();
    } while (movies.next());
    if (failed(movies))
        return fail(movies);
    out.line(QStringLiteral("    </movies>"));
    out.line(QStringLiteral("</thereport>"));
    return true;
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
        QString print;
        {
            DbConnection conn(m_CatalogConnectString, DbOpenMode::ReadOnly, kClass);
            if (!conn.isOpen()) {
                RecordLog(kClass, proc, conn.errorText(), 1);
                due = true;
            } else {
                QString error;
                if (!fingerprint(conn.db(), print, error)) {
                    RecordLog(kClass, proc, error, 1);
                    print.clear();
                    due = true;
                } else if (print.toLatin1() != storedPrint) {
                    due = true;
                }
                if (!due) {
                    // Same-second changes count: Modified has whole seconds only.
                    QSqlQuery q(conn.db());
                    q.setForwardOnly(true);
                    q.prepare(QStringLiteral("SELECT 1 FROM Vondrel WHERE Modified >= ? LIMIT 1"));
                    q.addBindValue(storedDateText(stampTime));
                    if (!q.exec()) {
                        RecordLog(kClass, proc, sqlError(q), 1);
                        due = true;
                    } else if (q.next()) {
                        due = true;
                    }
                }
            }
        }
        if (!due)
            return;

        int whole = 0;
        whole += WriteActorReports();
        whole += WriteAllReports();
        whole += WriteCharacterReports();
        whole += WriteDirectorReports();
        whole += WriteExecProducerReports();
        whole += WriteProducerReports();
        whole += WriteRunningTimeReports();
        whole += WriteStudioReports();
        whole += WriteTitleReports();
        whole += WriteWriterReports();
        whole += WriteYearReports();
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
