// The first login check of a run, in a process of its own: nothing was hashed before it.
#include "core/PasswordStore.h"

#include <gtest/gtest.h>

TEST(FirstLogin, AnUnknownIdCostsOneCheckAndNoHashEvenTheFirstTime)
{
    // The attack: the first unknown ID of a run was slower by the making of the hash of
    // nobody, which told that the ID does not exist.
    for (const bool low : {false, true}) {
        SCOPED_TRACE(low ? "test limits" : "program limits");
        UseLowPasswordHashLimitsForTests(low);
        const int checks = PasswordHashChecks();
        const int made = PasswordHashesMade();
        CheckPasswordOfNobody(QStringLiteral("guess"));
        EXPECT_EQ(PasswordHashChecks() - checks, 1);
        EXPECT_EQ(PasswordHashesMade() - made, 0);
    }
}
