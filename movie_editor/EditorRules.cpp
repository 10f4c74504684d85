/*
 * Turns the text of the editor's boxes and lookups into checked values and back, and settles
 * choices such as the guessed rating or the loan desk step from plain arguments. Nothing here
 * touches a control or keeps state between calls; results depend on the arguments and, in places,
 * on the column sizes, the system locale or the disk. Typed and looked-up running times both end
 * in ComposeRunningTime, so one carry and one cap hold for them, and years and dates share one
 * pivot for two-digit years. Text that can't be read as a time, year, amount or date comes back as
 * nullopt.
 */
#include "movie_editor/EditorRules.h"

#include "catalog/Schema.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace editor {

namespace {

// Accepts ASCII digits only, so digits of other scripts are refused. Empty text fails too, which
// lets NormalizeYear convert without checking again.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Empty and unreadable boxes count as 0.
qint64 boxNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

qint64 maxHours()
{
    // "H:MM" must fit the column: its size less the colon and two minute digits.
    int size = TextColumnSize(QStringLiteral("Vondrel"), QStringLiteral("RunningTime"));
    // A size under 4 leaves no room for an hour digit, so 5 is assumed: two hour digits, a cap of
    // 99.
    if (size < 4)
        size = 5;
    qint64 cap = 1;
    for (int i = 0; i < size - 3; ++i)
        cap *= 10;
    return cap - 1;
}

// The pivot is 30: 29 gives 2029, 30 gives 1930.
int fullYear(int twoDigits)
{
    return twoDigits < 30 ? 2000 + twoDigits : 1900 + twoDigits;
}

} // namespace

RunningTimeParts ComposeRunningTime(const QString &hours, const QString &minutes)
{
    qint64 h = boxNumber(hours);
    qint64 m = boxNumber(minutes);
    // The carry must come before the remainder is taken, and the cap after both, so that carried
    // hours count against it. Hours "1" and minutes "75" give "2:15".
    h += m / 60;
    m %= 60;
    h = std::min(h, maxHours());
    RunningTimeParts p;
    p.Hours = QString::number(h);
    p.Minutes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    p.Text = p.Hours + QLatin1Char(':') + p.Minutes;
    return p;
}

QString PlainNumber(const QString &digits)
{
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? QString::number(n) : digits;
}

// Seconds are matched but dropped: "1:45:30" gives "1:45". A bare number goes in as minutes with
// no hours, so "125 min" becomes "2:05" through the carry.
std::optional<RunningTimeParts> ParseRunningTime(const QString &text)
{
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,4}):(\\d{1,2})(?::\\d{1,2})?$"));
    static const QRegularExpression minutesOnly(QStringLiteral("^(\\d{1,5})\\s*(?:m|min|mins|minutes)?\\.?$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString t = text.trimmed();
    if (const auto m = clock.match(t); m.hasMatch())
        return ComposeRunningTime(m.captured(1), m.captured(2));
    if (const auto m = minutesOnly.match(t); m.hasMatch())
        return ComposeRunningTime(QString(), m.captured(1));
    return std::nullopt;
}

std::optional<QString> NormalizeYear(const QString &text)
{
    const QString t = text.trimmed();
    if (!allDigits(t) || t.size() > 4)
        return std::nullopt;
    const int n = t.toInt();
    // Length decides, not value: "0" and "00" mean 2000, while "000" is refused below.
    if (t.size() <= 2)
        return QString::number(fullYear(n));
    if (n == 0)
        return std::nullopt;
    // Three digits are padded to four, so "987" comes back as "0987".
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

std::optional<double> ParseMoney(const QString &text)
{
    QString t = text.trimmed();
    const QLocale sys = QLocale::system();
    // At most one symbol is removed, from one end; the break keeps a second from being stripped.
    for (const QString &symbol : {sys.currencySymbol(), QStringLiteral("$")})
        if (!symbol.isEmpty() && (t.startsWith(symbol) || t.endsWith(symbol))) {
            t = (t.startsWith(symbol) ? t.mid(symbol.size()) : t.left(t.size() - symbol.size())).trimmed();
            break;
        }
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The C locale goes first, so a point is the decimal sign whatever the user's locale. The
    // system's reading is tried only for text this one refuses.
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = sys.toDouble(t, &ok);
    // A conversion can succeed on "inf" or "nan", which are no prices.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return std::round(v * 100.0) / 100.0;
}

QString FormatMoney(const std::optional<double> &value)
{
    return QString::number(value.value_or(0.0), 'f', 2);
}

std::optional<QDateTime> ParseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const char *f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    // Two-digit years first, so that Qt's 19xx reading never applies.
    static const QRegularExpression shortYear(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2})$"));
    // Month comes first: "7/4/04" is 4 July 2004. A match settles the answer, so an impossible
    // date such as "2/30/04" is refused without trying other formats.
    if (const auto m = shortYear.match(t); m.hasMatch()) {
        const QDate d(fullYear(m.captured(3).toInt()), m.captured(1).toInt(), m.captured(2).toInt());
        return d.isValid() ? std::optional<QDateTime>(d.startOfDay()) : std::nullopt;
    }
    const QLocale sys = QLocale::system();
    QStringList formats{QStringLiteral("yyyy-MM-dd"), QStringLiteral("M/d/yyyy"), QStringLiteral("d.M.yyyy"),
                        QStringLiteral("MMM d, yyyy"), QStringLiteral("MMMM d, yyyy"), QStringLiteral("d MMM yyyy"),
                        QStringLiteral("d MMMM yyyy")};
    // The locale's formats come after the fixed ones, so "3/4/2004" is 4 March even for a user who
    // writes the day first. "13/4/2004" fails as month 13 and can still be read by a day-first
    // locale format.
    for (const QString &f : {sys.dateFormat(QLocale::ShortFormat), sys.dateFormat(QLocale::LongFormat)})
        if (!f.contains(QLatin1String("yyyy")) && f.contains(QLatin1String("yy")))
            continue;  // two-digit years are read above
        else
            formats << f;
    for (const QString &f : formats) {
        QDate d = QDate::fromString(t, f);
        // This second reading takes English month names whatever the user's language.
        if (!d.isValid())
            d = QLocale::c().toDate(t, f);
        if (d.isValid())
            return d.startOfDay();
    }
    return std::nullopt;
}

QString FormatDate(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    // Midnight counts as no time given, which matches ParseDate: it returns a bare date as the
    // start of its day.
    return value.time() == QTime(0, 0) ? value.toString(QStringLiteral("yyyy-MM-dd"))
                                       : value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The list's first column is taken as the one holding its values. SetFormResults treats a length
// of 0 as no limit.
int ListValueLength(const QString &table)
{
    const ::TableDef *t = ::CatalogTable(table);
    return t && !t->CreateColumns.isEmpty() ? ::TextColumnSize(t->Name, t->CreateColumns.first().Name) : 0;
}

// Two passes let an equal entry win over an earlier one that merely contains the text: "Drama" in
// "Melodrama", "Drama" gives 1.
int FindComboItem(const QStringList &items, const QString &text)
{
    const QString lower = text.toLower();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).toLower() == lower)
            return i;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).contains(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

// The first rule that applies wins, in the order type, genre, studio, so a Disney horror movie
// gets R. The type is compared with its case, genre and studio without.
std::optional<QString> GuessRating(const QString &movieType, const QString &genre, const QString &studio,
                                   const QString &currentRating, const QString &defaultRating)
{
    if (movieType != QLatin1String("Movie"))
        return QStringLiteral("TVPG");
    const QString g = genre.toLower();
    if (g == QLatin1String("horror") || g == QLatin1String("thriller") || g == QLatin1String("dark comedy")) {
        if (currentRating == QLatin1String("R"))
            return std::nullopt;
        return QStringLiteral("R");
    }
    if (g == QLatin1String("adult")) {
        // Any rating that starts with X is kept, not just X itself.
        if (currentRating.startsWith(QLatin1Char('X')))
            return std::nullopt;
        return QStringLiteral("X");
    }
    const QString s = studio.toLower();
    if (s == QLatin1String("disney") || s == QLatin1String("walt disney"))
        return QStringLiteral("G");
    if (s == QLatin1String("dimension") || s == QLatin1String("miramax films"))
        return QStringLiteral("R");
    if (s == QLatin1String("lucasfilm"))
        return QStringLiteral("PG-13");
    return defaultRating;
}

int StatusPosition(const std::optional<catalog::MovieStatus> &stored)
{
    const qint32 code = stored ? static_cast<qint32>(*stored) : static_cast<qint32>(catalog::MovieStatus::InLibrary);
    // The code is checked before 2 is added, so an unknown one can't select a position outside the
    // list.
    return catalog::IsKnownStatus(code) ? code + 2 : static_cast<qint32>(catalog::MovieStatus::InLibrary) + 2;
}

// Borrowed is never put into Write: a loan starts or ends only through CheckOut or CheckIn. The
// position must be a real one, 0 to 3, since it is cast to a status unchecked.
StatusDecision DecideStatus(bool editMode, int position, bool wasBorrowed, const std::optional<catalog::MovieStatus> &stored)
{
    using catalog::MovieStatus;
    StatusDecision d;
    const bool borrowedChosen = position == 2;
    const auto chosen = static_cast<MovieStatus>(position - 2);
    const bool onLoan = stored == MovieStatus::Borrowed;
    if (!editMode) {
        // A new movie goes on loan through the loan desk's check-out.
        d.Write = borrowedChosen ? MovieStatus::InLibrary : chosen;
        d.CheckOut = borrowedChosen;
        return d;
    }
    if (borrowedChosen) {
        // Already on loan (as loaded, or since): nothing to write and nothing to check out.
        if (wasBorrowed || onLoan)
            return d;
        d.Write = MovieStatus::InLibrary;
        d.CheckOut = true;
        return d;
    }
    // Write stays empty here: position 3 chosen for a movie on loan yields CheckIn alone, and the
    // stored status is left for the loan desk.
    if (onLoan) {
        // Only the loan desk ends a loan.
        d.CheckIn = true;
        return d;
    }
    d.Write = chosen;
    return d;
}

bool SameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    // Canonical paths see through symbolic links but are empty for a missing file, so two
    // different missing files would compare equal. Hence both must exist first.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

QChar AccessKey(const QString &caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            // Steps over the pair's second "&", which would otherwise be taken for a marker: "R&&D
            // &Notes" gives 'n', not 'd'.
            ++i;
            continue;
        }
        return caption.at(i + 1).toLower();
    }
    return QChar();
}

} // namespace editor
