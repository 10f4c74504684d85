#include "catalog_builder/CFormat.h"

#include "catalog_builder/BuilderHooks.h"
#include "catalog/ChangeCounter.h"
#include "catalog/SqlUtil.h"
#include "catalog/ValidateData.h"
#include "core/Database.h"
#include "core/OwnFiles.h"
#include "core/RunLog.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace catalog;
using namespace vnbuilder;

namespace {

constexpr int kMaxRetries = 11;
constexpr int kRetryPauseMs = 50;
// Short lock waits: the retry rule decides how long the builder keeps trying.
constexpr int kBusyTimeoutMs = 100;

PauseFunction &pauseFunction()
{
    static PauseFunction f;
    return f;
}

RenameFunction &renameFunction()
{
    static RenameFunction f;
    return f;
}

CompactionStepFunction &compactionStepFunction()
{
    static CompactionStepFunction f;
    return f;
}

void setBusyTimeout(QSqlDatabase &db)
{
    QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyTimeoutMs));
}

// The kind of an existing column, read from its declared type.
enum class FieldKind { Date, Boolean, Numeric, Text, Memo, Other };

FieldKind kindOf(const QVector<ExistingColumn> &all, const ExistingColumn &c, int *size)
{
    *size = 0;
    if (IsRowIdAlias(all, c))
        return FieldKind::Other;  // an auto-number is never judged
    const QString t = c.type.trimmed().toUpper();
    if (t.startsWith(QLatin1String("DATE")) || t.startsWith(QLatin1String("TIME")))
        return FieldKind::Date;
    if (t == QLatin1String("INTEGER") || t == QLatin1String("BIT") || t.startsWith(QLatin1String("BOOL")))
        return FieldKind::Boolean;
    for (const char *n : {"NUMERIC", "DECIMAL", "REAL", "DOUBLE", "FLOAT"})
        if (t.startsWith(QLatin1String(n)))
            return FieldKind::Numeric;
    static const QRegularExpression sized(QStringLiteral("^(TEXT|VARCHAR|CHAR|NVARCHAR|NCHAR)\\s*\\(\\s*(\\d+)\\s*\\)$"));
    const QRegularExpressionMatch m = sized.match(t);
    if (m.hasMatch()) {
        *size = m.captured(2).toInt();
        return FieldKind::Text;
    }
    if (t == QLatin1String("TEXT") || t == QLatin1String("CLOB") || t == QLatin1String("MEMO"))
        return FieldKind::Memo;
    return FieldKind::Other;
}

bool matches(const QString &dataType, FieldKind kind, int size)
{
    switch (kind) {
    case FieldKind::Date: return dataType.startsWith(QLatin1String("DATE"));
    case FieldKind::Boolean: return dataType.startsWith(QLatin1String("BIT"));
    case FieldKind::Numeric: return dataType.startsWith(QLatin1String("NUMERIC"));
    case FieldKind::Memo: return dataType.startsWith(QLatin1String("MEMO"));
    case FieldKind::Text: {
        if (!dataType.startsWith(QLatin1String("TEXT")))
            return false;
        const qsizetype open = dataType.indexOf(QLatin1Char('('));
        const qsizetype close = open < 0 ? -1 : dataType.indexOf(QLatin1Char(')'), open);
        if (close < 0)
            return false;
        bool ok = false;
        const int n = dataType.mid(open + 1, close - open - 1).toInt(&ok);
        return ok && n == size;
    }
    case FieldKind::Other: return true;
    }
    return true;
}

// Runs the steps of one CreateDBStruct call: a step that hits a locked file is tried again
// after a pause, with one retry count for the whole call; any other failure cannot get
// better by waiting and is logged at once.
class StepRunner {
public:
    explicit StepRunner(CFormat &owner) : m_owner(owner) {}

    template <typename Fn>
    bool run(const QString &what, Fn &&fn)
    {
        if (m_stopped)
            return false;
        for (;;) {
            try {
                fn();
                return true;
            } catch (const SqlFailure &e) {
                if (e.transient && m_retries < kMaxRetries) {
                    Pause(kRetryPauseMs);
                    ++m_retries;
                    continue;
                }
                log(what, e.text());
                if (e.transient)
                    m_stopped = true;  // the file stays locked; later steps would fail alike
                return false;
            } catch (const std::exception &e) {
                log(what, QString::fromLocal8Bit(e.what()));
                return false;
            }
        }
    }
    bool failed() const { return m_failed; }
    bool stopped() const { return m_stopped; }
    // A failure inside a step that the step has dealt with.
    void report(const QString &what, const QString &text) { log(what, text); }

private:
    void log(const QString &what, const QString &text)
    {
        m_failed = true;
        m_owner.RecordLog(QStringLiteral("CFormat"), QStringLiteral("CreateDBStruct"), what + QStringLiteral(": ") + text, LogLevel::Error);
    }

    CFormat &m_owner;
    int m_retries = 0;
    bool m_failed = false;
    bool m_stopped = false;
};

void removeIfExists(const QString &file)
{
    if (QFileInfo::exists(file))
        RemoveOwnFile(QFileInfo(file).absolutePath(), file, nullptr);
}

// A new or deleted catalogue must not meet a journal left by an earlier file of that name.
void removeSideFiles(const QString &file)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        removeIfExists(file + QLatin1String(suffix));
}

// The compaction's copy is locked (flock) by the instance that makes it, from before the
// copy is written until it has become the catalogue. A copy that nobody holds is what a
// killed compaction left behind.
bool isLeftoverCopy(const QString &copy)
{
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ELOOP;  // a link is never a copy of ours: it goes too
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Creates the (empty) copy and locks it for this compaction; -1 with *error on failure.
int createLockedCopy(const QString &copy, QString *error)
{
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error = QStringLiteral("Cannot create \"%1\": %2").arg(copy, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool syncPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

namespace vnbuilder {

void SetPauseFunction(PauseFunction f)
{
    pauseFunction() = std::move(f);
}

void SetRenameFunction(RenameFunction f)
{
    renameFunction() = std::move(f);
}

void SetCompactionStepFunction(CompactionStepFunction f)
{
    compactionStepFunction() = std::move(f);
}

void Pause(int milliseconds)
{
    if (pauseFunction())
        pauseFunction()(milliseconds);
    else
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

bool SystemRename(const QString &from, const QString &to, QString *error)
{
    QString why;
    if (MoveOwnFile(QFileInfo(to).absolutePath(), from, to, true, &why))
        return true;
    if (error)
        *error = QStringLiteral("Cannot rename \"%1\" to \"%2\": %3").arg(from, to, why);
    return false;
}

bool RenameReplacing(const QString &from, const QString &to, QString *error)
{
    return renameFunction() ? renameFunction()(from, to, error) : SystemRename(from, to, error);
}

} // namespace vnbuilder

CFormat::CFormat(const QString &folder)
    : m_folder(folder.isEmpty() ? platform::appFolder() : QDir::cleanPath(folder)),
      m_connectString(m_folder + QStringLiteral("/Vondrel.mdb")),
      m_tableDefs(CatalogTables())
{
    AcquireDBVersion();
}

QString CFormat::filePath(const char *name) const
{
    return m_folder + QLatin1Char('/') + QLatin1String(name);
}

void CFormat::RecordLog(const QString &theFormName, const QString &theProcedure, const QString &theText, LogLevel Flags,
                        bool StoreToNTLog, bool DisplayMessage)
{
    ::RecordLog(theFormName, theProcedure, theText, Flags, StoreToNTLog, DisplayMessage);
}

void CFormat::AcquireDBVersion()
{
    m_versionKnown = false;
    if (!QFileInfo(filePath("Vondrel.mdb")).isFile()) {
        m_dbVersion = QString::fromLatin1(kCatalogVersion);
        m_versionKnown = true;
        return;
    }
    DbConnection c(m_connectString, DbOpenMode::ReadWrite, QStringLiteral("vnbuilder"));
    if (!c.isOpen()) {
        RecordLog(QStringLiteral("CFormat"), QStringLiteral("AcquireDBVersion"), c.errorText(), LogLevel::Error);
        return;
    }
    setBusyTimeout(c.db());
    try {
        if (!TableExists(c.db(), QStringLiteral("vndbver"))) {
            // Marked current only once the upgrade that this triggers has succeeded.
            Exec(c.db(), QStringLiteral("CREATE TABLE vndbver (Version %1)").arg(SqlColumnType(QStringLiteral("TEXT(6)"))),
                 QStringLiteral("adding the version table"));
            m_dbVersion = QString::fromLatin1(kCatalogVersion) + QLatin1Char('c');
        } else {
            const auto rows = Rows(c.db(), QStringLiteral("SELECT Version FROM vndbver ORDER BY rowid LIMIT 1"));
            const QString v = rows.isEmpty() ? QString() : rows.first().at(0).toString();
            // An empty version table counts as one that was just added.
            m_dbVersion = v.isEmpty() ? QString::fromLatin1(kCatalogVersion) + QLatin1Char('c') : v;
        }
        m_versionKnown = true;
    } catch (const SqlFailure &e) {
        RecordLog(QStringLiteral("CFormat"), QStringLiteral("AcquireDBVersion"), e.text(), LogLevel::Error);
    }
}

bool CFormat::CreateDB(bool DeleteDBIfExist)
{
    const QString file = filePath("Vondrel.mdb");
    RemoveCompactionLeftovers();
    const auto failed = [this](const QString &text) {
        RecordLog(QStringLiteral("vnbuilder"), QStringLiteral("CreateDB"), text, LogLevel::Error);
        return false;
    };
    try {
        if (QFileInfo::exists(file)) {
            if (!DeleteDBIfExist)
                return false;
            if (DbConnection::openCount(file) > 0)
                return failed(QStringLiteral("The catalogue \"%1\" is in use (%2).")
                                  .arg(file, DbConnection::openOwners(file).join(QStringLiteral(", "))));
            QString why;
            if (!RemoveOwnFile(m_folder, file, &why))
                return failed(QStringLiteral("Cannot delete \"%1\": %2").arg(file, why));
            removeSideFiles(file);
            const QDeadlineTimer deadline(3000);
            while (QFileInfo::exists(file) && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                QThread::msleep(10);
            }
            if (QFileInfo::exists(file)) {
                RecordLog(QString(), QString(), QStringLiteral("Database Deleted... but hasn't disappeared"), LogLevel::Warning);
                return false;
            }
        }
        RecordLog(QString(), QString(), QStringLiteral("Creating Database"), LogLevel::Information);
        removeSideFiles(file);
        DbConnection c(m_connectString, DbOpenMode::Create, QStringLiteral("vnbuilder"));
        if (!c.isOpen())
            return failed(c.errorText());
        // Writes the file header, so that the empty catalogue is a database file at once.
        Exec(c.db(), QStringLiteral("PRAGMA user_version = 0"), QStringLiteral("creating the catalogue"));
        return true;
    } catch (const SqlFailure &e) {
        return failed(e.text());
    }
}

void CFormat::RemoveCompactionLeftovers()
{
    const QString cr = filePath("Vondrel.cr");
    const bool present = QFileInfo::exists(cr) || QFileInfo(cr).isSymLink();
    if (present && !isLeftoverCopy(cr))
        return;  // another instance is compacting right now
    if (present) {
        if (!RemoveOwnFile(m_folder, cr, nullptr)) {
            RecordLog(QStringLiteral("CFormat"), QStringLiteral("CreateDB"),
                      QStringLiteral("The copy \"%1\" left by a compaction that did not finish cannot be deleted.").arg(cr), LogLevel::Warning);
            return;
        }
        RecordLog(QStringLiteral("CFormat"), QStringLiteral("CreateDB"),
                  QStringLiteral("Deleted the copy \"%1\" left by a compaction that did not finish.").arg(cr), LogLevel::Information);
    }
    removeSideFiles(cr);
}

bool CFormat::CreateDBStruct()
{
    StepRunner steps(*this);
    const Reporter report = [&steps](const QString &what, const QString &text) { steps.report(what, text); };
    std::unique_ptr<DbConnection> conn;
    steps.run(QStringLiteral("opening the catalogue"), [&] {
        conn = std::make_unique<DbConnection>(m_connectString, DbOpenMode::ReadWrite, QStringLiteral("vnbuilder"));
        if (!conn->isOpen())
            Fail(QString(), conn->errorText(), conn->isBusy());
    });
    if (!conn || !conn->isOpen())
        return false;
    QSqlDatabase &db = conn->db();
    setBusyTimeout(db);

    bool tablesCreated = false;
    steps.run(QStringLiteral("checking the tables"), [&] { tablesCreated = CheckTables(db, report); });
    if (steps.stopped())
        return false;

    if (tablesCreated)
        AddLookupMatches(db);
    steps.run(QStringLiteral("the counters"), [&] { EnsureCounters(db); });

    // A catalogue made from nothing by this object is of the current format.
    if (m_versionKnown && m_dbVersion == QLatin1String(kCatalogVersion)) {
        steps.run(QStringLiteral("writing the format version"), [&] {
            if (!TableExists(db, QStringLiteral("vndbver")))
                MarkVersionCurrent(db);
        });
    }
    if (m_versionKnown && (m_dbVersion != QLatin1String(kCatalogVersion) || m_dbVersion.endsWith(QLatin1Char('c')))) {
        if (VersionChanges())
            steps.run(QStringLiteral("writing the format version"), [&] { MarkVersionCurrent(db); });
    }
    if (steps.stopped())
        return false;

    steps.run(QStringLiteral("stored queries"), [&] { CheckQueries(db, report); });
    return tablesCreated && !steps.failed();
}

namespace {

// Runs one unit of work inside the open transaction; a failure that waiting cannot mend
// undoes only that unit and is reported, the rest goes on.
template <typename Fn>
bool inSavepoint(QSqlDatabase &db, const QString &what, const CFormat::Reporter &report, Fn &&fn)
{
    Exec(db, QStringLiteral("SAVEPOINT vn_unit"));
    try {
        fn();
        Exec(db, QStringLiteral("RELEASE vn_unit"));
        return true;
    } catch (const SqlFailure &e) {
        if (e.transient)
            throw;  // the whole transaction is tried again
        Exec(db, QStringLiteral("ROLLBACK TO vn_unit"), what);
        Exec(db, QStringLiteral("RELEASE vn_unit"), what);
        report(what, e.text());
        return false;
    }
}

} // namespace

bool CFormat::CheckTables(QSqlDatabase &db, const Reporter &report)
{
    // Look first, without a lock on writing, so that a complete catalogue is only read.
    struct Work {
        TableDef *table = nullptr;
        bool create = false;
        QVector<ColumnDef *> repairs;
        bool rebuild = false;
    };
    QVector<Work> work;
    bool anyRebuild = false;
    for (TableDef &t : m_tableDefs) {
        if (t.Name.isEmpty())
            continue;
        Work w;
        w.table = &t;
        if (!TableExists(db, t.Name)) {
            w.create = true;
        } else {
            w.repairs = VerifyColumns(db, t, &w.rebuild);
            bool indexesMissing = false;
            for (const IndexDef &ix : t.Indexes)
                indexesMissing = indexesMissing || !IndexExists(db, ix.Name);
            if (w.repairs.isEmpty() && !indexesMissing)
                continue;
        }
        anyRebuild = anyRebuild || w.rebuild;
        work << w;
    }
    if (work.isEmpty())
        return false;

    // One transaction for all tables; a rebuild needs the foreign keys off meanwhile.
    bool created = false;
    Transaction tx(db, anyRebuild);
    for (const Work &w : work) {
        TableDef &t = *w.table;
        inSavepoint(db, QStringLiteral("table ") + t.Name, report, [&] {
            if (w.create) {
                CreateTable(db, t);
                created = true;
            } else {
                RepairColumns(db, t, w.repairs, w.rebuild);
            }
        });
    }
    tx.commit();
    return created;
}

void CFormat::CheckQueries(QSqlDatabase &db, const Reporter &report)
{
    Transaction tx(db);
    for (const StoredQuery &q : StoredQueries()) {
        // A query that takes parameters is no view; callers run its statement themselves.
        if (!q.Parameterised && !ViewExists(db, q.Name))
            inSavepoint(db, QStringLiteral("stored query ") + q.Name, report, [&] {
                Exec(db, QStringLiteral("CREATE VIEW %1 AS %2").arg(bracket(q.Name), q.Select));
            });
        if (q.Name == QLatin1String("RunningTimes"))
            inSavepoint(db, QStringLiteral("running times"), report, [&] {
                RepairEmptyRunningTimes(db, EmptyRunningTimes::MissingOrColon);
            });
    }
    tx.commit();
}

void CFormat::EnsureCounters(QSqlDatabase &db)
{
    // Usually there already: then they are only looked at.
    const bool changes = HasChangeCounter(db);
    const bool statuses = HasStatusCounts(db);
    if (changes && statuses)
        return;
    for (const QString &t : CountedTables())
        if (!TableExists(db, t))
            return;  // nothing to count yet; the table check has logged why
    // Triggers found on a renamed table (they go along with it) or changed are said; missing
    // ones are only added.
    const auto say = [this](const char *counts, const QStringList &found) {
        if (!found.isEmpty())
            RecordLog(QStringLiteral("CFormat"), QStringLiteral("CreateDBStruct"),
                      QStringLiteral("The %1 were made anew on the live tables: %2.")
                          .arg(QLatin1String(counts), found.join(QStringLiteral("; "))),
                      LogLevel::Warning);
    };
    say("triggers of the change counter", changes ? QStringList() : ChangeCounterFindings(db));
    say("triggers of the status counts", statuses ? QStringList() : StatusCountFindings(db));
    Transaction tx(db);
    if (!changes)
        for (const QString &sql : ChangeCounterStatements(db))
            Exec(db, sql, QStringLiteral("adding the change counter"));
    if (!statuses)
        for (const QString &sql : StatusCountStatements())
            Exec(db, sql, QStringLiteral("adding the status counts"));
    tx.commit();
}

void CFormat::CreateTable(QSqlDatabase &db, const TableDef &table)
{
    Exec(db, table.CreateSQL);
    if (table.HasDefaults)
        for (const DefaultRow &row : table.DefaultRows)
            AddDefaultRow(db, table, row);
    if (!table.PostCreateSQL.isEmpty())
        Exec(db, table.PostCreateSQL);
    EnsureIndexes(db, table);
}

void CFormat::AddDefaultRow(QSqlDatabase &db, const TableDef &table, const DefaultRow &row)
{
    QStringList names;
    QVariantList values;
    const QString given[3] = {row.Value1, row.Value2, row.Value3};
    for (int i = 0; i < 3 && i < table.CreateColumns.size(); ++i) {
        if (i > 0 && given[i].isEmpty())
            continue;
        const ColumnDef &c = table.CreateColumns.at(i);
        const SqlTypeSpec spec = ParseDataType(c.DataType);
        names << c.Name;
        if (spec.base == SqlTypeSpec::Bit || spec.base == SqlTypeSpec::Numeric) {
            bool ok = false;
            const qlonglong n = given[i].toLongLong(&ok);
            values << (ok ? QVariant(n) : QVariant(given[i].toDouble()));
        } else {
            values << given[i];
        }
    }
    InsertRow(db, table.Name, names, values, QStringLiteral("adding a default row to ") + table.Name);
}

QVector<ColumnDef *> CFormat::VerifyColumns(QSqlDatabase &db, TableDef &table, bool *rebuild)
{
    const QVector<ExistingColumn> existing = TableColumns(db, table.Name);
    QVector<ColumnDef *> repairs;
    *rebuild = false;
    for (ColumnDef &entry : table.Columns) {
        if (entry.Name.isEmpty())
            continue;
        // SQLite takes column names without regard to case, so "upc" is the column UPC.
        const ExistingColumn *found = nullptr;
        for (const ExistingColumn &c : existing)
            if (c.name.compare(entry.Name, Qt::CaseInsensitive) == 0) {
                found = &c;
                break;
            }
        if (found) {
            int size = 0;
            const FieldKind kind = kindOf(existing, *found, &size);
            if (matches(entry.DataType, kind, size)) {
                entry.Name.clear();
                continue;
            }
            entry.Mismatch = true;
        }
        repairs << &entry;
        // ADD COLUMN takes a plain column; keys, unique columns and required values without
        // a default, like changed types, need the table rebuilt.
        const SqlTypeSpec s = ParseDataType(entry.DataType);
        if (entry.Mismatch || s.primaryKey || s.unique || (s.notNull && !s.hasDefault) || s.base == SqlTypeSpec::AutoNumber)
            *rebuild = true;
    }
    return repairs;
}

void CFormat::RepairColumns(QSqlDatabase &db, const TableDef &table, const QVector<ColumnDef *> &repairs, bool rebuild)
{
    if (rebuild) {
        RebuildSpec spec;
        for (const ColumnDef *c : repairs) {
            SqlTypeSpec s = ParseDataType(c->DataType);
            if (c->Mismatch) {
                s.primaryKey = false;  // a changed column keeps the key it had, no more
                spec.replace.insert(c->Name.toLower(), SqlColumnType(s));
            } else {
                spec.append.append({c->Name, SqlColumnType(s)});
            }
        }
        RebuildTable(db, table.Name, spec);
    } else {
        for (const ColumnDef *c : repairs)
            Exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(bracket(table.Name), bracket(c->Name), SqlColumnType(c->DataType)));
    }
    EnsureIndexes(db, table);
}

void CFormat::EnsureIndexes(QSqlDatabase &db, const TableDef &table)
{
    for (const IndexDef &ix : table.Indexes) {
        QStringList columns;
        for (const QString &c : ix.Column.split(QLatin1Char(',')))
            columns << bracket(c.trimmed());
        Exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                     .arg(bracket(ix.Name), bracket(table.Name), columns.join(QStringLiteral(", "))));
    }
}

namespace {

bool HasLookupMatch(QSqlDatabase &db, const ForeignKeyDef &match)
{
    for (const ExistingForeignKey &fk : ForeignKeys(db, QStringLiteral("Vondrel")))
        if (fk.from.size() == 1 && fk.from.first().compare(match.Column, Qt::CaseInsensitive) == 0 &&
            fk.refTable.compare(match.RefTable, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void CFormat::AddLookupMatches(QSqlDatabase &db)
{
    try {
        if (!TableExists(db, QStringLiteral("Vondrel")))
            return;
        // Usually all of them are there: then nothing needs a lock on writing.
        bool anyMissing = false;
        for (const ForeignKeyDef &m : LookupMatches())
            anyMissing = anyMissing || !HasLookupMatch(db, m);
        if (!anyMissing)
            return;
        Transaction tx(db, true);
        QVector<ForeignKeyDef> added;
        for (const ForeignKeyDef &m : LookupMatches())
            if (AddLookupMatch(db, m))
                added << m;
        if (added.isEmpty())
            return;
        RebuildSpec spec;
        spec.addForeignKeys = added;
        RebuildTable(db, QStringLiteral("Vondrel"), spec);
        QStringList parents;
        for (const ForeignKeyDef &m : added)
            parents << m.RefTable.toLower();
        for (const QVariantList &v : Rows(db, QStringLiteral("PRAGMA foreign_key_check([Vondrel])")))
            if (parents.contains(v.at(2).toString().toLower())) {
                // Leaving undoes the whole rebuild.
                RecordLog(QStringLiteral("CFormat"), QStringLiteral("AddLookupMatch"),
                          QStringLiteral("checking the lookup constraints: a movie refers to a missing entry of ") +
                              v.at(2).toString(),
                          LogLevel::Error);
                return;
            }
        tx.commit();
    } catch (const SqlFailure &e) {
        // A constraint that is already there is no failure; anything else is worth knowing.
        RecordLog(QStringLiteral("CFormat"), QStringLiteral("AddLookupMatch"), e.text(), LogLevel::Error);
    }
}

bool CFormat::AddLookupMatch(QSqlDatabase &db, const ForeignKeyDef &match)
{
    const QString &Field = match.Column;
    const QString &ListTable = match.RefTable;
    const QString &ListField = match.RefColumn;
    if (HasLookupMatch(db, match))
        return false;  // there already
    if (!TableExists(db, ListTable))
        return false;

    Exec(db, QStringLiteral("SAVEPOINT lookup_match"));
    const auto undo = [&db] {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO lookup_match"));
        QSqlQuery(db).exec(QStringLiteral("RELEASE lookup_match"));
        return false;
    };
    try {
        const QString col = QStringLiteral("[Vondrel].") + bracket(Field);
        // Only a missing value is filled; an empty text is a value like any other.
        const QString empty = QStringLiteral("%1 IS NULL").arg(col);
        // Values a movie holds that its list lacks join the list first, in the order the
        // movies first use them.
        Exec(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM [Vondrel] WHERE %3 IS NOT NULL AND %3 NOT IN "
                                "(SELECT %2 FROM %1 WHERE %2 IS NOT NULL) GROUP BY %3 ORDER BY min([Vondrel].rowid)")
                     .arg(bracket(ListTable), bracket(ListField), col));
        // Movies without a value take the list's first entry.
        if (!Rows(db, QStringLiteral("SELECT 1 FROM [Vondrel] WHERE %1 LIMIT 1").arg(empty)).isEmpty()) {
            const auto first = Rows(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1").arg(bracket(ListField), bracket(ListTable)));
            if (first.isEmpty() || first.first().at(0).isNull())
                return undo();  // the list is empty
            ExecBound(db, QStringLiteral("UPDATE [Vondrel] SET %1 = ? WHERE %2").arg(bracket(Field), empty), {first.first().at(0)});
        }
        Exec(db, QStringLiteral("RELEASE lookup_match"));
        return true;
    } catch (const SqlFailure &) {
        return undo();
    }
}

bool CFormat::VersionChanges()
{
    DbConnection c(m_connectString, DbOpenMode::ReadWrite, QStringLiteral("vnbuilder"));
    if (!c.isOpen()) {
        RecordLog(QStringLiteral("CFormat"), QStringLiteral("VersionChanges"), c.errorText(), LogLevel::Error);
        return false;
    }
    QSqlDatabase &db = c.db();
    setBusyTimeout(db);
    try {
        if (!TableExists(db, QStringLiteral("PeopleList"))) {
            RecordLog(QStringLiteral("CFormat"), QStringLiteral("VersionChanges"), QStringLiteral("PeopleList doesn't exist!"), LogLevel::Warning);
            return false;
        }
        for (const char *name : {"DirectorList", "WriterList", "ProducerList", "ExecProducerList"}) {
            const QString T = QString::fromLatin1(name);
            if (!TableExists(db, T))
                continue;
            QString role = T;
            role.remove(QStringLiteral("List"));
            const QString position = T == QLatin1String("ExecProducerList") ? QStringLiteral("Executive Producer") : role;
            // The copy and the drop go together, so a second run never copies twice.
            Transaction tx(db);
            ExecBound(db,
                 QStringLiteral("INSERT INTO PeopleList ([Name], [Position], [Title], [TID]) SELECT %1, ?, [Title], [ID] FROM %2")
                     .arg(bracket(role + QStringLiteral("Name")), bracket(T)),
                 {position}, QStringLiteral("moving ") + T);
            Exec(db, QStringLiteral("DROP TABLE %1").arg(bracket(T)));
            Exec(db, QStringLiteral("DROP VIEW IF EXISTS %1").arg(bracket(role + QStringLiteral("Counts"))));
            tx.commit();
        }
        return true;
    } catch (const SqlFailure &e) {
        RecordLog(QStringLiteral("CFormat"), QStringLiteral("VersionChanges"), e.text(), LogLevel::Error);
        return false;
    }
}

void CFormat::MarkVersionCurrent(QSqlDatabase &db)
{
    Transaction tx(db);
    if (!TableExists(db, QStringLiteral("vndbver")))
        Exec(db, QStringLiteral("CREATE TABLE vndbver (Version %1)").arg(SqlColumnType(QStringLiteral("TEXT(6)"))));
    Exec(db, QStringLiteral("DELETE FROM vndbver"));
    ExecBound(db, QStringLiteral("INSERT INTO vndbver (Version) VALUES (?)"), {QString::fromLatin1(kCatalogVersion)});
    tx.commit();
    m_dbVersion = QString::fromLatin1(kCatalogVersion);
}

catalog::Outcome<CFormat::Compaction> CFormat::CompactInPlace(bool &copyIsOurs)
{
    const QString mdb = filePath("Vondrel.mdb");
    const QString cr = filePath("Vondrel.cr");
    const QString bak = filePath("Vondrel.bak");
    const QString bakNew = filePath("Vondrel.bak.new");
    const auto failed = [](const QString &why) { return catalog::Outcome<Compaction>{Compaction::Done, why}; };
    if (!QFileInfo(mdb).isFile())
        return failed(QStringLiteral("The catalogue \"%1\" does not exist.").arg(mdb));
    if (DbConnection::openCount(mdb) > 0)
        return failed(QStringLiteral("The catalogue is in use (%1).").arg(DbConnection::openOwners(mdb).join(QStringLiteral(", "))));
    {
        DbConnection lock(m_connectString, DbOpenMode::ReadWrite, QStringLiteral("vnbuilder-compact-lock"));
        if (!lock.isOpen())
            return failed(lock.errorText());
        setBusyTimeout(lock.db());
        // Leaving write-ahead logging moves the log into the file and removes it, and only
        // succeeds while no other connection, of any program, has the file open. So the
        // old file is whole on its own (it becomes the backup), and no log or index of it
        // is left to be taken for the new file's.
        QSqlQuery mode(lock.db());
        if (!mode.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !mode.next() ||
            mode.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            return failed(QStringLiteral("The catalogue is in use by another program: ") + mode.lastError().databaseText());
        mode = QSqlQuery();
        // Whatever happens below, the catalogue goes on in write-ahead logging.
        struct BackToWal {
            QSqlDatabase *db;
            ~BackToWal()
            {
                if (!db)
                    return;
                QSqlQuery(*db).exec(QStringLiteral("ROLLBACK"));
                QSqlQuery(*db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            }
        } backToWal{&lock.db()};

        if (compactionStepFunction())
            compactionStepFunction()();
        // The writer lock is held until the copy has replaced the catalogue, so no commit
        // can slip in between the two.
        QSqlQuery begin(lock.db());
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return failed(QStringLiteral("The catalogue is in use by another program: ") + begin.lastError().databaseText());
        // Between leaving write-ahead logging and taking the lock, a connection of another
        // instance may have switched the file back to it; its stores would then go to a log
        // that takes the new file's name. The mode is read again under the lock.
        QSqlQuery still(lock.db());
        if (!still.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) ||
            !still.exec(QStringLiteral("PRAGMA journal_mode")) || !still.next() ||
            still.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            return failed(QStringLiteral("The catalogue is in use by another program."));
        still = QSqlQuery();
        // Only now, with the writer lock, can no other compaction be at work: what lies here
        // is left over.
        for (const QString &stale : {cr, bakNew}) {
            QString why;
            if (QFileInfo::exists(stale) && !RemoveOwnFile(m_folder, stale, &why))
                return failed(QStringLiteral("Cannot delete \"%1\": %2").arg(stale, why));
            removeSideFiles(stale);
        }
        QString copyError;
        const int copyLock = createLockedCopy(cr, &copyError);
        if (copyLock < 0)
            return failed(copyError);
        copyIsOurs = true;
        const auto unlockCopy = qScopeGuard([copyLock] { ::close(copyLock); });
        {
            DbConnection src(m_connectString, DbOpenMode::ReadOnly, QStringLiteral("vnbuilder-compact"));
            if (!src.isOpen())
                return failed(src.errorText());
            const auto check = Rows(src.db(), QStringLiteral("PRAGMA quick_check"), {}, QStringLiteral("checking the catalogue"));
            if (check.isEmpty() || check.first().at(0).toString() != QLatin1String("ok")) {
                QStringList problems;
                for (const QVariantList &r : check)
                    problems << r.at(0).toString();
                return failed(QStringLiteral("The catalogue is damaged: ") + problems.join(QStringLiteral("; ")));
            }
            ExecBound(src.db(), QStringLiteral("VACUUM INTO ?"), {cr}, QStringLiteral("compacting"));
        }
        if (QFileInfo(cr).isFile()) {
            // The copy is written in the old journal mode; it takes up the log before it
            // becomes the catalogue (its own log is gone again when it is closed).
            DbConnection copy(cr, DbOpenMode::ReadWrite, QStringLiteral("vnbuilder-compact"));
            if (!copy.isOpen()) {
                RemoveOwnFile(m_folder, cr, nullptr);
                return failed(copy.errorText());
            }
        }
        syncPath(cr);

        if (!QFileInfo(cr).isFile() || !QFileInfo(mdb).isFile()) {
            RecordLog(QString(), QString(), QStringLiteral("Problem Compact/Repair - Missing Files..."), LogLevel::Warning);
            return catalog::Outcome<Compaction>{Compaction::FileWentMissing, QString()};
        }

        // The old file becomes the backup under a second name while "Vondrel.mdb" stays in
        // place, then the copy replaces it in one step.
        if (::link(QFile::encodeName(mdb).constData(), QFile::encodeName(bakNew).constData()) != 0 &&
            !QFile::copy(mdb, bakNew)) {
            RemoveOwnFile(m_folder, bakNew, nullptr);
            RemoveOwnFile(m_folder, cr, nullptr);
            return failed(QStringLiteral("Cannot keep the old catalogue as \"%1\".").arg(bakNew));
        }
        QString error;
        if (!RenameReplacing(cr, mdb, &error)) {
            // The catalogue was never moved; the earlier backup stays as it was.
            RemoveOwnFile(m_folder, bakNew, nullptr);
            RemoveOwnFile(m_folder, cr, nullptr);
            return failed(error);
        }
        // The lock is on the old file, now the backup: it stays a file on its own, and a
        // log opened for it would take the catalogue's name.
        backToWal.db = nullptr;
        QSqlQuery(lock.db()).exec(QStringLiteral("ROLLBACK"));
        if (!RenameReplacing(bakNew, bak, &error)) {
            // The compacted catalogue is in place; only the backup could not be kept.
            RemoveOwnFile(m_folder, bakNew, nullptr);
            RecordLog(QStringLiteral("mdlMain"), QStringLiteral("Compact/Repair"),
                      QStringLiteral("The compacted catalogue is in place, but the old one could not be kept as \"%1\": %2")
                          .arg(bak, error),
                      LogLevel::Warning);
        }
        syncPath(m_folder);
    }
    return catalog::Outcome<Compaction>{Compaction::Done, QString()};
}

bool CFormat::CompactRepair()
{
    m_compactError.clear();
    const QString mdb = filePath("Vondrel.mdb");
    const QString cr = filePath("Vondrel.cr");
    bool copyIsOurs = false;
    QString engineMessage;
    try {
        const catalog::Outcome<Compaction> done = CompactInPlace(copyIsOurs);
        if (done.ok()) {
            if (done.value == Compaction::Done)
                RecordLog(QString(), QString(), QStringLiteral("Successful Compact/Repair"), LogLevel::Information);
            return done.value == Compaction::Done;
        }
        m_compactError = done.error;
        engineMessage = done.error;
    } catch (const SqlFailure &e) {
        m_compactError = e.text();
        engineMessage = e.message;
    }
    // A copy cut short (a full disk, say) must not stay behind to fill the disk further;
    // one that another instance is making is not ours to remove.
    if (copyIsOurs) {
        RemoveOwnFile(m_folder, cr, nullptr);
        removeSideFiles(cr);
    }
    const qint64 needed = QFileInfo(mdb).size();
    const QStorageInfo disk(m_folder);
    if (engineMessage.contains(QLatin1String("disk is full")) || (disk.isValid() && disk.bytesAvailable() < needed))
        m_compactError += QStringLiteral(". The disk of \"%1\" is full: the copy needs up to %2 MB and %3 MB are "
                                         "free. Make room there and compact again.")
                              .arg(QDir::toNativeSeparators(m_folder), QString::number((needed + 1048575) / 1048576),
                                   QString::number(disk.bytesAvailable() / 1048576));
    RecordLog(QStringLiteral("mdlMain"), QStringLiteral("Compact/Repair"), m_compactError, LogLevel::Error);
    return false;
}
