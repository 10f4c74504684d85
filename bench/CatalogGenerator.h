#pragma once
// Writes a realistic catalogue for tests and benchmarks.
//
// GenerateCatalog(folder, movies, seed, &error) creates "<folder>/Vondrel.mdb" (replacing one
// that is there) through the real builder, then adds in one transaction:
// - four owners (with an apostrophe, an ampersand and non-ASCII letters) and the format
//   "Blu-ray", so that every lookup list has entries and some movies fall under "Other(s)";
// - `movies` movies with IDs 1..movies, every lookup value taken from its list; titles with
//   apostrophes, ampersands, "<", non-ASCII letters, and about 3% repeated titles;
// - 5 to 15 cast rows (10 on average) and 3 to 7 crew rows (5 on average, always a
//   Director) per movie, names with apostrophes, middle names and non-ASCII letters;
// - statuses: about 70% In Library (1), 10% Borrowed (0, each with its open loan in
//   BorrowedList), 10% Ordered (-1), 10% Desired (-2); about 15% of the movies have returned
//   loans in BorrowedHistory; a few running times are "0:00".
// The same seed gives the same catalogue. Runs anywhere a QCoreApplication exists; the
// builder logs to the application folder ($VONDREL_HOME).
#include <QString>
#include <QtGlobal>

bool GenerateCatalog(const QString &folder, int movies, quint32 seed, QString *error);
