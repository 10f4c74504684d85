#pragma once
// Writes a local reference database ("lvndb.mdb": tables MovieList, ActorList, PeopleList)
// of made-up movies for tests, benchmarks and the test service vn_lookupserver.
//
// GenerateReferenceDb(file, movies, seed, &error) replaces `file` with `movies` movies,
// IDs 1..movies: titles with apostrophes, ampersands and non-ASCII letters, a 12-digit UPC
// made from the ID, 10 cast and 5 crew rows each (crew positions include "Director" and
// "Executive Producer"), yes/no columns as -1/0. The same seed gives the same file.
#include "movie_lookup/MovieData.h"

#include <QSqlDatabase>
#include <QString>

// The three tables and their indexes, in an empty database.
bool CreateReferenceSchema(QSqlDatabase &db, QString *error);
// One movie with its cast and crew (entries with an empty name are left out).
bool AddReferenceMovie(QSqlDatabase &db, qint64 id, const MovieData &movie, QString *error);
bool GenerateReferenceDb(const QString &file, int movies, quint32 seed, QString *error);
// The UPC that the generator gives movie `id`.
QString ReferenceUpc(qint64 id);
