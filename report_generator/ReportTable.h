#pragma once
// The reports of the whole collection: what each one reads and how it is written, and what
// every writer of them shares.
#include "report_generator/Export.h"
#include "report_generator/WriteWork.h"
#include "report_generator/XmlText.h"

#include <QString>

#include <functional>
#include <string>

namespace vnpages {

enum class Body { Flat, Grouped, Years, Movies };

// The orders SQLite compares text in here: that of titles (VN_TEXT_ORDER), BINARY, NOCASE.
enum class Collation {
    TextOrder,
    Binary,
    NoCase
};

// The order a report lists its rows in: by `column` under `key`, then by Title in the order of
// titles, rows alike in both in the order they were read; for a DISTINCT report only the
// first row read of rows alike under the columns' declared collations (`sameKey`,
// `sameTitle`), which DISTINCT goes by. The titles report (one column) by Title alone.
struct RowOrder {
    const char *column = nullptr;
    Collation key = Collation::TextOrder;
    bool distinct = false;
    Collation sameKey = Collation::Binary, sameTitle = Collation::NoCase;
};

struct ReportSpec {
    const char *procedure;
    const char *file;
    const char *sheet;
    const char *group;     // element of one group
    Body body;
    const char *position;  // crew position the rows are bound to (?1), or null
    // The statement that reads the report's rows, in the table's order; null for the report
    // of all movies, which reads its own.
    const char *rows;
    RowOrder order;
    // Sorted here as `order` says (see SortedRows) rather than by the catalogue: the rows of a
    // whole table, where the collation per comparison would cost too much.
    bool sortedHere;
};

extern const ReportSpec kActors, kAllMovies, kCharacters, kDirectors, kExecProducers, kProducers, kRunningTimes,
    kStudios, kTitles, kWriters, kYears;
// The order in which a regeneration starts them (their file names in alphabetical order).
VN_PAGES_EXPORT extern const ReportSpec *const kAllReports[11];

// The report's rows statement with the ORDER BY (and DISTINCT) of its order: what the
// catalogue runs for a report it sorts, and what a report sorted here must list the same as.
VN_PAGES_EXPORT std::string OrderedStatement(const ReportSpec &spec);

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
