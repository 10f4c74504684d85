// The list editor's change set written in one transaction, and the uses of an entry.
#include "catalog/ListChanges.h"
#include "catalog/LookupLists.h"
#include "catalog/MovieStore.h"
#include "tests/catalog/CatalogFixture.h"

using namespace catalog;
using Kind = ListChange::Kind;

namespace {

// The meaning of detail depends on the list: a description for a genre, a region number for a
// country. SetDefault uses only the flag, so its detail may stay empty.
ListChange change(Kind kind, const char *table, const QString &key, const QString &detail = QString(), bool on = false)
{
    return ListChange{kind, QString::fromLatin1(table), key, detail, on};
}

class ListChangesTest : public CatalogTest {
protected:
    // "key|detail|flag" rows of a list as a second connection reads them.
    QStringList list(const char *table)
    {
        const Outcome<QVector<LookupEntry>> r = ReadLookupList(mdb(), QString::fromLatin1(table));
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        // A NULL detail and an empty one look the same in these rows, so a test that must tell
        // them apart asks the table by SQL.
        QStringList out;
        for (const LookupEntry &e : r.value)
            out << e.Value + QLatin1Char('|') + e.Detail + QLatin1Char('|') + (e.IsDefault ? "T" : "F");
        return out;
    }
    // Every list the editor keeps, to see that a refused set changed nothing.
    QStringList everything()
    {
        QStringList out;
        for (const char *t : {"EditionList", "EncodingCountryList", "FormatList", "GenreList", "LanguageList", "LayerList",
                              "MovieTypeList", "OwnerList", "PresentationList", "RatingList", "SoundList", "StudioList"})
            out << list(t);
        return out;
    }
};

} // namespace

TEST_F(ListChangesTest, EveryKindOfChangeIsWrittenInOrder)
{
    // The NULL description is there for the SetDefault below, which must not turn it into an empty
    // text.
    run(QStringLiteral("INSERT INTO GenreList (Genre, Description, UseDefault) VALUES ('Noir', NULL, 0)"));
    // Later changes build on earlier ones: Atlantis is added with region 8 and then updated to 2,
    // and Brief is removed right after it was added. Each step must see what the set has written
    // so far. "drama" and "universal" find their entries in spite of the small letters.
    const QVector<ListChange> set = {
        change(Kind::Add, "GenreList", QStringLiteral("Giallo"), QStringLiteral("Italian thriller"), true),
        change(Kind::Update, "GenreList", QStringLiteral("drama"), QStringLiteral("Serious stuff"), false),
        change(Kind::SetDefault, "GenreList", QStringLiteral("Noir"), QString(), false),
        change(Kind::Add, "EncodingCountryList", QStringLiteral("Atlantis"), QStringLiteral("8")),
        change(Kind::SetDefault, "EncodingCountryList", QStringLiteral("United States"), QString(), false),
        change(Kind::Update, "EncodingCountryList", QStringLiteral("Atlantis"), QStringLiteral("2"), true),
        change(Kind::Add, "StudioList", QStringLiteral("O'Hara & Sons"), QString(), true),
        change(Kind::Remove, "StudioList", QStringLiteral("universal")),
        // Added and removed before it was ever written.
        change(Kind::Add, "OwnerList", QStringLiteral("Brief")),
        change(Kind::Remove, "OwnerList", QStringLiteral("Brief")),
        change(Kind::Add, "OwnerList", QStringLiteral("Zoë")),
    };
    EXPECT_EQ(WriteListChanges(mdb(), set).error, QString());

    const QStringList genres = list("GenreList");
    EXPECT_TRUE(genres.contains(QStringLiteral("Giallo|Italian thriller|T")));
    EXPECT_TRUE(genres.contains(QStringLiteral("Drama|Serious stuff|F")));  // the key keeps its letters
    EXPECT_TRUE(genres.contains(QStringLiteral("Noir||F")));
    // A flag change leaves the description alone, Null included.
    EXPECT_EQ(value(QStringLiteral("SELECT Description IS NULL FROM GenreList WHERE Genre = 'Noir'")).toInt(), 1);
    const QStringList countries = list("EncodingCountryList");
    EXPECT_TRUE(countries.contains(QStringLiteral("Atlantis|2|T")));
    // Region 1 is still there although the SetDefault change carried an empty detail.
    EXPECT_TRUE(countries.contains(QStringLiteral("United States|1|F")));
    const QStringList studios = list("StudioList");
    EXPECT_TRUE(studios.contains(QStringLiteral("O'Hara & Sons||T")));
    EXPECT_FALSE(studios.contains(QStringLiteral("Universal||F")));
    // A removal matches the whole key: "universal" takes Universal away and leaves this longer
    // name alone.
    EXPECT_TRUE(studios.contains(QStringLiteral("Vivendi Universal||F")));
    EXPECT_EQ(list("OwnerList"), (QStringList{"Me||T", "O'Brien||F", "Zoë||F", "Дмитрий 李||F"}));
    // An empty set is no error.
    EXPECT_EQ(WriteListChanges(mdb(), {}).error, QString());
}

TEST_F(ListChangesTest, ARefusedChangeLeavesTheCatalogueAsItWas)
{
    // The movie puts O'Brien and Drama in use, which the two removals of used entries below rely
    // on.
    MovieRecord m;
    m.Title = QStringLiteral("Used");
    m.Owner = QStringLiteral("O'Brien");
    m.Genre = QStringLiteral("Drama");
    ASSERT_TRUE(StoreMovie(mdb(), m).ok());
    const QStringList before = everything();
    const ListChange good = change(Kind::Add, "StudioList", QStringLiteral("Fine Films"));

    struct Case {
        const char *why;
        ListChange bad;
        // Places count from 0: the set is good, bad, good, so the bad change stands at 1.
        int failedAt = 1;  // the bad change's place; -1 when the set is refused before any
    };
    // The first eleven fail when their own change is reached; "Blu-ray Disc", for example, has 12
    // characters where 8 are allowed. The last two name a table that is not one of the lists,
    // which refuses the whole set before the first change, hence -1.
    const Case cases[] = {
        {"duplicate in other letters", change(Kind::Add, "GenreList", QStringLiteral("DRAMA"))},
        {"key too long", change(Kind::Add, "FormatList", QStringLiteral("Blu-ray Disc"))},
        {"description too long", change(Kind::Add, "GenreList", QStringLiteral("Long"), QString(51, QLatin1Char('x')))},
        {"region not listed", change(Kind::Add, "EncodingCountryList", QStringLiteral("Mars"), QStringLiteral("9"))},
        {"region not a number", change(Kind::Add, "EncodingCountryList", QStringLiteral("Mars"), QStringLiteral("x"))},
        {"blank key", change(Kind::Add, "OwnerList", QStringLiteral("   "))},
        {"update of a missing entry", change(Kind::Update, "GenreList", QStringLiteral("Nope"), QString(), true)},
        {"flag of a missing entry", change(Kind::SetDefault, "RatingList", QStringLiteral("Nope"), QString(), true)},
        {"removal of a missing entry", change(Kind::Remove, "RatingList", QStringLiteral("Nope"))},
        {"removal of a used owner", change(Kind::Remove, "OwnerList", QStringLiteral("o'brien"))},
        {"removal of a used genre", change(Kind::Remove, "GenreList", QStringLiteral("Drama"))},
        {"not a list", change(Kind::Add, "Security", QStringLiteral("x")), -1},
        {"injected name", change(Kind::Remove, "StudioList]; DROP TABLE [Vondrel", QStringLiteral("x")), -1},
    };
    for (const Case &c : cases) {
        // 99 is no possible place, so a value left unset would show.
        int failedAt = 99;
        // The good change in front is valid by itself and would be written, so the comparison with
        // everything() below proves that it is rolled back.
        const QString error = WriteListChanges(mdb(), {good, c.bad, good}, &failedAt).error;
        EXPECT_FALSE(error.isEmpty()) << c.why;
        EXPECT_EQ(failedAt, c.failedAt) << c.why;
        EXPECT_EQ(everything(), before) << c.why;
    }
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 1);
    // A refused value is named as it was typed, even one that holds placeholder signs.
    EXPECT_TRUE(WriteListChanges(mdb(), {change(Kind::Add, "FormatList", QStringLiteral("%2%1 Disc"))}).error
                    .contains(QStringLiteral("\"%2%1 Disc\" is longer than 8 characters.")));

    // A set that would leave no owner writes nothing; one that adds another owner goes through.
    run(QStringLiteral("DELETE FROM Vondrel"));
    // With the movies gone no owner is in use any more. Otherwise the removal of O'Brien would be
    // refused for its use, and the rule about the last owner would not be reached.
    const QStringList owners = table(QStringLiteral("SELECT OwnerName FROM OwnerList ORDER BY OwnerName"));
    QVector<ListChange> emptying;
    for (const QString &o : owners)
        emptying << change(Kind::Remove, "OwnerList", o);
    int failedAt = 99;
    EXPECT_TRUE(WriteListChanges(mdb(), QVector<ListChange>{good} + emptying, &failedAt).error.contains(NoOwnerLeftText()));
    // No single change is at fault here, the set as a whole is, so no place is given.
    EXPECT_EQ(failedAt, -1);
    EXPECT_EQ(table(QStringLiteral("SELECT OwnerName FROM OwnerList ORDER BY OwnerName")), owners);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM StudioList WHERE StudioName = 'Fine Films'")).toInt(), 0);
    // The removals come before the addition, so for a moment the list has no owner. The rule
    // therefore has to judge the state after the whole set and not after each change.
    EXPECT_EQ(WriteListChanges(mdb(), emptying + QVector<ListChange>{change(Kind::Add, "OwnerList", QStringLiteral("New"))}).error,
              QString());
    EXPECT_EQ(table(QStringLiteral("SELECT OwnerName FROM OwnerList")), QStringList{"New"});
    // The folder does not exist, so the catalogue cannot be opened, and that too has to come back
    // as an error text.
    EXPECT_FALSE(WriteListChanges(path(QStringLiteral("nowhere/Vondrel.mdb")), {good}).error.isEmpty());
}

TEST_F(ListChangesTest, UsesAreCountedWithoutRegardToCase)
{
    for (int i = 0; i < 2; ++i) {
        MovieRecord m;
        m.Title = QStringLiteral("Movie %1").arg(i);
        m.Owner = QStringLiteral("Дмитрий 李");
        m.Studio = QStringLiteral("Lions' Gate Films");
        ASSERT_TRUE(StoreMovie(mdb(), m).ok());
    }
    struct Case {
        const char *table, *key;
        qint64 uses;
    };
    // The studio is asked for in small letters and still gives both movies. An entry without uses
    // gives 0 and no error.
    const Case cases[] = {
        {"OwnerList", "Дмитрий 李", 2}, {"StudioList", "lions' gate films", 2}, {"StudioList", "Universal", 0},
        {"OwnerList", "Me", 0},         {"EncodingCountryList", "Canada", 0},
    };
    for (const Case &c : cases) {
        const Outcome<qint64> r = CountEntryUses(mdb(), QString::fromLatin1(c.table), QString::fromUtf8(c.key));
        EXPECT_TRUE(r.ok()) << c.table << " " << r.error.toStdString();
        EXPECT_EQ(r.value, c.uses) << c.table << " " << c.key;
    }
    // Vondrel is a real table but not a lookup list, so the answer must be an error; a count of 0
    // would read as an unused entry.
    EXPECT_FALSE(CountEntryUses(mdb(), QStringLiteral("Vondrel"), QStringLiteral("x")).ok());
}
