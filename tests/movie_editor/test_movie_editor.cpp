// The record editor as the user drives it, over a real catalogue.
#include "catalog/Loans.h"
#include "catalog/MovieStore.h"
#include "core/Database.h"
#include "tests/movie_editor/EditorFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTimer>

using catalog::MovieStatus;
using platform::MsgAnswer;

namespace {

// The title mixes an apostrophe, double quotes, accented Latin, Cyrillic and Japanese. Splicing it
// into SQL would break on the apostrophe, and a passage through an 8-bit code page would lose
// letters, so either shows up as a mismatch when the row is compared.
const QString kTitle = QStringLiteral("L'Été de Дмитрий: 東京 \"Story\"");

} // namespace

// The form is filled and stored, the row is checked through plain SQL, then the movie is loaded
// back and stored untouched. A value that is shown differently from how it was stored, and then
// written back in its shown form, makes the second snapshot differ from the first.
TEST_F(EditorTest, RoundTripStoresReloadsAndStoresUnchanged)
{
    open();
    answers->setDefault(MsgAnswer::No);  // names are kept as typed
    const QString cover = writeImage(QStringLiteral("front cover.jpg"), "JPEG-1");
    fillEverything(kTitle, cover);
    // The counts of 10 and 5 are fixed before the store, so that the same numbers read later from
    // ActorCharacterList and PeopleList speak about the store and not about how the form was
    // filled.
    ASSERT_EQ(Tree(f, "lv")->topLevelItemCount(), 10);
    ASSERT_EQ(Tree(f, "lvDirProdWrit")->topLevelItemCount(), 5);
    f->StoreUpdateMovie();
    // Questions about names may be asked here and are answered No, so the check looks for texts
    // containing Error instead of demanding that nothing was asked.
    EXPECT_TRUE(answers->texts().filter(QStringLiteral("Error")).isEmpty()) << answers->texts().join('\n').toStdString();

    // On an empty table max(ID) is Null, which toInt turns into 0. The assertion below therefore
    // stops the test when the store wrote no row, before the id goes into a file name.
    const qint32 id = value(QStringLiteral("SELECT max(ID) FROM Vondrel")).toInt();
    ASSERT_GT(id, 0);
    const QString destination = path(QStringLiteral("pictures/tid%1_f.jpg").arg(id));
    EXPECT_EQ(fileBytes(destination), QByteArray("JPEG-1"));
    // One joined line is expected, which also proves that a single row was written. Status -1 is
    // Ordered, and region 2 is kept without its country. Nothing stands between the bars for
    // BackCoverID: an unused cover is empty text, since a Null column comes out as the word NULL
    // in these lines.
    EXPECT_EQ(table(QStringLiteral("SELECT Owner, Title, YearReleased, RunningTime, Region, Status, Color, CloseCaptioning, "
                                   "SubTitles, PurchaseDate, PurchasePrice, ReplacementCost, FrontCoverID, BackCoverID, "
                                   "Uploaded FROM Vondrel")),
              QStringList{QStringLiteral("O'Brien|%1|1999|2:05|2|-1|0|0|-1|2004-02-29 00:00:00|12.5|0|%2||0").arg(kTitle, destination)});
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ActorCharacterList WHERE ID = ?"), {id}).toInt(), 10);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeopleList WHERE TID = ?"), {id}).toInt(), 5);
    // A new movie clears the form for the next one.
    EXPECT_TRUE(Line(f, "txtTitle")->text().isEmpty());
    EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 0);
    EXPECT_FALSE(f->isEditMode());

    // The snapshot has to be taken before the load. It is the state left by the first store, and
    // the store after the reload is measured against it.
    const QStringList first = snapshot();
    f->LoadEntriesFromDB(kTitle, id);
    EXPECT_TRUE(f->isEditMode());
    EXPECT_EQ(Button(f, "cmdStore")->text(), QStringLiteral("&Store Edited"));
    EXPECT_EQ(f->windowTitle(), FormCaption(3));
    EXPECT_EQ(Line(f, "txtTitle")->text(), kTitle);
    EXPECT_EQ(Combo(f, "cboRating")->currentText(), QStringLiteral("PG-13"));  // the stored rating, not the guess
    // The row holds just the number 2 for the region, so the check compares the prefix "2-" and
    // leaves the country name open.
    EXPECT_EQ(Combo(f, "cboEncoding")->currentText().left(2), QStringLiteral("2-"));
    // Hours and minutes are split back out of the one stored text: 2:05 gives "2" and "5", the
    // minutes without their leading zero, while the running time box keeps the two-digit form.
    EXPECT_EQ(Line(f, "txtHours")->text() + QLatin1Char('|') + Line(f, "txtMinutes")->text() + QLatin1Char('|') +
                  Line(f, "txtRunningTime")->text(),
              QStringLiteral("2|5|2:05"));
    // Prices are shown with two decimals although the row holds 12.5 and 0. The second store must
    // turn 12.50 and 0.00 back into the same numbers, or the snapshots differ.
    EXPECT_EQ(Line(f, "txtPurchasePrice")->text(), QStringLiteral("12.50"));
    EXPECT_EQ(Line(f, "txtReplacementCost")->text(), QStringLiteral("0.00"));
    EXPECT_EQ(Line(f, "txtFrontCover")->text(), destination);
    EXPECT_EQ(Combo(f, "cboStatus")->currentText(), QStringLiteral("Ordered"));
    EXPECT_EQ(entries(Tree(f, "lv")).value(1), QStringLiteral("Actor 1 O'Neil Ødegård|Rôle 1"));
    EXPECT_EQ(Tree(f, "lvDirProdWrit")->topLevelItemCount(), 5);

    // The original file changes; the stored cover is its own destination and is not copied again.
    QFile::remove(cover);
    f->StoreUpdateMovie();
    QStringList second = snapshot();
    EXPECT_EQ(second, first);
    // With the source removed, the destination is the last copy of the picture. A store that
    // cleared the target before copying the cover onto itself would lose it, and this read would
    // fail.
    EXPECT_EQ(fileBytes(destination), QByteArray("JPEG-1"));
    EXPECT_TRUE(logLines(QStringLiteral("ERROR")).isEmpty()) << logLines().join('\n').toStdString();
}

// A loan is begun and ended at the loan desk, not by the editor's store. Choosing Borrowed for a
// movie that is not on loan stores it as in library (1) and opens the desk on check-out; choosing
// In Library for one on loan leaves 0 in the row and opens the desk on check-in. Other choices are
// written as they are, with no hand-off.
TEST_F(EditorTest, StatusRuleAndLoanDeskHandOff)
{
    struct Case {
        const char *name;
        std::optional<MovieStatus> stored;  // nullopt with edit: a Null status; without edit: a new movie
        bool edit;
        const char *chosen;
        int storedAfter;  // 99: Null
        int handOff;      // -1 none, 0 check-out, 1 check-in
    } cases[] = {
        {"new Borrowed", std::nullopt, false, "Borrowed", 1, 0},
        {"new Desired", std::nullopt, false, "Desired", -2, -1},
        {"in library to Borrowed", MovieStatus::InLibrary, true, "Borrowed", 1, 0},
        {"desired to Ordered", MovieStatus::Desired, true, "Ordered", -1, -1},
        {"on loan to In Library", MovieStatus::Borrowed, true, "In Library", 0, 1},
        {"on loan kept", MovieStatus::Borrowed, true, "Borrowed", 0, -1},
        {"Null to Desired", std::nullopt, true, "Desired", -2, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hand-offs collect in one list across the rounds. Without the clearing, a case that
        // expects none would see the preset of the case before it.
        presets.clear();
        open();
        f->Key = QStringLiteral("K7");
        f->ReloadTreeViewOnExit = true;
        qint32 id = 0;
        if (c.edit) {
            id = storedMovie(c.stored, QStringLiteral("Zed %1").arg(QLatin1String(c.name)));
            f->LoadEntriesFromDB(QString(), id);
            // Comparing an optional with a value is false when the optional is empty, so a Null
            // status and the other statuses are both expected to load as not borrowed.
            EXPECT_EQ(f->WasBorrowed, c.stored == MovieStatus::Borrowed);
            // A Null status has no entry of its own in the box. It is shown as In Library although
            // the column still holds Null.
            if (!c.stored) {
                EXPECT_EQ(Combo(f, "cboStatus")->currentText(), QStringLiteral("In Library"));
            }
        } else {
            Line(f, "txtTitle")->setText(QStringLiteral("New %1").arg(QLatin1String(c.name)));
        }
        choose(Combo(f, "cboStatus"), QLatin1String(c.chosen));
        f->StoreUpdateMovie();
        // A new movie gets its number from the store, so its id can be looked up only now. Rows of
        // earlier rounds are still in the table, and the highest ID picks out the one just added.
        if (!c.edit)
            id = value(QStringLiteral("SELECT max(ID) FROM Vondrel")).toInt();
        const QVariant status = value(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = ?"), {id});
        // Null read through toInt would be 0, the value for a movie on loan. Mapping it to 99,
        // which is no status, keeps the two apart.
        EXPECT_EQ(status.isNull() ? 99 : status.toInt(), c.storedAfter);
        if (c.handOff < 0) {
            EXPECT_TRUE(presets.isEmpty());
            continue;
        }
        ASSERT_EQ(presets.size(), 1);
        const LoanDeskPreset &p = presets.first();
        EXPECT_EQ(p.tab, c.handOff);
        EXPECT_EQ(p.key, QStringLiteral("K7"));
        // The title is read back from the row, because the desk has to find the movie under the
        // name the catalogue has for it.
        const QString title = value(QStringLiteral("SELECT Title FROM Vondrel WHERE ID = ?"), {id}).toString();
        if (c.handOff == 0) {
            EXPECT_EQ(p.startsWith, title.left(1));
            // The movie number is padded to at least three digits and followed by the title, so id
            // 7 titled "Zed" gives "007 Zed". The width is a minimum: id 1234 stays 1234.
            EXPECT_EQ(p.movie, QStringLiteral("%1 %2").arg(id, 3, 10, QLatin1Char('0')).arg(title));
        } else {
            EXPECT_EQ(p.movieCheckin, title);
        }
    }
}

// What the tree gets on closing comes from the catalogue, not from the boxes. A cancelled edit
// must leave the tree showing the stored movie, so typed text and a changed status box are both
// put in place first to catch a hand-back that reads them.
TEST_F(EditorTest, HandBackCarriesTheStoredTitleAndStatusRatherThanTheTypedOnes)
{
    const qint32 id = storedMovie(MovieStatus::Desired, QStringLiteral("  Padded  "));
    open();
    f->OpenOnMovie(MovieRef{id, QStringLiteral("K1"), QString(), std::nullopt});
    Line(f, "txtTitle")->setText(QStringLiteral("Typed but not stored"));
    choose(Combo(f, "cboStatus"), QStringLiteral("In Library"));
    f->closeForm();
    ASSERT_EQ(handBacks.size(), 1);
    EXPECT_EQ(handBacks[0].key, QStringLiteral("K1"));
    EXPECT_TRUE(handBacks[0].bold);
    // The stored title has two blanks on either side and is handed over trimmed, while the text
    // typed into the box does not appear at all.
    EXPECT_EQ(handBacks[0].title, QStringLiteral("Padded"));
    EXPECT_EQ(handBacks[0].marker, QStringLiteral("#ISDESIRED#"));
    EXPECT_FALSE(f->ReloadTreeViewOnExit);

    // Opened again for a new movie: no hand-back.
    f->Form_Load();
    Line(f, "txtTitle")->setText(QStringLiteral("x"));
    f->closeForm();
    EXPECT_EQ(handBacks.size(), 1);

    // An edit stored as on loan hands back the loan's marker; during shut-down nothing is handed.
    const qint32 lent = storedMovie(MovieStatus::Borrowed, QStringLiteral("Lent"));
    open();
    f->OpenOnMovie(MovieRef{lent, QString(), QString(), std::nullopt});
    Line(f, "txtTitle")->setText(QStringLiteral("Lent Renamed"));
    // Storing an edit hands the movie back by itself, with no closeForm call in between. This time
    // the new title is the right one, since it is in the row by then.
    f->StoreUpdateMovie();
    ASSERT_EQ(handBacks.size(), 2);
    EXPECT_EQ(handBacks[1].title, QStringLiteral("Lent Renamed"));
    EXPECT_EQ(handBacks[1].marker, QStringLiteral("#ISBORROWED#"));
    EXPECT_FALSE(handBacks[1].bold);

    open();
    f->OpenOnMovie(MovieRef{lent, QString(), QString(), std::nullopt});
    choose(Combo(f, "cboStatus"), QStringLiteral("In Library"));
    // Taking a borrowed movie to In Library would normally open the check-in tab and update the
    // tree. The closing state is set before the store so that both are held back, which the three
    // checks after it confirm.
    G().ProgramStatus = peClosing;
    f->StoreUpdateMovie();
    EXPECT_EQ(handBacks.size(), 2);
    EXPECT_TRUE(presets.isEmpty());
    EXPECT_FALSE(f->ReloadTreeViewOnExit);
}

// A loan or a return at the loan desk while the editor is open on the movie: a status box
// left as it was shows the catalogue's status at once and the store keeps it; one the user
// changed asks before its store would end a loan the user has not seen.
TEST_F(EditorTest, ALoanOrReturnMadeWhileTheEditorIsOpenIsKeptOrAskedAbout)
{
    // What the loan desk does to the movie between the opening of the editor and its store.
    enum class Meanwhile {
        Lent,
        Returned
    };
    // The rounds differ in whether the user touched the box, what happened at the desk, and
    // whether the editor noticed before the store. An untouched box follows the catalogue. A
    // changed box leads to a question only when the movie was lent in the meantime without the
    // user seeing it. After a return the choice is stored without asking, because no loan is left
    // to end.
    struct Case {
        const char *name;
        bool onLoanAtOpen;
        const char *chosenBefore;  // the user's choice in the status box before the change; empty: none
        Meanwhile meanwhile;
        // When false, FollowStoredStatus is not called, so the box still shows the old status and
        // the store itself has to find the new one. That round expects "In Library" on the screen
        // but 0, on loan, in the row.
        bool followed;            // the editor's watch ran before the store
        const char *shown;        // the box after the watch (or the user's choice)
        const char *chosenAfter;  // the user's choice after seeing it; empty: none
        // An answer is queued in every round, even where no question is expected. A needless
        // question would then be answered and still be caught, because the list of asked questions
        // must be empty there.
        MsgAnswer answer;
        bool asked;
        int statusAfter;
        int handOff;  // -1 none, 1 check-in
    } cases[] = {
        {"lent, box left", false, "", Meanwhile::Lent, true, "Borrowed", "", MsgAnswer::Yes, false, 0, -1},
        {"lent, box left, stored before the watch", false, "", Meanwhile::Lent, false, "In Library", "",
         MsgAnswer::Yes, false, 0, -1},
        {"returned, box left", true, "", Meanwhile::Returned, true, "In Library", "", MsgAnswer::Yes, false, 1, -1},
        {"lent, box changed, No", false, "Ordered", Meanwhile::Lent, true, "Ordered", "", MsgAnswer::No, true, 0, -1},
        {"lent, box changed, Yes", false, "Ordered", Meanwhile::Lent, true, "Ordered", "", MsgAnswer::Yes, true, 0, 1},
        {"lent, seen, then returned by the user", false, "", Meanwhile::Lent, true, "Borrowed", "In Library",
         MsgAnswer::Yes, false, 0, 1},
        {"returned, box changed", true, "Ordered", Meanwhile::Returned, true, "Ordered", "", MsgAnswer::Yes, false,
         -1, -1},
    };
    const QDate today = QDate::currentDate();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share one catalogue and a return is made by title, so the counter gives each
        // movie a title of its own.
        const QString title = QStringLiteral("Loaned %1").arg(++n);
        const qint32 id = storedMovie(MovieStatus::InLibrary, title);
        // ASSERT_TRUE needs a function that returns nothing, which the lambda satisfies. It leaves
        // only the lambda when it fails. The loan is written through the catalogue directly, so
        // the open editor is not told of it.
        const auto lend = [&] {
            ASSERT_TRUE(catalog::CheckOut(mdb(), {id, title, QStringLiteral("Ann"), QString(), today, today.addDays(7)}).ok());
        };
        if (c.onLoanAtOpen)
            lend();
        presets.clear();
        // Assigning the new answerer without this reset would construct it while the old one still
        // lived. Starting afresh also drops an answer the last round queued but did not use, and
        // its list of questions.
        answers.reset();  // one answerer at a time
        answers = std::make_unique<platform::ScriptedAnswerer>();
        answers->push(c.answer);
        open();
        f->OpenOnMovie(MovieRef{id, QStringLiteral("K%1").arg(id), QString(), std::nullopt});
        if (*c.chosenBefore)
            choose(Combo(f, "cboStatus"), QLatin1String(c.chosenBefore));
        // The loan or return has to come before the title is edited and stored, since CheckIn is
        // given the movie's title and borrower and not its number.
        if (c.meanwhile == Meanwhile::Lent)
            lend();
        else
            ASSERT_EQ(catalog::CheckIn(mdb(), {title, QStringLiteral("Ann"), QString(), today}).value, true);
        // The watch is run by hand instead of waiting for its timer, which keeps the order of
        // loan, watch and store fixed.
        if (c.followed)
            f->FollowStoredStatus();
        EXPECT_EQ(Combo(f, "cboStatus")->currentText(), QLatin1String(c.shown));
        if (*c.chosenAfter)
            choose(Combo(f, "cboStatus"), QLatin1String(c.chosenAfter));
        // The changed title shows that the rest of the form is stored whatever happens to the
        // status. This matters most after the answer No, which keeps the loan but must not discard
        // the other edits.
        Line(f, "txtTitle")->setText(title + QStringLiteral(" (edited)"));
        f->StoreUpdateMovie();
        EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Vondrel WHERE ID = ?"), {id}).toString(),
                  title + QStringLiteral(" (edited)"));
        // Neither answer writes Ordered over a loan: after Yes as well as after No the row still
        // holds 0. The difference is that Yes opens the desk on check-in, where the loan is ended
        // properly.
        EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = ?"), {id}).toInt(), c.statusAfter);
        if (c.asked) {
            ASSERT_EQ(answers->asked().size(), 1u) << answers->texts().join('|').toStdString();
            EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Movie Lent Out"));
            // The question names the movie by its stored title, without the "(edited)" that stands
            // in the box by then.
            EXPECT_EQ(answers->asked()[0].text,
                      QStringLiteral("\"%1\" was lent out while you were editing it.\r\n\r\nStore it as Ordered all the "
                                     "same? The loan desk then opens to check it in.\r\n\r\nNo stores your other "
                                     "changes and leaves it lent out.")
                          .arg(title));
        } else {
            EXPECT_TRUE(answers->asked().empty()) << answers->texts().join('|').toStdString();
        }
        if (c.handOff < 0) {
            EXPECT_TRUE(presets.isEmpty());
        } else {
            ASSERT_EQ(presets.size(), 1);
            EXPECT_EQ(presets[0].tab, c.handOff);
        }
        // The tree is handed the status the catalogue has.
        ASSERT_FALSE(handBacks.isEmpty());
        // The list of hand-backs grows over the rounds, so the last one is compared. The expected
        // marker is derived from the number in the row, not from the text in the box.
        EXPECT_EQ(handBacks.last().marker,
                  catalog::StatusMarker(static_cast<MovieStatus>(c.statusAfter)));
    }
}

// The watch runs while the editor is open on a movie and only then; a status changed with
// the box left as it was is handed back to the tree when the editor is cancelled.
TEST_F(EditorTest, TheStatusIsWatchedOnlyWhileAMovieIsOpen)
{
    const qint32 id = storedMovie(MovieStatus::Desired, QStringLiteral("Watched"));
    open();
    // The timer is looked up by its object name, so renaming it in the editor breaks this test at
    // the next line.
    auto *watch = f->findChild<QTimer *>(QStringLiteral("statusWatch"));
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->isActive());
    f->OpenOnMovie(MovieRef{id, QStringLiteral("K1"), QString(), std::nullopt});
    EXPECT_TRUE(watch->isActive());
    // The row is changed by plain SQL, past the editor, as any other writer to the catalogue would
    // do it. Status -1 is Ordered, which the box has to show after the watch has run.
    run(QStringLiteral("UPDATE Vondrel SET Status = -1 WHERE ID = ?"), {id});
    f->FollowStoredStatus();
    EXPECT_EQ(Combo(f, "cboStatus")->currentText(), QStringLiteral("Ordered"));
    f->closeForm();
    EXPECT_FALSE(watch->isActive());
    ASSERT_EQ(handBacks.size(), 1);
    EXPECT_EQ(handBacks[0].marker, catalog::StatusMarker(MovieStatus::Ordered));
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(EditorTest, Covers)
{
    const QString a = writeImage(QStringLiteral("a.jpg"), "A");
    const QString b = writeImage(QStringLiteral("b.jpg"), "B");
    open();
    // One file is queued for two clicks on Browse. The second dialog finds no answer waiting and
    // counts as cancelled.
    files->push(a);
    f->LastPictureFolder = path(QStringLiteral("src"));
    Button(f, "cmdBrowseFC")->click();
    EXPECT_EQ(Line(f, "txtFrontCover")->text(), a);
    ASSERT_EQ(files->asked().size(), 1u);
    EXPECT_EQ(files->asked()[0].folder, path(QStringLiteral("src")));
    EXPECT_EQ(files->asked()[0].caption, QStringLiteral("Select Image to display"));
    EXPECT_EQ(f->LastPictureFolder, path(QStringLiteral("src")));
    Button(f, "cmdBrowseBC")->click();  // cancelled: the box keeps its text, the folder is forgotten
    EXPECT_TRUE(Line(f, "txtBackCover")->text().isEmpty());
    EXPECT_TRUE(f->LastPictureFolder.isEmpty());

    Line(f, "txtTitle")->setText(QStringLiteral("Covered"));
    // A box holding nothing but blanks counts as no cover. The row then has empty text for the
    // back cover, and no copy of a file is attempted.
    Line(f, "txtBackCover")->setText(QStringLiteral("   "));
    f->StoreUpdateMovie();
    const qint32 id = value(QStringLiteral("SELECT max(ID) FROM Vondrel")).toInt();
    const QString front = path(QStringLiteral("pictures/tid%1_f.jpg").arg(id));
    EXPECT_EQ(table(QStringLiteral("SELECT FrontCoverID, BackCoverID FROM Vondrel")), QStringList{front + QLatin1Char('|')});

    // Another file with the same extension for the edited movie replaces the copy: the new
    // picture under the next name, the old file removed once the row names the new one.
    open();
    f->LoadEntriesFromDB(QString(), id);
    Line(f, "txtFrontCover")->setText(b);
    f->StoreUpdateMovie();
    const QString second = path(QStringLiteral("pictures/tid%1_f_1.jpg").arg(id));
    EXPECT_EQ(value(QStringLiteral("SELECT FrontCoverID FROM Vondrel")).toString(), second);
    EXPECT_EQ(fileBytes(second), QByteArray("B"));
    // The old file must not outlive the replacement, or it would stay behind unused and also block
    // the name that the next picture is going to take.
    EXPECT_FALSE(QFileInfo::exists(front));
    // And the next one takes the first name again.
    open();
    f->LoadEntriesFromDB(QString(), id);
    Line(f, "txtFrontCover")->setText(a);
    f->StoreUpdateMovie();
    EXPECT_EQ(value(QStringLiteral("SELECT FrontCoverID FROM Vondrel")).toString(), front);
    EXPECT_EQ(fileBytes(front), QByteArray("A"));
    EXPECT_FALSE(QFileInfo::exists(second));

    // A picture that cannot be read stores nothing, says so and keeps the form.
    open();
    f->LoadEntriesFromDB(QString(), id);
    Line(f, "txtFrontCover")->setText(path(QStringLiteral("src/missing.png")));
    f->StoreUpdateMovie();
    EXPECT_EQ(value(QStringLiteral("SELECT FrontCoverID FROM Vondrel")).toString(), front);
    // The failure is reported twice over, once in the log and once to the user. The list of
    // questions has not been cleared since the test began, so a size of 1 also says that the
    // successful stores above asked nothing.
    EXPECT_EQ(logLines(QStringLiteral("ERROR: frmAddMovie::StoreUpdateMovie:")).size(), 1);
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Cover"));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(Line(f, "txtFrontCover")->text(), path(QStringLiteral("src/missing.png")));
    // A copy takes over the extension of its source, so a leftover from the failed attempt would
    // be named .png and not .jpg.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("pictures/tid%1_f.png").arg(id))));

    // An emptied box stores the empty text; the copied file stays.
    open();
    f->LoadEntriesFromDB(QString(), id);
    Line(f, "txtFrontCover")->clear();
    f->StoreUpdateMovie();
    EXPECT_EQ(value(QStringLiteral("SELECT FrontCoverID FROM Vondrel")).toString(), QString());
    // Emptying the box differs from replacing the picture: there is no new copy to take over, and
    // the former file is left where it is.
    EXPECT_TRUE(QFileInfo::exists(front));
}

// For an edited movie, text that cannot be read as a price or a date leaves the column as it was.
// A new movie has no earlier value to fall back on, so the second half shows what is written then.
TEST_F(EditorTest, MoneyAndDatesThatAreNoNumbersKeepTheStoredValues)
{
    const qint32 id = storedMovie(MovieStatus::InLibrary);
    open();
    f->LoadEntriesFromDB(QString(), id);
    // The time of day is shown together with the date. If the box held the date alone, storing an
    // untouched edit would reset 13:05:09 to midnight.
    EXPECT_EQ(Line(f, "txtPurchaseDate")->text(), QStringLiteral("2004-02-29 13:05:09"));
    Line(f, "txtPurchasePrice")->setText(QStringLiteral("twelve"));
    Line(f, "txtReplacementCost")->clear();
    Line(f, "txtPurchaseDate")->setText(QStringLiteral("someday"));
    f->StoreUpdateMovie();
    EXPECT_EQ(table(QStringLiteral("SELECT PurchasePrice, ReplacementCost, PurchaseDate FROM Vondrel WHERE ID = ?"), {id}),
              QStringList{QStringLiteral("12.5|0|2004-02-29 13:05:09")});

    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Priced"));
    Line(f, "txtPurchasePrice")->setText(QStringLiteral("7.999"));
    Line(f, "txtPurchaseDate")->setText(QStringLiteral("3/4/05"));
    Line(f, "txtYearReleased")->clear();
    f->StoreUpdateMovie();
    // The price is rounded to two decimals, so 7.999 becomes 8.00 and reads back as 8. The short
    // date is taken month first: 3/4/05 is 4 March 2005. A replacement cost nobody entered is
    // Null, while a cleared year is stored as 0.
    EXPECT_EQ(table(QStringLiteral("SELECT PurchasePrice, ReplacementCost, PurchaseDate, YearReleased FROM Vondrel WHERE Title = 'Priced'")),
              QStringList{QStringLiteral("8|NULL|2005-03-04 00:00:00|0")});
}

TEST_F(EditorTest, AFailedStoreLeavesNoRowAndKeepsTheForm)
{
    // This movie has to be stored before the trigger exists, because its own crew rows would be
    // refused as well.
    const qint32 id = storedMovie(MovieStatus::InLibrary);
    const QStringList before = snapshot();
    // The catalogue refuses the crew rows, after the movie row and the cast were written.
    run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON PeopleList BEGIN SELECT RAISE(ABORT, 'the disk is read-only'); END"));

    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Never Stored"));
    addCast(QStringLiteral("Ann Actor"), QStringLiteral("Hero"));
    // The trigger fires on a crew row, so the form needs at least one crew entry for the store to
    // fail at all. The cast entry gives it something already written that has to disappear again.
    addCrew(QStringLiteral("Dan Director"), QStringLiteral("Director"));
    f->StoreUpdateMovie();
    // ABORT in SQLite undoes just the failing statement and leaves the transaction open. The movie
    // row and the cast vanish only because the store rolls the whole transaction back.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Never Stored"));
    EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 1);
    EXPECT_FALSE(f->isEditMode());
    EXPECT_TRUE(Button(f, "cmdStore")->isEnabled());
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Error"));
    EXPECT_TRUE(answers->asked()[0].text.contains(QStringLiteral("read-only")));
    EXPECT_EQ(logLines(QStringLiteral("ERROR: frmAddMovie::StoreUpdateMovie:")).size(), 1);

    // An edit: the window stays open in edit mode with its input.
    answers->clear();
    // The loaded movie comes with crew rows, and an edit writes them anew. The same trigger
    // therefore stops the edit too, although no crew entry was added here.
    f->LoadEntriesFromDB(QString(), id);
    Line(f, "txtTitle")->setText(QStringLiteral("Changed"));
    f->StoreUpdateMovie();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(f->isEditMode());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Changed"));
    EXPECT_TRUE(presets.isEmpty());
}

TEST_F(EditorTest, AStoreIntoALockedCatalogueFailsWholeAfterTheBusyWait)
{
    // The store waits for a locked database before it gives up. The wait is cut short here so that
    // the test does not sit through its full length.
    shortBusyWait();
    open();
    Line(f, "txtTitle")->setText(QStringLiteral("Waiting"));
    {
        // A second connection takes the exclusive lock, since a connection is not blocked by its
        // own. The query is declared after it and so is destroyed first, and the lock has been
        // given back before the checks below read the catalogue.
        DbConnection other(mdb(), DbOpenMode::ReadWrite, QStringLiteral("other"));
        QSqlQuery q(other.db());
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        f->StoreUpdateMovie();
        q.exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 0);
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Waiting"));
    EXPECT_EQ(answers->asked().size(), 1u);
    // Tried again later, it goes through.
    f->StoreUpdateMovie();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Vondrel")).toInt(), 1);
}

// An entry waiting for its update belongs to a list that the load is about to empty. The load has
// to end both pending edits along with the old entries, or the next Update would write into an
// entry that is gone.
TEST_F(EditorTest, LoadingIntoABusyEditorReplacesCastAndCrew)
{
    const qint32 id = storedMovie(MovieStatus::InLibrary);
    open();
    addCast(QStringLiteral("Old Actor"), QString());
    addCast(QStringLiteral("Other Actor"), QString());
    select(Tree(f, "lv"), 0);
    f->cmdEdit_Click();
    EXPECT_TRUE(f->castUpdating());
    addCrew(QStringLiteral("Old Crew"), QStringLiteral("Writer"));
    select(Tree(f, "lvDirProdWrit"), 0);
    f->cmdEditDirProdWrit_Click();
    EXPECT_TRUE(f->crewUpdating());

    f->LoadEntriesFromDB(QString(), id);
    EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 10);
    EXPECT_EQ(Tree(f, "lvDirProdWrit")->topLevelItemCount(), 5);
    EXPECT_FALSE(f->castUpdating());
    EXPECT_FALSE(f->crewUpdating());
    // Caption 4 is the button at rest and caption 8 the one shown while an update is pending. The
    // button is also disabled, as nothing is selected in the new list.
    EXPECT_EQ(Button(f, "cmdEdit")->text(), ButtonCaption(4));
    EXPECT_FALSE(Button(f, "cmdEdit")->isEnabled());

    // A movie that is gone: No keeps the window in add mode with the edit caption.
    answers->push(MsgAnswer::No);
    // The window was in edit mode from the load before. A missing movie must take it out of that
    // mode, or a later store would go to the old row.
    f->LoadEntriesFromDB(QStringLiteral("Gone"), 4242);
    EXPECT_FALSE(f->isEditMode());
    EXPECT_EQ(Button(f, "cmdStore")->text(), QStringLiteral("&Store Entry"));
    EXPECT_EQ(answers->asked().back().text, QStringLiteral("Couldn't find the title... Close the form?"));
    EXPECT_TRUE(f->isVisible());
    answers->push(MsgAnswer::Yes);
    f->LoadEntriesFromDB(QStringLiteral("Gone"), 4242);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(EditorTest, ComboDefaultsAndSelection)
{
    open();
    struct Case {
        QComboBox *combo;
        const char *shown;
    } cases[] = {
        {Combo(f, "cboStudio"), "American Zoetrope"},
        {Combo(f, "cboGenre"), "Action"},
        {Combo(f, "cboPresentation"), "Widescreen (1.85:1)"},
        {Combo(f, "cboMovieType"), "Movie"},
        {Combo(f, "cboOwner"), "Me"},
        {Combo(f, "cboFormat"), "DVD"},
        {Combo(f, "cboRating"), "R"},
        {Combo(f, "cboLanguage"), "English"},
        {Combo(f, "cboEdition"), "Standard"},
        {Combo(f, "cboLayers"), "Dual"},
        {Combo(f, "cboSides"), "Single"},
        {Combo(f, "cboSounds"), "Dolby Digital"},
        {Combo(f, "cboEncoding"), "1-United States"},
        {Combo(f, "cboStatus"), "In Library"},
        {Combo(f, "cboJobFunction"), "Assistant Director"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.combo->currentText(), QLatin1String(c.shown)) << c.combo->objectName().toStdString();
    // The default rating is kept in a field of its own besides being selected in the box.
    EXPECT_EQ(f->DefaultRating, QStringLiteral("R"));
    EXPECT_EQ(Line(f, "txtYearReleased")->text(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(Line(f, "txtRunningTime")->text(), QStringLiteral("0:00"));
    // Refilled twice, every list holds each entry once.
    const int regions = Combo(f, "cboEncoding")->count();
    f->RefreshCombos();
    EXPECT_EQ(Combo(f, "cboEncoding")->count(), regions);

    // Matching ignores case and accepts part of an entry: "13" finds PG-13, and "g" gives G and
    // not PG. The order of the rows matters, because "zz" matches nothing and keeps the NC-17
    // chosen just before. Empty text does not keep the selection but leads to G.
    struct Pick {
        const char *text;
        const char *selected;
    } picks[] = {{"g", "G"}, {"13", "PG-13"}, {"nc", "NC-17"}, {"zz", "NC-17"}, {"", "G"}};
    for (const Pick &p : picks) {
        f->SelectComboItem(Combo(f, "cboRating"), QLatin1String(p.text));
        EXPECT_EQ(Combo(f, "cboRating")->currentText(), QLatin1String(p.selected)) << p.text;
    }
    // The edit buttons open the list editor on their category.
    Button(f, "cmdEditFormat")->click();
    Button(f, "cmdEditSides")->click();
    EXPECT_EQ(listEdits, (QStringList{QStringLiteral("Format"), QStringLiteral("Sides")}));
}

// A text from elsewhere is first sought among the entries, ignoring case and accepting a part of
// one, so "Goldwyn Films" selects Samuel Goldwyn Films. Only a text without a match is added, both
// to the box and to its table, which avoids near duplicates in the list.
TEST_F(EditorTest, AddIfNotExist)
{
    open();
    const int studios = Combo(f, "cboStudio")->count();
    f->AddIfNotExist(Combo(f, "cboStudio"), QStringLiteral("walt disney"), QStringLiteral("StudioList"));
    EXPECT_EQ(Combo(f, "cboStudio")->currentText(), QStringLiteral("Walt Disney"));
    f->AddIfNotExist(Combo(f, "cboStudio"), QStringLiteral("Goldwyn Films"), QStringLiteral("StudioList"));
    EXPECT_EQ(Combo(f, "cboStudio")->currentText(), QStringLiteral("Samuel Goldwyn Films"));
    EXPECT_EQ(Combo(f, "cboStudio")->count(), studios);
    f->AddIfNotExist(Combo(f, "cboStudio"), QStringLiteral("Åkerlund Bild"), QStringLiteral("StudioList"));
    EXPECT_EQ(Combo(f, "cboStudio")->count(), studios + 1);
    // The count taken before the addition is the index of the new last entry.
    EXPECT_EQ(Combo(f, "cboStudio")->currentIndex(), studios);  // appended out of order
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM StudioList WHERE StudioName = ?"), {QStringLiteral("Åkerlund Bild")}).toInt(), 1);
    // Too long for its column: logged, the list and the choice stay.
    f->AddIfNotExist(Combo(f, "cboFormat"), QStringLiteral("Blu-ray Disc"), QStringLiteral("FormatList"));
    EXPECT_EQ(Combo(f, "cboFormat")->currentText(), QStringLiteral("DVD"));
    EXPECT_EQ(logLines(QStringLiteral("ERROR: frmAddMovie::AddIfNotExist:")).size(), 1);
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(EditorTest, ListEditorHandBackKeepsTheUsersChoicesRatherThanTheDefaults)
{
    open();
    choose(Combo(f, "cboFormat"), QStringLiteral("VHS"));
    choose(Combo(f, "cboStudio"), QStringLiteral("Columbia"));
    // The rating is chosen after the studio on purpose, since choosing a studio runs the rating
    // guess and could replace it.
    choose(Combo(f, "cboRating"), QStringLiteral("PG"));
    choose(Combo(f, "cboEncoding"), QStringLiteral("2-France"));
    run(QStringLiteral("DELETE FROM StudioList WHERE StudioName = 'Columbia'"));
    // The argument makes the refill restore the current choices. It works by text, so the entry
    // deleted just above cannot be found again and its box falls back to the default.
    f->RefreshCombos(true);
    EXPECT_EQ(Combo(f, "cboFormat")->currentText(), QStringLiteral("VHS"));
    // The studio changes to another entry during the refill. The rating must still be the user's
    // PG and not a fresh guess from the new studio.
    EXPECT_EQ(Combo(f, "cboRating")->currentText(), QStringLiteral("PG"));
    EXPECT_EQ(Combo(f, "cboEncoding")->currentText(), QStringLiteral("2-France"));
    EXPECT_EQ(Combo(f, "cboStudio")->currentText(), QStringLiteral("American Zoetrope"));  // gone: the list's default
    // The program's hand-back reaches only a loaded editor.
    AddMovieRefreshCombos();
    // Refreshing must not load the program's own editor as a side effect. The fixture's window is
    // open at this point, but it is a different one.
    EXPECT_FALSE(IsFormLoaded(AddMovieForm()));
}

TEST_F(EditorTest, CastAndCrewEditUpdateMachine)
{
    open();
    answers->push(MsgAnswer::No);
    // The proposal for "john  smith" puts the name in proper case and reduces the two blanks to
    // one. After No the entry keeps the text exactly as typed, both blanks included.
    addCast(QStringLiteral("john  smith"), QStringLiteral("the butler"));
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].text, QStringLiteral("Is\r\n\r\nJohn Smith\r\n\r\nok for the name?"));
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Confirm Name"));
    answers->push(MsgAnswer::Yes);
    addCast(QStringLiteral("john  smith"), QString());
    addCast(QStringLiteral("  Jane Doe  "), QStringLiteral(" Maid "));
    EXPECT_EQ(answers->asked().size(), 2u);  // nothing asked for a name already in proper case
    EXPECT_EQ(entries(Tree(f, "lv")), (QStringList{QStringLiteral("john  smith|the butler"),
                                                   QStringLiteral("John Smith|"), QStringLiteral("Jane Doe|Maid")}));
    EXPECT_FALSE(Button(f, "cmdEdit")->isEnabled());
    EXPECT_FALSE(Button(f, "cmdAdd")->isEnabled());

    // A character alone adds an entry that can be neither edited nor deleted.
    Line(f, "txtCharacterPlayed")->setText(QStringLiteral("Extra"));
    EXPECT_TRUE(Button(f, "cmdAdd")->isEnabled());
    f->cmdAdd_Click();
    select(Tree(f, "lv"), 3);
    EXPECT_FALSE(Button(f, "cmdEdit")->isEnabled());
    EXPECT_FALSE(Button(f, "cmdDelete")->isEnabled());
    // The handler is called directly, past the disabled button, so it has to refuse the entry
    // without an actor name itself.
    f->cmdDelete_Click();
    EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 4);

    // Edit takes the entry into the boxes; Update writes back into it even after another click.
    select(Tree(f, "lv"), 0);
    EXPECT_TRUE(Button(f, "cmdEdit")->isEnabled());
    f->cmdEdit_Click();
    EXPECT_EQ(Button(f, "cmdEdit")->text(), ButtonCaption(8));
    EXPECT_EQ(Line(f, "txtActorName")->text(), QStringLiteral("john  smith"));
    // Another row is selected while row 0 is being edited. The update has to remember the entry it
    // was started on, as one that used the current selection would overwrite Jane Doe.
    select(Tree(f, "lv"), 2);
    Line(f, "txtActorName")->setText(QStringLiteral(" John Q. Smith "));
    f->cmdEdit_Click();
    EXPECT_EQ(entries(Tree(f, "lv")).value(0), QStringLiteral("John Q. Smith|the butler"));
    EXPECT_EQ(entries(Tree(f, "lv")).value(2), QStringLiteral("Jane Doe|Maid"));
    EXPECT_EQ(Button(f, "cmdEdit")->text(), ButtonCaption(4));
    EXPECT_FALSE(Button(f, "cmdEdit")->isEnabled());
    EXPECT_TRUE(Line(f, "txtActorName")->text().isEmpty());

    // Crew: add selects the first position again, update selects Writer; the cast's pending
    // edit is untouched by the crew's.
    select(Tree(f, "lv"), 1);
    f->cmdEdit_Click();
    addCrew(QStringLiteral("Dan Director"), QStringLiteral("Director"));
    EXPECT_EQ(Combo(f, "cboJobFunction")->currentText(), QStringLiteral("Assistant Director"));
    select(Tree(f, "lvDirProdWrit"), 0);
    f->cmdEditDirProdWrit_Click();
    EXPECT_EQ(Combo(f, "cboJobFunction")->currentText(), QStringLiteral("Director"));
    choose(Combo(f, "cboJobFunction"), QStringLiteral("Producer"));
    f->cmdEditDirProdWrit_Click();
    EXPECT_EQ(entries(Tree(f, "lvDirProdWrit")), QStringList{QStringLiteral("Dan Director|Producer")});
    EXPECT_EQ(Combo(f, "cboJobFunction")->currentText(), QStringLiteral("Writer"));
    EXPECT_TRUE(f->castUpdating());
    EXPECT_EQ(Line(f, "txtActorName")->text(), QStringLiteral("John Smith"));

    // Deleting the entry under edit ends the edit; Update then changes nothing.
    f->cmdDelete_Click();  // deletes the selected cast entry (row 1), the one under edit
    EXPECT_FALSE(f->castUpdating());
    EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 3);

    // Deleting a crew entry reloads the positions from the catalogue.
    run(QStringLiteral("INSERT INTO PeoplePositionList (Position) VALUES ('Best Boy')"));
    select(Tree(f, "lvDirProdWrit"), 0);
    f->cmdDeleteDirProdWrit_Click();
    EXPECT_EQ(Tree(f, "lvDirProdWrit")->topLevelItemCount(), 0);
    EXPECT_EQ(Combo(f, "cboJobFunction")->currentText(), QStringLiteral("Assistant Director"));
    EXPECT_GE(Combo(f, "cboJobFunction")->findText(QStringLiteral("Best Boy")), 0);
}

// The handlers for leaving a box are called directly, so the rules are tested without moving the
// keyboard focus. They also return or set what the window would act on.
TEST_F(EditorTest, YearHoursMinutesAndRatingGuessInTheWindow)
{
    open();
    const QString thisYear = QString::number(QDate::currentDate().year());
    struct Case {
        const char *typed;
        MsgAnswer answer;
        // A null pointer stands for the current year, which cannot be written into the table as a
        // constant.
        const char *shown;
        bool keepsFocus;
        const char *asked;  // "" none
    } cases[] = {
        {"95", MsgAnswer::Yes, "1995", false, ""},
        {"5", MsgAnswer::Yes, "2005", false, ""},
        {"1850", MsgAnswer::No, "1900", true, "You entered a year less than 1900... are you sure?"},
        {"1850", MsgAnswer::Yes, "1850", false, "You entered a year less than 1900... are you sure?"},
        {"2999", MsgAnswer::No, nullptr, true, "You entered a year in the future... are you sure?"},
        {"0000", MsgAnswer::Yes, nullptr, false, ""},
    };
    for (const Case &c : cases) {
        answers->clear();
        // An answer is queued only where a question is due. The comparison of the asked texts
        // below then covers both the wording and the rounds that must stay silent.
        if (*c.asked)
            answers->push(c.answer);
        Line(f, "txtYearReleased")->setText(QLatin1String(c.typed));
        // The handler returns true when the focus may leave the box, hence the negation. After No
        // to 1850 the box is set to 1900 and keeps the focus; after Yes it stays at 1850 and lets
        // go.
        EXPECT_EQ(!f->txtYearReleased_Validate(), c.keepsFocus) << c.typed;
        EXPECT_EQ(Line(f, "txtYearReleased")->text(), c.shown ? QLatin1String(c.shown) : thisYear) << c.typed;
        EXPECT_EQ(answers->texts().join(QString()), QLatin1String(c.asked)) << c.typed;
        if (*c.asked) {
            EXPECT_EQ(answers->asked()[0].defaultButton, 1);
        }
    }

    Line(f, "txtHours")->clear();
    // Minutes above 59 are carried into the hours: 130 is 2 times 60 with 10 left, giving 2, 10
    // and 2:10. Empty hours count as 0, which the later check shows with 0:10.
    Line(f, "txtMinutes")->setText(QStringLiteral("130"));
    f->txtMinutes_Validate();
    EXPECT_EQ(Line(f, "txtHours")->text() + QLatin1Char('|') + Line(f, "txtMinutes")->text() + QLatin1Char('|') +
                  Line(f, "txtRunningTime")->text(),
              QStringLiteral("2|10|2:10"));
    Line(f, "txtHours")->clear();
    f->txtHours_LostFocus();
    EXPECT_EQ(Line(f, "txtRunningTime")->text(), QStringLiteral("0:10"));

    // The title proposal, and none for the unchanged title of an edited movie.
    answers->clear();
    answers->push(MsgAnswer::Yes);
    Line(f, "txtTitle")->setText(QStringLiteral("the matrix"));
    f->txtTitle_Validate();
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Matrix, The"));
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Title Change"));
    // The text would normally draw a proposal, with its leading article and two blanks. Being
    // equal to the title the movie was loaded with, it is left alone, so an edit does not ask
    // about a title the user has already settled.
    f->LoadedTitle = QStringLiteral("the  thing");
    Line(f, "txtTitle")->setText(QStringLiteral("the  thing"));
    f->txtTitle_Validate();
    EXPECT_EQ(answers->asked().size(), 1u);
    Line(f, "txtTitle")->clear();
    EXPECT_FALSE(Button(f, "cmdStore")->isEnabled());
    // The title box is empty here, so the number alone is enough to allow a search online. Storing
    // depends on the title and stays disabled.
    Line(f, "txtUPC")->setText(QStringLiteral("123"));
    EXPECT_TRUE(Button(f, "cmdSearchOnline")->isEnabled());
    EXPECT_FALSE(Button(f, "cmdSearchLocal")->isEnabled());  // no reference database
    // The file's presence is what counts, one byte of content will do. The number is then set to a
    // different text, because setting the same text again would send no change signal and leave
    // the button as it was.
    writeFile(QStringLiteral("lvndb.mdb"), "x");
    Line(f, "txtUPC")->setText(QStringLiteral("1234"));
    EXPECT_TRUE(Button(f, "cmdSearchLocal")->isEnabled());

    // The rating guess follows movie type, genre and studio.
    choose(Combo(f, "cboMovieType"), QStringLiteral("Movie"));
    choose(Combo(f, "cboGenre"), QStringLiteral("Horror"));
    EXPECT_EQ(Combo(f, "cboRating")->currentText(), QStringLiteral("R"));
    // The guess weighs the boxes together instead of following the last one changed. Disney leaves
    // the R in place while the genre is Horror, and the same studio gives G once the genre is
    // Comedy. TV Show then overrides both.
    choose(Combo(f, "cboStudio"), QStringLiteral("Disney"));
    EXPECT_EQ(Combo(f, "cboRating")->currentText(), QStringLiteral("R"));
    choose(Combo(f, "cboGenre"), QStringLiteral("Comedy"));
    EXPECT_EQ(Combo(f, "cboRating")->currentText(), QStringLiteral("G"));
    choose(Combo(f, "cboMovieType"), QStringLiteral("TV Show"));
    EXPECT_EQ(Combo(f, "cboRating")->currentText(), QStringLiteral("TVPG"));
}

// A lookup sees the trimmed boxes, and its result overwrites the single fields but is appended to
// cast and crew. The data is chosen to include entries that must be skipped: an actor without a
// name, a person without a job, and a format too long for its column.
TEST_F(EditorTest, LookupResultsAreCopiedIntoTheForm)
{
    open();
    addCast(QStringLiteral("Already There"), QString());
    Line(f, "txtTitle")->setText(QStringLiteral("ice age"));
    Line(f, "txtUPC")->setText(QStringLiteral(" 0765 "));

    // Blank data is the answer for a movie that was not found. It must not be copied, as it would
    // wipe what the user has typed.
    lookupAnswer = MovieData::blank();
    f->cmdSearchOnline_Press();  // nothing found: the form stays
    EXPECT_EQ(calls, (QStringList{QStringLiteral("upload"), QStringLiteral("online ice age|0765")}));
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("ice age"));

    MovieData m;
    m.theTitle = QStringLiteral("Ice Age");
    m.theYearReleased = QStringLiteral("2002");
    m.theGenre = QStringLiteral("children");
    m.theStudio = QStringLiteral("Blue Sky Studios");
    m.thePresentation = QStringLiteral("Fullscreen");
    m.theFormat = QStringLiteral("Blu-ray Disc");  // too long for its list: skipped
    m.theRunningTime = QStringLiteral("1:21");
    m.thePlot = QStringLiteral("Ice.");
    m.theRating = QStringLiteral("PG");
    m.theLanguage = QStringLiteral("English");
    m.InColor = true;
    m.CloseCaptioning = true;
    m.SubTitles = false;
    m.theSides = QStringLiteral("Single");
    m.theLayers = QStringLiteral("Dual");
    m.theSounds = QStringLiteral("DTS-ES");
    m.theUPC = QStringLiteral("024543038973");
    m.theActors = {{QStringLiteral("Ray Romano"), QStringLiteral("Manny")}, {QString(), QStringLiteral("nobody")},
                   {QStringLiteral("John Leguizamo"), QStringLiteral("Sid")}};
    m.thePeople = {{QStringLiteral("Chris Wedge"), QStringLiteral("director")},
                   {QStringLiteral("Pat Gaffer"), QStringLiteral("Gaffer")},
                   {QStringLiteral("No Job"), QString()}};
    lookupAnswer = m;
    f->cmdSearchLocal_Press();
    EXPECT_EQ(calls.last(), QStringLiteral("local ice age|0765"));
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Ice Age"));
    EXPECT_EQ(Line(f, "txtYearReleased")->text(), QStringLiteral("2002"));
    EXPECT_EQ(Line(f, "txtRunningTime")->text(), QStringLiteral("1:21"));
    EXPECT_EQ(Line(f, "txtHours")->text(), QStringLiteral("1"));
    EXPECT_EQ(Line(f, "txtUPC")->text(), QStringLiteral("024543038973"));
    EXPECT_EQ(Plain(f, "txtPlot")->toPlainText(), QStringLiteral("Ice."));
    EXPECT_TRUE(Check(f, "chkCloseCaptioning")->isChecked());
    EXPECT_FALSE(Check(f, "chkSubTitles")->isChecked());
    EXPECT_EQ(entries(Tree(f, "lv")), (QStringList{QStringLiteral("Already There|"), QStringLiteral("Ray Romano|Manny"),
                                                   QStringLiteral("John Leguizamo|Sid")}));
    // "director" is matched to the list's own spelling, while "Gaffer" is unknown to the list and
    // is taken as it came. The person without a job is left out.
    EXPECT_EQ(entries(Tree(f, "lvDirProdWrit")),
              (QStringList{QStringLiteral("Chris Wedge|Director"), QStringLiteral("Pat Gaffer|Gaffer")}));
    // A looked-up position joins the list only with the store.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeoplePositionList WHERE Position = 'Gaffer'")).toInt(), 0);
    EXPECT_EQ(Combo(f, "cboStudio")->currentText(), QStringLiteral("Blue Sky Studios"));
    EXPECT_EQ(Combo(f, "cboGenre")->currentText(), QStringLiteral("Children"));
    // Copying genre and studio runs the rating guess. The rating from the lookup therefore has to
    // be the last word, whatever the guess made of Children and Blue Sky Studios.
    EXPECT_EQ(Combo(f, "cboRating")->currentText(), QStringLiteral("PG"));  // the looked-up rating wins over the guess
    EXPECT_EQ(Combo(f, "cboFormat")->currentText(), QStringLiteral("DVD"));
    EXPECT_EQ(Combo(f, "cboSounds")->currentText(), QStringLiteral("DTS-ES"));
    EXPECT_EQ(Combo(f, "cboLayers")->currentText(), QStringLiteral("Dual"));

    // The copied movie stores; a second lookup lists the cast twice.
    f->cmdSearchLocal_Press();
    // One entry typed by hand and two named actors from each of the two lookups make 5. In the
    // same way the crew comes to 2 and 2, the 4 rows counted after the store, while the position
    // Gaffer is added to its list just once.
    EXPECT_EQ(Tree(f, "lv")->topLevelItemCount(), 5);
    f->StoreUpdateMovie();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeopleList")).toInt(), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM PeoplePositionList WHERE Position = 'Gaffer'")).toInt(), 1);

    // A bad running time is skipped, the rest copied.
    m.theRunningTime = QStringLiteral("long");
    m.theTitle = QStringLiteral("Other");
    lookupAnswer = m;
    // The store above cleared the form for a new movie. A title is needed again, since a lookup
    // with both boxes empty is not made.
    Line(f, "txtTitle")->setText(QStringLiteral("other"));
    f->cmdSearchLocal_Press();
    EXPECT_EQ(Line(f, "txtTitle")->text(), QStringLiteral("Other"));
    EXPECT_EQ(Line(f, "txtUPC")->text(), QStringLiteral("024543038973"));

    // Both boxes empty: no lookup, but the online one still uploads first.
    calls.clear();
    Line(f, "txtTitle")->clear();
    Line(f, "txtUPC")->clear();
    f->cmdSearchOnline_Press();
    f->cmdSearchLocal_Press();
    EXPECT_EQ(calls, QStringList{QStringLiteral("upload")});

    // With an empty title the call goes to site 3 with no text, and with a title to site 1 with
    // the text trimmed. The web address is trimmed as well. The ampersand must arrive unchanged at
    // this point.
    f->cmdIMDb_Press();
    Line(f, "txtTitle")->setText(QStringLiteral(" Ice & Fire "));
    f->cmdIMDb_Press();
    Line(f, "txtWebsite")->setText(QStringLiteral(" https://example.org "));
    f->cmdGotoWebsite_Click();
    EXPECT_EQ(calls.mid(1), (QStringList{QStringLiteral("site 3 "), QStringLiteral("site 1 Ice & Fire"),
                                         QStringLiteral("web https://example.org")}));
}

// The buttons that change lists or browse for pictures need the higher of the two levels. The Edit
// buttons for cast and crew follow the selection instead and are left out of that rule.
TEST_F(EditorTest, RightsRuleAtLevelsThreeAndFour)
{
    for (qint32 level : {kLevelAddMovies, kLevelUpdateDefaults}) {
        SCOPED_TRACE(level);
        // The level is set before the window is opened, so that the buttons are set up under it.
        G().PermissionLevel = level;
        open();
        int editButtons = 0;
        for (QPushButton *b : f->findChildren<QPushButton *>()) {
            const QString n = b->objectName();
            // These two share the prefix with the list buttons but work on entries of the form.
            // They are disabled at both levels here because nothing is selected yet.
            if (n == QLatin1String("cmdEdit") || n == QLatin1String("cmdEditDirProdWrit")) {
                EXPECT_FALSE(b->isEnabled()) << n.toStdString();
                continue;
            }
            if (n.startsWith(QLatin1String("cmdEdit")) || n.startsWith(QLatin1String("cmdBrowse"))) {
                ++editButtons;
                EXPECT_EQ(b->isEnabled(), level >= kLevelUpdateDefaults) << n.toStdString();
            }
        }
        // The buttons are found by the start of their names. The count keeps the loop from passing
        // without having checked anything, and has to be raised when a list or browse button is
        // added.
        EXPECT_EQ(editButtons, 15);
        // A click on a cast entry enables its Edit button at any level.
        addCast(QStringLiteral("Ann"), QString());
        select(Tree(f, "lv"), 0);
        EXPECT_TRUE(Button(f, "cmdEdit")->isEnabled());
    }
}

TEST_F(EditorTest, WindowCaptionsShortcutsAndMinimumSize)
{
    open();
    EXPECT_EQ(f->windowTitle(), FormCaption(2));
    EXPECT_EQ(Button(f, "cmdStore")->text(), QStringLiteral("&Store Entry"));
    EXPECT_EQ(Tabs(f)->count(), 4);
    // The tabs read their captions; an access key may have moved to stay unique.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Tabs(f)->tabText(i).remove(QLatin1Char('&')), FormCaption(18 + i).remove(QLatin1Char('&')));
    EXPECT_FALSE(Button(f, "cmdBorrowed")->isVisible());
    // The running time is worked out from hours and minutes, so it is shown but not typed.
    EXPECT_FALSE(Line(f, "txtRunningTime")->isEnabled());
    // Every box a user types in or chooses from is named for screen readers.
    for (QWidget *w : f->findChildren<QWidget *>()) {
        if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) && !qobject_cast<QPlainTextEdit *>(w))
            continue;
        // An editable combo box contains a line edit of its own, which the search also finds. It
        // has no label; the combo box around it is the control that is checked.
        if (qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        // Either an accessible name or a label that has the box as its buddy will do, since Qt
        // gives screen readers the label's text in the second case.
        bool named = !w->accessibleName().isEmpty();
        for (QLabel *l : f->findChildren<QLabel *>())
            named = named || l->buddy() == w;
        EXPECT_TRUE(named) << w->objectName().toStdString();
    }
    // The window fits its contents at its minimum size.
    const QSize minimum(platform::twipsToPixels(10365, f), platform::twipsToPixels(7650, f));
    EXPECT_LE(f->minimumSizeHint().width(), minimum.width());
    EXPECT_LE(f->minimumSizeHint().height(), minimum.height());
}

// Each row of the field table is one control of the window, with its label and its button; a
// row that is looked up or edits a list names the list.
TEST_F(EditorTest, EveryFieldRowIsOneControlWithItsLabelAndButton)
{
    open();
    for (const editor::FieldRow &r : editor::FieldTable()) {
        SCOPED_TRACE(r.name);
        const auto found = f->findChildren<QWidget *>(QLatin1String(r.name));
        ASSERT_EQ(found.size(), 1);
        QWidget *box = found.first();
        // Only a check box may go without a label, because it carries its caption itself. Any
        // other kind of control without one fails in the other branch.
        if (r.label) {
            QLabel *label = Label(f, r.label);
            ASSERT_NE(label, nullptr);
            // Count is used as the mark for a label that belongs to its own row. Any other value
            // names the field whose control the label leads to, for rows that share a label or sit
            // beside another control.
            const char *named = r.labelFor == editor::Field::Count ? r.name : editor::RowOf(r.labelFor).name;
            EXPECT_EQ(label->buddy(), f->findChild<QWidget *>(QLatin1String(named)));
        }
        else {
            EXPECT_NE(qobject_cast<QCheckBox *>(box), nullptr);
        }
        // A row that is filled from a lookup must also name its list and be a combo box, as a text
        // that is not yet in the box has to be added to some table.
        if (r.list || r.found) {
            EXPECT_TRUE(r.list && qobject_cast<QComboBox *>(box));
        }
        if (r.job == editor::ButtonJob::EditList) {
            EXPECT_TRUE(r.category && r.list);
        }
        // Button and job come in pairs: a button without a job would do nothing when clicked, and
        // a job without a button could not be started.
        EXPECT_EQ(r.button != nullptr, r.job != editor::ButtonJob::None);
        if (r.button) {
            EXPECT_NE(Button(f, r.button), nullptr);
        }
    }
}

// The program reaches its editor through free functions that share one window. The test goes
// through them from opening on a movie to closing and showing it again, and checks that the same
// object comes back without the earlier movie's state.
TEST_F(EditorTest, TheFacadeOpensTheOneEditorOnAMovie)
{
    const qint32 id = storedMovie(MovieStatus::Ordered, QStringLiteral("Facade"));
    AddMovieOpenOnMovie(MovieRef{id, QStringLiteral("K9"), QStringLiteral("Facade"), std::nullopt});
    frmAddMovie *e = AddMovieForm();
    ASSERT_TRUE(IsFormLoaded(e));
    EXPECT_TRUE(e->isEditMode());
    EXPECT_EQ(Line(e, "txtTitle")->text(), QStringLiteral("Facade"));
    EXPECT_EQ(e->Key, QStringLiteral("K9"));
    choose(Combo(e, "cboFormat"), QStringLiteral("VHS"));
    // This time the program's editor is loaded, so the refresh does reach it, and it keeps the
    // chosen VHS instead of going back to the default DVD.
    AddMovieRefreshCombos();
    EXPECT_EQ(Combo(e, "cboFormat")->currentText(), QStringLiteral("VHS"));
    QStringList handed;
    // The callback is replaced on the window itself, so the hand-back lands in a local list. Title
    // and marker go into one arg call, where a percent sign with a digit in the title would not be
    // taken for a place to fill.
    e->resetMovieInfo = [&](const MovieRef &m) {
        handed << QStringLiteral("%1|%2|%3|%4")
                      .arg(m.key)
                      .arg(catalog::StatusShownBold(m.status))
                      .arg(m.title, catalog::StatusMarker(m.status));
    };
    e->closeForm();
    EXPECT_FALSE(IsFormLoaded(e));
    // The marker for an ordered movie has no closing #, unlike #ISBORROWED# and #ISDESIRED#. The
    // text is compared whole, so the difference counts.
    EXPECT_EQ(handed, QStringList{QStringLiteral("K9|1|Facade|#ISORDERED")});
    // Shown again, it loads afresh for a new movie.
    ShowAddMovie();
    EXPECT_TRUE(IsFormLoaded(e));
    EXPECT_FALSE(e->isEditMode());
    EXPECT_TRUE(Line(e, "txtTitle")->text().isEmpty());
    e->closeForm();
}
