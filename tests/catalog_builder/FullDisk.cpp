/*
 * Puts a layer between SQLite and its default file system (VFS) that can refuse writes. The
 * constructor registers a copy of the default VFS with its own xOpen; each file opened through it
 * gets a wrapper whose methods pass calls on to the real file. Only xWrite, which applies the
 * limit, and xControl, for one query, may answer by themselves.
 */
#include "tests/catalog_builder/FullDisk.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// Shared by the whole process, so only one FullDisk may live at a time: a second would find this
// layer as the default and wrap it in itself.
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;
qint64 g_limit = 0;
QList<QByteArray> g_suffixes;
int g_refused = 0;

// SQLite allocates one block per file: this header, then the real VFS's own file object, which
// real() finds right behind it. base must stay first, as SQLite's pointer is cast to File.
struct File {
    sqlite3_file base;
    bool limited;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *F(sqlite3_file *f) { return reinterpret_cast<File *>(f); }

int xClose(sqlite3_file *f) { return F(f)->real()->pMethods->xClose(F(f)->real()); }
int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return F(f)->real()->pMethods->xRead(F(f)->real(), b, n, o); }
int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    // The end of the write counts, not the growth. With a limit of 4096, 4096 bytes at offset 0
    // pass and one byte at 4096 is refused; a limit of 0 refuses rewrites of existing bytes too.
    if (F(f)->limited && o + n > g_limit) {
        ++g_refused;
        return SQLITE_FULL;
    }
    return F(f)->real()->pMethods->xWrite(F(f)->real(), b, n, o);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 s) { return F(f)->real()->pMethods->xTruncate(F(f)->real(), s); }
int xSync(sqlite3_file *f, int fl) { return F(f)->real()->pMethods->xSync(F(f)->real(), fl); }
int xFileSize(sqlite3_file *f, sqlite3_int64 *s) { return F(f)->real()->pMethods->xFileSize(F(f)->real(), s); }
int xLock(sqlite3_file *f, int l) { return F(f)->real()->pMethods->xLock(F(f)->real(), l); }
int xUnlock(sqlite3_file *f, int l) { return F(f)->real()->pMethods->xUnlock(F(f)->real(), l); }
int xCheck(sqlite3_file *f, int *r) { return F(f)->real()->pMethods->xCheckReservedLock(F(f)->real(), r); }
int xControl(sqlite3_file *f, int op, void *a)
{
    // The engine's own answer would name the real file's methods.
    if (op == SQLITE_FCNTL_VFSNAME)
        return SQLITE_NOTFOUND;
    return F(f)->real()->pMethods->xFileControl(F(f)->real(), op, a);
}
int xSector(sqlite3_file *f) { return F(f)->real()->pMethods->xSectorSize(F(f)->real()); }
int xDevice(sqlite3_file *f) { return F(f)->real()->pMethods->xDeviceCharacteristics(F(f)->real()); }
int xShmMap(sqlite3_file *f, int i, int sz, int e, void volatile **p)
{
    return F(f)->real()->pMethods->xShmMap(F(f)->real(), i, sz, e, p);
}
int xShmLock(sqlite3_file *f, int o, int n, int fl) { return F(f)->real()->pMethods->xShmLock(F(f)->real(), o, n, fl); }
void xShmBarrier(sqlite3_file *f) { F(f)->real()->pMethods->xShmBarrier(F(f)->real()); }
int xShmUnmap(sqlite3_file *f, int d) { return F(f)->real()->pMethods->xShmUnmap(F(f)->real(), d); }
int xFetch(sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return F(f)->real()->pMethods->xFetch(F(f)->real(), o, n, p); }
int xUnfetch(sqlite3_file *f, sqlite3_int64 o, void *p) { return F(f)->real()->pMethods->xUnfetch(F(f)->real(), o, p); }

// Filled by position, so the order must match sqlite3_io_methods. Version 3 promises the
// shared-memory and fetch methods, which the real file must therefore have.
const sqlite3_io_methods kMethods = {3,      xClose,     xRead,     xWrite,       xTruncate, xSync,    xFileSize,
                                     xLock,  xUnlock,    xCheck,    xControl,     xSector,   xDevice,  xShmMap,
                                     xShmLock, xShmBarrier, xShmUnmap, xFetch,   xUnfetch};

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = F(f);
    file->base.pMethods = nullptr;
    file->limited = false;
    // Temporary files may have no name and stay unlimited. The suffix "Vondrel.mdb" matches the
    // catalogue but not "Vondrel.mdb-journal".
    if (name)
        for (const QByteArray &s : g_suffixes)
            file->limited = file->limited || QByteArray(name).endsWith(s);
    const int rc = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so it is set just
    // when the real file has methods to forward to.
    if (file->real()->pMethods)
        file->base.pMethods = &kMethods;
    return rc;
}

} // namespace

FullDisk::FullDisk(qint64 limit, QList<QByteArray> suffixes)
{
    g_real = sqlite3_vfs_find(nullptr);
    g_limit = limit;
    g_suffixes = std::move(suffixes);
    g_refused = 0;
    g_vfs = *g_real;
    g_vfs.zName = "vn-full-disk";
    // Room for the header and the real file object behind it.
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = xOpen;
    // Made the default, so connections that name no VFS get it.
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDisk::~FullDisk()
{
    sqlite3_vfs_unregister(&g_vfs);
    // Registered again to make it the default explicitly, as unregistering leaves that to the
    // order of SQLite's list.
    sqlite3_vfs_register(g_real, 1);
}

int FullDisk::refused() const
{
    return g_refused;
}
