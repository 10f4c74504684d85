#include "catalog/MovieRecord.h"

namespace catalog {

bool IsKnownStatus(qint32 code)
{
    return code >= -2 && code <= 1;
}

QString StatusName(MovieStatus status)
{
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
    return status == MovieStatus::Desired || status == MovieStatus::Ordered;
}

} // namespace catalog
