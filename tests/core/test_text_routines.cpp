#include "core/TextRoutines.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *in;
    const char *out;
};

} // namespace

TEST(TextRoutines, FormatTitleMovesTheArticleAndCapitalises)
{
    const Case cases[] = {
        {"The Matrix", "Matrix, The"},
        {"AN AMERICAN TAIL", "American Tail, An"},
        {"A Fish Called Wanda", "Fish Called Wanda, A"},
        {"the   lord of the rings", "Lord Of The Rings, The"},  // rest trimmed, blanks collapsed
        {"The ", "The"},                                         // exactly four: the article rule leaves it
        {"Theory", "Theory"},                                    // no blank after the article
        {"An", "An"},
        {"Anaconda", "Anaconda"},
        {"A b", "B, A"},
        {" The Matrix", "The Matrix"},  // a leading blank keeps the article
        {"", ""},
        {"   ", ""},
        {"rocky ii: the return", "Rocky II: The Return"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatTitle(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Only the space is a blank: tabs, line ends, no-break and other Unicode spaces are text.
TEST(TextRoutines, TrimBlanksRemovesSpacesOnly)
{
    const Case cases[] = {
        {"  Alien  ", "Alien"},
        {"\tAlien\t", "\tAlien\t"},
        {" \t Alien \t ", "\t Alien \t"},
        {"\r\nAlien\n", "\r\nAlien\n"},
        {"\xC2\xA0" "Alien\xC2\xA0", "\xC2\xA0" "Alien\xC2\xA0"},                  // no-break space
        {"\xE3\x80\x80" "Alien\xE2\x80\x83", "\xE3\x80\x80" "Alien\xE2\x80\x83"},  // ideographic, em space
        {" Ali  en ", "Ali  en"},  // inner blanks stay
        {"   ", ""},
        {"\t", "\t"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trimBlanks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextRoutines, MoveLeadingArticleKeepsTheRestAsTyped)
{
    EXPECT_EQ(MoveLeadingArticle(QStringLiteral("the  MATRIX ")), QStringLiteral("MATRIX, The"));
    EXPECT_EQ(MoveLeadingArticle(QStringLiteral("The ")), QStringLiteral("The "));
    EXPECT_EQ(MoveLeadingArticle(QStringLiteral("  ")), QStringLiteral("  "));
    EXPECT_EQ(MoveLeadingArticle(QStringLiteral("Ab")), QStringLiteral("Ab"));
    // Only the blank counts as a blank: a tab is part of the word.
    EXPECT_EQ(MoveLeadingArticle(QStringLiteral("The\tMatrix")), QStringLiteral("The\tMatrix"));
}

TEST(TextRoutines, ProperCaseRules)
{
    const Case cases[] = {
        {"rocky   ii: the return", "Rocky II: The Return"},
        {"part iii:", "Part III:"},
        {"part viii:", "Part VIII:"},
        {"hawaii:", "HawaII:"},  // the numeral rules match inside words
        {"(iii)", "(III)"},
        {"chapter (iv) and (v)", "Chapter (IV) And (V)"},
        {"mcdonald", "Mcdonald"},
        {"dolby  digital", "Dolby Digital"},
        {"PG-13", "Pg-13"},
        {"  leading and trailing  ", "Leading And Trailing"},
        {"vii: ix: x: vi: iv: v: i:", "VII: IX: X: VI: IV: V: I:"},
        {"élan vital", "Élan Vital"},
        {"", ""},
        {"tab\tword", "Tab\tword"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProperCase(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(ProperCaseWord(QStringLiteral("   ")), QStringLiteral("   "));
    EXPECT_EQ(ProperCaseWord(QStringLiteral("xII:")), QStringLiteral("XII:"));
}

TEST(TextRoutines, CompareText)
{
    EXPECT_EQ(CompareText(QStringLiteral("Alien"), QStringLiteral("Alien")), 1);
    EXPECT_EQ(CompareText(QStringLiteral("Alien"), QStringLiteral("ALIEN")), 2);
    EXPECT_EQ(CompareText(QStringLiteral("Alien"), QStringLiteral("Aliens")), 0);
    EXPECT_EQ(CompareText(QString(), QString()), 1);
}

TEST(TextRoutines, Soundex)
{
    const CSoundex s;
    const Case cases[] = {
        {"Robert", "R163"},  {"Ashcraft", "A226"}, {"Lee", "L000"},     {"x", "X000"},
        {"robert", "R163"},  {"Tymczak", "T522"},  {"Pfister", "P123"}, {"Gutierrez", "G362"},
        {"Lloyd", "L300"},   // doubled first letter collapses
        {"Mary Ann", "M6 5"},  // a blank stays and neighbouring digits are not merged
        {"O'Hara", "O'60"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.Soundex(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(s.Soundex(QString()).size(), 4);
}
