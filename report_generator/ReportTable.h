#pragma once
// The reports of the whole collection: what each one reads and how it is written, and what
// every writer of them shares.
#include "report_generator/WriteWork.h"
#include "report_generator/XmlText.h"

#include <QString>

#include <functional>

namespace vnpages {

enum class Body { Flat, Grouped, Years, Movies };

// The orders SQLite compares text in here: that of titles (VN_TEXT_ORDER), BINARY, NOCASE.
enum class Collation {
    TextOrder,
    Binary,
    NoCase
};

// How a report sorted here orders its rows (by the key in `key`, then by title in the order of
// titles) and, for a DISTINCT query, under which collations two rows are the same (the
// columns' declared ones, which DISTINCT goes by).
struct RowOrder {
    Collation key = Collation::TextOrder;
    bool distinct = false;
    Collation sameKey = Collation::Binary, sameTitle = Collation::NoCase;
};

struct ReportSpec {
    const char *procedure;
    const char *file;
    const char *sheet;
    const char *sql;
    const char *group;     // element of one group
    Body body;
    const char *position;  // crew position the query is bound to, or null
    // The rows of sql in the table's order, sorted here instead (see SortedRows), or null.
    const char *scan = nullptr;
    RowOrder order = {};
};

extern const ReportSpec kActors, kAllMovies, kCharacters, kDirectors, kExecProducers, kProducers, kRunningTimes,
    kStudios, kTitles, kWriters, kYears;
// The order in which a regeneration starts them (their file names in alphabetical order).
extern const ReportSpec *const kAllReports[11];

// What the run log names as the writers' class, and what a report of no entries holds.
inline const QString kClass = QStringLiteral("CXMLReport");
inline const QString kNoEntries = QStringLiteral("<html><h1>No Entries found!</h1></html>");

// What a writer needs; it touches nothing else, so it can run on any thread.
struct WriterJob {
    QString connectString;
    QString folder;
    std::function<void()> pump;  // lets events run now and then; empty off the caller's thread
    QString error;               // why the document was not written whole
    WriteWork *work = nullptr;   // how far it is and whether to stop; none for a plain call
    // What the document holds, as a page's heading counts it: the entries under the root
    // that are no movies (groups, titles) and the movies elements at any depth.
    qint64 groups = 0;
    qint64 movies = 0;
    // At most how many threads read the report of all movies: fewer when the other reports
    // are written beside it and take the cores already.
    int stretches = 4;

    bool cancelled() const { return work && work->cancelled(); }
    void step(qint64 rows = 1) const
    {
        if (work)
            work->step(rows);
    }
};

// What a writer that stopped on request gives as its error.
inline const QString kCancelled = QStringLiteral("Cancelled.");

// The document's head up to the root's start tag, naming its style sheet.
void writeHead(DocWriter &out, const char *sheet);

} // namespace vnpages
