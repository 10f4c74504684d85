#include "core/Database.h"

#include "core/ForeignFile.h"
#include "core/Globals.h"
#include "core/TextOrder.h"
#include "platform/Folders.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <unistd.h>

namespace {

struct OpenEntry {
    QString file;
    QString owner;
};

QMutex &registerLock()
{
    static QMutex m;
    return m;
}

QHash<QString, OpenEntry> &openRegister()
{
    static QHash<QString, OpenEntry> r;
    return r;
}

QString canonical(const QString &file)
{
    const QFileInfo fi(file);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

bool sideFilesExist(const QString &file)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(file + QLatin1String(suffix)))
            return true;
    return false;
}

bool folderWritable(const QString &file)
{
    return ::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), W_OK) == 0;
}

std::atomic<int> catalogBusyTimeoutMs{kCatalogBusyTimeoutMs};

} // namespace

void SetCatalogBusyTimeoutForTests(int milliseconds)
{
    catalogBusyTimeoutMs = milliseconds > 0 ? milliseconds : kCatalogBusyTimeoutMs;
}

int CatalogBusyTimeoutMs()
{
    return catalogBusyTimeoutMs;
}

bool DbConnection::openForeign(QString *databaseName)
{
    std::shared_ptr<ForeignSnapshot> snapshot = HeldForeignSnapshot();
    if (snapshot && canonical(snapshot->file()) != canonical(m_file))
        snapshot.reset();
    if (!snapshot) {
        ForeignSnapshot::Failure why = ForeignSnapshot::Failure::None;
        snapshot = ForeignSnapshot::take(m_file, &m_error, &why);
        if (!snapshot) {
            if (why == ForeignSnapshot::Failure::DiskFull)
                m_failure = Failure::DiskFull;
            else if (why == ForeignSnapshot::Failure::Cancelled)
                m_failure = Failure::Cancelled;
            return false;
        }
    } else if (snapshot->hasChanged()) {
        m_failure = Failure::Changing;
        m_error = QStringLiteral("The database file \"%1\" was changed by another program since it was opened: what "
                                 "it shows may no longer hold. Open it again to see it as it is now.")
                      .arg(m_file);
        return false;
    }
    m_foreignRead = new ForeignRead(snapshot);
    *databaseName = m_foreignRead->databaseName();
    return true;
}

QString CatalogFilePath()
{
    return AppFolderPath() + QStringLiteral("/Vondrel.mdb");
}

DbConnection::DbConnection(const QString &file, DbOpenMode mode, const QString &owner)
{
    // A compaction in another instance may put a new file in the catalogue's place while
    // this one opens: the connection then holds the old file, now the backup, where the
    // engine refuses every store. It is opened again on the file now in place.
    for (int attempt = 0; attempt < 3; ++attempt) {
        open(file, mode, owner);
        if (!m_open || mode == DbOpenMode::Foreign || !hasMoved())
            return;
        close();
    }
    m_error = QStringLiteral("The catalogue \"%1\" was replaced again and again while it was being opened.").arg(file);
}

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

bool DbConnection::hasMoved()
{
    sqlite3 *h = SqliteHandle(m_db);
    if (!h)
        return false;
    int moved = 0;
    return sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
               SQLITE_OK &&
           moved != 0;
}

void DbConnection::open(const QString &file, DbOpenMode mode, const QString &owner)
{
    static QAtomicInt counter;
    m_file = file;
    m_error.clear();
    m_busy = m_foreign = false;
    m_failure = Failure::None;
    m_open = false;
    m_name = QStringLiteral("vn-%1-%2").arg(owner.isEmpty() ? QStringLiteral("db") : owner).arg(counter.fetchAndAddRelaxed(1));

    if (m_file.isEmpty()) {
        m_error = QStringLiteral("No database file was named.");
        return;
    }
    const bool exists = QFileInfo::exists(m_file);
    if (!exists && mode != DbOpenMode::Create) {
        m_error = QStringLiteral("The database file \"%1\" does not exist.").arg(m_file);
        return;
    }

    // Any file but the catalogue of this run that is only read belongs to someone else.
    if (mode == DbOpenMode::ReadOnly && canonical(m_file) != canonical(CatalogFilePath()))
        mode = DbOpenMode::Foreign;
    QString foreignName;
    if (mode == DbOpenMode::Foreign && !openForeign(&foreignName))
        return;

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    QString options = BusyTimeoutOption();
    if (mode == DbOpenMode::Create) {
        m_db.setDatabaseName(m_file);
    } else if (mode == DbOpenMode::Foreign) {
        m_db.setDatabaseName(foreignName);
        options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
    } else {
        // A URI with mode=rw/ro never creates the file, even if it vanished meanwhile.
        QUrl url = QUrl::fromLocalFile(QFileInfo(m_file).absoluteFilePath());
        QString query = mode == DbOpenMode::ReadOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw");
        // Reading a WAL file needs its "-shm" index; where neither it nor the log exists and
        // the folder takes no new files (a CD, a share, a folder of someone else), nobody can
        // be writing the file, so it is read as it stands.
        if (mode == DbOpenMode::ReadOnly && !sideFilesExist(m_file) && !folderWritable(m_file))
            query += QStringLiteral("&immutable=1");
        url.setQuery(query);
        m_db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        if (mode == DbOpenMode::ReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    m_db.setConnectOptions(options);
    if (!m_db.open()) {
        m_error = QStringLiteral("The database file \"%1\" could not be opened: %2").arg(m_file, m_db.lastError().text());
        close();
        return;
    }
    if (m_foreignRead) {
        if (sqlite3 *h = SqliteHandle(m_db))
            m_foreignRead->watch(h);
    }
    QSqlQuery q(m_db);
    // Reading the schema fails on a file that is not an SQLite database (an old catalogue, say).
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
        m_error = failureText(m_file, q.lastError(), &m_failure);
        m_busy = m_failure == Failure::Busy;
        q = QSqlQuery();
        close();
        return;
    }
    const bool writable = mode == DbOpenMode::ReadWrite || mode == DbOpenMode::Create;
    if (writable && !claimCatalogue(q)) {
        q = QSqlQuery();
        close();
        return;
    }
    // Write-ahead logging: readers never block a store and a store never blocks readers.
    // The mode stays with the file; changing it needs the file to itself, so a catalogue
    // that others hold open in the old mode keeps that mode until the next time.
    if (writable && q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() &&
        q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // Out of write-ahead logging, the file may be under compaction in another instance,
        // which holds the writer lock until its copy has taken the file's place: wait for
        // that lock (the busy timeout), so that the caller sees whether the file moved.
        if (q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            q.exec(QStringLiteral("ROLLBACK"));
        if (!hasMoved())
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // Lists are sorted as a person reads them (ORDER BY ... COLLATE VNTEXT).
    InstallTextOrder(SqliteHandle(m_db));
    q = QSqlQuery();
    m_open = true;
    QMutexLocker lock(&registerLock());
    openRegister().insert(m_name, OpenEntry{canonical(m_file), owner});
}

QString DbConnection::failureText(const QString &file, const QSqlError &e, Failure *cause)
{
    Failure dummy;
    Failure &why = cause ? *cause : dummy;
    const QString engine = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    // The primary code, with or without its extended part.
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    // A full disk shows as SQLITE_FULL, or as an I/O error where the engine's index or
    // journal could not be made.
    const QStorageInfo disk(QFileInfo(file).absolutePath());
    const bool noRoom = disk.isValid() && disk.bytesAvailable() < 64 * 1024;
    if (code == 5 || code == 6) {
        why = Failure::Busy;
        return QStringLiteral("The database file \"%1\" is in use by another program.").arg(file);
    }
    if (const QString limit = ForeignLimitText(e); !limit.isEmpty()) {
        why = Failure::Stopped;
        return limit;
    }
    if (code == 13 || (noRoom && (code == 10 || code == 14 || code == 8))) {
        why = Failure::DiskFull;
        return QStringLiteral("The database file \"%1\" cannot be opened: the disk it is on is full. Make room there, "
                              "then try again.")
            .arg(file);
    }
    if (code == 8 || code == 10 || code == 14 || code == 3 || code == 23) {
        why = Failure::CannotWrite;
        // A noun phrase without a full stop: the windows frame it ("Error: " + it + " has
        // been logged.") or put it below a sentence of their own, and both read whole.
        return QStringLiteral("The write to the database file \"%1\" that failed because it, its journal or its folder "
                              "cannot be written (%2; check that you may write there, then try again)")
            .arg(file, engine);
    }
    if (code == 11) {
        why = Failure::Damaged;
        return QStringLiteral("The database file \"%1\" is damaged (%2).").arg(file, engine);
    }
    why = code == 26 ? Failure::NotDatabase : Failure::Other;
    return QStringLiteral("The file \"%1\" is not a Vondrel catalogue (SQLite 3 database).").arg(file);
}

CatalogOwner DbConnection::ownerOf(QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA application_id")) || !q.next()) {
        if (error)
            *error = q.lastError();
        return CatalogOwner::Unknown;
    }
    const qint32 id = q.value(0).toInt();
    if (id == kCatalogApplicationId)
        return CatalogOwner::Marked;
    if (id != 0)
        return CatalogOwner::Foreign;
    if (!q.exec(QStringLiteral("SELECT count(*), count(CASE WHEN type = 'table' AND name = 'vndbver' "
                               "COLLATE NOCASE THEN 1 END) FROM sqlite_master")) ||
        !q.next()) {
        if (error)
            *error = q.lastError();
        return CatalogOwner::Unknown;
    }
    if (q.value(0).toLongLong() == 0)
        return CatalogOwner::Empty;
    return q.value(1).toLongLong() > 0 ? CatalogOwner::Unmarked : CatalogOwner::Foreign;
}

bool DbConnection::claimCatalogue(QSqlQuery &q)
{
    QSqlError e;
    switch (ownerOf(m_db, &e)) {
    case CatalogOwner::Marked:
        return true;
    case CatalogOwner::Empty:
    case CatalogOwner::Unmarked:
        // A failure here (a file the user may only read, say) shows again at the first write.
        q.exec(QStringLiteral("PRAGMA application_id = %1").arg(kCatalogApplicationId));
        return true;
    case CatalogOwner::Foreign:
        m_foreign = true;
        m_error = QStringLiteral("The file \"%1\" is not a Vondrel catalogue: it is a database of another program. "
                                 "It was left unchanged.")
                      .arg(m_file);
        return false;
    case CatalogOwner::Unknown:
        break;
    }
    m_error = failureText(m_file, e, &m_failure);
    m_busy = m_failure == Failure::Busy;
    if (m_failure == Failure::Other || m_failure == Failure::NotDatabase)
        m_error = QStringLiteral("The database file \"%1\" could not be read: %2").arg(m_file, e.text());
    return false;
}

DbConnection::~DbConnection()
{
    close();
}

void DbConnection::close()
{
    if (m_name.isEmpty())
        return;
    {
        QMutexLocker lock(&registerLock());
        openRegister().remove(m_name);
    }
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    delete m_foreignRead;
    m_foreignRead = nullptr;
    m_open = false;
    m_name.clear();
}

int DbConnection::openCount(const QString &file)
{
    return openOwners(file).size();
}

QStringList DbConnection::openOwners(const QString &file)
{
    const QString c = file.isEmpty() ? QString() : canonical(file);
    QMutexLocker lock(&registerLock());
    QStringList out;
    for (const OpenEntry &e : std::as_const(openRegister()))
        if (c.isEmpty() || e.file == c)
            out << (e.owner.isEmpty() ? QStringLiteral("(unnamed)") : e.owner);
    return out;
}
