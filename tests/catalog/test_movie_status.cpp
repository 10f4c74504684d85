// The status codes, their names and their markers in the library tree.
#include "catalog/MovieRecord.h"

#include <gtest/gtest.h>

using namespace catalog;

// Walks one table row per status and checks that code, name, tree marker and bold flag belong
// together. The last row casts 7, a code without a named status: it must count as unknown and give
// an empty name and marker instead of failing.
TEST(MovieStatusTest, CodesNamesMarkersAndBoldness)
{
    struct Case {
        std::optional<MovieStatus> status;
        qint32 code;
        const char *name, *marker;
        bool bold;
    };
    const Case cases[] = {
        {MovieStatus::Desired, -2, "Desired", "#ISDESIRED#", true},
        {MovieStatus::Ordered, -1, "Ordered", "#ISORDERED", true},
        {MovieStatus::Borrowed, 0, "Borrowed", "#ISBORROWED#", false},
        {MovieStatus::InLibrary, 1, "In Library", "", false},
        {static_cast<MovieStatus>(7), 7, "", "", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(static_cast<qint32>(*c.status), c.code);
        EXPECT_EQ(IsKnownStatus(c.code), c.code != 7);
        EXPECT_EQ(StatusName(*c.status), QString::fromLatin1(c.name));
        EXPECT_EQ(StatusMarker(c.status), QString::fromLatin1(c.marker));
        EXPECT_EQ(StatusShownBold(c.status), c.bold) << c.code;
    }
    // A missing status gives the same answer as the unknown code 7: an empty marker, not bold.
    EXPECT_EQ(StatusMarker(std::nullopt), QString());
    EXPECT_FALSE(StatusShownBold(std::nullopt));
    // A list position is the code + 2.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<qint32>(kStatusListOrder[i]), i - 2);
}
