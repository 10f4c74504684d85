#pragma once
// Test seam: a movie query from any statement text, so that the catalogue's readers can be
// fed statements no search builds (a failing one, one that is no SELECT). The program makes
// its queries through catalog::SearchStatement only.
#include "catalog/MovieQuery.h"

namespace catalog {

struct MovieQueryTestSeam {
    static MovieQuery of(const QString &statement, const QVariantList &values = {})
    {
        return MovieQuery(statement, values);
    }
};

} // namespace catalog

inline catalog::MovieQuery QueryOf(const QString &statement, const QVariantList &values = {})
{
    return catalog::MovieQueryTestSeam::of(statement, values);
}
