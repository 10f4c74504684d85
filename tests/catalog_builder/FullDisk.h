#pragma once
// A full disk for the catalogue engine: while an object lives, files whose name ends in one
// of the given suffixes cannot grow beyond `limit` bytes; a write past it fails as a full
// disk does (SQLITE_FULL). Connections opened meanwhile use it.
#include <QByteArray>
#include <QList>

class FullDisk {
public:
    FullDisk(qint64 limit, QList<QByteArray> suffixes);
    ~FullDisk();
    // Writes refused so far.
    int refused() const;
};
