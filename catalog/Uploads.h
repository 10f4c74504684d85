#pragma once
// The upload's reads and writes: the movies not yet sent to the online movie data service,
// with their cast and crew, and the mark that they were sent.
#include "catalog/Export.h"
#include "catalog/MovieRecord.h"
#include "catalog/Outcome.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace catalog {

// A pending movie as the service gets it. Null columns read as empty texts (a Null yes/no
// column as False); the year is the number written out.
struct UploadMovie {
    qint32 ID = 0;
    QVariant Modified;  // as stored: the mark compares it, so it is kept as it is
    bool CloseCaptioning = false;
    bool Color = false;
    bool SubTitles = false;
    QString Format;
    QString Genre;
    QString Language;
    QString Layer;
    QString Plot;
    QString Presentation;
    QString Rating;
    QString RunningTime;
    QString Side;
    QString SoundCert;
    QString Studio;
    QString Title;
    QString UPC;
    QString YearReleased;
    QVector<CastEntry> Cast;  // in stored order; a Null character reads as empty
    QVector<CrewEntry> Crew;  // in stored order
};

// Reads the movies whose `Uploaded` is False in title order, in one forward-only read over
// one snapshot of the catalogue (stores made meanwhile are not seen), with each movie's
// cast and crew read by its ID. The connection stays open until the object goes.
class VN_CATALOG_EXPORT PendingUploads {
public:
    explicit PendingUploads(const QString &catalog);
    ~PendingUploads();
    PendingUploads(const PendingUploads &) = delete;
    PendingUploads &operator=(const PendingUploads &) = delete;

    // How many movies the read holds (0 after a failure).
    qint32 count() const;
    // The next movie; false at the end or after a failure, which error() then tells.
    bool next(UploadMovie &movie);
    // Why opening or reading failed; empty while all is well.
    QString error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A movie that was sent: its ID and the `Modified` value read with it.
struct UploadMark {
    qint32 ID = 0;
    QVariant Modified;
};

// Marks the movies as uploaded in one transaction, each only while its `Modified` still
// holds the value read (a movie stored since stays pending). The value is how many were
// marked; after a failure none was.
VN_CATALOG_EXPORT Outcome<qint32> MarkUploaded(const QString &catalog, const QVector<UploadMark> &marks);

} // namespace catalog
