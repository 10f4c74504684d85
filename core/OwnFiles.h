#pragma once
// Every removal and move of a file the program keeps below its own folder goes through here,
// so that one rule holds for all of them: only a regular file is removed or moved, only in a
// real folder reached from the program's folder without following a symbolic link at any
// level below it, and a move is one rename in the file system (never a copy and a removal).
// Whatever does not fit stays where it is: a leftover costs disk, a removal may cost the
// user's only copy. The program's folder itself may be reached through a link (the user
// chooses where it lives).
#include "core/Export.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QSaveFile;
VN_CORE_EXPORT bool OpenOwnSaveFile(QSaveFile &file, QString *error);

// A folder below the program's folder, held open: names inside it are resolved against it,
// so nothing renamed or linked on the way afterwards can redirect them.
class VN_CORE_EXPORT OwnFolder {
public:
    OwnFolder() = default;
    ~OwnFolder();
    OwnFolder(OwnFolder &&other) noexcept;
    OwnFolder &operator=(OwnFolder &&other) noexcept;
    OwnFolder(const OwnFolder &) = delete;
    OwnFolder &operator=(const OwnFolder &) = delete;

    // Opens `folder`, which lies at or below `root`, one component at a time; a component that
    // is a link or not a folder refuses the whole. With `create`, missing components are made.
    static OwnFolder open(const QString &root, const QString &folder, bool create, QString *error = nullptr);

    bool isOpen() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }
    QString filePath(const QByteArray &name) const;

    // The names of the regular files in the folder, as the file system holds them (any bytes).
    QList<QByteArray> files() const;
    // True when an entry of any kind (a link too) has the name, or when that cannot be told.
    bool taken(const QByteArray &name) const;
    // Milliseconds since the epoch of the regular file's last change; -1 when it is none.
    qint64 modified(const QByteArray &name) const;
    // A new regular file (never an existing name), mode 0666 less the umask; -1 on failure.
    int create(const QByteArray &name, QString *error = nullptr) const;
    // Removes the regular file `name`; anything else stays.
    bool remove(const QByteArray &name, QString *error = nullptr) const;
    // Renames the regular file `name` to `toName` in `to` (which may be this folder). Without
    // `replace` an existing target keeps it in place; with it only a regular file is replaced.
    bool move(const QByteArray &name, const OwnFolder &to, const QByteArray &toName, bool replace,
              QString *error = nullptr) const;

private:
    friend bool OpenOwnSaveFile(QSaveFile &file, QString *error);
    int m_fd = -1;
    QString m_path;
};

// The file `path` below `root` (by default the program's folder), removed as OwnFolder does.
VN_CORE_EXPORT bool RemoveOwnFile(const QString &path, QString *error = nullptr);
VN_CORE_EXPORT bool RemoveOwnFile(const QString &root, const QString &path, QString *error);
// The file `from` renamed to `to`, both below `root`, as OwnFolder::move does.
VN_CORE_EXPORT bool MoveOwnFile(const QString &root, const QString &from, const QString &to, bool replace,
                                QString *error = nullptr);

// Opens `file` for writing when the file it replaces is one the program may replace: its folder
// is reached from the program's folder (or is the file's own folder, for a file outside it)
// without a link, and the name holds nothing or a regular file. QSaveFile writes into whatever
// a link points at, so a link there (to a file of the user's, say) is left alone and refused.
VN_CORE_EXPORT bool OpenOwnSaveFile(QSaveFile &file, QString *error = nullptr);
