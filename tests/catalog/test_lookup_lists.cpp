// Reading and adding to the lookup lists on a real catalogue.
#include "catalog/LookupLists.h"
#include "catalog/Schema.h"
#include "tests/catalog/CatalogFixture.h"

using namespace catalog;

// Checks reading the lookup lists, adding to them, and which table names are accepted at all.
// Successful reads go through read(), and values() and defaults() reduce the entries to the texts
// a test compares; calls that should fail use ReadLookupList() and AddLookupEntry() directly to
// see the error. The expected lists rest on rows the catalogue holds from the start, such as DVD
// and VHS, so a change to those rows changes the results here.
class LookupListTest : public CatalogTest {
protected:
    // Uses EXPECT because the fatal ASSERT macros need a function that returns void. After a
    // failed read the test therefore goes on with whatever entries came back, and the message
    // names the table.
    QVector<LookupEntry> read(const QString &table)
    {
        const Outcome<QVector<LookupEntry>> r = ReadLookupList(mdb(), table);
        EXPECT_TRUE(r.ok()) << table.toStdString() << ": " << r.error.toStdString();
        return r.value;
    }
    static QStringList values(const QVector<LookupEntry> &entries)
    {
        QStringList out;
        for (const LookupEntry &e : entries)
            out << e.Value;
        return out;
    }
    static QStringList defaults(const QVector<LookupEntry> &entries)
    {
        QStringList out;
        for (const LookupEntry &e : entries)
            if (e.IsDefault)
                out << e.Value;
        return out;
    }
};

TEST_F(LookupListTest, EntriesInKeyOrderWithTheirDefaultFlag)
{
    EXPECT_EQ(values(read(QStringLiteral("FormatList"))), (QStringList{"DVD", "VHS"}));
    EXPECT_EQ(defaults(read(QStringLiteral("FormatList"))), QStringList{"DVD"});
    EXPECT_EQ(values(read(QStringLiteral("OwnerList"))), (QStringList{"Me", "O'Brien", "Дмитрий 李"}));
    EXPECT_EQ(defaults(read(QStringLiteral("OwnerList"))), QStringList{"Me"});
    EXPECT_EQ(values(read(QStringLiteral("RatingList"))).first(), QStringLiteral("G"));
    EXPECT_EQ(defaults(read(QStringLiteral("RatingList"))), QStringList{"R"});

    // Sorted without regard to case; several defaults are all reported.
    run(QStringLiteral("INSERT INTO StudioList (StudioName, UseDefault) VALUES ('aardvark films', -1)"));
    // -1 stands for true in this column. Together with the row inserted above, the list now has
    // two defaults, and neither may hide the other.
    run(QStringLiteral("UPDATE StudioList SET UseDefault = -1 WHERE StudioName = 'Universal'"));
    const QVector<LookupEntry> studios = read(QStringLiteral("StudioList"));
    // In plain byte order a lower-case "a" would come after every capital, putting this entry
    // behind "American Zoetrope" and the rest.
    EXPECT_EQ(studios.first().Value, QStringLiteral("aardvark films"));
    EXPECT_EQ(studios.at(1).Value, QStringLiteral("American Zoetrope"));
    EXPECT_EQ(defaults(studios), (QStringList{"aardvark films", "Universal"}));
    EXPECT_TRUE(values(studios).contains(QStringLiteral("Lions' Gate Films")));

    // The genre list carries its description; no genre is a default.
    const QVector<LookupEntry> genres = read(QStringLiteral("GenreList"));
    EXPECT_EQ(genres.first(), (LookupEntry{QStringLiteral("Action"), QStringLiteral("Action Based"), false}));
    EXPECT_TRUE(defaults(genres).isEmpty());

    // Countries by region, then name, with their region.
    const QVector<LookupEntry> countries = read(QStringLiteral("EncodingCountryList"));
    // By name alone "American Samoa" would precede "None"; region 0 before region 1 puts "None"
    // first.
    EXPECT_EQ(countries.first(), (LookupEntry{QStringLiteral("None"), QStringLiteral("0"), false}));
    EXPECT_EQ(countries.at(1), (LookupEntry{QStringLiteral("American Samoa"), QStringLiteral("1"), false}));
    EXPECT_EQ(countries.last().Detail, QStringLiteral("8"));
    EXPECT_EQ(defaults(countries), QStringList{"United States"});

    // Lists without a flag.
    EXPECT_EQ(values(read(QStringLiteral("EncodingList"))), (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
    // A table without a default column still reads, with IsDefault false on each entry.
    EXPECT_TRUE(defaults(read(QStringLiteral("EncodingList"))).isEmpty());
}

TEST_F(LookupListTest, EveryListOfTheSchemaReadsAndNoOtherTable)
{
    for (const QString &t : LookupListTables()) {
        EXPECT_NE(CatalogTable(t), nullptr) << t.toStdString();
        if (t != QLatin1String("OwnerList")) {
            EXPECT_FALSE(read(t).isEmpty()) << t.toStdString();
        }
    }
    // Vondrel and Security show that being a table of the catalogue is not enough. The third name
    // would close a bracketed identifier and append a second statement, so a name has to be
    // refused before it becomes part of any SQL.
    for (const char *t : {"Vondrel", "Security", "StudioList]; DROP TABLE [Vondrel", "NoSuchList", ""}) {
        const Outcome<QVector<LookupEntry>> r = ReadLookupList(mdb(), QString::fromUtf8(t));
        EXPECT_FALSE(r.ok()) << t;
        EXPECT_TRUE(r.value.isEmpty()) << t;
        EXPECT_FALSE(AddLookupEntry(mdb(), QString::fromUtf8(t), QStringLiteral("x")).error.isEmpty()) << t;
    }
    // Vondrel is still there after the refused names, so the DROP TABLE in one of them was not
    // run.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Vondrel'")), 1);
    EXPECT_FALSE(ReadLookupList(path(QStringLiteral("nowhere/Vondrel.mdb")), QStringLiteral("FormatList")).ok());
}

TEST_F(LookupListTest, AddedEntriesAreNoDefaultAndDuplicatesOrLongValuesAreRefused)
{
    EXPECT_TRUE(AddLookupEntry(mdb(), QStringLiteral("StudioList"), QStringLiteral("Studio Ünïcode's")).error.isEmpty());
    EXPECT_TRUE(AddLookupEntry(mdb(), QStringLiteral("GenreList"), QStringLiteral("Noir")).error.isEmpty());
    const QVector<LookupEntry> studios = read(QStringLiteral("StudioList"));
    // Only the value is supplied when adding, so the detail is empty and the default flag off; the
    // same holds for a genre, which has a description column.
    EXPECT_TRUE(studios.contains(LookupEntry{QStringLiteral("Studio Ünïcode's"), QString(), false}));
    EXPECT_TRUE(read(QStringLiteral("GenreList")).contains(LookupEntry{QStringLiteral("Noir"), QString(), false}));

    EXPECT_FALSE(AddLookupEntry(mdb(), QStringLiteral("StudioList"), QStringLiteral("universal")).error.isEmpty());  // keys ignore case
    EXPECT_EQ(AddLookupEntry(mdb(), QStringLiteral("FormatList"), QStringLiteral("Blu-ray Disc")).error,  // over 8
              QStringLiteral("adding to FormatList: \"Blu-ray Disc\" is longer than 8 characters."));
    // Nine characters, one over the limit. The value looks like QString::arg() place markers,
    // which a later arg() call would replace, so the message must show it untouched.
    EXPECT_EQ(AddLookupEntry(mdb(), QStringLiteral("FormatList"), QStringLiteral("%2%1 Disc")).error,
              QStringLiteral("adding to FormatList: \"%2%1 Disc\" is longer than 8 characters."));
    EXPECT_TRUE(AddLookupEntry(mdb(), QStringLiteral("FormatList"), QStringLiteral("Blu-ray")).error.isEmpty());
    // Only "Blu-ray", with seven characters, was added; the refused values left no row.
    EXPECT_EQ(values(read(QStringLiteral("FormatList"))), (QStringList{"Blu-ray", "DVD", "VHS"}));
}
