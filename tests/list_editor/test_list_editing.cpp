// Editing the lists: add, update, duplicates, defaults, removal, the buttons while typing,
// Enter and Esc, label clicks and column widths.
#include "tests/list_editor/ListEditorFixture.h"

#include "catalog/MovieStore.h"
#include "core/TextRoutines.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QDir>
#include <QTest>

using namespace listtest;
using platform::MsgAnswer;

// Drives the list window through its controls and compares the rows shown, the messages asked and
// the rows stored in the catalogue. Rows are texts joined by '|': the name first, the default flag
// last, and a description or region number between them in the lists that have one. An edit stays
// in the window's pending set until Apply or OK commits it, so a test looks at the shown rows
// first and at the stored ones after the click. An answer has to be queued before the click that
// asks for it, and clearing the answers starts a new count of questions.
TEST_F(ListEditorTest, LoadsEveryListWithItsCaptionsAndLimits)
{
    addOwner();
    frmEditListings *f = open();
    ASSERT_NE(f, nullptr);
    // A catalogue without owners makes the window ask for one on opening, so no question here also
    // shows that the owner was there before the load.
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Edit Lookup Lists"));
    EXPECT_EQ(f->DefaultItem(), QStringLiteral("Editions"));
    QStringList texts;
    for (int i = 0; i < categoryList(f)->count(); ++i)
        texts << categoryList(f)->item(i)->text();
    // The order counts as well as the texts: other tests use a Cat value as the row in this list,
    // so a caption moved here without the enum would send them to the wrong category.
    EXPECT_EQ(texts, (QStringList{"Editions", "Encoding", "Format", "Genres", "Languages", "Layers", "Movie Types", "Owners",
                                  "Presentations", "Ratings", "Sounds", "Studios"}));
    EXPECT_EQ(shown(f, Format), stored("FormatList"));
    EXPECT_EQ(shown(f, Genres).first(), QStringLiteral("Action|Action Based|False"));
    EXPECT_EQ(shown(f, Encoding).first(), QStringLiteral("None|0|False"));
    EXPECT_EQ(regionBox(f)->count(), 9);
    EXPECT_EQ(regionBox(f)->currentText(), QStringLiteral("0"));
    EXPECT_EQ(shown(f, Studios).size(), 40);
    // Every box has its column's length.
    const std::pair<Cat, int> lengths[] = {{Layers, 6}, {Encoding, 50}, {Owners, 50}, {Format, 8}, {Ratings, 8},
                                           {MovieTypes, 15}, {Studios, 25}, {Presentations, 30}};
    for (const auto &[c, n] : lengths)
        EXPECT_EQ(category(f, c).txt->maxLength(), n) << c;
    EXPECT_EQ(descriptionBox(f)->maxLength(), 50);
    // With nothing typed and no entry selected all three buttons are off; ButtonsFollowTheTyping
    // shows what turns each of them on.
    for (Cat c : {Editions, Studios, Genres}) {
        EXPECT_EQ(category(f, c).cmdAdd->text(), QStringLiteral("&Add"));
        EXPECT_FALSE(category(f, c).cmdAdd->isEnabled());
        EXPECT_FALSE(category(f, c).cmdEdit->isEnabled());
        EXPECT_FALSE(category(f, c).cmdRemove->isEnabled());
    }
    EXPECT_FALSE(applyButton(f)->isEnabled());
    // OK is the default only while neither Add nor Apply has a claim to it.
    EXPECT_EQ(f->defaultButton(), okButton(f));
    // findChild compares object names exactly, so the lower-case t in this one is part of the
    // check.
    EXPECT_NE(f->findChild<QCheckBox *>(QStringLiteral("chkDefaultMovietypes")), nullptr);
    // Every control a user types in or chooses from is named.
    for (QWidget *w : f->findChildren<QWidget *>()) {
        if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) && !qobject_cast<QAbstractItemView *>(w))
            continue;
        // QHeaderView is itself a QAbstractItemView, so the headers of the lists get past the test
        // above and are dropped here.
        if (qobject_cast<QHeaderView *>(w) || w->objectName().isEmpty())
            continue;
        // Either way of naming is enough: an accessible name of the control's own, or a label that
        // has the control as its buddy.
        bool labelled = !w->accessibleName().isEmpty();
        for (QLabel *l : f->findChildren<QLabel *>())
            labelled = labelled || l->buddy() == w;
        EXPECT_TRUE(labelled) << w->objectName().toStdString();
    }
}

// Runs a table of adds and updates against one window that is never reloaded, so each step starts
// from the rows the earlier ones left and the order of the table matters. The fifth step collides
// with the Giallo added by the third, and the seventh takes the default flag from the Drama that
// got it in the fourth. Apply is clicked once, after the whole table.
TEST_F(ListEditorTest, AddUpdateDuplicateAndDefaultRules)
{
    addOwner();
    frmEditListings *f = open();
    ASSERT_NE(f, nullptr);

    struct Step {
        const char *what;
        Cat cat;
        // Null means a plain add, with no entry remembered for an update.
        const char *editFirst;  // Edit this entry before typing
        const char *text;
        // The description for Genres, the region number for Encoding, and empty for Ratings, which
        // has neither.
        const char *detail;
        bool isDefault;
        bool refused;             // "Item already exists!"
        const char *wantCaption;  // the Add button's caption afterwards
        QStringList wantRows;     // rows of the list that must be shown
        // Mostly the typed spelling of a name: its absence shows that the list kept the entry's
        // own letters.
        QStringList goneRows;     // rows that must not be shown
    };
    // With an entry loaded by Edit, the text decides what Add does. The same name in other letters
    // changes that entry and keeps its spelling: COMEDY over Comedy leaves "Comedy|Laughs|True".
    // The name of another entry is refused. A new name adds a row and leaves the edited one alone.
    // In the last two cases the entry stays remembered, so the caption is still "&Update".
    const Step steps[] = {
        {"duplicate in capitals", Genres, nullptr, "DRAMA", "", false, true, "&Add", {"Drama|Drama|False"}, {"DRAMA||False"}},
        {"duplicate with blanks", Genres, nullptr, "  drama ", "", false, true, "&Add", {}, {"drama||False"}},
        {"new genre", Genres, nullptr, "Giallo", "Italian thriller", false, false, "&Add", {"Giallo|Italian thriller|False"}, {}},
        {"update the remembered entry", Genres, "Drama", "Drama", "Serious", true, false, "&Add", {"Drama|Serious|True"}, {}},
        {"update to another entry's text", Genres, "Comedy", "giallo", "x", false, true, "&Update",
         {"Comedy|Comedy|False", "Giallo|Italian thriller|False"}, {}},
        {"update to a new text adds", Genres, "Comedy", "Slapstick", "Pies", false, false, "&Update",
         {"Comedy|Comedy|False", "Slapstick|Pies|False"}, {}},
        {"update in other letters keeps the key", Genres, "Comedy", "COMEDY", "Laughs", true, false, "&Add",
         {"Comedy|Laughs|True", "Drama|Serious|False"}, {"COMEDY|Laughs|True"}},
        {"new default rating", Ratings, nullptr, "PG-15", "", true, false, "&Add", {"PG-15|True", "R|False"}, {}},
        {"non-default keeps the default", Ratings, nullptr, "U", "", false, false, "&Add", {"PG-15|True", "U|False"}, {}},
        {"default updated to no default", Ratings, "PG-15", "PG-15", "", false, false, "&Add", {"PG-15|False"}, {}},
        {"new country takes the region", Encoding, nullptr, "Atlantis", "5", false, false, "&Add", {"Atlantis|5|False"}, {}},
        {"country made default", Encoding, "Canada", "Canada", "2", true, false, "&Add",
         {"Canada|2|True", "United States|1|False"}, {}},
    };
    for (const Step &s : steps) {
        answers->clear();
        // Only the category on show has an enabled frame, as CategoriesLabelsFocusAndColumns
        // checks, so the step's category is brought up before its controls are used.
        f->setDefaultItem(categoryList(f)->item(s.cat)->text());
        if (s.editFirst) {
            edit(f, s.cat, QString::fromUtf8(s.editFirst));
            EXPECT_EQ(category(f, s.cat).cmdAdd->text(), QStringLiteral("&Update")) << s.what;
            EXPECT_EQ(category(f, s.cat).txt->text(), QString::fromUtf8(s.editFirst)) << s.what;
        }
        // Taken after Edit and before Add, so the comparisons below measure the Add alone.
        const QStringList before = shown(f, s.cat);
        add(f, s.cat, QString::fromUtf8(s.text), s.isDefault, QString::fromUtf8(s.detail));
        const QStringList rows = shown(f, s.cat);
        if (s.refused) {
            EXPECT_EQ(questions(), QStringList{"Item already exists!"}) << s.what;
            EXPECT_EQ(answers->asked().front().title, QStringLiteral("Vondrel - Already Exists"));
            EXPECT_EQ(rows, before) << s.what;
            // A refused text stays in the box exactly as typed, blanks included: "  drama " is
            // compared without trimming, although the duplicate check ignored those blanks.
            EXPECT_EQ(category(f, s.cat).txt->text(), QString::fromUtf8(s.text)) << s.what;  // left as it was
        } else {
            EXPECT_TRUE(questions().isEmpty()) << s.what;
            EXPECT_TRUE(category(f, s.cat).txt->text().isEmpty()) << s.what;
            EXPECT_FALSE(category(f, s.cat).chkDefault->isChecked()) << s.what;
            // An update of the remembered entry leaves the number of rows as it was, any other
            // accepted step adds one. Comedy to COMEDY compares equal without case, so the
            // difference is 0; Comedy to Slapstick gives 1, and so does a plain add, where
            // editFirst is null.
            EXPECT_EQ(rows.size(), before.size() + (s.editFirst && QString::fromUtf8(s.text).compare(QString::fromUtf8(s.editFirst), Qt::CaseInsensitive) == 0 ? 0 : 1))
                << s.what;
        }
        EXPECT_EQ(category(f, s.cat).cmdAdd->text(), QString::fromUtf8(s.wantCaption)) << s.what;
        for (const QString &r : s.wantRows)
            EXPECT_TRUE(rows.contains(r)) << s.what << ": " << r.toStdString() << " in " << rows.join(", ").toStdString();
        for (const QString &r : s.goneRows)
            EXPECT_FALSE(rows.contains(r)) << s.what << ": " << r.toStdString();
        // One default at most in every list.
        EXPECT_LE(rows.filter(QRegularExpression(QStringLiteral("\\|True$"))).size(), 1) << s.what;
    }
    EXPECT_TRUE(f->listsChanged());
    EXPECT_FALSE(f->pendingChanges().isEmpty());
    // Nothing reached the catalogue yet; Apply writes what the lists show.
    EXPECT_FALSE(stored("GenreList").contains(QStringLiteral("Giallo|Italian thriller|False")));
    applyButton(f)->click();
    EXPECT_TRUE(questions().isEmpty() || questions() == QStringList{"Item already exists!"});
    // Both sides are sorted without case, so this compares the content of list and table and not
    // the order in which either gives its rows.
    for (const auto &[c, table] : {std::pair{Genres, "GenreList"}, std::pair{Ratings, "RatingList"}}) {
        QStringList s = shown(f, c), d = stored(table);
        s.sort(Qt::CaseInsensitive);
        d.sort(Qt::CaseInsensitive);
        EXPECT_EQ(s, d) << table;
    }
    // The Encoding category is stored in EncodingCountryList, with the region number as the middle
    // field.
    QStringList countries = stored("EncodingCountryList");
    EXPECT_TRUE(countries.contains(QStringLiteral("Atlantis|5|False")));
    EXPECT_TRUE(countries.contains(QStringLiteral("Canada|2|True")));
    EXPECT_TRUE(countries.contains(QStringLiteral("United States|1|False")));
    // The default pass changed only the flag: a Null description stays Null.
    EXPECT_FALSE(f->listsChanged());
    // A commit that went through empties the pending set, and with nothing left to write Apply
    // goes off.
    EXPECT_FALSE(applyButton(f)->isEnabled());
}

// Writes a genre with a Null description and a set flag straight into the table before the window
// loads, then makes another genre the default. Apply has to take the flag from Noir without
// writing back the rest of its row.
TEST_F(ListEditorTest, TheDefaultPassChangesOnlyTheFlag)
{
    addOwner();
    exec(QStringLiteral("INSERT INTO GenreList (Genre, Description, UseDefault) VALUES ('Noir', NULL, -1)"));
    frmEditListings *f = open();
    add(f, Genres, QStringLiteral("Zombie"), true, QStringLiteral("Undead"));
    applyButton(f)->click();
    // IS NULL gives 1 for a Null but 0 for an empty string, so a description rewritten as '' fails
    // here.
    EXPECT_EQ(column(QStringLiteral("SELECT Description IS NULL FROM GenreList WHERE Genre = 'Noir'")), QStringList{"1"});
    // The test is for non-zero because the flag inserted above is -1. Zombie alone in the result
    // means that Noir lost its flag.
    EXPECT_EQ(column(QStringLiteral("SELECT Genre FROM GenreList WHERE UseDefault <> 0")), QStringList{"Zombie"});
}

// A removal is checked against the stored movies at the click. Comedy, which no movie uses, goes
// without a question; Drama, which the movie stored at the start uses, brings a message and stays.
// Apply at the end must therefore delete Comedy and leave Drama alone.
TEST_F(ListEditorTest, RemovingAnUnusedEntryAndOneThatMoviesUse)
{
    addOwner();
    catalog::MovieRecord m;
    m.Title = QStringLiteral("Used");
    m.Owner = QStringLiteral("Me");
    m.Genre = QStringLiteral("Drama");
    ASSERT_TRUE(catalog::StoreMovie(G().CatalogConnectString, m).ok());
    frmEditListings *f = open();
    f->setDefaultItem(QStringLiteral("Genres"));

    select(f, Genres, QStringLiteral("Comedy"));
    EXPECT_TRUE(category(f, Genres).cmdRemove->isEnabled());
    category(f, Genres).cmdRemove->click();
    EXPECT_TRUE(questions().isEmpty());  // no question for an unused entry
    // The pattern holds the whole name, from the start of the row to the first '|', so a longer
    // genre that merely contains the word would not count.
    EXPECT_TRUE(shown(f, Genres).filter(QRegularExpression(QStringLiteral("^Comedy\\|"))).isEmpty());
    EXPECT_TRUE(applyButton(f)->isEnabled());

    select(f, Genres, QStringLiteral("Drama"));
    category(f, Genres).cmdRemove->click();
    ASSERT_EQ(questions().size(), 1);
    EXPECT_TRUE(questions().first().contains(QStringLiteral("\"Drama\" is used by 1 movie(s)"))) << questions().first().toStdString();
    EXPECT_EQ(shown(f, Genres).filter(QRegularExpression(QStringLiteral("^Drama\\|"))).size(), 1);

    // The owner a movie uses is refused the same way, whatever its letters.
    f->setDefaultItem(QStringLiteral("owners"));
    select(f, Owners, QStringLiteral("Me"));
    category(f, Owners).cmdRemove->click();
    // Me stays because the movie stored above has it as its owner.
    EXPECT_EQ(shown(f, Owners), QStringList{"Me|True"});

    applyButton(f)->click();
    // One question for Drama and one for Me: Apply had nothing to ask, since a refused removal
    // never entered the pending set.
    EXPECT_EQ(questions().size(), 2);
    EXPECT_TRUE(stored("GenreList").filter(QRegularExpression(QStringLiteral("^Comedy\\|"))).isEmpty());
    EXPECT_EQ(stored("GenreList").filter(QRegularExpression(QStringLiteral("^Drama\\|"))).size(), 1);
    // The movies are in the table Vondrel; the one stored above still has its genre after the
    // commit.
    EXPECT_EQ(column(QStringLiteral("SELECT Genre FROM Vondrel")), QStringList{"Drama"});
}

// Pending changes must not hold the catalogue: they wait in the window, so a write on a second
// connection goes through between the edit and Apply. A transaction kept open from the first edit
// on could block that write.
TEST_F(ListEditorTest, AMovieCanBeStoredWhileChangesArePending)
{
    addOwner();
    frmEditListings *f = open();
    add(f, Studios, QStringLiteral("Pending Pictures"));
    ASSERT_TRUE(f->listsChanged());

    // Another window stores a movie on its own connection meanwhile.
    catalog::MovieRecord m;
    m.Title = QStringLiteral("Stored meanwhile");
    m.Owner = QStringLiteral("Me");
    m.Studio = QStringLiteral("Universal");
    const catalog::Outcome<qint32> storedMovie = catalog::StoreMovie(G().CatalogConnectString, m);
    EXPECT_TRUE(storedMovie.ok()) << storedMovie.error.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT Title FROM Vondrel")), QStringList{"Stored meanwhile"});
    // The movie's commit must not carry the window's pending studio along with it.
    EXPECT_FALSE(stored("StudioList").contains(QStringLiteral("Pending Pictures|False")));

    applyButton(f)->click();
    EXPECT_TRUE(stored("StudioList").contains(QStringLiteral("Pending Pictures|False")));
}

// Makes Apply run into one refused change after another. A refusal undoes the whole commit, takes
// only the change at fault out of the pending set, names it in one message and lists its row as
// the catalogue has it; the others wait for the next click. Two of the removals here are refused,
// so it takes three Applies: Columbia, Universal, then success.
TEST_F(ListEditorTest, ARefusedChangeIsDroppedAloneAndNamed)
{
    addOwner();
    frmEditListings *f = open();
    select(f, Studios, QStringLiteral("Columbia"));
    category(f, Studios).cmdRemove->click();  // unused when it is removed
    select(f, Studios, QStringLiteral("Universal"));
    category(f, Studios).cmdRemove->click();
    add(f, Studios, QStringLiteral("Universal"), true);  // and added again, as the default
    add(f, Studios, QStringLiteral("Acme"));
    // A change in a second list, to show that a refusal in Studios does not lose the pending
    // changes of other lists.
    add(f, Genres, QStringLiteral("Western Noir"));
    // Another window stores a movie with that studio before Apply.
    catalog::MovieRecord m;
    m.Title = QStringLiteral("Stored meanwhile");
    m.Owner = QStringLiteral("Me");
    m.Studio = QStringLiteral("Columbia");
    ASSERT_TRUE(catalog::StoreMovie(G().CatalogConnectString, m).ok());
    m.Title = QStringLiteral("Another");
    m.Studio = QStringLiteral("Universal");
    ASSERT_TRUE(catalog::StoreMovie(G().CatalogConnectString, m).ok());

    applyButton(f)->click();
    ASSERT_EQ(questions().size(), 1);
    EXPECT_TRUE(questions().first().startsWith(QStringLiteral("\"Columbia\" cannot be removed from Studios: it is used by 1 movie(s)")))
        << questions().first().toStdString();
    EXPECT_EQ(answers->asked().front().title, QStringLiteral("Vondrel - Save Changes"));
    // Listed again, and only the refused change left the set.
    EXPECT_EQ(shown(f, Studios).filter(QStringLiteral("Columbia|")).size(), 1);
    EXPECT_TRUE(shown(f, Studios).contains(QStringLiteral("Acme|False")));
    EXPECT_TRUE(f->listsChanged());
    EXPECT_TRUE(applyButton(f)->isEnabled());
    // Acme was not at fault, yet it is not stored either, as the commit is all or nothing.
    EXPECT_FALSE(stored("StudioList").contains(QStringLiteral("Acme|False")));

    // The next Apply meets the other refused removal; the entry added again after it only
    // takes its default flag.
    answers->clear();
    applyButton(f)->click();
    ASSERT_EQ(questions().size(), 1);
    EXPECT_TRUE(questions().first().startsWith(QStringLiteral("\"Universal\" cannot be removed from Studios")))
        << questions().first().toStdString();
    // Dropping the removal must not drop the add that followed it, so the row still shows the
    // default flag given when Universal was added again.
    EXPECT_TRUE(shown(f, Studios).contains(QStringLiteral("Universal|True")));

    // The rest goes through at the next Apply.
    answers->clear();
    applyButton(f)->click();
    EXPECT_TRUE(questions().isEmpty()) << questions().join('\n').toStdString();
    EXPECT_TRUE(stored("StudioList").contains(QStringLiteral("Universal|True")));
    EXPECT_TRUE(stored("StudioList").contains(QStringLiteral("Acme|False")));
    // Columbia is back as the catalogue had it, its removal having been dropped at the first
    // Apply.
    EXPECT_TRUE(stored("StudioList").contains(QStringLiteral("Columbia|False")));
    EXPECT_TRUE(stored("GenreList").contains(QStringLiteral("Western Noir||False")));
    EXPECT_FALSE(f->listsChanged());

    // An entry another window added meanwhile: this add is dropped, the list shows the catalogue's.
    add(f, Studios, QStringLiteral("Zenith"));
    add(f, Studios, QStringLiteral("Other Pictures"));
    // Inserted after the add, so the duplicate check in the window could not see it and the clash
    // comes up only at the commit. ZENITH and Zenith differ in case alone, which counts as the
    // same name.
    exec(QStringLiteral("INSERT INTO StudioList (StudioName, UseDefault) VALUES ('ZENITH', 0)"));
    answers->clear();
    // OK commits as Apply does, and a refusal keeps the window open so that the message can be
    // acted on.
    okButton(f)->click();
    ASSERT_EQ(questions().size(), 1);
    // Said in words, not as the engine's constraint.
    EXPECT_TRUE(questions().first().startsWith(QStringLiteral(
        "\"Zenith\" cannot be added to Studios: it is already listed; another window added it meanwhile.")))
        << questions().first().toStdString();
    EXPECT_FALSE(questions().first().contains(QStringLiteral("UNIQUE")));
    EXPECT_EQ(ListEditorForm(), f);
    // The row of the dropped add gives way to the stored one, with the catalogue's spelling.
    EXPECT_TRUE(shown(f, Studios).contains(QStringLiteral("ZENITH|False")));
    EXPECT_FALSE(shown(f, Studios).contains(QStringLiteral("Zenith|False")));
    answers->clear();
    // Only Other Pictures is still pending, so this commit succeeds and the window closes.
    okButton(f)->click();
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_TRUE(stored("StudioList").contains(QStringLiteral("Other Pictures|False")));
}

// The other kind of failure: the commit as a whole cannot run, so no change may be dropped.
// Compare ARefusedChangeIsDroppedAloneAndNamed, where the change at fault leaves the set.
TEST_F(ListEditorTest, AFailedCommitKeepsTheChangesAndSaysSo)
{
    addOwner();
    frmEditListings *f = open();
    add(f, Studios, QStringLiteral("Acme"));
    // The catalogue cannot be opened at Apply: no single change is to blame, all are kept.
    const QString catalogue = G().CatalogConnectString;
    // The folder in this path is missing, so opening the catalogue fails before any change is
    // tried.
    G().CatalogConnectString = QDir::temp().filePath(QStringLiteral("nowhere/Vondrel.mdb"));
    applyButton(f)->click();
    ASSERT_EQ(questions().size(), 1);
    EXPECT_TRUE(questions().first().startsWith(QStringLiteral("The changes could not be saved"))) << questions().first().toStdString();
    EXPECT_TRUE(f->listsChanged());
    EXPECT_TRUE(applyButton(f)->isEnabled());
    // The one add is still in the set, neither dropped nor entered a second time by the failed
    // attempt.
    EXPECT_EQ(f->pendingChanges().size(), 1);
    EXPECT_TRUE(shown(f, Studios).contains(QStringLiteral("Acme|False")));

    // Yes that fails keeps the window open with its changes; No then discards them.
    answers->clear();
    answers->push(MsgAnswer::Yes);
    cancelButton(f)->click();
    // The first is "Save Changes?", the second the message of the commit that Yes started and that
    // failed again.
    EXPECT_EQ(questions().size(), 2);
    EXPECT_EQ(ListEditorForm(), f);
    // The owner rule at No is about what the catalogue holds, as TheOwnerRuleHoldsForWhatIsWritten
    // shows, so the path is good again before the second Cancel.
    G().CatalogConnectString = catalogue;
    answers->clear();
    answers->push(MsgAnswer::No);
    cancelButton(f)->click();
    EXPECT_EQ(questions(), QStringList{"Save Changes?"});
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_FALSE(stored("StudioList").contains(QStringLiteral("Acme|False")));
}

// Follows the enabled state of the buttons and the default button through typing, adding, erasing,
// selecting and editing. Text other than blanks turns Add on and makes it the default; once the
// box is empty again, Apply takes over if changes are pending.
TEST_F(ListEditorTest, ButtonsFollowTheTyping)
{
    addOwner();
    frmEditListings *f = open();
    f->setDefaultItem(QStringLiteral("Ratings"));
    const CategoryControls r = category(f, Ratings);

    QTest::keyClicks(r.txt, QStringLiteral("  "));
    EXPECT_FALSE(r.cmdAdd->isEnabled());  // blanks count as empty
    QTest::keyClicks(r.txt, QStringLiteral("M"));
    EXPECT_TRUE(r.cmdAdd->isEnabled());
    EXPECT_TRUE(r.cmdAdd->isDefault());
    EXPECT_EQ(f->defaultButton(), r.cmdAdd);
    EXPECT_FALSE(applyButton(f)->isEnabled());
    r.cmdAdd->click();
    EXPECT_FALSE(r.cmdAdd->isEnabled());
    EXPECT_TRUE(applyButton(f)->isEnabled());
    EXPECT_EQ(f->defaultButton(), applyButton(f));

    // While typing, Apply waits; an emptied box gives it back.
    QTest::keyClicks(r.txt, QStringLiteral("X"));
    // Unlike the check before the first add, a change is pending here, so it is the typed letter
    // alone that holds Apply back.
    EXPECT_FALSE(applyButton(f)->isEnabled());
    QTest::keyClick(r.txt, Qt::Key_Backspace);
    EXPECT_FALSE(r.cmdAdd->isEnabled());
    EXPECT_TRUE(applyButton(f)->isEnabled());

    // A selection enables Edit and Remove; Edit loads the entry for an update.
    select(f, Ratings, QStringLiteral("PG"));
    EXPECT_TRUE(r.cmdEdit->isEnabled());
    EXPECT_TRUE(r.cmdRemove->isEnabled());
    r.cmdEdit->click();
    EXPECT_EQ(r.txt->text(), QStringLiteral("PG"));
    EXPECT_EQ(r.cmdAdd->text(), QStringLiteral("&Update"));
    EXPECT_TRUE(r.cmdAdd->isEnabled());
    // Edit remembers its entry apart from the selection, so the update works although no row is
    // selected any more.
    EXPECT_TRUE(r.lv->selectedItems().isEmpty());

    // A press of any mouse button on Add adds once.
    r.txt->setText(QStringLiteral("Nc-21"));
    // Qt emits clicked for the left button only, so with the right one the press itself has to do
    // the adding.
    QTest::mousePress(r.cmdAdd, Qt::RightButton);
    QTest::mouseRelease(r.cmdAdd, Qt::RightButton);
    EXPECT_EQ(shown(f, Ratings).filter(QStringLiteral("Nc-21|")).size(), 1);
    r.txt->setText(QStringLiteral("Nc-22"));
    // A left click brings both a press and a clicked signal, and the two together must still give
    // one row.
    QTest::mouseClick(r.cmdAdd, Qt::LeftButton);
    EXPECT_EQ(shown(f, Ratings).filter(QStringLiteral("Nc-22|")).size(), 1);
    EXPECT_TRUE(r.txt->text().isEmpty());
    EXPECT_FALSE(r.cmdAdd->isEnabled());
    // A second add of the same text would have been refused with "Item already exists!".
    EXPECT_TRUE(questions().isEmpty());
}

// Enter presses whichever button is the default at that moment, so the same key adds, then
// applies, and in a window without changes means OK. Esc works as Cancel.
TEST_F(ListEditorTest, EnterAndEsc)
{
    addOwner();
    frmEditListings *f = open();
    f->setDefaultItem(QStringLiteral("Studios"));
    const CategoryControls s = category(f, Studios);
    s.txt->setText(QStringLiteral("Enter Films"));
    QTest::keyClick(s.txt, Qt::Key_Return);  // Add is the default button
    EXPECT_TRUE(shown(f, Studios).contains(QStringLiteral("Enter Films|False")));
    EXPECT_FALSE(stored("StudioList").contains(QStringLiteral("Enter Films|False")));
    // Key_Return is the main key and Key_Enter the one on the keypad; both have to reach the
    // default button.
    QTest::keyClick(s.txt, Qt::Key_Enter);  // now Apply is
    EXPECT_TRUE(stored("StudioList").contains(QStringLiteral("Enter Films|False")));
    EXPECT_TRUE(questions().isEmpty());

    s.txt->setText(QStringLiteral("Escaped"));
    s.cmdAdd->click();
    // No answer was queued for this question, and the outcome is that of No: the window closes and
    // the entry is not stored.
    QTest::keyClick(s.lv, Qt::Key_Escape);  // Cancel, which asks about the change
    EXPECT_EQ(questions(), QStringList{"Save Changes?"});
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_FALSE(stored("StudioList").contains(QStringLiteral("Escaped|False")));

    // With no other default, Enter is OK.
    f = reopen();
    answers->clear();
    // The key goes to the category list, so Enter has to work outside the entry boxes too.
    QTest::keyClick(categoryList(f), Qt::Key_Return);
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_TRUE(questions().isEmpty());
}

// Checks what a category brings with it: its frame and tab order, the clicks on its labels, the
// proper case given to a box on leaving it, and the column widths after a resize.
TEST_F(ListEditorTest, CategoriesLabelsFocusAndColumns)
{
    addOwner();
    frmEditListings *f = open();
    auto *frames = f->findChild<QStackedWidget *>(QStringLiteral("frames"));
    ASSERT_NE(frames, nullptr);
    categoryList(f)->setCurrentRow(MovieTypes);
    EXPECT_EQ(frames->currentWidget()->objectName(), QStringLiteral("fraMovieTypes"));
    EXPECT_TRUE(category(f, MovieTypes).fra->isEnabled());
    // Disabling the frames not on show keeps their controls out of the tab order, although they
    // stay in the focus chain.
    EXPECT_FALSE(category(f, Studios).fra->isEnabled());
    // The tab order runs through the category's controls.
    EXPECT_EQ(category(f, MovieTypes).txt->nextInFocusChain(), category(f, MovieTypes).chkDefault);
    EXPECT_EQ(category(f, MovieTypes).cmdRemove->nextInFocusChain(), okButton(f));

    // A label click moves to its box; "Region" moves to the region list.
    f->activateWindow();
    f->setDefaultItem(QStringLiteral("Encoding"));
    QTest::mouseClick(category(f, Encoding).lbl, Qt::LeftButton);
    // focusWidget() gives the window's own focus child, which is set even if the platform has not
    // made the window active.
    EXPECT_EQ(f->focusWidget(), category(f, Encoding).txt);
    QTest::mouseClick(f->findChild<QLabel *>(QStringLiteral("lblRegion")), Qt::LeftButton);
    EXPECT_EQ(f->focusWidget(), regionBox(f));

    // Leaving an entry box for another control gives its text proper case.
    QLineEdit *ratings = category(f, Ratings).txt;
    ratings->setText(QStringLiteral("PG-13"));
    // The event is delivered directly, which lets the test choose the focus reason; that reason
    // decides whether the text is changed.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(ratings, &out);
    // The expected text comes from ProperCase itself, so the test does not fix how that routine
    // treats a hyphen.
    EXPECT_EQ(ratings->text(), ProperCase(QStringLiteral("PG-13")));
    QLineEdit *sounds = category(f, Sounds).txt;
    sounds->setText(QStringLiteral("dolby  digital"));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);  // another program, not another control
    QCoreApplication::sendEvent(sounds, &away);
    EXPECT_EQ(sounds->text(), QStringLiteral("dolby  digital"));
    // sendEvent does not take ownership, so the event from above can be sent again. With the Tab
    // reason the same text now gets its capitals and loses the doubled blank.
    QCoreApplication::sendEvent(sounds, &out);
    EXPECT_EQ(sounds->text(), QStringLiteral("Dolby Digital"));

    // Columns: 48% each of two, 30% each of three.
    f->resize(f->width() + 40, f->height() + 20);
    // Lets the events of the resize run first, so that they cannot change the widths measured
    // below.
    QCoreApplication::processEvents();
    for (Cat c : {Studios, Genres, Encoding}) {
        QTreeWidget *lv = category(f, c).lv;
        // Adding c gives each list a width of its own.
        lv->resize(400 + c, 200);
        // The share is taken of the viewport, not of the whole list. At a viewport width of 400,
        // two columns get 192 each and three get 120 each, which leaves 16 and 40 free.
        const double share = lv->columnCount() == 2 ? 0.48 : 0.3;
        for (int i = 0; i < lv->columnCount(); ++i)
            EXPECT_EQ(lv->columnWidth(i), qRound(lv->viewport()->width() * share)) << c << " column " << i;
    }
}

// Walks Qt's focus chain from the category list to Cancel and keeps the names of the controls
// where Tab would stop. The cases are a list with a region box, one with a description box and one
// with neither; the extra box has to come between the default check box and Add.
TEST_F(ListEditorTest, TabRunsThroughTheCategoryOnShowWithItsDetailBox)
{
    addOwner();
    frmEditListings *f = open();
    ASSERT_NE(f, nullptr);
    struct Case {
        Cat cat;
        const char *stops;  // from the category list to Cancel
    };
    const Case cases[] = {
        {Encoding, "lstCategory txtEncoding chkDefaultEncoding cboRegion cmdAddEncoding lvEncoding cmdEditEncoding "
                   "cmdRemoveEncoding cmdOK cmdCancel"},
        {Genres, "lstCategory txtGenres chkDefaultGenres txtGenresDescriptions cmdAddGenres lvGenres cmdEditGenres "
                 "cmdRemoveGenres cmdOK cmdCancel"},
        {Studios, "lstCategory txtStudios chkDefaultStudios cmdAddStudios lvStudios cmdEditStudios cmdRemoveStudios "
                  "cmdOK cmdCancel"},
    };
    for (const Case &c : cases) {
        // Something typed and an entry chosen: Add, Edit and Remove are on (Apply is not).
        select(f, c.cat, shown(f, c.cat).first().section(QLatin1Char('|'), 0, 0));
        category(f, c.cat).txt->setText(QStringLiteral("New"));
        // The controls Tab stops at: enabled and taking the focus by Tab.
        QStringList names;
        // The focus chain is a ring, so a walk that missed Cancel would go round again. The limit
        // of 12 names ends it, and the longest list expected has 10.
        for (QWidget *w = categoryList(f); w && names.size() < 12; w = w->nextInFocusChain()) {
            // StrongFocus and WheelFocus contain the TabFocus bit and pass; ClickFocus does not.
            if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                names << w->objectName();
            if (w == cancelButton(f))
                break;
        }
        EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(), c.stops) << c.cat;
    }
}

// Choosing a category by its caption ignores case but needs the whole text. An unknown, empty or
// partial name leaves the current category in place.
TEST_F(ListEditorTest, DefaultItemSelectsByTextIgnoringCase)
{
    addOwner();
    frmEditListings *f = open();
    f->setDefaultItem(QStringLiteral("movie types"));
    EXPECT_EQ(f->DefaultItem(), QStringLiteral("Movie Types"));
    // "Movie" is only the beginning of a caption and must not match "Movie Types".
    for (const char *none : {"Sides", "", "Movie"}) {
        SetListEditorDefaultItem(QString::fromLatin1(none));
        EXPECT_EQ(f->DefaultItem(), QStringLiteral("Movie Types")) << none;
    }
    SetListEditorDefaultItem(QStringLiteral("OWNERS"));
    EXPECT_EQ(f->DefaultItem(), QStringLiteral("Owners"));
    // Showing it again only brings it forward: the category stays.
    ShowListEditor();
    EXPECT_EQ(ListEditorForm(), f);
    EXPECT_EQ(f->DefaultItem(), QStringLiteral("Owners"));
}
