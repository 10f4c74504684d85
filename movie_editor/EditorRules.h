#pragma once
// The record editor's rules on values, apart from its controls: running time, year,
// money and dates, combo selection, the rating guess, the status rule and cover names.
#include "catalog/CoverNames.h"
#include "catalog/MovieRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace editor {

// Hours and minutes composed into "H:MM": minutes over 59 carried into the hours, empty
// boxes count as 0, hours capped so that the text fits the RunningTime column.
struct RunningTimeParts {
    QString Hours;    // "2"
    QString Minutes;  // "05"
    QString Text;     // "2:05"
};
RunningTimeParts ComposeRunningTime(const QString &hours, const QString &minutes);
// A stored or looked-up running time: "H:MM", "H:MM:SS" or a number of minutes (with
// "min" after it or not). nullopt when it is none of these.
std::optional<RunningTimeParts> ParseRunningTime(const QString &text);
// "05" -> "5": hours and minutes read from a time show as plain numbers.
QString PlainNumber(const QString &digits);

// The four-digit year a typed year stands for: one or two digits 30-99 -> 19xx, 00-29 ->
// 20xx; three or four digits as they are. nullopt for anything else (no year).
std::optional<QString> NormalizeYear(const QString &text);

// A purchase price or replacement cost: a number (decimal point, or the user's locale),
// rounded to cents; nullopt when the text is no number.
std::optional<double> ParseMoney(const QString &text);
QString FormatMoney(const std::optional<double> &value);  // "12.50"; "0.00" for none
// A purchase date: ISO, the user's short or long date, M/d/yyyy, d.M.yyyy, "Jan 1, 2004"
// and M/d/yy (two-digit years as NormalizeYear). nullopt when it is no date.
std::optional<QDateTime> ParseDate(const QString &text);
QString FormatDate(const QDateTime &value);  // "yyyy-MM-dd", with the time when it has one

// The entry a combo selects for a text: the first equal one without regard to case, else
// the first that contains the text without regard to case (an empty text: the first
// entry); -1 when none.
int FindComboItem(const QStringList &items, const QString &text);

// The longest value a lookup list (StudioList, PeoplePositionList ...) takes; 0 when unknown.
int ListValueLength(const QString &table);

// The rating the guess selects from movie type, genre and studio; nullopt when it
// leaves the rating as it is.
std::optional<QString> GuessRating(const QString &movieType, const QString &genre, const QString &studio,
                                   const QString &currentRating, const QString &defaultRating);

// What a store writes into Status and which loan desk page it opens. `position` is the
// status list's (0 Desired .. 3 In Library); `stored` the row's status at the store (a
// Null status counts as not on loan).
struct StatusDecision {
    std::optional<catalog::MovieStatus> Write;  // nullopt: the stored status stays
    bool CheckOut = false;
    bool CheckIn = false;

    bool operator==(const StatusDecision &) const = default;
};
// The status list's position of a stored status: In Library for a Null or unknown one.
int StatusPosition(const std::optional<catalog::MovieStatus> &stored);
StatusDecision DecideStatus(bool editMode, int position, bool wasBorrowed,
                            const std::optional<catalog::MovieStatus> &stored);

// The cover's file name in the picture folder ("tid42_f.jpg"); the start-up's tidying knows it too.
using catalog::CoverFileName;
// True when both paths name one file (also when neither exists yet).
bool SameFile(const QString &a, const QString &b);
// The access key of a caption ("&Sides" -> 's'), none when it has none ("&&" is a plain "&").
QChar AccessKey(const QString &caption);

} // namespace editor
