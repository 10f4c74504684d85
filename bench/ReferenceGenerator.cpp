/*
 * Fills a new SQLite file with invented movies, their cast and crew, using short word lists and
 * one seeded random engine. GenerateReferenceDb drives it: it removes the old file, builds the
 * tables, then makes and inserts the movies one by one inside a single transaction. The engine is
 * carried from movie to movie, so with one seed a run of 1000 starts with the same 100 movies as a
 * run of 100. The schema and insert steps can also be called alone on an open connection; they
 * start no transaction, so a caller that needs all or nothing must open one.
 */
#include "bench/ReferenceGenerator.h"

#include "core/TextRoutines.h"

#include "core/Database.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <random>

namespace {

// Picks go by position and list size, so adding, removing or moving an entry in these lists
// changes the movies a given seed yields.
const QStringList kWords = Utf8List({"Silver", "Harbor", "Night", "Garden", "Ember", "Falcon", "Winter", "Signal", "Copper", "Valley",
                                     "Orbit", "Lantern", "Meadow", "Tide", "Canyon", "Velvet", "Thunder", "Atlas", "Whisper", "Marble",
                                     "Crème", "Fjörd", "Mañana", "Łódź", "Jalapeño", "Smörgås", "Niçoise", "Ångström"});
const QStringList kFirst = Utf8List({"Ada", "Ben", "Cleo", "Dmitri", "Elif", "Farah", "Gus", "Hana", "Ivo", "Jules",
                                     "Kaito", "Lena", "Mateo", "Nora", "Oskar", "Pía", "Rémy", "Saoirse", "Tomás", "Ümit"});
const QStringList kLast = Utf8List({"Abbott", "Brandt", "Castillo", "Dunne", "Eriksen", "Fontaine", "Grady", "Haas",
                                    "Ibarra", "Jansen", "Kowalczyk", "Lindqvist", "McAllister", "Nakamura", "O'Brien",
                                    "Petrović", "Quinlan", "Rossi", "D'Souza", "Žukauskas"});
const QStringList kRoles = Utf8List({"The Pilot", "Mayor Quill", "Aunt Rose", "Officer Kim", "The Twin", "Narrator",
                                     "Dr. Ansel", "Captain O'Rourke", "Young Mia", "Bellhop"});
// "Director" must stay first and the list must keep seven entries: makeMovie uses index 0 and
// below(7) on it.
const QStringList kCrew = Utf8List({"Director", "Producer", "Executive Producer", "Writer", "Director of Photography",
                                    "Second Unit Director", "Editor"});
const QStringList kGenres = Utf8List({"Drama", "Comedy", "Action", "Documentary", "Horror", "Family", "Sci-Fi"});
const QStringList kStudios = Utf8List({"Northwind Pictures", "Bluebell & Sons", "Studio Ærø", "Kestrel Films"});
const QStringList kPresentations = Utf8List({"Widescreen", "Full Screen", "Pan & Scan"});
const QStringList kFormats = Utf8List({"DVD", "VHS", "Blu-ray"});
const QStringList kRatings = Utf8List({"G", "PG", "PG-13", "R", "NR"});
const QStringList kLanguages = Utf8List({"English", "Français", "Español", "Deutsch"});
const QStringList kSounds = Utf8List({"Dolby Digital 5.1", "DTS", "Stereo", "Mono"});

class Rng {
public:
    explicit Rng(quint32 seed) : m_engine(seed) {}
    // Gives 0 to n-1. For n of 1 or less it returns 0 without drawing, so the engine does not
    // advance and the modulo never divides by zero.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(m_engine() % static_cast<quint32>(n)); }
    const QString &pick(const QStringList &v) { return v.at(below(static_cast<int>(v.size()))); }

private:
    std::mt19937 m_engine;
};

// Writes *error only on failure, so text already there survives a successful statement.
bool exec(QSqlQuery &q, QString *error)
{
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

MovieData makeMovie(Rng &r, qint64 id)
{
    MovieData m;
    QString title = r.pick(kWords) + QLatin1Char(' ') + r.pick(kWords);
    // Values 3 to 5 leave the title plain. With "Silver Harbor", ID 12 and the name Brandt, case 0
    // ends as "Brandt's Silver Harbor 12". Cases 0 and 1 use one extra draw, which shifts the
    // draws that follow.
    switch (r.below(6)) {
    case 0: title = r.pick(kLast) + QStringLiteral("'s ") + title; break;
    case 1: title += QStringLiteral(" & ") + r.pick(kWords); break;
    case 2: title = QStringLiteral("The ") + title; break;
    default: break;
    }
    m.theTitle = title + QStringLiteral(" %1").arg(id);  // unique, so a lookup can name one movie
    // 1930 to 2024.
    m.theYearReleased = QString::number(1930 + r.below(95));
    m.theGenre = r.pick(kGenres);
    m.thePresentation = r.pick(kPresentations);
    m.theStudio = r.pick(kStudios);
    m.theFormat = r.pick(kFormats);
    // From "1:00" to "3:59"; the minutes are padded to two digits, so 2 and 5 give "2:05".
    m.theRunningTime = QStringLiteral("%1:%2").arg(1 + r.below(3)).arg(r.below(60), 2, 10, QLatin1Char('0'));
    m.thePlot = QStringLiteral("A story about %1 and %2.").arg(r.pick(kWords).toLower(), r.pick(kWords).toLower());
    m.theRating = r.pick(kRatings);
    m.theLanguage = r.pick(kLanguages);
    m.InColor = r.below(10) > 0;
    m.CloseCaptioning = r.below(2) == 0;
    m.SubTitles = r.below(3) > 0;
    m.theSides = QString::number(1 + r.below(2));
    m.theLayers = QString::number(1 + r.below(2));
    m.theSounds = r.pick(kSounds);
    m.theUPC = ReferenceUpc(id);
    for (int i = 0; i < 10; ++i)
        m.theActors.append({r.pick(kFirst) + QLatin1Char(' ') + r.pick(kLast), r.pick(kRoles)});
    // The first row is always the Director, and the other four may draw that position again.
    for (int i = 0; i < 5; ++i)
        m.thePeople.append({r.pick(kFirst) + QLatin1Char(' ') + r.pick(kLast), kCrew.at(i == 0 ? 0 : r.below(7))});
    return m;
}

} // namespace

QString ReferenceUpc(qint64 id)
{
    // Pads the ID to 11 digits after the 7: ID 42 gives "700000000042".
    return QStringLiteral("7%1").arg(id, 11, 10, QLatin1Char('0'));
}

bool CreateReferenceSchema(QSqlDatabase &db, QString *error)
{
    // NOCASE ignores case for ASCII letters only, so "É" and "é" stay different; the title index
    // takes the same collation from its column. ID is the key in MovieList alone, so a repeated
    // movie ID is refused while the other two tables accept repeated rows.
    const char *statements[] = {
        "CREATE TABLE MovieList (ID INTEGER PRIMARY KEY, Title TEXT COLLATE NOCASE, YearReleased INTEGER, "
        "Genre TEXT, Presentation TEXT, Studio TEXT, Format TEXT, RunningTime TEXT, Plot TEXT, Rating TEXT, "
        "Language TEXT, InColor INTEGER, CloseCaptioning INTEGER, SubTitles INTEGER, Sides TEXT, Layers TEXT, "
        "Sounds TEXT, UPC TEXT)",
        "CREATE TABLE ActorList (ID INTEGER NOT NULL, ActorName TEXT, CharacterName TEXT)",
        "CREATE TABLE PeopleList (ID INTEGER NOT NULL, Name TEXT, Position TEXT)",
        "CREATE INDEX MovieListTitle ON MovieList (Title)",
        "CREATE INDEX MovieListUPC ON MovieList (UPC)",
        "CREATE INDEX ActorListID ON ActorList (ID)",
        "CREATE INDEX PeopleListID ON PeopleList (ID)",
    };
    QSqlQuery q(db);
    for (const char *sql : statements) {
        // Stops at the first failure; statements that already ran are not undone here.
        if (!q.exec(QString::fromLatin1(sql))) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool AddReferenceMovie(QSqlDatabase &db, qint64 id, const MovieData &m, QString *error)
{
    // The 18 values are bound by position, so the three loops below must follow the column order
    // exactly: ten texts, three flags, four texts after the ID.
    QSqlQuery movie(db);
    movie.prepare(QStringLiteral("INSERT INTO MovieList (ID, Title, YearReleased, Genre, Presentation, Studio, Format, "
                                 "RunningTime, Plot, Rating, Language, InColor, CloseCaptioning, SubTitles, Sides, "
                                 "Layers, Sounds, UPC) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    movie.addBindValue(id);
    for (const QString &v : {m.theTitle, m.theYearReleased, m.theGenre, m.thePresentation, m.theStudio, m.theFormat,
                             m.theRunningTime, m.thePlot, m.theRating, m.theLanguage})
        movie.addBindValue(v);
    for (bool b : {m.InColor, m.CloseCaptioning, m.SubTitles})
        movie.addBindValue(b ? -1 : 0);
    for (const QString &v : {m.theSides, m.theLayers, m.theSounds, m.theUPC})
        movie.addBindValue(v);
    if (!exec(movie, error))
        return false;
    // Serves both tables, since each takes ID, name and one more text. The statement is prepared
    // once, and after each run binding starts again at the first placeholder. Empty names are
    // skipped before anything is bound, so no value is left over for the next row.
    auto people = [&](const QString &sql, const QVector<PositionBreakdown> &list) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const PositionBreakdown &p : list) {
            if (p.theName.isEmpty())
                continue;
            q.addBindValue(id);
            q.addBindValue(p.theName);
            q.addBindValue(p.thePosition);
            if (!exec(q, error))
                return false;
        }
        return true;
    };
    // Crew rows are tried only when all cast rows went in.
    return people(QStringLiteral("INSERT INTO ActorList (ID, ActorName, CharacterName) VALUES (?,?,?)"), m.theActors) &&
           people(QStringLiteral("INSERT INTO PeopleList (ID, Name, Position) VALUES (?,?,?)"), m.thePeople);
}

bool GenerateReferenceDb(const QString &file, int movies, quint32 seed, QString *error)
{
    // An old file has to go first, because CREATE TABLE fails on a table that already exists.
    if (QFile::exists(file) && !QFile::remove(file)) {
        *error = QStringLiteral("\"%1\" could not be replaced.").arg(file);
        return false;
    }
    DbConnection conn(file, DbOpenMode::Create, QStringLiteral("refgen"));
    if (!conn.isOpen()) {
        *error = conn.errorText();
        return false;
    }
    QSqlDatabase &db = conn.db();
    // The tables are created before the transaction starts, so a later rollback removes the movies
    // but leaves the empty tables.
    if (!CreateReferenceSchema(db, error) || !db.transaction()) {
        // A schema failure has already set its text; an empty one means the transaction did not
        // start.
        if (error->isEmpty())
            *error = db.lastError().text();
        return false;
    }
    Rng r(seed);
    // Zero or fewer movies skips the loop and still succeeds, with empty tables.
    for (qint64 id = 1; id <= movies; ++id) {
        if (!AddReferenceMovie(db, id, makeMovie(r, id), error)) {
            db.rollback();
            return false;
        }
    }
    // Until this succeeds no movie is kept; one commit for the whole run also spares SQLite a disk
    // sync per row.
    if (!db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}
