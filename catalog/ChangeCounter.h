#pragma once
// Counts the catalogue keeps itself, through triggers, whichever program changes it:
// - the change counter: every insert, update and delete on the movie, cast and crew tables
//   bumps it, so a reader that kept the value it saw knows at once, without reading a
//   movie, whether anything changed since;
// - the titles per status, so the status-bar counts read four rows whatever the size.
#include "catalog/Export.h"
#include "catalog/Outcome.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace catalog {

struct ChangeMark {
    QString generation;  // made with the counter: a catalogue made anew starts another one
    qint64 changes = 0;
    // Drawn at random with every counted change: a copy put back and changed as often since,
    // or another history of the same length, has another one.
    QString token;

    // What a reader keeps; the same text means that nothing changed in between.
    QString text() const { return generation + QLatin1Char(':') + QString::number(changes) + QLatin1Char(':') + token; }
};

// The tables whose changes are counted.
VN_CATALOG_EXPORT const QStringList &CountedTables();
// The statements that add the counter table, its token column and its one row where
// missing, draw a new token (changes may have gone uncounted meanwhile) and make every
// trigger anew; the three counted tables must exist.
VN_CATALOG_EXPORT QStringList ChangeCounterStatements(QSqlDatabase &db);
// The counter's triggers that are there but not as made: on another table (a counted table
// renamed takes its triggers along) or changed; one text each. Missing ones, and those an
// earlier build made, are not named.
VN_CATALOG_EXPORT QStringList ChangeCounterFindings(QSqlDatabase &db);
// True when the counter table and every trigger are there as made.
VN_CATALOG_EXPORT bool HasChangeCounter(QSqlDatabase &db);
// The counter as it stands; throws SqlFailure when the catalogue keeps no whole counter.
VN_CATALOG_EXPORT ChangeMark ReadChangeMark(QSqlDatabase &db);
VN_CATALOG_EXPORT Outcome<ChangeMark> ReadChangeMark(const QString &catalog);

// The statements that add the kept status counts: the table where missing, every trigger
// made anew, and the counts of the movies there, made afresh.
VN_CATALOG_EXPORT QStringList StatusCountStatements();
// As ChangeCounterFindings, for the status counts.
VN_CATALOG_EXPORT QStringList StatusCountFindings(QSqlDatabase &db);
// True when the status count table and its triggers are there as made.
VN_CATALOG_EXPORT bool HasStatusCounts(QSqlDatabase &db);

} // namespace catalog
