#pragma once
// The report of all movies as one web page, made in one pass over the report the way the
// program's own style sheet for it makes each movie, without a transformation per movie: at
// the size of a whole collection the sheet's per-field choices take most of the time.
#include "report_generator/Export.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace vnpages {

// True when the style sheet at that path makes each movie as the program's own does (a sheet
// the user changed is used as it is, page by page).
VN_PAGES_EXPORT bool IsOwnAllMoviesSheet(const QString &sheetPath);

// The report's head and an empty root: what the style sheet makes of it is the page around
// the movies. Empty when the file cannot be read or holds no root.
VN_PAGES_EXPORT QByteArray AllMoviesFrameDocument(const QString &xmlPath);

// How many movies the report holds (the movies elements under its root, counted as the
// sheet counts them); -1 when it cannot be read.
VN_PAGES_EXPORT qint64 CountReportMovies(const QString &xmlPath);

// How far a page being written is, and the way to stop it; shared with the thread that
// writes it.
struct PageWork {
    std::atomic<qint64> read{0};  // bytes of the report read so far
    qint64 size = 0;              // of the report
    std::atomic<bool> cancel{false};
};

// Writes `head` (the page up to and with the heading), each movie of the report at xmlPath,
// then `tail`, to htmlPath, replacing it whole or not at all. False with *error set when it
// could not (empty *error when it was cancelled). Runs on any thread.
VN_PAGES_EXPORT bool WriteAllMoviesPage(const QString &xmlPath, const QString &htmlPath, const QByteArray &head,
                                        const QByteArray &tail, PageWork &work, QString *error);

} // namespace vnpages
