#pragma once
// The catalogue's own count of changes to the movie, cast and crew tables. Triggers on the
// three tables bump it on every insert, update and delete, whichever program makes it, so
// a reader that kept the value it saw knows at once, without reading a movie, whether
// anything changed since.
#include "catalog/Export.h"
#include "catalog/Outcome.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace catalog {

struct ChangeMark {
    QString generation;  // made with the counter: a catalogue made anew starts another one
    qint64 changes = 0;

    // What a reader keeps; the same text means that nothing changed in between.
    QString text() const { return generation + QLatin1Char(':') + QString::number(changes); }
};

// The tables whose changes are counted.
VN_CATALOG_EXPORT const QStringList &CountedTables();
// The statements that add the counter table, its one row and the triggers. Each of them
// does nothing where its part is there already; the three counted tables must exist.
VN_CATALOG_EXPORT QStringList ChangeCounterStatements();
// True when the counter table and every trigger are there.
VN_CATALOG_EXPORT bool HasChangeCounter(QSqlDatabase &db);
// The counter as it stands; throws SqlFailure when the catalogue keeps no whole counter.
VN_CATALOG_EXPORT ChangeMark ReadChangeMark(QSqlDatabase &db);
VN_CATALOG_EXPORT Outcome<ChangeMark> ReadChangeMark(const QString &catalog);

} // namespace catalog
