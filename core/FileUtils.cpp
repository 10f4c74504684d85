/*
 * Looks up folder entries without regard to case, and copies, moves, renames and deletes files or
 * whole folders with questions and error boxes. The four CFileFunctions methods all run through
 * shellOperation, which settles the real target, asks what the flags do not suppress, and only
 * then touches the disk. Context carries the operation, box title and flags through those steps.
 * The outcome is a FileOp code, so a refused question can be told from a failure.
 */
#include "core/FileUtils.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace {

// Entry search shared by FileExists and DirectoryExists.
bool findEntry(const QString &name, const QString &folder, bool foldersOnly)
{
    // The name must be a single entry of the folder, so paths and the dot entries never match.
    if (name.isEmpty() || folder.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return false;
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    // The usual case, the exact name, needs no listing.
    const QFileInfo exact(dir.filePath(name));
    if (exact.exists() && exact.fileName() == name && (!foldersOnly || exact.isDir()))
        return true;
    QDir::Filters filters = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // Hidden and system entries count too. Without foldersOnly a folder also matches, so
    // FileExists is true for any kind of entry.
    filters |= foldersOnly ? QDir::Dirs : (QDir::AllEntries);
    QDirIterator it(dir.path(), filters);
    while (it.hasNext()) {
        it.next();
        // Case is ignored here: "Cover.JPG" is found when "cover.jpg" is asked for.
        if (it.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

enum class Op { Move = 1, Copy = 2, Delete = 3, Rename = 4 };

QString defaultTitle(Op op)
{
    switch (op) {
    case Op::Copy:
        return QStringLiteral("Copying...");
    case Op::Move:
        return QStringLiteral("Moving...");
    case Op::Rename:
        return QStringLiteral("Renaming...");
    case Op::Delete:
        return QStringLiteral("Deleting...");
    }
    return QString();
}

QString verb(Op op)
{
    switch (op) {
    case Op::Copy:
        return QStringLiteral("copy");
    case Op::Move:
        return QStringLiteral("move");
    case Op::Rename:
        return QStringLiteral("rename");
    case Op::Delete:
        return QStringLiteral("delete");
    }
    return QString();
}

struct Context {
    Op op;
    QString title;
    qint32 flags;

    // Hands the code back so that a caller can report and return in one expression. FOF_NOERRORUI
    // silences the box but leaves the code the same.
    qint32 fail(qint32 code, const QString &text) const
    {
        if (!(flags & FOF_NOERRORUI))
            platform::MessageBox::show(text, title, platform::MsgIcon::Critical, platform::MsgButtons::Ok);
        return code;
    }
    // The flags are not looked at here; each caller tests the flag that suppresses its own
    // question. Any answer but Yes counts as a refusal.
    bool ask(const QString &text) const
    {
        return platform::MessageBox::show(text, title, platform::MsgIcon::Question, platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes;
    }
};

// Until commit() succeeds an existing target keeps its old content, because an early return
// discards the unfinished temporary file.
bool copyOneFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Written beside the target and renamed over it when complete.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    while (!in.atEnd()) {
        // Reads at most 1 MiB at a time, so a file of 2.5 MiB takes three rounds and memory use
        // stays small.
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(buffer) != buffer.size())
            return false;
    }
    if (!out.commit())
        return false;
    // Done after the commit, when the new file stands under its final name.
    QFile::setPermissions(target, in.permissions());
    return true;
}

// Copies a file, or a folder with everything below it. An existing target folder is merged into:
// files of the same name are replaced and others stay. The first failure stops the copy, and what
// was copied by then remains.
bool copyTree(const QString &source, const QString &target)
{
    const QFileInfo si(source);
    if (!si.isDir())
        return copyOneFile(source, target);
    if (!QDir().mkpath(target))
        return false;
    const QDir dir(source);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries)
        if (!copyTree(e.filePath(), target + QLatin1Char('/') + e.fileName()))
            return false;
    return true;
}

// Replaces an existing target file, which QFile::rename would refuse to do. The error code
// overload reports failure without throwing.
bool renameOver(const QString &source, const QString &target)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(source).toStdString(), QFile::encodeName(target).toStdString(), ec);
    return !ec;
}

bool removeEntry(const QString &path)
{
    const QFileInfo fi(path);
    // isDir() follows links, so the link test is needed: a link to a folder is removed itself, and
    // the folder it points to keeps its content.
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool sameEntry(const QFileInfo &a, const QFileInfo &b)
{
    // A missing entry has an empty canonical path, so without this test two missing entries would
    // compare as equal.
    if (!a.exists() || !b.exists())
        return false;
    return a.canonicalFilePath() == b.canonicalFilePath();
}

qint32 shellOperation(Op op, const QString &source, const QString &target, const QString &progressTitle,
                      qint32 flags)
{
    // An empty path means there is nothing to do and counts as success, without any box.
    if (source.isEmpty() || (op != Op::Delete && target.isEmpty()))
        return FileOpOk;
    const Context cx{op, progressTitle.isEmpty() ? defaultTitle(op) : progressTitle, flags};
    const QFileInfo src(source);
    // exists() follows links and is false for a link whose target is gone; the second test lets
    // such a link still be deleted or renamed.
    if (!src.exists() && !src.isSymLink())
        return cx.fail(FileOpSourceMissing,
                       QStringLiteral("Cannot %1 \"%2\": it does not exist.").arg(verb(op), QDir::toNativeSeparators(source)));

    if (op == Op::Delete) {
        if (!(flags & FOF_NOCONFIRMATION) &&
            !cx.ask(QStringLiteral("Are you sure you want to delete \"%1\"?").arg(src.fileName())))
            return FileOpCancelled;
        // With FOF_ALLOWUNDO the entry goes to the trash; otherwise it is removed for good.
        const bool ok = (flags & FOF_ALLOWUNDO) ? QFile::moveToTrash(source) : removeEntry(source);
        return ok ? FileOpOk
                  : cx.fail(FileOpFailed, QStringLiteral("Cannot delete \"%1\".").arg(QDir::toNativeSeparators(source)));
    }

    QString dest = target;
    // Copying "/a/x.txt" to the existing folder "/b" gives "/b/x.txt". A rename takes its target
    // literally. A folder aimed at itself is left as it is, so that the next test reports it.
    if (op != Op::Rename && QFileInfo(target).isDir() && !sameEntry(src, QFileInfo(target)))
        dest = QDir(target).filePath(src.fileName());
    const QFileInfo dst(dest);
    // Must come before any write: a move that fell back to copying would otherwise end by removing
    // the only file.
    if (sameEntry(src, dst))
        return cx.fail(FileOpSameFile, QStringLiteral("Cannot %1 \"%2\": the source and the target are the same file.")
                                           .arg(verb(op), src.fileName()));

    const QString folder = dst.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!(flags & FOF_NOCONFIRMMKDIR) &&
            !cx.ask(QStringLiteral("The folder \"%1\" does not exist. Do you want to create it?")
                        .arg(QDir::toNativeSeparators(folder))))
            return FileOpCancelled;
        if (!QDir().mkpath(folder))
            return cx.fail(FileOpFailed,
                           QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(folder)));
    }

    // A rename never replaces anything, and a file and a folder never replace each other; both
    // cases are refused before the user is asked.
    if (dst.exists() || dst.isSymLink()) {
        if (op == Op::Rename)
            return cx.fail(FileOpTargetExists, QStringLiteral("Cannot rename \"%1\": \"%2\" already exists.")
                                                   .arg(src.fileName(), dst.fileName()));
        if (dst.isDir() != src.isDir())
            return cx.fail(FileOpFailed, QStringLiteral("Cannot %1 \"%2\": \"%3\" already exists.")
                                             .arg(verb(op), src.fileName(), QDir::toNativeSeparators(dest)));
        if (!(flags & FOF_NOCONFIRMATION) &&
            !cx.ask(QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(QDir::toNativeSeparators(dest))))
            return FileOpCancelled;
    }

    bool ok = false;
    switch (op) {
    case Op::Copy:
        ok = copyTree(source, dest);
        break;
    case Op::Rename:
        // There is no copying fallback here, so a rename to another file system fails.
        ok = renameOver(source, dest);
        break;
    case Op::Move:
        // A rename also fails onto a folder that is not empty; the fallback below then merges the
        // two. The source is removed only after the whole copy succeeded.
        ok = renameOver(source, dest);
        // Across file systems a move is a copy followed by removing the source.
        if (!ok)
            ok = copyTree(source, dest) && removeEntry(source);
        break;
    // Deletion has already returned above; the case only completes the switch.
    case Op::Delete:
        break;
    }
    return ok ? FileOpOk
              : cx.fail(FileOpFailed, QStringLiteral("Cannot %1 \"%2\" to \"%3\".")
                                          .arg(verb(op), QDir::toNativeSeparators(source), QDir::toNativeSeparators(dest)));
}

} // namespace

bool CDirStruct::FileExists(const QString &fileName, const QString &folderPath) const
{
    return findEntry(fileName, folderPath, false);
}

bool CDirStruct::DirectoryExists(const QString &folderName, const QString &parentPath, bool Create) const
{
    if (findEntry(folderName, parentPath, true))
        return true;
    // findEntry also gives false for unusable names, so they are ruled out again before anything
    // is created.
    if (!Create || folderName.isEmpty() || parentPath.isEmpty() || folderName.contains(QLatin1Char('/')))
        return false;
    // One level only: a missing parent is not made.
    return QDir(parentPath).mkdir(folderName);
}

qint32 CFileFunctions::RenameFile(const QString &source, const QString &target,
                                  const QString &progressTitle, qint32 flags)
{
    return shellOperation(Op::Rename, source, target, progressTitle, flags);
}

// The empty target is accepted because shellOperation requires one only for the other operations.
qint32 CFileFunctions::DeleteFile(const QString &source, const QString &progressTitle, qint32 flags)
{
    return shellOperation(Op::Delete, source, QString(), progressTitle, flags);
}

qint32 CFileFunctions::MoveFile(const QString &source, const QString &target,
                                const QString &progressTitle, qint32 flags)
{
    return shellOperation(Op::Move, source, target, progressTitle, flags);
}

qint32 CFileFunctions::CopyFile(const QString &source, const QString &target,
                                const QString &progressTitle, qint32 flags)
{
    return shellOperation(Op::Copy, source, target, progressTitle, flags);
}
