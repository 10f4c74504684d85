#include "catalog/CoverNames.h"

#include "catalog/SqlUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace catalog {

namespace {

const QLatin1String kStagedPrefix("new_cover_");
const char *const kCoverColumns[] = {"FrontCoverID", "BackCoverID"};

// QTemporaryFile fills the template with letters and digits; the extension is what follows
// the last dot of the picture's name, so it holds no dot ("tid1_f.jpg.bak" is no store's).
bool isStagedName(const QString &fileName)
{
    static const QRegularExpression staged(QStringLiteral("^new_cover_[A-Za-z0-9]{6}(\\.[^./]+)?$"));
    return staged.match(fileName).hasMatch();
}

bool isCoverName(const QString &fileName)
{
    static const QRegularExpression placed(QStringLiteral("^tid[0-9]+_[fb](_[0-9]+)?(\\.[^./]+)?$"));
    return placed.match(fileName).hasMatch();
}

// A name from the catalogue itself (a table made through Direct SQL may hold any character).
QString quoted(const QString &identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Whether a cover column of any table names `name` in the picture folder: a movie deleted or
// copied by another instance since the store still names its picture.
bool coverNamed(QSqlDatabase &db, const QString &pictures, const QString &name)
{
    const QString what = QStringLiteral("reading the cover names");
    const QString folder = QFileInfo(pictures).canonicalFilePath();
    for (const QVariantList &table : Rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}, what)) {
        const QString t = table.at(0).toString();
        for (const QVariantList &column : Rows(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {t}, what)) {
            const QString c = column.at(0).toString();
            bool isCover = false;
            for (const char *cover : kCoverColumns)
                isCover = isCover || c.compare(QLatin1String(cover), Qt::CaseInsensitive) == 0;
            if (!isCover)
                continue;
            const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE instr(%1, ?) > 0").arg(quoted(c), quoted(t));
            for (const QVariantList &v : Rows(db, sql, {name}, what)) {
                // The store writes the picture folder's path; the same folder by another path counts too.
                const QFileInfo stored(v.at(0).toString().trimmed());
                if (stored.isAbsolute() && stored.fileName() == name && !folder.isEmpty() &&
                    QFileInfo(stored.absolutePath()).canonicalFilePath() == folder)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

QString CoverStagingFolder(const QString &pictures)
{
    return QDir(pictures).filePath(QStringLiteral(".staging"));
}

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
    return isStagedName(fileName) || isCoverName(fileName);
}

Outcome<UnfinishedCovers> FinishCoverStores(const QString &catalog, const QString &pictures, const QDateTime &writtenBefore)
{
    Outcome<UnfinishedCovers> out;
    if (pictures.isEmpty() || !writtenBefore.isValid())
        return out;
    // Only the staging folder is listed: it is empty (or missing) unless a store was killed.
    const QDir staging(CoverStagingFolder(pictures));
    QFileInfoList placing;
    for (const QFileInfo &f : staging.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name)) {
        if (f.isSymLink() || !f.isFile() || f.lastModified() >= writtenBefore)
            continue;
        if (isStagedName(f.fileName())) {
            if (QFile::remove(f.filePath()))
                out.value.removed << f.fileName();
        } else if (isCoverName(f.fileName())) {
            placing << f;
        }
    }
    if (placing.isEmpty())
        return out;
    const auto judged = OnCatalog<UnfinishedCovers>(catalog, DbOpenMode::ReadWrite, QStringLiteral("FinishCoverStores"), [&](QSqlDatabase &db) {
        // Nothing is written; the lock waits for a store still between placing and its commit.
        Transaction lock(db);
        UnfinishedCovers done;
        for (const QFileInfo &f : std::as_const(placing)) {
            if (!QFileInfo::exists(f.filePath()))
                continue;  // finished meanwhile by its own store
            const QString target = QDir(pictures).filePath(f.fileName());
            const QFileInfo placed(target);
            if (coverNamed(db, pictures, f.fileName()) && !placed.exists() && !placed.isSymLink()) {
                if (QFile::rename(f.filePath(), target))
                    done.placed << f.fileName();
            } else if (QFile::remove(f.filePath())) {
                done.removed << f.fileName();
            }
        }
        return done;
    });
    if (!judged.ok()) {
        out.error = judged.error;
        return out;
    }
    out.value.placed = judged.value.placed;
    out.value.removed << judged.value.removed;
    return out;
}

} // namespace catalog
