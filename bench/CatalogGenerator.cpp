/*
 * Builds a catalogue file filled with invented movies, people and loans, repeatable for a given
 * number of movies and seed. GenerateCatalog replaces the file, lets CFormat create the tables,
 * then opens a connection of its own and runs fill inside one transaction. fill takes its random
 * values from a single Rng, so the order of the draws is part of the result: adding, removing or
 * moving one changes what is generated after it. A failure returns false with the reason in
 * *error, and the rows added by fill are rolled back.
 */
#include "bench/CatalogGenerator.h"

#include "catalog/MovieStore.h"
#include "catalog/SqlUtil.h"
#include "catalog_builder/CFormat.h"
#include "core/Database.h"
#include "core/TextRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <random>

namespace {

using catalog::MovieStatus;

// The C++ standard fixes the number sequence of mt19937 for a given seed, but not the results of
// its distribution classes, so those are not used here.
class Rng {
public:
    explicit Rng(quint32 seed) : m_engine(seed) {}
    // 0 .. n-1; the modulo keeps results the same on every standard library.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(m_engine() % static_cast<quint32>(n)); }
    // Both ends are included: between(2, 5) is 2 + below(4), so 2 to 5. With lo equal to hi no
    // number is drawn.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(15) is true for the values 0 to 14 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty: below(0) gives 0, and at(0) is then out of range.
    template <typename T>
    const T &pick(const QVector<T> &v) { return v.at(below(static_cast<int>(v.size()))); }
    const QString &pick(const QStringList &v) { return v.at(below(static_cast<int>(v.size()))); }

private:
    std::mt19937 m_engine;
};

// The length and order of these lists matter as much as the seed, since a draw is an index into
// them. Several hold accented letters, apostrophes, ampersands or angle brackets, so such text
// reaches the database too.
const QStringList kAdjectives = Utf8List({"Silent", "Broken", "Last", "Hidden", "Golden", "Dark", "Endless", "Little", "Crimson", "Frozen", "Wild",
                                          "Lost", "Electric", "Midnight", "Forgotten", "Burning", "Quiet", "Northern", "Secret", "Hollow"});
const QStringList kNouns = Utf8List({"River", "Empire", "Summer", "Garden", "Harbour", "Stranger", "Kingdom", "Mirror", "Station", "Horizon",
                                     "Orchard", "Letter", "Machine", "Island", "Voyage", "Promise", "Shadow", "Winter", "Bridge", "Crown",
                                     "Café", "Fräulein", "Señor", "Straße", "Niño", "Éclair", "Zürich", "Kraków", "Ørsted", "Göteborg"});
const QStringList kFirstNames = Utf8List({"John", "Mary", "Anna", "Peter", "Laura", "James", "Sofia", "Liam", "Emma", "Noah", "Olivia", "Lucas",
                                          "Zoë", "José", "Søren", "Anaïs", "Björn", "Chloé", "Renée", "Đorđe", "Mary Ann", "Jean Luc", "Ana María"});
const QStringList kLastNames = Utf8List({"Smith", "Johnson", "Brown", "Taylor", "Miller", "Wilson", "Moore", "Clark", "Lewis", "Walker", "Hall",
                                         "Young", "King", "Wright", "O'Connor", "O'Hara", "D'Angelo", "Müller", "Núñez", "Øster", "Łukasz",
                                         "Dvořák", "García Márquez", "van der Berg", "Le Blanc"});
const QStringList kCharacters = Utf8List({"Detective", "The Captain", "Mother", "Dr. Reyes", "Agent Cole", "Young Ellie", "The Stranger", "Sheriff",
                                          "Old Tom", "Narrator", "Nurse O'Neil", "Gómez", "Sister Agnès", "Himself", "Herself", "Bartender"});
const QStringList kCrewPositions = Utf8List({"Producer", "Executive Producer", "Writer", "Screenplay by", "Co-Producer", "Story by", "Co-Director",
                                             "Assistant Director"});
const QStringList kBorrowers = Utf8List({"Alice", "Bob O'Neill", "Chloé", "Dan & Eve", "Frank <Frankie>", "Grete Østergaard", "Hank", "Ivy"});
const QStringList kConditions = Utf8List({"New", "Good", "Scratched", "Worn case", "Like new"});
const QStringList kYourRatings = Utf8List({"*", "**", "***", "****", "*****", "Must see", "Skip"});
const QStringList kPlotWords = Utf8List({"a", "the", "young", "woman", "man", "finds", "secret", "town", "journey", "across", "war", "family",
                                         "love", "betrayal", "ocean", "city", "returns", "home", "after", "years", "café", "naïve", "fiancée"});

// Dates written this way sort by time even when compared as text.
QString isoDate(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString makeTitle(Rng &r)
{
    // All three words are drawn before the form is chosen, even if the form uses only one, so most
    // forms take the same number of draws.
    const QString a = r.pick(kAdjectives);
    const QString n = r.pick(kNouns);
    const QString m = r.pick(kNouns);
    QString t;
    switch (r.below(8)) {
    case 0: t = QStringLiteral("The %1 %2").arg(a, n); break;
    case 1: t = QStringLiteral("%1 of the %2").arg(n, m); break;
    case 2: t = QStringLiteral("%1's %2").arg(r.pick(kLastNames), n); break;
    case 3: t = QStringLiteral("%1 & %2").arg(n, m); break;
    case 4: t = QStringLiteral("%1 < %2").arg(n, m); break;
    case 5: t = QStringLiteral("%1 %2").arg(a, n); break;
    case 6: t = QStringLiteral("Don't Look Back at the %1").arg(n); break;
    default: t = QStringLiteral("%1: %2 %3").arg(n, a, m); break;
    }
    // About one title in seven gets a number from 2 to 5, as in "River of the Empire 3".
    if (r.chance(15))
        t += QStringLiteral(" %1").arg(r.between(2, 5));
    // Cut after the number is added, so the limit of 75 characters holds for the whole title.
    return t.left(75);
}

QString personName(Rng &r)
{
    return QString(r.pick(kFirstNames) + QLatin1Char(' ') + r.pick(kLastNames)).left(50);
}

QString plot(Rng &r)
{
    QStringList words;
    // At least 8 words are drawn, so the text is never empty and s[0] below exists.
    const int n = r.between(8, 30);
    for (int i = 0; i < n; ++i)
        words << r.pick(kPlotWords);
    QString s = words.join(QLatin1Char(' '));
    s[0] = s[0].toUpper();
    return s + QLatin1Char('.');
}

// Entries of the lookup tables, read back from the new catalogue so that movies use only values
// found there. The regions are the exception: fill numbers them itself.
struct Lists {
    QStringList studios, genres, presentations, movieTypes, owners, formats, editions, languages, ratings, sides,
        layers, sounds;
    QVector<int> regions;
};

bool readList(QSqlDatabase &db, const char *sql, QStringList *out, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QString::fromLatin1(sql))) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        out->append(q.value(0).toString());
    // An empty table counts as a failure, because pick() cannot draw from an empty list.
    if (out->isEmpty()) {
        *error = QStringLiteral("empty list: ") + QString::fromLatin1(sql);
        return false;
    }
    return true;
}

// One prepared statement, run many times with different values. After the first failure run() only
// returns false, so *m_error keeps the first reason. The error string belongs to the caller and
// must outlive the object.
class Inserter {
public:
    Inserter(QSqlDatabase &db, const QString &sql, QString *error) : m_q(db), m_error(error)
    {
        m_ok = m_q.prepare(sql);
        if (!m_ok)
            *m_error = m_q.lastError().text() + QStringLiteral(" in ") + sql;
    }
    bool run(const QVariantList &values)
    {
        if (!m_ok)
            return false;
        // Values are bound by position, so the list must follow the order of the question marks in
        // the SQL.
        for (int i = 0; i < values.size(); ++i)
            m_q.bindValue(i, values.at(i));
        if (!m_q.exec()) {
            *m_error = m_q.lastError().text();
            m_ok = false;
        }
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    QSqlQuery m_q;
    QString *m_error;
    bool m_ok = false;
};

bool fill(QSqlDatabase &db, int movies, quint32 seed, QString *error)
{
    Rng r(seed);
    {
        // The extra owners and the extra format go in before the lists are read below, so movies
        // can draw them as well. The block also ends both statements before the reading starts.
        Inserter owner(db, QStringLiteral("INSERT INTO OwnerList (OwnerName, UseDefault) VALUES (?, ?)"), error);
        const std::pair<const char *, int> owners[] = {{"Me", -1}, {"Anna Müller", 0}, {"O'Brien family", 0}, {"Zoë & Luc", 0}};
        for (const auto &[name, def] : owners)
            if (!owner.run({QString::fromUtf8(name), def}))
                return false;
        Inserter format(db, QStringLiteral("INSERT INTO FormatList (Format, UseDefault) VALUES ('Blu-ray', 0)"), error);
        if (!format.run({}))
            return false;
    }

    Lists l;
    // Reading stops at the first list that fails, and *error then names the reason for that one.
    if (!readList(db, "SELECT StudioName FROM StudioList", &l.studios, error) ||
        !readList(db, "SELECT Genre FROM GenreList", &l.genres, error) ||
        !readList(db, "SELECT Presentation FROM PresentationList", &l.presentations, error) ||
        !readList(db, "SELECT MovieType FROM MovieTypeList", &l.movieTypes, error) ||
        !readList(db, "SELECT OwnerName FROM OwnerList", &l.owners, error) ||
        !readList(db, "SELECT Format FROM FormatList", &l.formats, error) ||
        !readList(db, "SELECT Edition FROM EditionList", &l.editions, error) ||
        !readList(db, "SELECT [Language] FROM LanguageList", &l.languages, error) ||
        !readList(db, "SELECT Rating FROM RatingList", &l.ratings, error) ||
        !readList(db, "SELECT Side FROM SideList", &l.sides, error) ||
        !readList(db, "SELECT Layer FROM LayerList", &l.layers, error) ||
        !readList(db, "SELECT SoundCert FROM SoundList", &l.sounds, error))
        return false;
    // Nine regions, 0 to 8.
    for (int i = 0; i <= 8; ++i)
        l.regions << i;

    catalog::MovieWriter writer(db);
    const QString loanColumns = QStringLiteral("(ID, Title, Format, LoanedTo, ConditionLoaned, ConditionReturned, DateOut, "
                                               "DateDue, DateReturned) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter open(db, QStringLiteral("INSERT INTO BorrowedList ") + loanColumns, error);
    Inserter returned(db, QStringLiteral("INSERT INTO BorrowedHistory ") + loanColumns, error);
    // A statement that cannot be prepared stops here, before the first movie is written.
    if (!open.ok() || !returned.ok())
        return false;

    // A fixed day instead of today's date, so the same seed gives the same dates on any day.
    const QDateTime base(QDate(2020, 1, 1), QTime(9, 0));
    QStringList titles;
    QSet<QString> onLoan;  // loans are keyed by title
    const QVariant none;
    for (int id = 1; id <= movies; ++id) {
        // About 3 in 100 movies repeat an earlier title, so duplicates occur. The first movie has
        // none to repeat and always gets a new one.
        const QString title = (!titles.isEmpty() && r.chance(3)) ? r.pick(titles) : makeTitle(r);
        titles << title;
        // Four in five take the first format in the list; the others draw from the whole list and
        // may get the first one again.
        const QString format = r.chance(80) ? l.formats.first() : r.pick(l.formats);
        MovieStatus status = MovieStatus::InLibrary;
        // One roll decides: 0 to 9 borrowed, 10 to 19 ordered, 20 to 29 desired, 30 to 99 in the
        // library. A roll of 15, for example, gives Ordered.
        const int roll = r.below(100);
        if (roll < 10)
            status = MovieStatus::Borrowed;
        else if (roll < 20)
            status = MovieStatus::Ordered;
        else if (roll < 30)
            status = MovieStatus::Desired;
        // Lower case makes titles that differ only in case share one key. A second copy of a title
        // already on loan goes back to InLibrary, so no title has two open loans.
        const QString loanKey = title.toLower();
        if (status == MovieStatus::Borrowed && onLoan.contains(loanKey))
            status = MovieStatus::InLibrary;
        // Up to ten years before the base date. Date and price are drawn for every movie, although
        // ordered and desired ones get neither as purchase data.
        const QDateTime bought = base.addDays(-r.between(0, 3650));
        // Two in 100 have no running time. The others lie between 1:00 and 3:59, with minutes
        // padded to two digits: 2 and 5 give "2:05".
        const QString running = r.chance(2) ? QStringLiteral("0:00")
                                            : QStringLiteral("%1:%2").arg(r.between(1, 3)).arg(r.between(0, 59), 2, 10, QLatin1Char('0'));
        // Drawn in whole cents, so 499 to 3999 becomes 4.99 to 39.99.
        const double price = r.between(499, 3999) / 100.0;
        catalog::MovieRecord m;
        m.ID = id;
        m.Owner = r.pick(l.owners);
        m.Title = title;
        m.YearReleased = r.between(1930, 2024);
        m.Genre = r.pick(l.genres);
        m.Presentation = r.pick(l.presentations);
        m.MovieType = r.pick(l.movieTypes);
        m.Studio = r.pick(l.studios);
        m.Format = format;
        m.RunningTime = running;
        m.Plot = plot(r);
        m.Rating = r.pick(l.ratings);
        m.Language = r.chance(70) ? QStringLiteral("English") : r.pick(l.languages);
        m.Color = r.chance(90);
        m.Edition = r.pick(l.editions);
        m.Region = r.chance(60) ? 1 : r.pick(l.regions);
        m.Side = r.pick(l.sides);
        m.Layer = r.pick(l.layers);
        m.Status = status;
        // One movie in five keeps the SoundCert a new record starts with.
        if (!r.chance(20))
            m.SoundCert = r.pick(l.sounds);
        m.CloseCaptioning = r.chance(70);
        m.SubTitles = r.chance(80);
        if (status != MovieStatus::Ordered && status != MovieStatus::Desired) {
            m.PurchaseDate = bought;
            m.PurchasePrice = price;
        }
        // Also set for movies not bought yet, from the price drawn above: 4.99 gives 9.99.
        m.ReplacementCost = price + 5.0;
        m.PurchaseCondition = r.pick(kConditions);
        m.YourRating = r.pick(kYourRatings);
        m.Website = QStringLiteral("https://example.org/movie/%1").arg(id);
        if (r.chance(10))
            m.AdditionalInfo = QStringLiteral("Signed copy & booklet <limited>");
        // The remainder is taken before the sum, so the result always has 12 digits; id 1 gives
        // 100000007919. Ids up to over a hundred million stay below the divisor and so get
        // different numbers.
        m.UPC = QStringLiteral("%1").arg(100000000000LL + id * 7919LL % 899999999999LL);
        // Grows by 37 seconds per id, so the order by Modified is the order by ID. Id 100 gives
        // 10:01:40 on the base day.
        m.Modified = base.addSecs(static_cast<qint64>(id) * 37);
        m.Uploaded = r.chance(60);

        const int castRows = r.between(5, 15);
        for (int i = 0; i < castRows; ++i) {
            const QString actor = personName(r);
            m.Cast << catalog::CastEntry{actor, r.pick(kCharacters)};
        }
        const int crewRows = r.between(3, 7);
        // Every movie has exactly one Director, who counts towards crewRows. The loop therefore
        // starts at 1, and 3 rows mean the Director and two others.
        m.Crew << catalog::CrewEntry{personName(r), QStringLiteral("Director")};
        for (int i = 1; i < crewRows; ++i) {
            const QString name = personName(r);
            m.Crew << catalog::CrewEntry{name, r.pick(kCrewPositions)};
        }
        // Comes before the loan rows, which carry the same ID. A catalog::SqlFailure thrown here
        // leaves fill and is caught in GenerateCatalog.
        writer.insert(m);

        if (status == MovieStatus::Borrowed) {
            onLoan.insert(loanKey);
            // An open loan starts on the base date or up to 60 days later and is due after 14
            // days. The empty variant stores NULL for the condition and date of return.
            const QDateTime out = base.addDays(r.between(0, 60));
            if (!open.run({id, title, format, r.pick(kBorrowers), r.pick(kConditions), none, isoDate(out),
                           isoDate(out.addDays(14)), none}))
                return false;
        }
        // Past loans are independent of the status, so a borrowed movie can have them too.
        if (r.chance(15)) {
            const int loans = r.between(1, 2);
            for (int i = 0; i < loans; ++i) {
                // At least 30 days before the base date, and returned 3 to 30 days later, so a
                // past loan ends by the base date at the latest and never overlaps an open one.
                // Returns after more than 14 days are late ones.
                const QDateTime out = base.addDays(-r.between(30, 900));
                if (!returned.run({id, title, format, r.pick(kBorrowers), r.pick(kConditions), r.pick(kConditions),
                                   isoDate(out), isoDate(out.addDays(14)), isoDate(out.addDays(r.between(3, 30)))}))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

bool GenerateCatalog(const QString &folder, int movies, quint32 seed, QString *error)
{
    QString local;
    // Callers may pass a null error; the text then goes into the local string, and the code below
    // can write without asking.
    QString *err = error ? error : &local;
    // 0 is allowed and gives a catalogue with its lists but no movies.
    if (movies < 0) {
        *err = QStringLiteral("The number of movies must not be negative.");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *err = QStringLiteral("Cannot create the folder \"%1\".").arg(folder);
        return false;
    }
    const QString file = QDir(folder).filePath(QStringLiteral("Vondrel.mdb"));
    // The journal has to go as well: SQLite could take one left by a broken run for unfinished
    // work and play it back into the new file.
    for (const QString &f : {file, QString(file + QStringLiteral("-journal"))})
        if (QFileInfo::exists(f) && !QFile::remove(f)) {
            *err = QStringLiteral("Cannot replace \"%1\".").arg(f);
            return false;
        }
    {
        // The old file is gone, so CreateDBStruct must report that it created tables; false counts
        // as a failure. The block destroys the builder before the connection below is opened.
        CFormat builder(folder);
        if (!builder.CreateDB(false) || !builder.CreateDBStruct()) {
            *err = QStringLiteral("The builder could not create \"%1\"; see the run log.").arg(file);
            return false;
        }
    }
    DbConnection c(file, DbOpenMode::ReadWrite, QStringLiteral("generator"));
    if (!c.isOpen()) {
        *err = c.errorText();
        return false;
    }
    // Not waiting for the disk makes the filling faster, and a file damaged by a crash can be
    // generated again. SQLite does not allow this change inside a transaction, so it comes first.
    QSqlQuery(c.db()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // One transaction for all rows avoids a commit for each of them and lets a failure undo them
    // together.
    if (!c.db().transaction()) {
        *err = c.db().lastError().text();
        return false;
    }
    bool filled = false;
    try {
        // When SqlFailure is thrown, filled stays false, so both kinds of failure reach the same
        // rollback.
        filled = fill(c.db(), movies, seed, err);
    } catch (const catalog::SqlFailure &f) {
        *err = f.text();
    }
    if (!filled) {
        // The file itself stays, with the tables the builder made but without the rows from fill.
        c.db().rollback();
        return false;
    }
    if (!c.db().commit()) {
        *err = c.db().lastError().text();
        return false;
    }
    return true;
}
