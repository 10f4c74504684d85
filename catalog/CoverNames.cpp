#include "catalog/CoverNames.h"

#include "core/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace catalog {

namespace {

const QLatin1String kStagedPrefix("new_cover_");

// QTemporaryFile fills the template with letters and digits; the extension is what follows
// the last dot of the picture's name, so it holds no dot ("tid1_f.jpg.bak" is no store's).
bool isStagedName(const QString &fileName)
{
    static const QRegularExpression staged(QStringLiteral("^new_cover_[A-Za-z0-9]{6}(\\.[^./]+)?\\z"));
    return staged.match(fileName).hasMatch();
}

bool isCoverName(const QString &fileName)
{
    static const QRegularExpression placed(QStringLiteral("^tid[0-9]+_[fb](_[0-9]+)?(\\.[^./]+)?\\z"));
    return placed.match(fileName).hasMatch();
}

}  // namespace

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

Outcome<UnfinishedCovers> FinishCoverStores(const QString &pictures, const QDateTime &writtenBefore)
{
    Outcome<UnfinishedCovers> out;
    if (pictures.isEmpty() || !writtenBefore.isValid())
        return out;
    const QString staged = CoverStagingFolder(pictures);
    const QFileInfo stagingInfo(staged);
    if (!stagingInfo.exists() && !stagingInfo.isSymLink())
        return out;  // no store was ever killed
    // The picture folder lies in the program's folder; nothing below that is followed.
    const QString root = QFileInfo(pictures).absolutePath();
    const OwnFolder folder = OwnFolder::open(root, pictures, false, &out.error);
    const OwnFolder staging = folder.isOpen() ? OwnFolder::open(root, staged, false, &out.error) : OwnFolder();
    if (!staging.isOpen())
        return out;
    const qint64 before = writtenBefore.toMSecsSinceEpoch();
    for (const QByteArray &name : staging.files()) {
        // Latin-1 keeps every byte as one character, so any name is judged as it is.
        const QString judged = QString::fromLatin1(name);
        const qint64 modified = staging.modified(name);
        if (modified < 0 || modified >= before)
            continue;
        const QString shown = QFile::decodeName(name);
        if (isStagedName(judged)) {
            if (staging.remove(name))
                out.value.removed << shown;
        } else if (isCoverName(judged)) {
            if (!folder.taken(name) && staging.move(name, folder, name, false))
                out.value.placed << shown;
            else
                out.value.kept << shown;
        }
    }
    return out;
}

} // namespace catalog
