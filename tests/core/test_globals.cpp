/*
 * Checks that Working switches the program status and the wait pointer together without undoing a
 * shutdown, and that caption lookups tolerate bad indexes. Both work on the global state behind
 * G(), so each test sets the values it depends on first.
 */
#include "core/Globals.h"
#include "tests/support/TestEnv.h"

#include <QGuiApplication>

class GlobalsTest : public vntest::Env {};

TEST_F(GlobalsTest, WorkingNeverLowersAClosingStatus)
{
    const Program_Status all[] = {peLoggingIn, peReady, peWorking, peClosing, peClosingAfterDone, peClosingForceTerminate,
                                  pePendingClose};
    for (Program_Status start : all) {
        for (bool busy : {true, false}) {
            G().ProgramStatus = start;
            Working(busy);
            // Relies on the order of the enum: peReady becomes peWorking when busy, but peClosing
            // and anything above it stays.
            const Program_Status want = start >= peClosing ? start : (busy ? peWorking : peReady);
            EXPECT_EQ(G().ProgramStatus, want) << start << " " << busy;
            // The pointer follows the request in every case.
            EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, busy);
            // Takes the pointer off again so that the next round starts without one.
            Working(false);
        }
    }
    // Pushed once however often it is called.
    G().ProgramStatus = peReady;
    Working(true);
    Working(true);
    Working(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(GlobalsCaptions, OutOfRangeEntriesAreEmpty)
{
    ResetGlobalState();
    // 58 is the last valid index; 59 is one past the end.
    G().MenuCaptions[58] = QStringLiteral("last");
    EXPECT_EQ(MenuCaption(58), QStringLiteral("last"));
    EXPECT_TRUE(MenuCaption(59).isEmpty());
    EXPECT_TRUE(FormCaption(-1).isEmpty());
    EXPECT_EQ(G().FormCaptions.size(), 124);
    EXPECT_EQ(G().ButtonCaptions.size(), 35);
    ResetGlobalState();
}
