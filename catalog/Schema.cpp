/*
 * Describes the whole catalog database as data: tables with their columns, keys, indexes and
 * default rows, plus a set of stored queries. Nothing here opens a database; callers take the SQL
 * text and rows and run them. Column types are written in a small type language, and table()
 * passes them through buildCreateSql, where ParseDataType reads each one and SqlColumnType writes
 * the SQLite declaration. The tables, lookup matches and queries are each built once, at the first
 * call of their accessor, and then shared by const reference. Tables stand in an order in which a
 * table comes after those it refers to or copies from.
 */
#include "catalog/Schema.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace {

// Makes an SQL text literal. Apostrophes are doubled, since a single one would end the literal
// early: Lions' Gate becomes 'Lions'' Gate'.
QString quoteText(const QString &v)
{
    QString s = v;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The type strings are stored unparsed here; a mistake in one shows only when table() builds the
// CREATE statement from it.
QVector<ColumnDef> cols(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QVector<ColumnDef> out;
    for (const auto &[name, type] : list)
        out.append(ColumnDef{QString::fromLatin1(name), QString::fromLatin1(type), false});
    return out;
}

// A lookup list: key column of the given type and the UseDefault flag.
QVector<ColumnDef> listCols(const char *key, const char *type)
{
    // The BIT type turns into INTEGER NOT NULL DEFAULT 0, so a row added without the flag is not a
    // default entry.
    return cols({{key, type}, {"UseDefault", "BIT"}});
}

// Rows of single values; `def` names the one marked as the default entry.
QVector<DefaultRow> rows(std::initializer_list<const char *> values, const QString &def = QString())
{
    QVector<DefaultRow> out;
    for (const char *text : values) {
        const QString v = QString::fromLatin1(text);
        // The values follow the column order of listCols: key, then flag. The match is exact, case
        // included, and -1 is how this schema writes True. Without `def` no entry is marked.
        out.append(DefaultRow{v, v == def ? QStringLiteral("-1") : QString(), QString()});
    }
    return out;
}

// Table constraints must follow all column definitions in SQLite, so the keys are added after the
// columns. EncodingList, for example, gives CREATE TABLE [EncodingList] ([Region] NUMERIC PRIMARY
// KEY NOT NULL). Names go in brackets, so they must not hold a closing bracket themselves.
QString buildCreateSql(const QString &name, const QVector<ColumnDef> &columns, const QVector<ForeignKeyDef> &fks)
{
    QStringList parts;
    for (const ColumnDef &c : columns)
        parts << QLatin1Char('[') + c.Name + QStringLiteral("] ") + SqlColumnType(c.DataType);
    // One call of arg() with four texts fills all places in a single pass; chained calls would
    // also replace a percent marker that came in with an earlier name.
    for (const ForeignKeyDef &fk : fks)
        parts << QStringLiteral("CONSTRAINT [%1] FOREIGN KEY ([%2]) REFERENCES [%3] ([%4])")
                     .arg(fk.Name, fk.Column, fk.RefTable, fk.RefColumn);
    return QStringLiteral("CREATE TABLE [%1] (%2)").arg(name, parts.join(QStringLiteral(", ")));
}

// The movie table's columns. The copies, their expected columns and the column list of the copying
// INSERT are all derived from this list, so a column added here reaches them too. ID must stay
// first, because copyExpected() changes it by position. Default words stand unquoted, as
// ParseDataType accepts them and SqlColumnType adds the quotes: TEXT(15) DEFAULT Movie becomes
// TEXT(15) COLLATE NOCASE DEFAULT 'Movie'.
const QVector<ColumnDef> &mainColumns()
{
    static const QVector<ColumnDef> c = cols({
        {"ID", "AUTOINCREMENT"},
        {"Owner", "TEXT(50)"},
        {"Title", "TEXT(75)"},
        {"YearReleased", "NUMERIC"},
        {"Genre", "TEXT(25)"},
        {"Presentation", "TEXT(30)"},
        {"MovieType", "TEXT(15) DEFAULT Movie"},
        {"Studio", "TEXT(25)"},
        {"Format", "TEXT(8) DEFAULT DVD"},
        {"RunningTime", "TEXT(5)"},
        {"Plot", "MEMO"},
        {"Rating", "TEXT(8)"},
        {"Language", "TEXT(30) DEFAULT English"},
        {"Color", "BIT DEFAULT -1"},
        {"Edition", "TEXT(25) DEFAULT Standard"},
        {"Region", "NUMERIC DEFAULT 1"},
        {"Side", "TEXT(6) DEFAULT Single"},
        {"Layer", "TEXT(6) DEFAULT Single"},
        {"Status", "NUMERIC DEFAULT 0"},
        {"SoundCert", "TEXT(25)"},
        {"CloseCaptioning", "BIT DEFAULT -1"},
        {"SubTitles", "BIT DEFAULT -1"},
        {"PurchaseDate", "DATE"},
        {"PurchasePrice", "NUMERIC(8,2)"},
        {"ReplacementCost", "NUMERIC(8,2)"},
        {"PurchaseCondition", "TEXT(25)"},
        {"YourRating", "TEXT(10)"},
        {"Website", "TEXT(128)"},
        {"AdditionalInfo", "MEMO"},
        {"UPC", "TEXT(15)"},
        {"FrontCoverID", "TEXT(255)"},
        {"BackCoverID", "TEXT(255)"},
        {"Modified", "DATE"},
        {"Uploaded", "BIT"},
    });
    return c;
}

// The copies keep the movie's number as a plain number and drop two defaults and the
// price precision.
QVector<ColumnDef> copyColumns()
{
    // A copy of the shared list; the writing loop below detaches it, so the static list behind
    // mainColumns() stays as it was.
    QVector<ColumnDef> c = mainColumns();
    for (ColumnDef &d : c) {
        // As a plain NUMERIC the column is no key and numbers nothing itself: it takes the number
        // it is given, and the same number may occur twice.
        if (d.Name == QLatin1String("ID"))
            d.DataType = QStringLiteral("NUMERIC");
        else if (d.Name == QLatin1String("CloseCaptioning") || d.Name == QLatin1String("SubTitles"))
            d.DataType = QStringLiteral("BIT");
        else if (d.Name == QLatin1String("PurchasePrice") || d.Name == QLatin1String("ReplacementCost"))
            d.DataType = QStringLiteral("NUMERIC");
    }
    return c;
}

// What verification expects of the copies: the main table's types, ID a plain number.
QVector<ColumnDef> copyExpected()
{
    QVector<ColumnDef> c = mainColumns();
    // Only ID changes here. The price precision and the two defaults that copyColumns() drops stay
    // in, so the expected columns differ on purpose from the ones the copies are created with.
    c[0].DataType = QStringLiteral("NUMERIC");
    return c;
}

// Rows for EncodingCountryList in its column order: country, region number, default flag. Country
// is the primary key and compares without regard to case, so a country may be listed under one
// region only. Each region number used here must also be among those buildTables() puts into
// EncodingList, which the Region column refers to.
QVector<DefaultRow> countryRows()
{
    struct Region {
        int region;
        std::vector<const char *> countries;
    };
    const Region regions[] = {
        {0, {"None"}},
        {1, {"American Samoa", "Canada", "Guam", "Palau", "Mariana Islands", "Marshall Islands", "Puerto Rico",
             "Micronesia", "United States", "U.S.Virgin Islands"}},
        {2, {"Albania", "Andorra", "Austria", "Bahrain", "Belgium", "Bosnia and Herzegovina", "Bulgaria", "Croatia",
             "Czech Republic", "Denmark", "Egypt", "Finland", "France", "Germany", "Gibraltar", "Greece", "Greenland",
             "Hungary", "Iceland", "Iran", "Iraq", "Ireland", "Israel", "Italy", "Japan", "Jordan", "Kuwait",
             "Lebanon", "Liechtenstein", "Luxembourg", "Macedonia", "Malta", "Moldova", "Monaco", "Netherlands",
             "Norway", "Oman", "Poland", "Portugal", "Qatar", "Romania", "San Marino", "Saudi Arabia", "Slovakia",
             "Slovenia", "South Africa", "Spain", "Sweden", "Switzerland", "Syria", "United Arab Emirates",
             "United Kingdom", "Vatican City", "Yemen", "Yugoslavia"}},
        {3, {"Cambodia", "Hong Kong", "Indonesia", "Laos", "Malaysia", "Myanmar", "Philippines", "South Korea",
             "Taiwan", "Thailand", "Vietnam"}},
        {4, {"Antigua", "Argentina", "Aruba", "Australia", "Bahamas", "Barbados", "Barbuda", "Belize", "Bolivia",
             "Brazil", "Chile", "Colombia", "Costa Rica", "Cuba", "Dominica", "Dominican Republic", "Ecuador",
             "El Salvador", "Falkland Islands", "French Guiana", "Grenada", "Guatemala", "Guyana", "Haiti",
             "Honduras", "Jamaica", "Mexico", "New Guinea", "New Zealand", "Nicaragua", "Panama", "Paraguay", "Peru",
             "Suriname", "Trinidad", "Tobago", "Uruguay", "Venezuela"}},
        {5, {"Afghanistan", "Algeria", "Angola", "Bangladesh", "Belarus", "Benin", "Botswana", "Burkina Faso",
             "Burundi", "Cameroon", "Cape Verde", "Central African Republic", "Chad", "Comoros", "Congo",
             "Djibouti", "Equatorial Guinea", "Eritrea", "Estonia", "Ethiopia", "Gabon", "Gambia", "Georgia",
             "Ghana", "Guinea", "Guinea -Bissau", "India", "Ivory Coast", "Kazakhstan", "Kenya", "Latvia",
             "Lesotho", "Liberia", "Libya", "Lithuania", "Madagascar", "Malawi", "Mali", "Mauritania", "Mauritius",
             "Mongolia", "Morocco", "Mozambique", "Namibia", "Niger", "Nigeria", "North Korea", "Pakistan", "Russia",
             "Rwanda", "Sao Tome And Principe", "Senegal", "Seychelles", "Sierra Leone", "Somalia", "Sri Lanka",
             "St.Helena", "Sudan", "Tanzania", "Togo", "Tunisia", "Turkmenistan", "Uganda", "Ukraine",
             "Uzbekistan", "Zambia", "Zimbabwe"}},
        {6, {"China"}},
        {7, {"Reserved (not active)"}},
        {8, {"International territory (ships, planes etc)"}},
    };
    QVector<DefaultRow> out;
    for (const Region &r : regions)
        for (const char *country : r.countries) {
            const QString c = QString::fromLatin1(country);
            // The number goes out as text, like every seeded value. United States alone carries
            // the flag; its region 1 is also the default of the movie table's Region column.
            out.append(DefaultRow{c, QString::number(r.region),
                                  c == QLatin1String("United States") ? QStringLiteral("-1") : QString()});
        }
    return out;
}

// Rows for GenreList in its column order: genre, description, flag. The flag stays empty
// throughout, so no genre is preselected. A genre name should fit the 25 characters declared for
// the key and for the movie's Genre column.
QVector<DefaultRow> genreRows()
{
    const std::pair<const char *, const char *> genres[] = {
        {"Action", "Action Based"},
        {"Action/Adventure", "Action Adventure"},
        {"Adult", "Erotic/Porn"},
        {"Anime", "Anime"},
        {"Children", "Children"},
        {"Classics", "Classical Movies"},
        {"Comedy", "Comedy"},
        {"Dark Comedy", "Funny with dark overtone"},
        {"Documentary", "Documentary"},
        {"Drama", "Drama"},
        {"Family", "For all the Family"},
        {"Fantasy", "Fantasy"},
        {"Foreign Language", "Foreign Language"},
        {"Gay & Lesbian", "Gay & Lesbian Films/shows"},
        {"Horror", "Thriller with non-human threat"},
        {"Independent", "Independent Films"},
        {"International", "International Films"},
        {"Music", "Music/Concert"},
        {"Musical", "Musical"},
        {"Mystery", "Mystery"},
        {"Religion", "Religious Movie/Show"},
        {"Romance", "Romance"},
        {"Romantic/Comedy", "Romantic Comedy"},
        {"Sci-Fi", "Science Fiction"},
        {"Sci-Fi/Horror", "Science Fiction Horror"},
        {"Sci-Fi/Thriller", "Science Fiction Thriller"},
        {"Special Interest", "Special Interest"},
        {"Sports", "Sports"},
        {"Suspense", "Suspense"},
        {"Television", "Television Shows"},
        {"Thriller", "Anxiety caused by suspense"},
        {"War", "War"},
        {"Western", "Western"},
    };
    QVector<DefaultRow> out;
    for (const auto &[g, d] : genres)
        out.append(DefaultRow{QString::fromLatin1(g), QString::fromLatin1(d), QString()});
    return out;
}

// Assembles one table definition and derives its CREATE statement. The columns to expect start out
// equal to the columns to create; a caller that needs them to differ overwrites Columns
// afterwards, which leaves CreateSQL untouched.
TableDef table(const QString &name, QVector<ColumnDef> createColumns, QVector<DefaultRow> seed = {},
               QVector<ForeignKeyDef> fks = {}, QVector<IndexDef> indexes = {})
{
    TableDef t;
    t.Name = name;
    t.CreateColumns = std::move(createColumns);
    // Taken from the member, as the parameter was moved from on the line before and may be empty
    // by now.
    t.Columns = t.CreateColumns;
    t.ForeignKeys = std::move(fks);
    // Needs CreateColumns and ForeignKeys filled in already, so it comes after both.
    t.CreateSQL = buildCreateSql(name, t.CreateColumns, t.ForeignKeys);
    // Must be read before the next line moves the seed rows away.
    t.HasDefaults = !seed.isEmpty();
    t.DefaultRows = std::move(seed);
    t.Indexes = std::move(indexes);
    return t;
}

// Each entry holds a movie column, the lookup table and that table's key column. The Studio entry
// becomes CONSTRAINT [StudioMatch] FOREIGN KEY ([Studio]) REFERENCES [StudioList] ([StudioName]).
// buildTables() also makes an index from every entry, so adding one here changes both the keys and
// the indexes of the movie table. The column referred to has to be a primary key or unique, or
// SQLite rejects the key when it is enforced.
QVector<ForeignKeyDef> buildLookupMatches()
{
    const char *const m[][3] = {
        {"Studio", "StudioList", "StudioName"},
        {"Genre", "GenreList", "Genre"},
        {"Edition", "EditionList", "Edition"},
        {"Format", "FormatList", "Format"},
        {"Language", "LanguageList", "Language"},
        {"MovieType", "MovieTypeList", "MovieType"},
        {"Owner", "OwnerList", "OwnerName"},
        {"Presentation", "PresentationList", "Presentation"},
        {"Rating", "RatingList", "Rating"},
        {"Region", "EncodingList", "Region"},
        {"Side", "SideList", "Side"},
        {"Layer", "LayerList", "Layer"},
        {"SoundCert", "SoundList", "SoundCert"},
    };
    QVector<ForeignKeyDef> out;
    for (const auto &r : m) {
        const QString col = QString::fromLatin1(r[0]);
        out.append(ForeignKeyDef{col + QStringLiteral("Match"), col, QString::fromLatin1(r[1]), QString::fromLatin1(r[2])});
    }
    return out;
}

// Builds the tables in creation order: lookup lists first, then the tables that refer to them, and
// the movie table before its copy. It runs while the static in CatalogTables() is being
// initialized, so nothing called from here may call CatalogTables() or CatalogTable();
// LookupMatches() has a static of its own and may be used.
QVector<TableDef> buildTables()
{
    QVector<TableDef> t;
    QVector<DefaultRow> regions;
    // Regions 0 to 8, nine rows, the same numbers countryRows() uses. A new region has to be added
    // in both places.
    for (int r = 0; r <= 8; ++r)
        regions.append(DefaultRow{QString::number(r), QString(), QString()});
    t << table(QStringLiteral("EncodingList"), cols({{"Region", "NUMERIC PRIMARY KEY"}}), regions);
    t << table(QStringLiteral("EncodingCountryList"),
               cols({{"Country", "TEXT(50) PRIMARY KEY"}, {"Region", "NUMERIC NOT NULL"}, {"UseDefault", "BIT"}}),
               countryRows(),
               {ForeignKeyDef{QStringLiteral("RegionToCountryMatch"), QStringLiteral("Region"),
                              QStringLiteral("EncodingList"), QStringLiteral("Region")}},
               {IndexDef{QStringLiteral("idxEncodingCountryListRegion"), QStringLiteral("Region")}});
    // The marked entry repeats the default of the movie column: Single here and in mainColumns().
    // The same holds for MovieTypeList, FormatList, EditionList and LanguageList, so change such a
    // default in both places.
    t << table(QStringLiteral("SideList"), listCols("Side", "TEXT(6) PRIMARY KEY"),
               rows({"Single", "Double"}, QStringLiteral("Single")));
    // No entry is marked here, though the movie table's Layer column itself defaults to Single.
    t << table(QStringLiteral("LayerList"), listCols("Layer", "TEXT(6) PRIMARY KEY"), rows({"Single", "Dual"}));
    // A list's key is declared as wide as the movie column that refers to it, here 25 characters,
    // which MGM (Metro-Goldwyn-Mayer) fills exactly. SQLite does not enforce the length, so a
    // longer entry would be stored whole.
    t << table(QStringLiteral("StudioList"), listCols("StudioName", "TEXT(25) PRIMARY KEY"),
               rows({"Anchor Bay", "American Zoetrope", "Artisan", "Ascent Media Group", "BBC",
                     "Buena Vista Pictures", "Columbia", "Disney", "Dreamworks", "Focus Features",
                     "Fox, 20th Century", "Fox Searchlight Pictures", "Hollywood Pictures", "IFC Entertainment",
                     "Image", "Imagine Entertainment", "Liberty Media", "Lions' Gate Films", "Mandalay Pictures",
                     "MGM (Metro-Goldwyn-Mayer)", "Miramax Films", "Morgan Creek Productions", "New Line",
                     "Paramount", "Pixar Animation Studios", "Revolution Studios", "RKO Pictures",
                     "Samuel Goldwyn Films", "Screen Gems", "Strand Releasing", "Touchstone",
                     "Troma Entertainment", "United Artists", "Universal", "Vanguard Films", "Vivendi Universal",
                     "Walt Disney", "Warner Brothers", "Working Title Films", "Zeitgeist Films"}));
    t << table(QStringLiteral("GenreList"),
               cols({{"Genre", "TEXT(25) PRIMARY KEY"}, {"Description", "TEXT(50)"}, {"UseDefault", "BIT"}}),
               genreRows());
    // Here, and in RatingList, the marked entry is the only default: the movie table's own column
    // declares none.
    t << table(QStringLiteral("PresentationList"), listCols("Presentation", "TEXT(30) PRIMARY KEY"),
               rows({"Anamorphic Widescreen", "Anamorphic Widescreen (2.35:1)", "Anamorphic Widescreen (1.85:1)",
                     "Fullscreen", "Imax", "Letterbox", "Pan & Scan", "Pan & Scan (16:9)", "Pan & Scan (4:3)",
                     "Widescreen (2.35:1)", "Widescreen (1.85:1)"},
                    QStringLiteral("Widescreen (1.85:1)")));
    t << table(QStringLiteral("MovieTypeList"), listCols("MovieType", "TEXT(15) PRIMARY KEY"),
               rows({"Movie", "TV Show"}, QStringLiteral("Movie")));
    // Starts without rows, so HasDefaults is false for it.
    t << table(QStringLiteral("OwnerList"), listCols("OwnerName", "TEXT(50) PRIMARY KEY"));
    t << table(QStringLiteral("FormatList"), listCols("Format", "TEXT(8) PRIMARY KEY"),
               rows({"DVD", "VHS"}, QStringLiteral("DVD")));
    t << table(QStringLiteral("EditionList"), listCols("Edition", "TEXT(25) PRIMARY KEY"),
               rows({"Standard", "Collectors"}, QStringLiteral("Standard")));
    t << table(QStringLiteral("LanguageList"), listCols("Language", "TEXT(30) PRIMARY KEY"),
               rows({"Arabic", "Assyrian", "Catalan", "Chinese", "Dutch", "English", "Estonian", "French", "German",
                     "Italian", "Japanese", "Korean", "Portuguese", "Russian", "Spanish"},
                    QStringLiteral("English")));
    t << table(QStringLiteral("RatingList"), listCols("Rating", "TEXT(8) PRIMARY KEY"),
               rows({"G", "PG", "PG-13", "R", "NC-17", "NR", "X", "TVY", "TVY7", "TVG", "TVPG", "TVPG14", "TVMA"},
                    QStringLiteral("R")));
    t << table(QStringLiteral("SoundList"), listCols("SoundCert", "TEXT(25) PRIMARY KEY"),
               rows({"Dolby Digital", "DTS Digital Surround", "Dolby Digital EX", "THX Surround EX",
                     "DTS Extended Surround", "DTS-ES"}));
    // The crew queries in buildQueries() look for Writer, Director, Producer and Executive
    // Producer by these exact words; renaming one here without the query leaves its counts empty.
    t << table(QStringLiteral("PeoplePositionList"), listCols("Position", "TEXT(50) UNIQUE PRIMARY KEY NOT NULL"),
               rows({"Director", "Co-Director", "Assistant Director", "Producer", "Co-Producer", "Assistant Producer",
                     "Executive Producer", "Co-Executive Producer", "Assistant Executive Producer", "Writer",
                     "Teleplay by", "Screenplay by", "Story by"}));

    // The crew columns without LID, which the two people tables declare differently: a
    // self-numbering key in one, a plain number in the other.
    const QVector<ColumnDef> crewExpected =
        cols({{"Name", "TEXT(50)"}, {"Position", "TEXT(50)"}, {"Title", "TEXT(75)"}, {"TID", "NUMERIC"}});
    TableDef people = table(QStringLiteral("PeopleList"),
                            cols({{"LID", "AUTOINCREMENT PRIMARY KEY"}, {"Name", "TEXT(50)"}, {"Position", "TEXT(50)"}, {"Title", "TEXT(75)"}, {"TID", "NUMERIC"}}),
                            {},
                            {ForeignKeyDef{QStringLiteral("PositionToPositionMatch"), QStringLiteral("Position"),
                                           QStringLiteral("PeoplePositionList"), QStringLiteral("Position")}},
                            {IndexDef{QStringLiteral("idxPeopleListTID"), QStringLiteral("TID")},
                             IndexDef{QStringLiteral("idxPeopleListPosition"), QStringLiteral("Position")},
                             IndexDef{QStringLiteral("idxPeopleListName"), QStringLiteral("Name, Position, TID")}});
    // Set after table() has run, so the CREATE statement still contains LID while the expected
    // columns leave it out.
    people.Columns = crewExpected;
    t << people;
    // Has no foreign key, so a row can stay here even when its position is no longer in
    // PeoplePositionList.
    TableDef deletedPeople = table(QStringLiteral("DeletedPeopleList"),
                                   cols({{"LID", "NUMERIC"}, {"Name", "TEXT(50)"}, {"Position", "TEXT(50)"},
                                         {"Title", "TEXT(75)"}, {"TID", "NUMERIC"}}));
    deletedPeople.Columns = crewExpected;
    t << deletedPeople;

    // Status and RunningTime: the start-up counts and the running-time repairs read these
    // indexes instead of every movie.
    // idxVondrelList: the library's list of every movie reads the index alone, in title order.
    QVector<IndexDef> mainIndexes = {IndexDef{QStringLiteral("idxVondrelTitle"), QStringLiteral("Title")},
                                     IndexDef{QStringLiteral("idxVondrelList"), QStringLiteral("Title, Format, Status")},
                                     IndexDef{QStringLiteral("idxVondrelModified"), QStringLiteral("Modified")},
                                     IndexDef{QStringLiteral("idxVondrelStatus"), QStringLiteral("Status")},
                                     IndexDef{QStringLiteral("idxVondrelRunningTime"), QStringLiteral("RunningTime")}};
    // SQLite makes no index for the referring side of a foreign key by itself; without these,
    // changing or deleting a lookup entry would search every movie. Index names are unique within
    // a database, so a lookup column must not also have a single-column index of the same name in
    // the list above.
    for (const ForeignKeyDef &fk : LookupMatches())
        mainIndexes.append(IndexDef{QStringLiteral("idxVondrel") + fk.Column, fk.Column});
    t << table(QStringLiteral("Vondrel"), mainColumns(), {}, LookupMatches(), mainIndexes);

    // The columns are named one by one, so the copying INSERT does not depend on both tables
    // having the same column order.
    QStringList names;
    for (const ColumnDef &c : mainColumns())
        names << QLatin1Char('[') + c.Name + QLatin1Char(']');
    TableDef copy = table(QStringLiteral("VondrelCopy"), copyColumns());
    copy.Columns = copyExpected();
    // Fills the copy from the movie table, so it can run only once both tables exist. A single
    // arg() call replaces both %1 markers, which gives the target and the source the same column
    // list.
    copy.PostCreateSQL = QStringLiteral("INSERT INTO [VondrelCopy] (%1) SELECT %1 FROM [Vondrel] ORDER BY [ID]")
                             .arg(names.join(QStringLiteral(", ")));
    t << copy;
    // Same columns as VondrelCopy but without a filling statement, so it starts empty. Neither has
    // foreign keys, so they can keep values that have since left the lookup lists.
    TableDef deleted = table(QStringLiteral("DeletedMovies"), copyColumns());
    deleted.Columns = copyExpected();
    t << deleted;

    const auto castCols = [] {
        return cols({{"ActorName", "TEXT(50)"}, {"CharacterName", "TEXT(50)"}, {"Title", "TEXT(75)"}, {"ID", "NUMERIC"}});
    };
    // By name: a search of names tests each distinct name once and reads the rows of those
    // found (idxPeopleListName and idxActorCharacterListName hold all that the search reads).
    t << table(QStringLiteral("ActorCharacterList"), castCols(), {}, {},
               {IndexDef{QStringLiteral("idxActorCharacterListID"), QStringLiteral("ID")},
                IndexDef{QStringLiteral("idxActorCharacterListName"), QStringLiteral("ActorName, ID")}});
    t << table(QStringLiteral("DeletedActorCharacterList"), castCols());
    t << table(QStringLiteral("Security"),
               cols({{"LoginID", "TEXT(50) PRIMARY KEY"}, {"Password", "TEXT(128)"}, {"Permissions", "NUMERIC"}}));
    // The two loan tables differ only in the type of Title. As primary key in BorrowedList it
    // allows one row per title, ignoring case, whatever the ID; in BorrowedHistory a title can
    // appear once for each past loan.
    const auto loanCols = [](const char *titleType) {
        return cols({{"ID", "NUMERIC"}, {"Title", titleType}, {"Format", "TEXT(8)"}, {"LoanedTo", "TEXT(50)"},
                     {"ConditionLoaned", "TEXT(50)"}, {"ConditionReturned", "TEXT(50)"}, {"DateOut", "DATE"},
                     {"DateDue", "DATE"}, {"DateReturned", "DATE"}});
    };
    t << table(QStringLiteral("BorrowedList"), loanCols("TEXT(75) PRIMARY KEY"));
    t << table(QStringLiteral("BorrowedHistory"), loanCols("TEXT(75)"));
    return t;
}

// Splits a name at its blanks: with a second blank, last name after it and first name up
// to and including it; otherwise at the first blank.
const char *const kActorLastFirst =
    "SELECT DISTINCT "
    "CASE WHEN p2 > 0 THEN substr(s, p2 + 1) ELSE substr(s, p1 + 1) END COLLATE NOCASE AS LastName, "
    "CASE WHEN p2 > 0 THEN substr(s, 1, p2) ELSE substr(s, 1, p1) END COLLATE NOCASE AS FirstName "
    "FROM (SELECT ActorName AS s, instr(ActorName, ' ') AS p1, "
    "CASE WHEN instr(ActorName, ' ') > 0 AND instr(substr(ActorName, instr(ActorName, ' ') + 1), ' ') > 0 "
    "THEN instr(ActorName, ' ') + instr(substr(ActorName, instr(ActorName, ' ') + 1), ' ') ELSE 0 END AS p2 "
    "FROM ActorCharacterList)";

// The last value of each query is true only for RunningTimes, the one with named placeholders,
// :startTime and :endTime, which need values before it runs. Grouping follows the columns' NOCASE
// collation, so names that differ only in the case of ASCII letters are counted together.
// Count(column) skips nulls, so a group of null names shows up with a count of 0.
QVector<StoredQuery> buildQueries()
{
    // The position is put between the quotes as it stands, without doubling apostrophes, so pass
    // only literals that contain none.
    const auto crew = [](const char *name, const char *position) {
        return StoredQuery{QString::fromLatin1(name),
                           QStringLiteral("SELECT Name, Count(Name) AS theCount FROM PeopleList WHERE [Position]='%1' "
                                          "GROUP BY Name ORDER BY Count(Name)")
                               .arg(QLatin1String(position)),
                           false};
    };
    // ActorLastFirst at work: John Wayne has its only blank at 5, giving Wayne and "John " with
    // the blank kept. Mary Tyler Moore has blanks at 5 and 11, giving Moore and "Mary Tyler ". A
    // name without a blank, such as Cher, becomes the last name whole, with an empty first name.
    return {
        {QStringLiteral("ActorCounts"),
         QStringLiteral("SELECT ActorName, Count(ActorName) AS theCount FROM ActorCharacterList GROUP BY ActorName "
                        "ORDER BY Count(ActorCharacterList.ActorName)"),
         false},
        {QStringLiteral("ActorLastFirst"), QString::fromLatin1(kActorLastFirst), false},
        {QStringLiteral("CharacterCounts"),
         QStringLiteral("SELECT CharacterName, Count(CharacterName) AS theCount FROM ActorCharacterList GROUP BY "
                        "CharacterName ORDER BY Count(CharacterName)"),
         false},
        crew("WriterCounts", "Writer"),
        crew("DirectorCounts", "Director"),
        crew("ProducerCounts", "Producer"),
        crew("ExecProducerCounts", "Executive Producer"),
        {QStringLiteral("RunningTimes"),
         QStringLiteral("SELECT DISTINCT RunningTime, Count(RunningTime) AS theCount FROM Vondrel WHERE RunningTime "
                        "BETWEEN :startTime AND :endTime GROUP BY RunningTime"),
         true},
        {QStringLiteral("YearCounts"),
         QStringLiteral("SELECT DISTINCT YearReleased, COUNT(YearReleased) FROM Vondrel GROUP BY YearReleased ORDER BY "
                        "YearReleased"),
         false},
        {QStringLiteral("StudioCounts"),
         QStringLiteral("SELECT DISTINCT Studio, COUNT(Studio) FROM Vondrel GROUP BY Studio ORDER BY Studio"), false},
    };
}

} // namespace

// Built at the first call; C++ runs the initialization of a local static once, even when several
// threads arrive together. The reference stays valid until the program ends.
const QVector<ForeignKeyDef> &LookupMatches()
{
    static const QVector<ForeignKeyDef> m = buildLookupMatches();
    return m;
}

// The order of the list is the creation order set up in buildTables(), so walk it from the front
// when creating.
const QVector<TableDef> &CatalogTables()
{
    static const QVector<TableDef> t = buildTables();
    return t;
}

// Searches the list from the front, ignoring case as SQLite does for table names. Returns null for
// an unknown name; otherwise the pointer leads into the static list, so the caller must not delete
// it.
const TableDef *CatalogTable(const QString &name)
{
    for (const TableDef &t : CatalogTables())
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QVector<StoredQuery> &StoredQueries()
{
    static const QVector<StoredQuery> q = buildQueries();
    return q;
}

// The declared width of a text column: Vondrel and title give 75, from TEXT(75). The result 0
// stands for an unknown table, an unknown column and a column without a declared width, such as
// the MEMO column Plot, so it must not be read as a limit of no characters.
int TextColumnSize(const QString &tableName, const QString &column)
{
    const TableDef *t = CatalogTable(tableName);
    if (!t)
        return 0;
    // Looks at the columns as created, not the expected ones, which can lack a column or carry
    // another type.
    for (const ColumnDef &c : t->CreateColumns)
        if (c.Name.compare(column, Qt::CaseInsensitive) == 0) {
            const SqlTypeSpec s = ParseDataType(c.DataType);
            return s.base == SqlTypeSpec::Text ? s.size : 0;
        }
    return 0;
}

// Reads a type in two steps: the base type with its optional size at the front, then default and
// constraints in whatever follows. TEXT(6) DEFAULT Single gives base Text, size 6 and default
// Single. A string that starts with none of the known types returns the spec as it was
// constructed, and its default and constraints are not read.
SqlTypeSpec ParseDataType(const QString &dataType)
{
    SqlTypeSpec s;
    // Group 1 is the type word, group 2 the whole parenthesis, group 3 its first number:
    // NUMERIC(8,2) gives NUMERIC, (8,2) and 8.
    static const QRegularExpression head(
        QStringLiteral("^\\s*(TEXT|MEMO|NUMERIC|BIT|DATE|AUTOINCREMENT)\\s*(\\(\\s*(\\d+)\\s*(,\\s*\\d+\\s*)?\\))?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(dataType);
    if (!m.hasMatch())
        return s;
    const QString base = m.captured(1).toUpper();
    if (base == QLatin1String("TEXT"))
        s.base = SqlTypeSpec::Text;
    else if (base == QLatin1String("MEMO"))
        s.base = SqlTypeSpec::Memo;
    else if (base == QLatin1String("NUMERIC"))
        s.base = SqlTypeSpec::Numeric;
    else if (base == QLatin1String("BIT"))
        s.base = SqlTypeSpec::Bit;
    else if (base == QLatin1String("DATE"))
        s.base = SqlTypeSpec::Date;
    else
        s.base = SqlTypeSpec::AutoNumber;
    if (s.base == SqlTypeSpec::Text)
        s.size = m.captured(3).toInt();
    // The parentheses stay in, because SqlColumnType appends this text directly to NUMERIC.
    // Without a parenthesis the precision is left alone.
    if (s.base == SqlTypeSpec::Numeric && !m.captured(2).isEmpty())
        s.precision = m.captured(2).remove(QLatin1Char(' '));
    // Also catches TEXT(0) and a size too large for an int, for which toInt() returns 0. It has to
    // come after the size is read.
    if (s.base == SqlTypeSpec::Text && s.size <= 0)
        s.base = SqlTypeSpec::Memo;  // TEXT without a size is a long text

    const QString rest = dataType.mid(m.capturedEnd()).trimmed();
    // The quoted form is tried first, so a quoted default may contain blanks and doubled
    // apostrophes; an unquoted one ends at the next blank.
    static const QRegularExpression def(QStringLiteral("\\bDEFAULT\\s+('(?:[^']|'')*'|\\S+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch d = def.match(rest);
    if (d.hasMatch()) {
        // Kept apart from the value, so that an empty default can be told from no default at all.
        s.hasDefault = true;
        QString v = d.captured(1);
        // Takes off the outer quotes and undoes the doubling, since quoteText() adds both again on
        // output. The length test keeps a single apostrophe from counting as opening and closing
        // quote at once.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
            v = v.mid(1, v.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        s.defaultValue = v;
    }
    // The words may come in any order and in any case, but with exactly one blank inside NOT NULL
    // and PRIMARY KEY. The default's text is searched along with the rest, so it must not contain
    // these words.
    const QString upper = rest.toUpper();
    s.notNull = upper.contains(QLatin1String("NOT NULL"));
    s.unique = upper.contains(QLatin1String("UNIQUE"));
    s.primaryKey = upper.contains(QLatin1String("PRIMARY KEY"));
    return s;
}

// Writes the declaration in the order type, collation, default, UNIQUE, PRIMARY KEY, NOT NULL.
// Yes/no and self-numbering columns return early with a fixed form and ignore the remaining flags.
QString SqlColumnType(const SqlTypeSpec &s)
{
    QString out;
    bool notNull = s.notNull;
    switch (s.base) {
    case SqlTypeSpec::Text:
        // NOCASE makes comparisons, keys and indexes on the column ignore case, but only for the
        // letters A to Z; accented letters still differ.
        out = QStringLiteral("TEXT(%1) COLLATE NOCASE").arg(s.size);
        break;
    case SqlTypeSpec::Memo:
        out = QStringLiteral("TEXT COLLATE NOCASE");
        break;
    case SqlTypeSpec::Numeric:
        out = QStringLiteral("NUMERIC") + s.precision;
        break;
    case SqlTypeSpec::Bit:
        // Yes/no: -1 True, 0 False, never empty.
        return QStringLiteral("INTEGER NOT NULL DEFAULT %1")
            .arg(s.hasDefault ? s.defaultValue.toInt() : 0);
    case SqlTypeSpec::Date:
        // SQLite has no date type and gives this name numeric affinity; a text such as 2003-05-01
        // does not look like a number and is stored as text.
        out = QStringLiteral("DATE");
        break;
    case SqlTypeSpec::AutoNumber:
        // SQLite accepts AUTOINCREMENT only after exactly INTEGER PRIMARY KEY, and with it does
        // not hand out the numbers of deleted rows again. Returning here also keeps the PRIMARY
        // KEY that LID's type string repeats from being written twice.
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case SqlTypeSpec::Unknown:
        out = QStringLiteral("TEXT COLLATE NOCASE");
        break;
    }
    if (s.hasDefault) {
        // Only a number in a NUMERIC column goes out bare: NUMERIC DEFAULT 1 gives DEFAULT 1,
        // while a 1 in a text column becomes '1'.
        bool numeric = false;
        s.defaultValue.toDouble(&numeric);
        out += QStringLiteral(" DEFAULT ") + (s.base == SqlTypeSpec::Numeric && numeric ? s.defaultValue : quoteText(s.defaultValue));
    }
    if (s.unique)
        out += QStringLiteral(" UNIQUE");
    // For historical reasons SQLite allows nulls in a primary key that is not an INTEGER one, so
    // NOT NULL has to be spelled out. Going through the local flag writes it once even if the type
    // string already had it, as for PeoplePositionList.
    if (s.primaryKey) {
        out += QStringLiteral(" PRIMARY KEY");
        notNull = true;  // a key never holds an empty value
    }
    if (notNull)
        out += QStringLiteral(" NOT NULL");
    return out;
}

// The form buildCreateSql() uses for each column: TEXT(25) PRIMARY KEY comes out as TEXT(25)
// COLLATE NOCASE PRIMARY KEY NOT NULL.
QString SqlColumnType(const QString &dataType)
{
    return SqlColumnType(ParseDataType(dataType));
}
