#include "report_generator/SortedRows.h"

#include "core/TextOrder.h"

namespace vnpages {

int compareValues(const SortValue &a, const SortValue &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (a.rank == 2)
        return CompareTextUtf8(a.bytes.data(), qsizetype(a.bytes.size()), b.bytes.data(), qsizetype(b.bytes.size()));
    const int bytes = a.bytes.compare(b.bytes);
    return bytes == 0 ? 0 : (bytes < 0 ? -1 : 1);
}

qint64 countRows(QSqlDatabase &db, const char *sql)
{
    RawQuery count(db);
    const std::string counting = std::string("SELECT count(*) FROM (") + sql + ')';
    return count.prepare(counting.c_str()) && count.next() ? count.integer(0) : 0;
}

} // namespace vnpages
