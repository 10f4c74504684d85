/*
 * Turns stored movie values into what the user sees: status names and tree markers, the crew in
 * name order, and a list of column names with their texts. ColumnTexts passes each field to
 * addColumn, which drops Null and blank values and leaves the formatting to the valueText overload
 * for the field's type. Nothing here changes the record it is given.
 */
#include "catalog/MovieRecord.h"

#include "core/TextOrder.h"

#include <QLocale>
#include <algorithm>

namespace catalog {

// The range must match the codes of MovieStatus, which run without a gap from -2 to 1.
bool IsKnownStatus(qint32 code)
{
    return code >= -2 && code <= 1;
}

QString StatusName(MovieStatus status)
{
    // An enum read from the catalogue can hold a code outside the four, such as 7; it matches no
    // case and ends at the empty string below.
    switch (status) {
    case MovieStatus::Desired:
        return QStringLiteral("Desired");
    case MovieStatus::Ordered:
        return QStringLiteral("Ordered");
    case MovieStatus::Borrowed:
        return QStringLiteral("Borrowed");
    case MovieStatus::InLibrary:
        return QStringLiteral("In Library");
    }
    return QString();
}

QString StatusMarker(std::optional<MovieStatus> status)
{
    if (!status)
        return QString();
    switch (*status) {
    case MovieStatus::Borrowed:
        return QLatin1String(kBorrowedMarker);
    case MovieStatus::Desired:
        return QLatin1String(kDesiredMarker);
    case MovieStatus::Ordered:
        return QLatin1String(kOrderedMarker);
    case MovieStatus::InLibrary:
        break;
    }
    return QString();
}

bool StatusShownBold(std::optional<MovieStatus> status)
{
    // A Null status equals neither value, so it is not bold and needs no test of its own.
    return status == MovieStatus::Desired || status == MovieStatus::Ordered;
}

namespace {

QString valueText(const QString &v)
{
    return v;
}
QString valueText(qint32 v)
{
    // Digits without the locale's grouping, so a year reads 1999 and not 1,999.
    return QString::number(v);
}
QString valueText(double v)
{
    // Shortest gives the fewest digits that read back as the same double: 19.5 stays 19.5 with the
    // locale's decimal sign, and 1234.5 gets no thousands separator.
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'g', QLocale::FloatingPointShortest);
}
QString valueText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}
QString valueText(const QDateTime &v)
{
    const QLocale l;
    // A time of exactly midnight counts as a date without a time, so only the date is shown.
    if (v.time() == QTime(0, 0))
        return l.toString(v.date(), QLocale::ShortFormat);
    return l.toString(v, QLocale::ShortFormat);
}
QString valueText(MovieStatus v)
{
    // Shown as the stored code, so InLibrary gives "1" and an unknown code still shows its number.
    return QString::number(static_cast<qint32>(v));
}

// Takes the optional columns; a text of nothing but spaces is skipped like a Null.
template <typename T>
void addColumn(QVector<QPair<QString, QString>> &out, const char *name, const std::optional<T> &v)
{
    if (!v)
        return;
    const QString text = valueText(*v);
    if (!text.trimmed().isEmpty())
        out.append({QLatin1String(name), text});
}
// Plain bool columns come here, since they cannot be Null; they add a row for False too.
void addColumn(QVector<QPair<QString, QString>> &out, const char *name, bool v)
{
    out.append({QLatin1String(name), valueText(v)});
}

} // namespace

QVector<CrewEntry> CrewByName(const QVector<CrewEntry> &crew)
{
    QVector<CrewEntry> out = crew;
    // The sort is stable, so entries equal in both name and position keep their stored order.
    std::stable_sort(out.begin(), out.end(), [](const CrewEntry &a, const CrewEntry &b) {
        const int byName = CompareText(a.Name, b.Name);
        return byName != 0 ? byName < 0 : CompareText(a.Position, b.Position) < 0;
    });
    return out;
}

QVector<QPair<QString, QString>> ColumnTexts(const MovieRecord &r)
{
    QVector<QPair<QString, QString>> out;
    // The order of these calls is the order of the rows; a new column appears only once it has a
    // call here.
    addColumn(out, "Owner", r.Owner);
    addColumn(out, "YearReleased", r.YearReleased);
    addColumn(out, "Genre", r.Genre);
    addColumn(out, "Presentation", r.Presentation);
    addColumn(out, "MovieType", r.MovieType);
    addColumn(out, "Studio", r.Studio);
    addColumn(out, "Format", r.Format);
    addColumn(out, "RunningTime", r.RunningTime);
    addColumn(out, "Plot", r.Plot);
    addColumn(out, "Rating", r.Rating);
    addColumn(out, "Language", r.Language);
    addColumn(out, "Color", r.Color);
    addColumn(out, "Edition", r.Edition);
    addColumn(out, "Region", r.Region);
    addColumn(out, "Side", r.Side);
    addColumn(out, "Layer", r.Layer);
    addColumn(out, "Status", r.Status);
    addColumn(out, "SoundCert", r.SoundCert);
    addColumn(out, "CloseCaptioning", r.CloseCaptioning);
    addColumn(out, "SubTitles", r.SubTitles);
    addColumn(out, "PurchaseDate", r.PurchaseDate);
    addColumn(out, "PurchasePrice", r.PurchasePrice);
    addColumn(out, "ReplacementCost", r.ReplacementCost);
    addColumn(out, "PurchaseCondition", r.PurchaseCondition);
    addColumn(out, "YourRating", r.YourRating);
    addColumn(out, "Website", r.Website);
    addColumn(out, "AdditionalInfo", r.AdditionalInfo);
    addColumn(out, "UPC", r.UPC);
    addColumn(out, "FrontCoverID", r.FrontCoverID);
    addColumn(out, "BackCoverID", r.BackCoverID);
    addColumn(out, "Modified", r.Modified);
    addColumn(out, "Uploaded", r.Uploaded);
    return out;
}

} // namespace catalog
