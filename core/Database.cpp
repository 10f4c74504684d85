#include "core/Database.h"

#include "core/Globals.h"
#include "platform/Folders.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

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

} // namespace

QString CatalogFilePath()
{
    const QString folder = G().AppFolder.isEmpty() ? platform::appFolder() : G().AppFolder;
    return folder + QStringLiteral("/Vondrel.mdb");
}

DbConnection::DbConnection(const QString &file, DbOpenMode mode, const QString &owner)
{
    static QAtomicInt counter;
    m_file = file;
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

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (mode == DbOpenMode::Create) {
        m_db.setDatabaseName(m_file);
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
    QSqlQuery q(m_db);
    // Reading the schema fails on a file that is not an SQLite database (an old catalogue, say).
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
        // SQLITE_BUSY (5) and SQLITE_LOCKED (6), with or without their extended codes.
        const int code = q.lastError().nativeErrorCode().toInt() & 0xFF;
        m_busy = code == 5 || code == 6;
        m_error = m_busy ? QStringLiteral("The database file \"%1\" is in use by another program.").arg(m_file)
                         : QStringLiteral("The file \"%1\" is not a Vondrel catalogue (SQLite 3 database).").arg(m_file);
        q = QSqlQuery();
        close();
        return;
    }
    if (mode != DbOpenMode::ReadOnly && !claimCatalogue(q)) {
        q = QSqlQuery();
        close();
        return;
    }
    // Write-ahead logging: readers never block a store and a store never blocks readers.
    // The mode stays with the file; changing it needs the file to itself, so a catalogue
    // that others hold open in the old mode keeps that mode until the next time.
    if (mode != DbOpenMode::ReadOnly && q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() &&
        q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q = QSqlQuery();
    m_open = true;
    QMutexLocker lock(&registerLock());
    openRegister().insert(m_name, OpenEntry{canonical(m_file), owner});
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
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    m_busy = code == 5 || code == 6;
    m_error = m_busy ? QStringLiteral("The database file \"%1\" is in use by another program.").arg(m_file)
                     : QStringLiteral("The database file \"%1\" could not be read: %2").arg(m_file, e.text());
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
