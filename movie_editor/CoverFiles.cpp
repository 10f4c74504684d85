#include "movie_editor/CoverFiles.h"

#include "catalog/CoverNames.h"
#include "core/Globals.h"
#include "movie_editor/EditorRules.h"
#include "core/OwnFiles.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace editor {

namespace {

// A cover larger than this is no picture the windows would show.
constexpr qint64 kMaxCoverBytes = 64LL * 1024 * 1024;
// The most bytes a file name may have, and the highest variant of a cover's name.
constexpr qsizetype kMaxName = NAME_MAX;
constexpr int kMaxVariant = 999;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The program's folder, in which the picture folder lies.
QString rootOf(const QString &pictures)
{
    return QFileInfo(pictures).absolutePath();
}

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
    const QString pictures = PicturesFolder();
    const QString folder = catalog::CoverStagingFolder(pictures);
    // Every name the copy may take must be a file name the system can hold.
    const QString suffix = QFileInfo(source).suffix();
    if (QFile::encodeName(catalog::CoverFileName(std::numeric_limits<qint32>::max(), true, source, kMaxVariant)).size() > kMaxName ||
        QFile::encodeName(catalog::StagedCoverTemplate(suffix)).size() > kMaxName) {
        out.error = QStringLiteral("the extension of its name is too long for a file name in \"%1\"").arg(pictures);
        return out;
    }
    // Only a regular file, judged on the open file, opened without waiting on a pipe or a device.
    QByteArray bytes;
    platform::ReadLimits limits;
    limits.maxBytes = kMaxCoverBytes;
    if (platform::readRegularFile(source, limits, &bytes, &out.error) != platform::ReadResult::Ok) {
        if (out.error.isEmpty())
            out.error = QStringLiteral("it cannot be read");
        return out;
    }
    // Written under a name of its own in the staging folder, made by the program and reached
    // without a link; it takes the cover's name once the row has its ID, and its place in the
    // picture folder once the row is committed.
    QString why;
    const OwnFolder staging = OwnFolder::open(rootOf(pictures), folder, true, &why);
    if (!staging.isOpen()) {
        out.error = QStringLiteral("the folder \"%1\" cannot be written: %2").arg(folder, why);
        return out;
    }
    QByteArray name;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString letters;
        for (int i = 0; i < 6; ++i)
            letters += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        name = QFile::encodeName(catalog::StagedCoverTemplate(suffix).replace(QStringLiteral("XXXXXX"), letters));
        fd = staging.create(name, &why);
        if (fd < 0 && !staging.taken(name))
            break;
    }
    if (fd < 0) {
        out.error = QStringLiteral("the folder \"%1\" cannot be written: %2").arg(folder, why);
        return out;
    }
    // On disk before the row names it: a machine that stops after the commit keeps the picture.
    bool written = true;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    const int code = errno;
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        staging.remove(name);
        out.error = QStringLiteral("it cannot be copied into \"%1\": %2")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(code ? code : EIO)));
        return out;
    }
    cover.staged = staging.filePath(name);
    return out;
}

catalog::Outcome<std::optional<QString>> PlaceCover(StagedCover &cover, bool front, qint32 id,
                                                    const std::optional<QString> &stored)
{
    catalog::Outcome<std::optional<QString>> out;
    if (!cover.write)
        return out;
    cover.old = stored.value_or(QString());
    // Only an emptied box writes the empty text; a picture that was not copied never does.
    if (cover.source.isEmpty()) {
        out.value = QStringLiteral("");
        return out;
    }
    const QString pictures = PicturesFolder();
    out.error = QStringLiteral("The cover picture \"%1\" could not be placed in \"%2\".").arg(cover.source, pictures);
    if (cover.staged.isEmpty())
        return out;
    const OwnFolder folder = OwnFolder::open(rootOf(pictures), pictures, false);
    const OwnFolder staging = OwnFolder::open(rootOf(pictures), catalog::CoverStagingFolder(pictures), false);
    if (!folder.isOpen() || !staging.isOpen())
        return out;
    // The old picture keeps its file until the row is committed, so a new picture with the
    // same name takes the next free one: free in the picture folder and not waiting in the
    // staging folder for the commit of another store. The copy waits there under that name
    // until this store is committed; the row names its place in the picture folder.
    const QByteArray staged = QFile::encodeName(QFileInfo(cover.staged).fileName());
    for (int variant = 0; variant <= kMaxVariant; ++variant) {
        const QString name = catalog::CoverFileName(id, front, cover.source, variant);
        const QByteArray bytes = QFile::encodeName(name);
        // Staging first: a copy of another store leaves it only for the picture folder.
        if (staging.taken(bytes) || folder.taken(bytes))
            continue;
        if (!staging.move(staged, staging, bytes, false)) {
            if (staging.taken(bytes))
                continue;  // taken by another store meanwhile
            break;
        }
        cover.staged.clear();
        cover.placing = staging.filePath(bytes);
        cover.placed = QDir(pictures).filePath(name);
        out.error.clear();
        out.value = cover.placed;
        return out;
    }
    return out;
}

void SettleCovers(StagedCover (&covers)[2], bool stored)
{
    const QString pictures = PicturesFolder();
    const QString root = rootOf(pictures);
    const OwnFolder folder = OwnFolder::open(root, pictures, false);
    const OwnFolder staging = OwnFolder::open(root, catalog::CoverStagingFolder(pictures), false);
    // The picture folder as a row may name it: by the program's folder as given or as it really is.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QStringList picturePaths{QDir::cleanPath(QFileInfo(pictures).absoluteFilePath()),
                                   canonicalRoot.isEmpty() ? QString() : canonicalRoot + QStringLiteral("/pictures")};
    const auto nameOf = [](const QString &path) { return QFile::encodeName(QFileInfo(path).fileName()); };
    for (StagedCover &c : covers) {
        if (!c.staged.isEmpty())
            staging.remove(nameOf(c.staged));
        if (c.placing.isEmpty())
            continue;
        if (!stored) {
            // The row still names the old picture: the new one is unused.
            staging.remove(nameOf(c.placing));
            continue;
        }
        // The row names the new picture in the picture folder: it goes there. Should that
        // fail, the next start puts it there (and the old picture stays).
        if (!staging.move(nameOf(c.placing), folder, nameOf(c.placed), false))
            continue;
        // Replaced: the old copy in the picture folder goes, never a file of the user's elsewhere.
        const QString old = c.old.trimmed();
        if (old.isEmpty())
            continue;
        const QFileInfo was(old);
        if (was.isAbsolute() && picturePaths.contains(QDir::cleanPath(was.absolutePath())) &&
            catalog::IsStoreCoverName(was.fileName()) && was.fileName() != QFileInfo(c.placed).fileName())
            folder.remove(QFile::encodeName(was.fileName()));
    }
}

} // namespace editor
