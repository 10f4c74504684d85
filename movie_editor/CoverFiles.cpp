#include "movie_editor/CoverFiles.h"

#include "catalog/CoverNames.h"
#include "core/Globals.h"
#include "movie_editor/EditorRules.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace editor {

namespace {

// A cover larger than this is no picture the windows would show.
constexpr qint64 kMaxCoverBytes = 64LL * 1024 * 1024;

} // namespace

QString PicturesFolder()
{
    return QDir(G().AppFolder).filePath(QStringLiteral("pictures"));
}

catalog::Outcome<StagedCover> StageCover(const QString &typed, const QString &loaded, bool editMode)
{
    catalog::Outcome<StagedCover> out;
    StagedCover &cover = out.value;
    const QString source = typed.trimmed();
    // An unchanged cover of an edited movie keeps its column and its file.
    if (editMode && source == loaded.trimmed())
        return out;
    cover.write = true;
    if (source.isEmpty())
        return out;  // the column becomes the empty text; the old file stays
    cover.source = source;
    // Only a regular file, judged on the open file, opened without waiting on a pipe or a device.
    QByteArray bytes;
    platform::ReadLimits limits;
    limits.maxBytes = kMaxCoverBytes;
    if (platform::readRegularFile(source, limits, &bytes, &out.error) != platform::ReadResult::Ok) {
        if (out.error.isEmpty())
            out.error = QStringLiteral("it cannot be read");
        return out;
    }
    // Written under a name of its own in the staging folder; it takes the cover's name once
    // the row has its ID, and its place in the picture folder once the row is committed.
    const QString folder = catalog::CoverStagingFolder(PicturesFolder());
    QDir().mkpath(folder);
    QTemporaryFile staged(QDir(folder).filePath(catalog::StagedCoverTemplate(QFileInfo(source).suffix())));
    staged.setAutoRemove(false);
    if (!staged.open()) {
        out.error = QStringLiteral("the folder \"%1\" cannot be written: %2").arg(folder, staged.errorString());
        return out;
    }
    cover.staged = staged.fileName();
    if (staged.write(bytes) != bytes.size() || !staged.flush()) {
        const QString error = staged.errorString();
        staged.close();
        QFile::remove(cover.staged);
        cover.staged.clear();
        out.error = QStringLiteral("it cannot be copied into \"%1\": %2").arg(folder, error);
        return out;
    }
    staged.close();
    return out;
}

catalog::Outcome<std::optional<QString>> PlaceCover(StagedCover &cover, bool front, qint32 id,
                                                    const std::optional<QString> &stored)
{
    catalog::Outcome<std::optional<QString>> out;
    if (!cover.write)
        return out;
    cover.old = stored.value_or(QString());
    if (cover.staged.isEmpty()) {
        out.value = QStringLiteral("");
        return out;
    }
    // The old picture keeps its file until the row is committed, so a new picture with the
    // same name takes the next free one: free in the picture folder and not waiting in the
    // staging folder for the commit of another store. The copy waits there under that name
    // until this store is committed; the row names its place in the picture folder.
    const QDir folder(PicturesFolder());
    const QDir staging(catalog::CoverStagingFolder(folder.path()));
    const auto taken = [](const QString &file) { return QFileInfo::exists(file) || QFileInfo(file).isSymLink(); };
    for (int variant = 0; variant < 1000; ++variant) {
        const QString name = CoverFileName(id, front, cover.source, variant);
        const QString target = folder.filePath(name);
        const QString placing = staging.filePath(name);
        if (taken(target) || taken(placing))
            continue;
        if (!QFile::rename(cover.staged, placing))
            break;
        cover.staged.clear();
        cover.placing = placing;
        cover.placed = target;
        out.value = target;
        return out;
    }
    out.error =
        QStringLiteral("The cover picture \"%1\" could not be placed in \"%2\".").arg(cover.source, folder.path());
    return out;
}

void SettleCovers(StagedCover (&covers)[2], bool stored)
{
    const QString folder = QFileInfo(PicturesFolder()).canonicalFilePath();
    for (StagedCover &c : covers) {
        if (!c.staged.isEmpty())
            QFile::remove(c.staged);
        if (c.placing.isEmpty())
            continue;
        if (!stored) {
            // The row still names the old picture: the new one is unused.
            QFile::remove(c.placing);
            continue;
        }
        // The row names the new picture in the picture folder: it goes there. Should that
        // fail, the next start puts it there (and the old picture stays).
        if (!QFile::rename(c.placing, c.placed))
            continue;
        // Replaced: the old copy in the picture folder goes, never a file of the user's elsewhere.
        if (c.old.trimmed().isEmpty())
            continue;
        const QFileInfo old(c.old.trimmed());
        if (old.exists() && !SameFile(old.filePath(), c.placed) && !folder.isEmpty() &&
            QFileInfo(old.absolutePath()).canonicalFilePath() == folder &&
            old.fileName().startsWith(QLatin1String("tid")))
            QFile::remove(old.filePath());
    }
}

} // namespace editor
