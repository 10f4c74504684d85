// A catalogue made from nothing: tables, seed rows, keys, defaults, views, and a second start.
#include "tests/catalog_builder/BuilderFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace {

// In the order of creation, which the first case compares as well. A list stands before the tables
// that look into it: EncodingList before EncodingCountryList, PeoplePositionList before
// PeopleList, the movie lists before Vondrel.
const QStringList kTables = {
    "EncodingList", "EncodingCountryList", "SideList", "LayerList", "StudioList", "GenreList", "PresentationList",
    "MovieTypeList", "OwnerList", "FormatList", "EditionList", "LanguageList", "RatingList", "SoundList",
    "PeoplePositionList", "PeopleList", "DeletedPeopleList", "Vondrel", "VondrelCopy", "DeletedMovies",
    "ActorCharacterList", "DeletedActorCharacterList", "Security", "BorrowedList", "BorrowedHistory",
};

// The movie columns in table order, names only; a column added at another place fails the
// comparison just as a missing one does.
const QStringList kMainColumns = {
    "ID", "Owner", "Title", "YearReleased", "Genre", "Presentation", "MovieType", "Studio", "Format",
    "RunningTime", "Plot", "Rating", "Language", "Color", "Edition", "Region", "Side", "Layer", "Status",
    "SoundCert", "CloseCaptioning", "SubTitles", "PurchaseDate", "PurchasePrice", "ReplacementCost",
    "PurchaseCondition", "YourRating", "Website", "AdditionalInfo", "UPC", "FrontCoverID", "BackCoverID",
    "Modified", "Uploaded",
};

// The stored queries that become views. RunningTimes is not among them because it takes
// parameters, which a view in SQLite cannot have.
const QStringList kViews = {
    "ActorCounts", "ActorLastFirst", "CharacterCounts", "WriterCounts", "DirectorCounts", "ProducerCounts",
    "ExecProducerCounts", "YearCounts", "StudioCounts",
};

} // namespace

TEST_F(BuilderTest, FirstStartCreatesTheWholeCatalogue)
{
    CFormat f;
    // The current version is reported before either of the creating calls, so a folder without a
    // catalogue is not taken for an old one in need of the upgrade.
    EXPECT_EQ(f.DBVersion(), QStringLiteral("1.0"));
    EXPECT_TRUE(f.CreateDB(false));
    EXPECT_TRUE(f.CreateDBStruct());

    // Leaves out the table SQLite keeps for AUTOINCREMENT and the builder's own housekeeping
    // tables; the rest must match the list in content and order.
    QStringList tables = column(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ('sqlite_sequence', 'vndbver', 'ChangeCounter', 'StatusCounts') "
        "ORDER BY rowid"));
    EXPECT_EQ(tables, kTables);
    EXPECT_EQ(column(QStringLiteral("SELECT Version FROM vndbver")), QStringList{QStringLiteral("1.0")});
    QStringList mainNames;
    // An entry reads like 'UPC TEXT(15)'; the part before the first blank is the name.
    for (const QString &c : columns(QStringLiteral("Vondrel")))
        mainNames << c.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(mainNames, kMainColumns);
    for (const QString &v : kViews)
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'view' AND name = ?"), {v}).toInt(), 1) << v.toStdString();
    // The only line is the notice of the new file.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("INFO: Creating Database")});

    // One row for each seeded list: its key column, the number of rows and the entry marked as
    // default, or null where none is marked.
    struct Seed { const char *table; const char *key; int rows; const char *def; };
    const Seed seeds[] = {
        {"EncodingList", "Region", 9, nullptr},
        {"EncodingCountryList", "Country", 185, "United States"},
        {"SideList", "Side", 2, "Single"},
        {"LayerList", "Layer", 2, nullptr},
        {"StudioList", "StudioName", 40, nullptr},
        {"GenreList", "Genre", 33, nullptr},
        {"PresentationList", "Presentation", 11, "Widescreen (1.85:1)"},
        {"MovieTypeList", "MovieType", 2, "Movie"},
        {"OwnerList", "OwnerName", 0, nullptr},
        {"FormatList", "Format", 2, "DVD"},
        {"EditionList", "Edition", 2, "Standard"},
        {"LanguageList", "Language", 15, "English"},
        {"RatingList", "Rating", 13, "R"},
        {"SoundList", "SoundCert", 6, nullptr},
        {"PeoplePositionList", "Position", 13, nullptr},
    };
    int total = 0;
    for (const Seed &s : seeds) {
        const QString t = QString::fromLatin1(s.table);
        const int n = value(QStringLiteral("SELECT count(*) FROM [%1]").arg(t)).toInt();
        EXPECT_EQ(n, s.rows) << s.table;
        // Added before the EncodingList row leaves the loop, so its 9 rows are in the total even
        // though its defaults are not looked at.
        total += n;
        if (t == QLatin1String("EncodingList"))
            continue;
        // Fetches all marked entries and not just one, so a list with two defaults fails as well
        // as one with none. -1 marks the default and 0 the others, which the next check holds the
        // column to.
        const QStringList defaults = column(QStringLiteral("SELECT [%1] FROM [%2] WHERE UseDefault = -1").arg(QLatin1String(s.key), t));
        EXPECT_EQ(defaults, s.def ? QStringList{QString::fromLatin1(s.def)} : QStringList()) << s.table;
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM [%1] WHERE UseDefault NOT IN (0, -1)").arg(t)).toInt(), 0) << s.table;
    }
    // The sum of the rows column above, starting 9 + 185 + 2 + 2 + 40 + 33. Whoever changes a seed
    // list has to change its row and this number.
    EXPECT_EQ(total, 335);

    EXPECT_EQ(column(QStringLiteral("SELECT Region FROM EncodingList ORDER BY rowid")),
              QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
    // The name is bound as a parameter, so the brackets and the comma in some of the names need no
    // care.
    const auto regionOf = [this](const char *country) {
        return value(QStringLiteral("SELECT Region FROM EncodingCountryList WHERE Country = ?"), {QString::fromLatin1(country)});
    };
    EXPECT_EQ(regionOf("None"), QVariant(0));
    EXPECT_EQ(regionOf("United States"), QVariant(1));
    EXPECT_EQ(regionOf("Reserved (not active)"), QVariant(7));
    EXPECT_EQ(regionOf("International territory (ships, planes etc)"), QVariant(8));
    // The apostrophe must be stored once, not doubled as in an SQL literal; the bound value has a
    // single one. The next check does the same for the ampersand, which has to stay a plain
    // character.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM StudioList WHERE StudioName = ?"), {QStringLiteral("Lions' Gate Films")}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM GenreList WHERE Genre = 'Gay & Lesbian'")),
              QVariant(QStringLiteral("Gay & Lesbian Films/shows")));
}

TEST_F(BuilderTest, KeysAndLookupConstraintsAreEnforced)
{
    ASSERT_TRUE(startBuilder());
    // The constraint names are searched for in the stored create statement because SQLite's list
    // of foreign keys does not give them.
    const QString createSql = value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Vondrel'")).toString();
    for (const char *m : {"StudioMatch", "GenreMatch", "EditionMatch", "FormatMatch", "LanguageMatch", "MovieTypeMatch",
                          "OwnerMatch", "PresentationMatch", "RatingMatch", "RegionMatch", "SideMatch", "LayerMatch",
                          "SoundCertMatch"})
        EXPECT_TRUE(createSql.contains(QStringLiteral("CONSTRAINT [%1]").arg(QLatin1String(m)))) << m;
    // As many as the names above, so there is no further lookup without a name in that list.
    EXPECT_EQ(foreignKeyCount(QStringLiteral("Vondrel")), 13);
    EXPECT_EQ(foreignKeyCount(QStringLiteral("EncodingCountryList")), 1);
    EXPECT_EQ(foreignKeyCount(QStringLiteral("PeopleList")), 1);

    struct Case { const char *sql; bool accepted; };
    // The order matters, since the statements run one after another on the same catalogue. The
    // movie 'Lower case' is what keeps 'Disney' from being deleted, and the loan of 'Alien' has to
    // exist before 'ALIEN' can be refused. BorrowedHistory takes the same row twice because a
    // movie may be lent again.
    const Case cases[] = {
        {"INSERT INTO Vondrel (Title, Studio) VALUES ('Unknown studio', 'Nobody Pictures')", false},
        {"INSERT INTO Vondrel (Title, Studio) VALUES ('Lower case', 'disney')", true},  // texts compare without case
        {"INSERT INTO Vondrel (Title, Owner) VALUES ('No owners yet', 'Me')", false},
        {"INSERT INTO Vondrel (Title, Region) VALUES ('Region nine', 9)", false},
        {"DELETE FROM StudioList WHERE StudioName = 'Disney'", false},  // a movie uses it
        {"DELETE FROM StudioList WHERE StudioName = 'Artisan'", true},
        {"INSERT INTO EncodingCountryList (Country, Region) VALUES ('Atlantis', 99)", false},
        {"INSERT INTO EncodingCountryList (Country) VALUES ('Nowhere')", false},  // region required
        {"INSERT INTO PeopleList (Name, Position, Title, TID) VALUES ('A', 'Gaffer', 'T', 1)", false},
        {"INSERT INTO PeopleList (Name, Position, Title, TID) VALUES ('A', 'director', 'T', 1)", true},
        {"INSERT INTO BorrowedList (ID, Title) VALUES (1, 'Alien')", true},
        {"INSERT INTO BorrowedList (ID, Title) VALUES (2, 'ALIEN')", false},  // on loan once only
        {"INSERT INTO BorrowedHistory (ID, Title) VALUES (1, 'Alien')", true},
        {"INSERT INTO BorrowedHistory (ID, Title) VALUES (1, 'Alien')", true},
        {"INSERT INTO StudioList (StudioName) VALUES ('DISNEY')", false},
    };
    // A refused statement leaves nothing behind, so the loop can go on with the next one.
    for (const Case &c : cases)
        EXPECT_EQ(exec(QString::fromLatin1(c.sql)), c.accepted) << c.sql;

    // A movie row left without values takes the column defaults.
    EXPECT_EQ(table(QStringLiteral("SELECT MovieType, Format, [Language], Color, Edition, Region, Side, Layer, Status, "
                                   "CloseCaptioning, SubTitles, Uploaded FROM Vondrel WHERE Title = 'Lower case'")),
              QStringList{QStringLiteral("Movie|DVD|English|-1|Standard|1|Single|Single|0|-1|-1|0")});
}

TEST_F(BuilderTest, SecondStartCreatesNothingAndKeepsData)
{
    ASSERT_TRUE(startBuilder());
    // Inside an SQL literal a doubled apostrophe stands for one, so the title is read back below
    // as Ocean's Eleven.
    run(QStringLiteral("INSERT INTO Vondrel (Title, Studio) VALUES ('Ocean''s Eleven', 'Lions'' Gate Films')"));
    // The stored create statements serve as a fingerprint: a table, view, index or trigger that
    // the second start made differently would show in the comparison.
    const QStringList schema = column(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name"));

    CFormat again;
    EXPECT_EQ(again.DBVersion(), QStringLiteral("1.0"));
    // CreateDB() returned true for the new file on the first start; here the file exists.
    // CreateDBStruct() returns false too, as no table is missing.
    EXPECT_FALSE(again.CreateDB(false));
    EXPECT_FALSE(again.CreateDBStruct());
    EXPECT_EQ(column(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")), schema);
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel")), QStringList{QStringLiteral("Ocean's Eleven")});
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM StudioList")).toInt(), 40);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("INFO: Creating Database")});
}

TEST_F(BuilderTest, EmptyRunningTimesAreRepairedOnEveryCall)
{
    ASSERT_TRUE(startBuilder());
    // The five forms a running time can have here. ':00' and a missing value become '0:00'; an
    // empty text, a real time and a time that is already '0:00' stay as they are. The rows are
    // written after the first start, so it is a later call that mends them.
    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, RunningTime) VALUES (1, 'a', ':00'), (2, 'b', NULL), "
                       "(3, 'c', '1:30'), (4, 'd', ''), (5, 'e', '0:00')"));
    EXPECT_FALSE(CFormat().CreateDBStruct());
    EXPECT_EQ(column(QStringLiteral("SELECT RunningTime FROM Vondrel ORDER BY ID")),
              QStringList({"0:00", "0:00", "1:30", "", "0:00"}));
}

TEST_F(BuilderTest, StoredQueriesGiveTheirResults)
{
    ASSERT_TRUE(startBuilder());
    // Names with no blank, one, two and three, a missing name, and one actor in two spellings.
    run(QStringLiteral("INSERT INTO ActorCharacterList (ActorName, CharacterName, Title, ID) VALUES "
                       "('John Smith', 'Hero', 't', 1), ('john smith', 'hero', 't', 2), ('Mary Ann Evans', 'Hero', 't', 1), "
                       "('Cher', 'Singer', 't', 1), ('A B C D', 'X', 't', 1), (NULL, 'Y', 't', 1)"));
    // Split at the second blank when there is one, else at the first.
    QSet<QString> lastFirst;
    // Gathered in a set because the order of this view is not under test. A missing value is
    // written as <null> to tell it from the empty first name of 'Cher'.
    for (const QVariantList &r : rows(QStringLiteral("SELECT LastName, FirstName FROM ActorLastFirst")))
        lastFirst << (r.at(0).isNull() ? QStringLiteral("<null>") : r.at(0).toString()) + QLatin1Char('|') +
                         (r.at(1).isNull() ? QStringLiteral("<null>") : r.at(1).toString());
    // 'A B C D' splits after the B into 'C D' and 'A B ', while 'John Smith' splits at its only
    // blank. The blank stays at the end of the first name, so the two parts can be joined again as
    // they are. The two spellings of John Smith come out once.
    EXPECT_EQ(lastFirst, QSet<QString>({"Smith|John ", "Evans|Mary Ann ", "Cher|", "C D|A B ", "<null>|<null>"}));

    // Reads a count view as name=count, in the order in which the view gives its rows.
    const auto counts = [this](const char *view) {
        QStringList out;
        for (const QVariantList &r : rows(QStringLiteral("SELECT * FROM [%1]").arg(QLatin1String(view))))
            out << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
        return out;
    };
    // Groups ignore case; which spelling names a group is the engine's choice.
    EXPECT_EQ(counts("ActorCounts").last().toLower(), QStringLiteral("john smith=2"));
    // The views sort by rising count, so the largest group is last: 'Hero', 'hero' and 'Hero' make
    // 3. Lower case takes the engine's choice of spelling out of the comparison.
    EXPECT_EQ(counts("CharacterCounts").last().toLower(), QStringLiteral("hero=3"));

    // Ann Lee directs twice to give the order something to sort. The three kinds of producer are
    // there to show that ProducerCounts takes the position 'Producer' alone and leaves out the
    // executive and co-producers, whose names contain the word.
    run(QStringLiteral("INSERT INTO PeopleList (Name, Position, Title, TID) VALUES ('Ann Lee', 'Director', 't', 1), "
                       "('Ann Lee', 'Director', 'u', 2), ('Bo', 'Director', 'v', 3), ('Cy', 'Writer', 'v', 3), "
                       "('Di', 'Executive Producer', 'v', 3), ('Ed', 'Producer', 'v', 3), ('Fe', 'Co-Producer', 'v', 3)"));
    EXPECT_EQ(counts("DirectorCounts"), QStringList({"Bo=1", "Ann Lee=2"}));
    EXPECT_EQ(counts("WriterCounts"), QStringList{QStringLiteral("Cy=1")});
    EXPECT_EQ(counts("ExecProducerCounts"), QStringList{QStringLiteral("Di=1")});
    EXPECT_EQ(counts("ProducerCounts"), QStringList{QStringLiteral("Ed=1")});

    run(QStringLiteral("INSERT INTO Vondrel (ID, Title, YearReleased, Studio, RunningTime) VALUES "
                       "(1, 'a', 1999, 'Disney', '1:30'), (2, 'b', 1999, 'disney', '1:45'), (3, 'c', 2001, NULL, '2:10')"));
    EXPECT_EQ(counts("YearCounts"), QStringList({"1999=2", "2001=1"}));
    // 'Disney' and 'disney' form one group of 2. The movie without a studio forms a group with an
    // empty name and the count 0, as SQL gives when it counts a column whose values are NULL.
    EXPECT_EQ(counts("StudioCounts").join(QLatin1Char(',')).toLower(), QStringLiteral("=0,disney=2"));

    // The running-time query takes its two limits as parameters.
    const StoredQuery *rt = nullptr;
    // The pointer refers to an entry of the list that StoredQueries() gives, so the list has to
    // last beyond the loop.
    for (const StoredQuery &q : StoredQueries())
        if (q.Name == QLatin1String("RunningTimes"))
            rt = &q;
    ASSERT_TRUE(rt && rt->Parameterised);
    // The query must not have been stored as a view; callers prepare its text themselves, as is
    // done next.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'RunningTimes'")).toInt(), 0);
    DbConnection c(mdb(), DbOpenMode::ReadOnly);
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.prepare(rt->Select));
    // With the limits 1:00 and 1:59, the movies of 1:30 and 1:45 are found and the one of 2:10 is
    // not.
    q.bindValue(QStringLiteral(":startTime"), QStringLiteral("1:00"));
    q.bindValue(QStringLiteral(":endTime"), QStringLiteral("1:59"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QStringList times;
    while (q.next())
        times << q.value(0).toString();
    EXPECT_EQ(times, QStringList({"1:30", "1:45"}));
}

// Needs no catalogue and so no fixture: it asks the definitions themselves and the functions that
// read them.
TEST(CatalogSchema, DefinitionsReadAsTheFieldRulesNeedThem)
{
    EXPECT_EQ(CatalogTables().size(), 25);
    // Names are found without regard to case. 0 stands both for a column without a declared width,
    // such as Plot, and for an unknown table, so a caller cannot tell these two apart by the
    // result.
    EXPECT_EQ(TextColumnSize(QStringLiteral("Vondrel"), QStringLiteral("Title")), 75);
    EXPECT_EQ(TextColumnSize(QStringLiteral("vondrel"), QStringLiteral("runningtime")), 5);
    EXPECT_EQ(TextColumnSize(QStringLiteral("Vondrel"), QStringLiteral("Plot")), 0);
    EXPECT_EQ(TextColumnSize(QStringLiteral("Nope"), QStringLiteral("Title")), 0);
    // What verification expects differs from what some create statements declare.
    const TableDef *people = CatalogTable(QStringLiteral("PeopleList"));
    ASSERT_TRUE(people);
    EXPECT_EQ(people->Columns.first().Name, QStringLiteral("Name"));
    const TableDef *copy = CatalogTable(QStringLiteral("VondrelCopy"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Columns.at(0).DataType, QStringLiteral("NUMERIC"));
    // The same column in both lists: verification expects a default of -1 that the create
    // statement does not spell out. The two lists are kept apart, and changing one does not change
    // the other.
    EXPECT_EQ(copy->Columns.at(20).DataType, QStringLiteral("BIT DEFAULT -1"));
    EXPECT_EQ(copy->CreateColumns.at(20).DataType, QStringLiteral("BIT"));

    struct Case { const char *type; const char *sql; };
    // How a type of the definitions becomes SQLite's. Texts get COLLATE NOCASE directly behind the
    // type, which makes keys and lookups ignore case, and their default gets quotes. BIT becomes
    // an integer that is never NULL, with 0 unless a default is given. A key gets NOT NULL because
    // SQLite otherwise lets NULL into keys that are not INTEGER PRIMARY KEY, and AUTOINCREMENT is
    // accepted only behind exactly that wording.
    const Case cases[] = {
        {"TEXT(50)", "TEXT(50) COLLATE NOCASE"},
        {"TEXT(15) DEFAULT Movie", "TEXT(15) COLLATE NOCASE DEFAULT 'Movie'"},
        {"TEXT(50) UNIQUE PRIMARY KEY NOT NULL", "TEXT(50) COLLATE NOCASE UNIQUE PRIMARY KEY NOT NULL"},
        {"MEMO", "TEXT COLLATE NOCASE"},
        {"BIT", "INTEGER NOT NULL DEFAULT 0"},
        {"BIT DEFAULT -1", "INTEGER NOT NULL DEFAULT -1"},
        {"NUMERIC(8,2)", "NUMERIC(8,2)"},
        {"NUMERIC DEFAULT 1", "NUMERIC DEFAULT 1"},
        {"NUMERIC PRIMARY KEY", "NUMERIC PRIMARY KEY NOT NULL"},
        {"DATE", "DATE"},
        {"AUTOINCREMENT PRIMARY KEY", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlColumnType(QString::fromLatin1(c.type)), QString::fromLatin1(c.sql)) << c.type;
}

// The fixtures' catalogue is a copy of one built once per build of the test program: it must be
// what start-up builds in the case's folder, down to every row and the run log (the counter's
// generation aside), and it is never copied over what a folder holds already.
TEST_F(BuilderTest, TheFixturesCopiedCatalogueIsWhatStartUpBuilds)
{
    // Read by a plain connection: ours would read a file of another folder as a foreign one.
    const auto dump = [](const QString &folder) {
        QStringList out;
        // A named connection, which leaves the program's default one alone. The name is free again
        // at the end of the lambda, so the second dump can use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
        db.setDatabaseName(folder + QStringLiteral("/Vondrel.mdb"));
        // Read-only, so that taking the dump cannot change the file or create a missing one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // Settings that live beside the tables. A copy with the right rows but another journal
        // mode or page size would differ here.
        for (const char *pragma : {"application_id", "user_version", "journal_mode", "page_size"})
            if (q.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))) && q.next())
                out << QLatin1String(pragma) + QLatin1Char('=') + q.value(0).toString();
        QStringList tables;
        // Sorted by type and name, so the order in which the objects were made plays no part.
        q.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
        while (q.next()) {
            out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') + q.value(3).toString();
            // The names are gathered first because the same query object is used again for the
            // rows. SQLite's own sequence table is among them, so the highest numbers given out
            // are compared as well.
            if (q.value(0).toString() == QLatin1String("table"))
                tables << q.value(1).toString();
        }
        for (const QString &t : tables) {
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM [%1] ORDER BY 1").arg(t))) << t.toStdString();
            while (q.next()) {
                QStringList cells;
                // NULL gets a word of its own; as plain text it would look like an empty value.
                for (int i = 0; i < q.record().count(); ++i)
                    cells << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
                // The counter's generation is drawn at random when a catalogue is made: the
                // copies of one program share the template's, each in a folder of its own.
                // Its token is drawn with every change.
                if (t == QLatin1String("ChangeCounter")) {
                    // The form is checked before the value is replaced: 16 hexadecimal digits for
                    // the generation, 8 bytes for the token. The count between them stays in the
                    // dump and has to be equal.
                    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(cells.value(0)).hasMatch());
                    cells[0] = QStringLiteral("<generation>");
                    EXPECT_EQ(q.value(2).toByteArray().size(), 8);
                    cells[2] = QStringLiteral("<token>");
                }
                out << t + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        }
        // The query and the handle have to let go of the connection before its name is removed; Qt
        // otherwise warns that the connection is still in use.
        q = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("dump"));
        QStringList lines;
        platform::readLines(folder + QStringLiteral("/Log.dat"), lines);
        // Keeps what follows the first two blanks of a log line; the part before them is left out
        // of the comparison.
        for (const QString &l : lines)
            out << QStringLiteral("log:") + l.mid(l.indexOf(QStringLiteral("  ")) + 2);
        return out;
    };
    ASSERT_TRUE(vntest::CopyBuiltCatalogue(home()));
    // Dumped before the folder is cleared, since the built catalogue goes into the same place.
    const QStringList copied = dump(home());
    // Start-up has to find an empty folder; with the copy still there it would check an existing
    // catalogue instead of building one.
    ASSERT_TRUE(QDir(home()).removeRecursively() && QDir().mkpath(home()));
    ASSERT_TRUE(startBuilder());
    const QStringList built = dump(home());
    // Guards against two dumps that are equal because both are nearly empty; the 335 seed rows
    // alone lie well above this.
    EXPECT_GT(built.size(), 100);
    EXPECT_EQ(copied, built);

    const QString taken = path(QStringLiteral("taken"));
    // A file of any other name is enough to make the folder taken. The copy is refused although
    // there is no catalogue in the folder, and afterwards there is still none and the note is
    // unchanged.
    writeFile(QStringLiteral("taken/notes.txt"), "kept");
    EXPECT_FALSE(vntest::CopyTemplate(QStringLiteral("catalogue"), [] { return vntest::BuildCatalogue(); }, taken));
    EXPECT_FALSE(QFileInfo::exists(taken + QStringLiteral("/Vondrel.mdb")));
    EXPECT_EQ(readFile(QStringLiteral("taken/notes.txt")), QByteArray("kept"));
}
