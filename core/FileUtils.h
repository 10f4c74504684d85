#pragma once
// Finding entries in folders and the file operations of the program (copy, move, rename,
// delete). Both classes are created for one use and released at once.
#include "core/Export.h"

#include <QString>

class VN_CORE_EXPORT CDirStruct {
public:
    // True when an entry of that name, file or folder, is directly in the folder. Names
    // are compared without regard to case and literally ("*" is no wildcard).
    bool FileExists(const QString &fileName, const QString &folderPath) const;
    // True when a folder of that name is directly in the parent folder; when it is not
    // and Create is set, the folder is made and the result says whether that worked.
    bool DirectoryExists(const QString &folderName, const QString &parentPath, bool Create = false) const;
};

// Option bits of the file operations; they keep the values the program has always passed.
enum FileOpFlag : qint32 {
    FOF_SILENT = 0x0004,          // no progress shown (single files never show any here)
    FOF_NOCONFIRMATION = 0x0010,  // replace an existing target without asking
    FOF_ALLOWUNDO = 0x0040,       // delete moves to the desktop's trash
    FOF_FILESONLY = 0x0080,       // accepted; sources are single paths here
    FOF_NOCONFIRMMKDIR = 0x0200,  // create a missing target folder without asking
    FOF_NOERRORUI = 0x0400,       // failures are only returned, never shown
};

// Results of the file operations; 0 is success.
enum FileOpResult : qint32 {
    FileOpOk = 0,
    FileOpSourceMissing = 2,
    FileOpFailed = 5,
    FileOpSameFile = 0x71,        // source and target are one file; nothing was touched
    FileOpTargetExists = 183,
    FileOpCancelled = 1223,       // the user answered No to a question
};

// Kept because the design names it; no code of the program calls it (only its tests): the
// record editor copies covers through its own staging.
class VN_CORE_EXPORT CFileFunctions {
public:
    // A target that is an existing folder receives the source under its own name. An
    // existing target file is replaced only after the copy is complete, so a failed copy
    // leaves it as it was. Questions and errors go through the message box seam, titled
    // with the progress title ("Copying..." etc. when empty), over the active window.
    qint32 RenameFile(const QString &source, const QString &target, const QString &progressTitle,
                      qint32 flags);
    qint32 DeleteFile(const QString &source, const QString &progressTitle, qint32 flags);
    qint32 MoveFile(const QString &source, const QString &target, const QString &progressTitle,
                    qint32 flags);
    qint32 CopyFile(const QString &source, const QString &target, const QString &progressTitle,
                    qint32 flags);
};
