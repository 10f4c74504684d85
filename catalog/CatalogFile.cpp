#include "catalog/CatalogFile.h"

#include "core/Database.h"
#include "core/ForeignFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>

#include <memory>

namespace catalog {

namespace {

quint32 bigEndian32(const QByteArray &h, int at)
{
    return qFromBigEndian<quint32>(h.constData() + at);
}

QString damaged(const QString &file, const QString &what)
{
    return QStringLiteral("The catalogue \"%1\" is damaged: %2.\n\nPut \"Vondrel.bak\" (the copy kept by the last "
                          "compaction) or a copy of your own in its place, or move the damaged file elsewhere to "
                          "begin a new catalogue; then start Vondrel again.")
        .arg(QDir::toNativeSeparators(file), what);
}

QString notOurs(const QString &file, const QString &what)
{
    return QStringLiteral("The file \"%1\" is not a Vondrel catalogue: %2. Vondrel has not changed it.\n\nMove or "
                          "rename it, then start Vondrel again to begin a new catalogue in its place.")
        .arg(QDir::toNativeSeparators(file), what);
}

// Plays back the journal a program that stopped in the middle of a store left beside the
// file, as the first opening for writing does; empty when done, else why it could not be.
QString playBackJournal(const QString &file)
{
    const QString name = QStringLiteral("vn-journal-playback");
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;") + BusyTimeoutOption());
        if (!db.open()) {
            problem = DbConnection::failureText(file, db.lastError());
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                DbConnection::Failure cause;
                problem = DbConnection::failureText(file, q.lastError(), &cause);
                if (cause != DbConnection::Failure::DiskFull && cause != DbConnection::Failure::CannotWrite)
                    problem = damaged(file, QStringLiteral("the journal of an unfinished change cannot be played back"));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

} // namespace

QString CatalogFileProblem(const QString &file)
{
    const QFileInfo fi(file);
    if (!fi.exists())
        return {};
    if (!fi.isFile())
        return notOurs(file, QStringLiteral("it is a folder or a device, not a file"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("The catalogue \"%1\" cannot be read: %2.\n\nCheck that you may read and write this "
                              "file and its folder, then start Vondrel again.")
            .arg(QDir::toNativeSeparators(file), f.errorString());
    const qint64 size = f.size();
    if (size == 0)
        return {};  // an empty file becomes a new catalogue
    const QByteArray header = f.read(100);
    f.close();
    if (header.mid(4, 15) == QByteArrayLiteral("Standard Jet DB") || header.mid(4, 15) == QByteArrayLiteral("Standard ACE DB"))
        return notOurs(file, QStringLiteral("it is an Access (Jet) database, a catalogue of the old Windows "
                                            "program, which this version cannot read"));
    if (!header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return size < 100 && QByteArrayLiteral("SQLite format 3\0").startsWith(header)
                   ? damaged(file, QStringLiteral("it was cut off"))
                   : notOurs(file, QStringLiteral("it is no database of this program (not an SQLite 3 database)"));
    if (header.size() < 100)
        return damaged(file, QStringLiteral("it was cut off"));
    // The size the header gives is valid while its change counter matches the one it was
    // written with; a shorter file lost its end.
    quint32 pageSize = qFromBigEndian<quint16>(header.constData() + 16);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = bigEndian32(header, 28);
    if (pages > 0 && bigEndian32(header, 24) == bigEndian32(header, 92) && qint64(pages) * pageSize > size)
        return damaged(file, QStringLiteral("it is shorter than it should be (%1 of %2 bytes); it was cut off")
                                 .arg(size)
                                 .arg(qint64(pages) * pageSize));

    auto c = std::make_unique<DbConnection>(file, DbOpenMode::ReadOnly, QStringLiteral("CatalogCheck"));
    if (!c->isOpen() && c->failure() == DbConnection::Failure::CannotWrite && QFileInfo::exists(file + QStringLiteral("-journal"))) {
        // A reader cannot play back a journal: the check does it, then reads.
        c.reset();
        const QString problem = playBackJournal(file);
        if (!problem.isEmpty())
            return problem;
        c = std::make_unique<DbConnection>(file, DbOpenMode::ReadOnly, QStringLiteral("CatalogCheck"));
    }
    DbConnection &checked = *c;
    if (!checked.isOpen()) {
        switch (checked.failure()) {
        case DbConnection::Failure::Busy:
            return {};  // another copy of the program is using it; that is no fault of the file
        case DbConnection::Failure::DiskFull:
        case DbConnection::Failure::CannotWrite:
            // Nothing wrong with the file itself: what stops it is said as it is.
            return checked.errorText();
        default:
            return damaged(file, QStringLiteral("its list of tables cannot be read"));
        }
    }
    QSqlError e;
    const CatalogOwner owner = DbConnection::ownerOf(checked.db(), &e);
    if (owner == CatalogOwner::Unknown)
        return damaged(file, e.text());
    if (owner == CatalogOwner::Foreign)
        return notOurs(file, QStringLiteral("it is a database of another program"));

    QSqlQuery q(checked.db());
    // The tables the start-up reads first; a damaged page shows here rather than as a
    // puzzling failure later.
    for (const char *table : {"Security", "Vondrel"}) {
        if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1' COLLATE NOCASE")
                        .arg(QLatin1String(table))))
            return damaged(file, q.lastError().text());
        if (!q.next())
            continue;
        if (!q.exec(QStringLiteral("SELECT count(*) FROM [%1]").arg(QLatin1String(table))) || !q.next())
            return damaged(file, q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
    }
    return {};
}

QString OtherCatalogProblem(const QString &file)
{
    DbConnection c(file, DbOpenMode::ReadOnly, QStringLiteral("OpenOtherDB"));
    QString problem = c.errorText();
    if (c.isOpen()) {
        QSqlQuery q(c.db());
        // The tables the browser reads are tables of a catalogue, never views of another
        // program (one without end would keep the browser reading).
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                   "('Vondrel', 'ActorCharacterList', 'PeopleList') COLLATE NOCASE")) ||
            !q.next() || q.value(0).toInt() != 3) {
            problem = ForeignLimitText(q.lastError());
            if (problem.isEmpty())
                problem = QStringLiteral("The file \"%1\" is not a Vondrel catalogue.").arg(QDir::toNativeSeparators(file));
        } else {
            q = QSqlQuery();
            problem = ForeignTablesProblem(
                c.db(), file, {QStringLiteral("Vondrel"), QStringLiteral("ActorCharacterList"), QStringLiteral("PeopleList")});
        }
    }
    return problem;
}

} // namespace catalog
