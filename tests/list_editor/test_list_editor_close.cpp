// Apply, OK, Cancel and every other way of closing: what is written, the owner rule, logout,
// shut-down, the hand-back to the record editor, and the start-up on an empty folder.
#include "tests/list_editor/ListEditorFixture.h"

#include "app/Startup.h"
#include "app/frmSplash.h"
#include "widgets/WindowRoutines.h"

#include <QDir>
#include <QFile>
#include <QMdiSubWindow>

using namespace listtest;
using platform::MsgAnswer;

// Closes the list window by its buttons, the close box, logout, quitting and a system shut-down,
// and checks what was asked, what reached the catalogue and whether the window went.
// ListEditorForm() is null once a close went through and still gives the same form after a refused
// one. Two rules meet here: pending changes bring "Save Changes?", and a missing owner refuses the
// close, except at logout and shut-down. Answers are queued before the click, because the question
// comes up while the click is being handled.
TEST_F(ListEditorTest, ApplyOkAndCancelWriteOrDiscard)
{
    addOwner();
    frmEditListings *f = open();
    // The flag is fixed to False, so this finds only studios that were added without being made
    // the default.
    const auto has = [this](const char *studio) { return stored("StudioList").contains(QString::fromLatin1(studio) + "|False"); };

    add(f, Studios, QStringLiteral("Applied"));
    applyButton(f)->click();
    EXPECT_TRUE(has("Applied"));
    add(f, Studios, QStringLiteral("Refused"));
    answers->push(MsgAnswer::No);
    // Applied is already committed and out of the pending set, so No discards Refused alone.
    cancelButton(f)->click();
    EXPECT_EQ(questions(), QStringList{"Save Changes?"});
    EXPECT_EQ(answers->asked().front().title, QStringLiteral("Vondrel - Save Changes"));
    EXPECT_EQ(answers->asked().front().buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_TRUE(has("Applied"));
    EXPECT_FALSE(has("Refused"));

    // Reopened afresh: the discarded entry is gone from the list too.
    f = reopen();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->listsChanged());
    EXPECT_TRUE(shown(f, Studios).contains(QStringLiteral("Applied|False")));
    EXPECT_FALSE(shown(f, Studios).contains(QStringLiteral("Refused|False")));
    add(f, Studios, QStringLiteral("Kept"));
    answers->clear();
    answers->push(MsgAnswer::Yes);
    cancelButton(f)->click();
    EXPECT_EQ(questions(), QStringList{"Save Changes?"});
    EXPECT_TRUE(has("Kept"));

    f = reopen();
    add(f, Studios, QStringLiteral("Confirmed"));
    answers->clear();
    // OK saves without asking; only the ways out that could lose changes put the question.
    okButton(f)->click();
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_TRUE(has("Confirmed"));

    // Without changes no question; the close box closes as Cancel does.
    f = reopen();
    ChildWindowOf(f)->close();
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_EQ(ListEditorForm(), nullptr);
    // The child window is hidden by the close, not destroyed, so it can still be asked for its
    // state.
    EXPECT_FALSE(ChildWindowOf(f)->isVisible());
}

// The catalogue starts without an owner, which the window points out on opening and then insists
// on at each close.
TEST_F(ListEditorTest, OwnerRuleAtLoadAndAtClose)
{
    frmEditListings *f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(questions(), QStringList{"At least one (1) name is required as an owner. Please enter one now."});
    EXPECT_EQ(answers->asked().front().title, QStringLiteral("Vondrel - Enter Owner"));
    EXPECT_EQ(f->DefaultItem(), QStringLiteral("Owners"));
    // Typing goes into the owner box, and Enter adds what was typed.
    EXPECT_EQ(f->focusWidget(), category(f, Owners).txt);

    // Every way of closing is refused while no owner is listed.
    answers->clear();
    // Moves away from Owners, so that the check below shows the refusal itself bringing that
    // category back.
    f->setDefaultItem(QStringLiteral("Studios"));
    cancelButton(f)->click();
    okButton(f)->click();
    ChildWindowOf(f)->close();
    // One refusal for each of the three attempts. Nothing is pending, so "Save Changes?" does not
    // come up.
    EXPECT_EQ(questions(), QStringList(3, QStringLiteral("You must have at least one (1) name in the owners table")));
    EXPECT_EQ(ListEditorForm(), f);
    EXPECT_TRUE(ChildWindowOf(f)->isVisible());
    EXPECT_EQ(f->DefaultItem(), QStringLiteral("Owners"));

    answers->clear();
    add(f, Owners, QStringLiteral("First Owner"), true);
    answers->push(MsgAnswer::Yes);
    cancelButton(f)->click();
    // With an owner listed the rule is met and Cancel is back to its usual question.
    EXPECT_EQ(questions(), QStringList{"Save Changes?"});
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_EQ(stored("OwnerList"), QStringList{"First Owner|True"});
}

// The rule looks at what would stand in the catalogue, not just at the rows shown. Taking the only
// owner off the list blocks OK and Apply. No is accepted as long as the table still has Me, and
// refused when the table is empty, even with an owner typed into the list.
TEST_F(ListEditorTest, TheOwnerRuleHoldsForWhatIsWritten)
{
    addOwner();
    frmEditListings *f = open();
    select(f, Owners, QStringLiteral("Me"));
    // No movie has been stored, so Me counts as unused and can be taken off the list.
    category(f, Owners).cmdRemove->click();
    ASSERT_TRUE(shown(f, Owners).isEmpty());
    // Neither OK nor Apply writes a set that leaves no owner.
    for (QPushButton *b : {okButton(f), applyButton(f)}) {
        SCOPED_TRACE(b->objectName().toStdString());
        answers->clear();
        b->click();
        EXPECT_EQ(questions(), QStringList{"You must have at least one (1) name in the owners table"});
        EXPECT_EQ(answers->asked().front().title, QStringLiteral("Vondrel - Enter Owner"));
        EXPECT_EQ(stored("OwnerList"), QStringList{"Me|True"});
        EXPECT_EQ(ListEditorForm(), f);
        EXPECT_EQ(f->DefaultItem(), QStringLiteral("Owners"));
        EXPECT_EQ(f->focusWidget(), category(f, Owners).txt);
    }
    // Another owner, then Cancel and No: the catalogue keeps its owner.
    add(f, Owners, QStringLiteral("Other"));
    answers->clear();
    answers->push(MsgAnswer::No);
    cancelButton(f)->click();
    EXPECT_EQ(questions(), QStringList{"Save Changes?"});
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_EQ(stored("OwnerList"), QStringList{"Me|True"});

    // A catalogue without owners: No to "Save Changes?" would leave it so, and is refused.
    exec(QStringLiteral("DELETE FROM OwnerList"));
    // Opening on the emptied table asks for an owner again, which is why the answers are cleared
    // before Cancel.
    f = open();
    add(f, Owners, QStringLiteral("Only Typed"));
    answers->clear();
    answers->push(MsgAnswer::No);
    cancelButton(f)->click();
    // The save question comes first: only the answer No makes the empty table matter, since Yes
    // would have written the typed owner.
    EXPECT_EQ(questions(), (QStringList{"Save Changes?", "You must have at least one (1) name in the owners table"}));
    EXPECT_EQ(ListEditorForm(), f);
    EXPECT_TRUE(shown(f, Owners).contains(QStringLiteral("Only Typed|False")));
    okButton(f)->click();
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_EQ(stored("OwnerList"), QStringList{"Only Typed|False"});
}

// No owner is added here, so an ordinary close would be refused. Logout closes the window all the
// same, but still offers to save, and Yes commits before the user is logged out.
TEST_F(ListEditorTest, LogoutPassesOverTheOwnerRule)
{
    addUser();
    frmEditListings *f = open(kLevelUpdateDefaults);
    ASSERT_NE(f, nullptr);
    add(f, Studios, QStringLiteral("Before Logout"));
    answers->clear();
    answers->push(MsgAnswer::Yes);
    act("menuFileLoginLogout")->trigger();
    EXPECT_EQ(questions(), QStringList{"Save Changes?"});
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_FALSE(G().LoggedIn);
    EXPECT_TRUE(stored("StudioList").contains(QStringLiteral("Before Logout|False")));
    EXPECT_EQ(G().ProgramStatus, peReady);
}

TEST_F(ListEditorTest, ShutDownPassesOverTheOwnerRuleAndStillAsks)
{
    frmEditListings *f = open();
    add(f, Studios, QStringLiteral("At Shutdown"));
    answers->clear();
    // Two questions follow and both need Yes, so the default answer is set instead of queueing
    // one.
    answers->setDefault(MsgAnswer::Yes);
    EXPECT_TRUE(win->close());
    EXPECT_EQ(questions(), (QStringList{"Are you sure you want to quit?", "Save Changes?"}));
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_TRUE(stored("StudioList").contains(QStringLiteral("At Shutdown|False")));
    // The studio was committed although the catalogue still has no owner.
    EXPECT_TRUE(stored("OwnerList").isEmpty());
}

TEST_F(ListEditorTest, ASystemShutDownAsksNothingAndDiscards)
{
    frmEditListings *f = open();
    add(f, Studios, QStringLiteral("Lost"));
    answers->clear();
    // A close by the system cannot wait for an answer, so the pending studio is dropped without a
    // question.
    win->requestClose(MDIMain::CloseMode::System);
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_TRUE(win->shutDownDone());
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_FALSE(stored("StudioList").contains(QStringLiteral("Lost|False")));
}

// With RefreshAddMovie set, a close that goes through refreshes the record editor once and clears
// the flag. A refused close leaves the flag set for the next one. handBacks counts the refreshes
// over the whole test, so it stays at 1 or 2 where none is due.
TEST_F(ListEditorTest, HandBackRefreshesTheRecordEditorOncePerRequestAfterTheCommit)
{
    addOwner();
    openRecordEditor();
    frmEditListings *f = open();
    SetListEditorDefaultItem(QStringLiteral("Studios"));
    SetListEditorRefreshAddMovie(true);
    add(f, Studios, QStringLiteral("Handed Back"));
    okButton(f)->click();
    EXPECT_EQ(handBacks, 1);
    EXPECT_TRUE(studiosAtHandBack.contains(QStringLiteral("Handed Back|False")));  // the refill sees the commit
    EXPECT_FALSE(f->RefreshAddMovie);

    // Opened from Tools > Defaults later: no hand-back.
    f = open();
    cancelButton(f)->click();
    EXPECT_EQ(handBacks, 1);

    // A refused close keeps the request; the close that is not refused serves it.
    exec(QStringLiteral("DELETE FROM OwnerList"));
    f = open();
    SetListEditorRefreshAddMovie(true);
    answers->clear();
    // Refused for want of an owner, so the request has to survive until the close further down.
    cancelButton(f)->click();
    EXPECT_EQ(handBacks, 1);
    EXPECT_TRUE(f->RefreshAddMovie);
    add(f, Owners, QStringLiteral("Owner Again"));
    answers->push(MsgAnswer::Yes);
    cancelButton(f)->click();
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_EQ(handBacks, 2);

    // The record editor closed meanwhile: nothing to refresh, and the request is cleared.
    addOwner(QStringLiteral("Zed"));
    f = open();
    SetListEditorRefreshAddMovie(true);
    // Marks the record editor as no longer loaded, so the close finds nothing to refresh.
    MarkFormLoaded(recordEditor, false);
    cancelButton(f)->click();
    EXPECT_EQ(handBacks, 2);
    EXPECT_FALSE(f->RefreshAddMovie);

    // At shut-down the record editor is closing too.
    MarkFormLoaded(recordEditor, true);
    f = open();
    SetListEditorRefreshAddMovie(true);
    answers->setDefault(MsgAnswer::Yes);
    EXPECT_TRUE(win->close());
    EXPECT_EQ(handBacks, 2);
}

// Runs the program's start-up with some of its steps replaced, so that creating the tables leads
// straight on to the owner question in the list window.
TEST_F(ListEditorTest, EmptyFolderStartUpAsksForAnOwnerBeforeTheWindowCloses)
{
    // The program on an empty folder: the real builder, the real list editor.
    QFile::remove(G().CatalogConnectString);
    QDir::setCurrent(QDir::tempPath());
    loadEnglishCaptions();
    openMain();
    StartupSteps &s = Steps();
    s.verifyData = [] {};
    s.showMainWindow = [] {};
    // Stands in for the login with a user at admin level, without whom nothing would set LoggedIn
    // here.
    s.processLogin = [](bool) {
        G().LoggedIn = true;
        G().PermissionLevel = kLevelAdmin;
    };
    s.showTipWindow = [] {};
    s.setShowTipsCheck = [](bool) {};
    Main({});
    // The steps are shared by the whole program, so the replacements are taken out before another
    // test can run with them.
    ResetStartupSteps();
    if (SplashExists())
        Splash()->close();

    // The order shows that the tables are made before the list window loads and finds no owner.
    EXPECT_EQ(questions(), (QStringList{"Tables were created. Please make any changes to the default entries",
                                        "At least one (1) name is required as an owner. Please enter one now."}));
    frmEditListings *f = ListEditorForm();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(ChildWindowOf(f)->isVisible());
    EXPECT_EQ(f->DefaultItem(), QStringLiteral("Owners"));
    EXPECT_EQ(f->focusWidget(), category(f, Owners).txt);
    EXPECT_EQ(G().ProgramStatus, peReady);

    answers->clear();
    ChildWindowOf(f)->close();
    EXPECT_EQ(questions(), QStringList{"You must have at least one (1) name in the owners table"});
    EXPECT_EQ(ListEditorForm(), f);

    answers->clear();
    add(f, Owners, QStringLiteral("New Owner"), true);
    // The listed owner meets the rule, so OK commits and closes without a message.
    okButton(f)->click();
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_EQ(ListEditorForm(), nullptr);
    EXPECT_EQ(stored("OwnerList"), QStringList{"New Owner|True"});
}
