#include "catalog/CoverNames.h"

#include "catalog/SqlUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace catalog {

namespace {

const QLatin1String kStagedPrefix("new_cover_");
const char *const kCoverColumns[] = {"FrontCoverID", "BackCoverID"};

// A name from the catalogue itself (a table made through Direct SQL may hold any character).
QString quoted(const QString &identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The file name a stored cover text ends in, lower-cased; stored texts may come from another
// system's paths.
QString fileNameKey(const QString &stored)
{
    const QString text = stored.trimmed();
    const qsizetype slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return text.mid(slash + 1).toLower();
}

// The file names every cover column of every table names: a movie deleted, copied or kept
// under a renamed table still uses its pictures.
QSet<QString> namedCoverFiles(QSqlDatabase &db)
{
    const QString what = QStringLiteral("reading the cover names");
    QSet<QString> named;
    for (const QVariantList &table : Rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}, what)) {
        const QString name = table.at(0).toString();
        for (const QVariantList &column : Rows(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name}, what)) {
            const QString c = column.at(0).toString();
            bool isCover = false;
            for (const char *cover : kCoverColumns)
                isCover = isCover || c.compare(QLatin1String(cover), Qt::CaseInsensitive) == 0;
            if (!isCover)
                continue;
            for (const QVariantList &v : Rows(db, QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL").arg(quoted(c), quoted(name)),
                                              {}, what)) {
                const QString key = fileNameKey(v.at(0).toString());
                if (!key.isEmpty())
                    named.insert(key);
            }
        }
    }
    return named;
}

} // namespace

QString StagedCoverTemplate(const QString &suffix)
{
    return kStagedPrefix + QStringLiteral("XXXXXX") + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QString CoverFileName(qint32 id, bool front, const QString &source, int variant)
{
    const QString suffix = QFileInfo(source).suffix();
    QString name = QStringLiteral("tid%1%2").arg(id).arg(front ? QStringLiteral("_f") : QStringLiteral("_b"));
    if (variant > 0)
        name += QLatin1Char('_') + QString::number(variant);
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

bool IsStoreCoverName(const QString &fileName)
{
    // QTemporaryFile fills the template with letters and digits; the extension is what follows
    // the last dot of the picture's name, so it holds no dot ("tid1_f.jpg.bak" is no store's).
    static const QRegularExpression staged(QStringLiteral("^new_cover_[A-Za-z0-9]{6}(\\.[^./]+)?$"));
    static const QRegularExpression placed(QStringLiteral("^tid[0-9]+_[fb](_[0-9]+)?(\\.[^./]+)?$"));
    return staged.match(fileName).hasMatch() || placed.match(fileName).hasMatch();
}

Outcome<QStringList> RemoveUnusedCoverFiles(const QString &catalog, const QString &folder, const QDateTime &writtenBefore)
{
    // The files first: a start that finds none to judge never touches the catalogue. Listed
    // once: a file listed here that a store names by the time the lock is held is kept.
    QFileInfoList candidates;
    if (folder.isEmpty() || !writtenBefore.isValid())
        return {};
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name))
        if (IsStoreCoverName(f.fileName()) && !f.isSymLink() && f.isFile() && f.lastModified() < writtenBefore)
            candidates << f;
    if (candidates.isEmpty())
        return {};
    return OnCatalog<QStringList>(catalog, DbOpenMode::ReadWrite, QStringLiteral("RemoveUnusedCoverFiles"), [&](QSqlDatabase &db) {
        // Nothing is written; the lock only keeps stores out while the files are judged.
        Transaction lock(db);
        const QSet<QString> named = namedCoverFiles(db);
        QStringList removed;
        for (const QFileInfo &f : std::as_const(candidates))
            if (!named.contains(f.fileName().toLower()) && QFile::remove(f.filePath()))
                removed << f.fileName();
        return removed;
    });
}

} // namespace catalog
