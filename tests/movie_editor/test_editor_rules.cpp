// The record editor's value rules, case by case.
#include "movie_editor/EditorRules.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using catalog::MovieStatus;
using namespace editor;

// Each case gives the two boxes as typed, then both boxes and the text as they should become.
// Sixty minutes or more carry into the hours: 1 and 75 make 2:15. Hours stop at 99 while the
// left-over minutes stay: 999 minutes are 16 hours 39, 99 and 16 pass the limit, and the result is
// 99:39. Blanks around a number are dropped, and empty or unreadable boxes count as zero.
TEST(EditorRules, HoursAndMinutesComposeTheRunningTime)
{
    struct Case {
        const char *hours, *minutes, *h, *m, *text;
    } cases[] = {
        {"0", "00", "0", "00", "0:00"},   {"", "", "0", "00", "0:00"},     {"", "130", "2", "10", "2:10"},
        {"1", "75", "2", "15", "2:15"},   {"2", "7", "2", "07", "2:07"},   {"3", "0", "3", "00", "3:00"},
        {"1", "59", "1", "59", "1:59"},   {"1", "60", "2", "00", "2:00"},  {"99", "999", "99", "39", "99:39"},
        {"98", "120", "99", "00", "99:00"}, {" 2 ", " 5", "2", "05", "2:05"}, {"x", "y", "0", "00", "0:00"},
    };
    for (const Case &c : cases) {
        const RunningTimeParts p = ComposeRunningTime(QLatin1String(c.hours), QLatin1String(c.minutes));
        EXPECT_EQ(p.Hours, QLatin1String(c.h)) << c.hours << " " << c.minutes;
        EXPECT_EQ(p.Minutes, QLatin1String(c.m)) << c.hours << " " << c.minutes;
        EXPECT_EQ(p.Text, QLatin1String(c.text)) << c.hours << " " << c.minutes;
        EXPECT_LE(p.Text.size(), 5);  // fits the column
    }
}

// A number without a colon is taken as minutes, so 125 gives 2:05, and a word after it, as in "90
// min", is ignored. With colons the first two parts count and seconds are dropped. Negative times
// and "2h05" are refused, not read in part.
TEST(EditorRules, RunningTimesAreParsed)
{
    struct Case {
        const char *text, *expected;  // nullptr: not a running time
    } cases[] = {
        {"2:05", "2:05"}, {"2:5", "2:05"},     {"0:00", "0:00"},  {"1:75", "2:15"}, {"1:45:00", "1:45"},
        {"125", "2:05"},  {"90 min", "1:30"},  {" 24:00 ", "24:00"}, {"", nullptr}, {"abc", nullptr},
        {"2h05", nullptr}, {"-1:00", nullptr},
    };
    for (const Case &c : cases) {
        const auto p = ParseRunningTime(QLatin1String(c.text));
        if (!c.expected) {
            EXPECT_FALSE(p.has_value()) << c.text;
            // There is no value to look into after a refused text, so the comparison below is
            // skipped.
            continue;
        }
        // Ends the test on an empty result, because the next line reads through it.
        ASSERT_TRUE(p.has_value()) << c.text;
        EXPECT_EQ(p->Text, QLatin1String(c.expected)) << c.text;
    }
}

// One or two digits get a century with the turn at 30: 29 becomes 2029 and 30 becomes 1930. Three
// digits are only filled up with a zero, so 195 becomes 0195. Plain "0" is the year 2000, but
// "0000" is no year, nor is anything with five digits or a letter in it.
TEST(EditorRules, YearsNormalise)
{
    struct Case {
        const char *text, *expected;  // nullptr: no year
    } cases[] = {
        {"95", "1995"}, {"30", "1930"}, {"99", "1999"}, {"29", "2029"}, {"00", "2000"}, {"5", "2005"},
        {"0", "2000"},  {"1850", "1850"}, {"2004", "2004"}, {"195", "0195"}, {"12345", nullptr}, {"", nullptr},
        {"0000", nullptr}, {"19a5", nullptr},
    };
    for (const Case &c : cases) {
        const auto y = NormalizeYear(QLatin1String(c.text));
        if (c.expected)
            EXPECT_EQ(y, std::optional<QString>(QLatin1String(c.expected))) << c.text;
        else
            EXPECT_FALSE(y.has_value()) << c.text;
    }
}

TEST(EditorRules, MoneyAndDatesParse)
{
    // Zero and no value are different results: "0" gives 0.0, an empty text gives nothing. Amounts
    // are rounded to two places, and a dollar sign is accepted. "nan" needs its own case because
    // Qt's number parsing takes it for a number.
    struct Money {
        const char *text;
        std::optional<double> value;
    } money[] = {
        {"12.5", 12.5}, {"12.50", 12.5}, {"0", 0.0}, {"0.00", 0.0}, {"$7.99", 7.99}, {"1234.567", 1234.57},
        {"  3 ", 3.0},  {"", std::nullopt}, {"abc", std::nullopt}, {"12..5", std::nullopt}, {"nan", std::nullopt},
    };
    // The doubles are compared exactly, so rounding 1234.567 has to give the very double that the
    // literal 1234.57 stands for.
    for (const Money &m : money)
        EXPECT_EQ(ParseMoney(QLatin1String(m.text)), m.value) << m.text;
    EXPECT_EQ(FormatMoney(12.5), QStringLiteral("12.50"));
    // No amount and zero look the same in the box, so a shown "0.00" reads back as zero and not as
    // missing.
    EXPECT_EQ(FormatMoney(std::nullopt), QStringLiteral("0.00"));
    EXPECT_EQ(FormatMoney(0.0), QStringLiteral("0.00"));

    // An invalid QDateTime as the expected value means that the text must be refused. With slashes
    // the month comes first, so 3/4/05 is 4 March 2005; with dots the day does. Two-digit years go
    // to the nearer century by value, 05 to 2005 and 95 to 1995. 29 February is refused for 2003,
    // which is no leap year, and not moved to March.
    struct Date {
        const char *text;
        QDateTime value;
    } dates[] = {
        {"2004-02-29", QDate(2004, 2, 29).startOfDay()},
        {"2004-02-29 13:05:09", QDateTime(QDate(2004, 2, 29), QTime(13, 5, 9))},
        {"2/29/2004", QDate(2004, 2, 29).startOfDay()},
        {"29.2.2004", QDate(2004, 2, 29).startOfDay()},
        {"Feb 29, 2004", QDate(2004, 2, 29).startOfDay()},
        {"3/4/05", QDate(2005, 3, 4).startOfDay()},
        {"3/4/95", QDate(1995, 3, 4).startOfDay()},
        {"2003-02-29", QDateTime()},
        {"yesterday", QDateTime()},
        {"", QDateTime()},
    };
    for (const Date &d : dates) {
        const auto v = ParseDate(QLatin1String(d.text));
        if (d.value.isValid())
            EXPECT_EQ(v, std::optional<QDateTime>(d.value)) << d.text;
        else
            EXPECT_FALSE(v.has_value()) << d.text;
    }
    // Midnight is shown as the date alone; any other time of day is written after it.
    EXPECT_EQ(FormatDate(QDate(2004, 2, 29).startOfDay()), QStringLiteral("2004-02-29"));
    EXPECT_EQ(FormatDate(QDateTime(QDate(2004, 2, 29), QTime(13, 5, 9))), QStringLiteral("2004-02-29 13:05:09"));
    // What the box shows reads back as the same date.
    for (const QDateTime &d : {QDate(1999, 12, 31).startOfDay(), QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5))})
        EXPECT_EQ(ParseDate(FormatDate(d)), std::optional<QDateTime>(d));
}

// An entry equal to the text wins over an earlier one that merely contains it: "g" finds G at
// index 1, although PG stands before it. Only without an equal entry does a part count, as "13"
// finds PG-13. Case is ignored.
TEST(EditorRules, ComboSelectionPrefersTheEqualEntry)
{
    const QStringList ratings{QStringLiteral("PG"), QStringLiteral("G"), QStringLiteral("R")};
    const QStringList pg{QStringLiteral("PG"), QStringLiteral("PG-13")};
    struct Case {
        // A pointer, so the cases can share the two lists above, which have to outlive the table.
        const QStringList *items;
        const char *text;
        int index;
    } cases[] = {
        {&ratings, "g", 1}, {&ratings, "G", 1}, {&ratings, "r", 2}, {&pg, "13", 1}, {&pg, "pg", 0},
        {&ratings, "NC", -1}, {&ratings, "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindComboItem(*c.items, QLatin1String(c.text)), c.index) << c.text;
    // Empty text picks the first entry, but an empty list has none to pick, so the result is -1
    // and not 0.
    EXPECT_EQ(FindComboItem({}, QString()), -1);
}

// The order of the rules decides. Anything but the exact type "Movie" gives TVPG, whatever the
// genre or studio. Then the genre goes before the studio, so a horror film from Disney becomes R
// and not G. With neither matching, the default passed in is used, here NR.
TEST(EditorRules, RatingGuess)
{
    struct Case {
        const char *type, *genre, *studio, *current, *expected;  // nullptr: rating left as it is
    } cases[] = {
        {"TV Show", "Horror", "Disney", "R", "TVPG"},
        {"", "Drama", "Columbia", "R", "TVPG"},
        {"movie", "Drama", "Columbia", "R", "TVPG"},  // the movie type is compared exactly
        {"Movie", "Horror", "Disney", "G", "R"},
        {"Movie", "Horror", "Disney", "R", nullptr},
        {"Movie", "THRILLER", "", "PG", "R"},
        {"Movie", "Dark Comedy", "", "PG", "R"},
        {"Movie", "Sci-Fi/Horror", "Columbia", "PG", "NR"},  // not "horror" as a whole
        {"Movie", "Adult", "Disney", "R", "X"},
        {"Movie", "Adult", "Disney", "X", nullptr},
        {"Movie", "Adult", "", "XXX", nullptr},
        {"Movie", "Comedy", "Walt Disney", "R", "G"},
        {"Movie", "Comedy", "Miramax Films", "G", "R"},
        {"Movie", "Comedy", "dimension", "G", "R"},
        {"Movie", "Comedy", "Lucasfilm", "G", "PG-13"},
        {"Movie", "Drama", "Columbia", "G", "NR"},
    };
    for (const Case &c : cases) {
        // The current rating matters too: a guess equal to it gives no value, so nothing is
        // changed, and for the genre Adult an existing XXX is kept instead of being lowered to X.
        const auto r = GuessRating(QLatin1String(c.type), QLatin1String(c.genre), QLatin1String(c.studio),
                                   QLatin1String(c.current), QStringLiteral("NR"));
        // No expected rating means the function must return nothing at all, which differs from
        // returning an empty text.
        if (c.expected)
            EXPECT_EQ(r, std::optional<QString>(QLatin1String(c.expected))) << c.type << "/" << c.genre << "/" << c.studio;
        else
            EXPECT_FALSE(r.has_value()) << c.type << "/" << c.genre << "/" << c.studio;
    }
    // Without a default rating the guess names the empty text: the list's first entry.
    EXPECT_EQ(GuessRating(QStringLiteral("Movie"), QStringLiteral("Drama"), QStringLiteral("Other"), QStringLiteral("R"),
                          QString()),
              std::optional<QString>(QString()));
}

// The position is the row in the status box: 0 Desired, 1 Ordered, 2 Borrowed, 3 In Library. A
// decision holds the status to write, then whether to open the check-out and whether to open the
// check-in. No status in it means that the stored one is left alone, since a loan begins and ends
// through those two windows and not by saving the record.
TEST(EditorRules, StatusRuleTable)
{
    using S = std::optional<MovieStatus>;
    const S none;
    const S onLoan = MovieStatus::Borrowed, inLib = MovieStatus::InLibrary, desired = MovieStatus::Desired;
    struct Case {
        bool edit;
        int position;
        // What the form saw when it loaded, while the next field is what the catalogue holds at
        // saving. The two can differ if the movie was lent or returned in between, and then the
        // stored status decides whether a check-in is opened. The loaded one still matters for
        // position 2: on a movie now In Library it opens the check-out if the form was loaded as
        // not on loan, but does nothing if Borrowed was merely left standing.
        bool wasBorrowed;
        S stored;
        StatusDecision expected;
    } cases[] = {
        // A new movie: Borrowed is stored In Library and opens the check-out.
        {false, 0, false, none, {MovieStatus::Desired, false, false}},
        {false, 1, false, none, {MovieStatus::Ordered, false, false}},
        {false, 2, false, none, {MovieStatus::InLibrary, true, false}},
        {false, 2, true, none, {MovieStatus::InLibrary, true, false}},
        {false, 3, false, none, {MovieStatus::InLibrary, false, false}},
        // Edited, not on loan.
        {true, 0, false, inLib, {MovieStatus::Desired, false, false}},
        {true, 1, false, desired, {MovieStatus::Ordered, false, false}},
        {true, 3, false, desired, {MovieStatus::InLibrary, false, false}},
        {true, 2, false, inLib, {MovieStatus::InLibrary, true, false}},
        // A Null status counts as not on loan.
        {true, 0, false, none, {MovieStatus::Desired, false, false}},
        {true, 2, false, none, {MovieStatus::InLibrary, true, false}},
        // Edited while on loan: the stored 0 stays; another status opens the check-in.
        {true, 2, true, onLoan, {std::nullopt, false, false}},
        {true, 3, true, onLoan, {std::nullopt, false, true}},
        {true, 0, true, onLoan, {std::nullopt, false, true}},
        {true, 1, true, onLoan, {std::nullopt, false, true}},
        // Lent out since it was loaded.
        {true, 2, false, onLoan, {std::nullopt, false, false}},
        {true, 3, false, onLoan, {std::nullopt, false, true}},
        // Returned since it was loaded as on loan.
        {true, 3, true, inLib, {MovieStatus::InLibrary, false, false}},
        {true, 2, true, inLib, {std::nullopt, false, false}},
    };
    for (const Case &c : cases) {
        const StatusDecision d = DecideStatus(c.edit, c.position, c.wasBorrowed, c.stored);
        // In the failure text 99 stands for a missing stored status, which has no number of its
        // own.
        EXPECT_EQ(d, c.expected) << "edit " << c.edit << " position " << c.position << " wasBorrowed " << c.wasBorrowed
                                 << " stored " << (c.stored ? static_cast<int>(*c.stored) : 99);
        // Holds for every row: saving may lead to one of the two windows, never to both.
        EXPECT_FALSE(d.CheckIn && d.CheckOut);
    }
}

// The name is built from the movie's ID, f or b for the side, and the extension of the chosen
// picture with its case kept. Only the part after the last dot counts, so back.cover.PNG gives
// tid42_b.PNG.
TEST(EditorRules, CoverNames)
{
    EXPECT_EQ(CoverFileName(42, true, QStringLiteral("/home/u/My Pictures/front.jpg")), QStringLiteral("tid42_f.jpg"));
    EXPECT_EQ(CoverFileName(42, false, QStringLiteral("/home/u/back.cover.PNG")), QStringLiteral("tid42_b.PNG"));
    // A dot in a folder name is no extension.
    EXPECT_EQ(CoverFileName(7, true, QStringLiteral("/home/u/v1.2/scan")), QStringLiteral("tid7_f"));

    QTemporaryDir dir;
    const QString a = QDir(dir.path()).filePath(QStringLiteral("a.jpg"));
    // An empty file is enough, because the first comparison only needs a.jpg to exist.
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(SameFile(a, QDir(dir.path()).filePath(QStringLiteral("x/../a.jpg"))));
    EXPECT_FALSE(SameFile(a, QDir(dir.path()).filePath(QStringLiteral("b.jpg"))));
    // Neither path exists on disk here, so the two must be found equal from the paths themselves.
    EXPECT_TRUE(SameFile(QDir(dir.path()).filePath(QStringLiteral("n.jpg")), QDir(dir.path()).filePath(QStringLiteral("./n.jpg"))));
}

// The start-up's tidying knows a store's files by their names alone.
TEST(EditorRules, StoreCoverNamesAreKnownByTheirShape)
{
    // The names come from the functions that make them, so a change in naming that the check does
    // not follow fails here. The six X are replaced by sample characters, as a temporary file's
    // template would be when the file is created. Names without an extension count as well.
    const QString made[] = {CoverFileName(42, true, QStringLiteral("/a/front.jpg")),
                            CoverFileName(42, false, QStringLiteral("/a/scan"), 3),
                            QString(catalog::StagedCoverTemplate(QStringLiteral("png"))).replace(QStringLiteral("XXXXXX"), QStringLiteral("a1B2c3")),
                            QString(catalog::StagedCoverTemplate(QString())).replace(QStringLiteral("XXXXXX"), QStringLiteral("zzzzzz"))};
    for (const QString &name : made)
        EXPECT_TRUE(catalog::IsStoreCoverName(name)) << name.toStdString();
    // Near misses, each off in one place: words after the side letter, a missing number, a wrong
    // side, something in front, three or seven random characters instead of six, a hyphen among
    // them, capitals, a second extension, or a dot with nothing after it. The whole name has to
    // fit, not just its beginning.
    for (const char *other : {"holiday.jpg", "tid42_front.jpg", "tidy_f.jpg", "tid_f.jpg", "tid42_x.jpg", "xtid42_f.jpg",
                              "new_cover_abc.jpg", "new_cover_abcdefg.jpg", "new_cover_ab-cd1.jpg", "TID42_F.JPG", "tid42_f.jpg.bak",
                              "new_cover_a1b2c3.png.old", "tid42_f."})
        EXPECT_FALSE(catalog::IsStoreCoverName(QLatin1String(other))) << other;
}
