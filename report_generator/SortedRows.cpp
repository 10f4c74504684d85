#include "report_generator/SortedRows.h"

namespace vnpages {

int compareValues(const SortValue &a, const SortValue &b, bool fold)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    const size_t n = std::min(a.bytes.size(), b.bytes.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a.bytes[i]);
        unsigned char y = static_cast<unsigned char>(b.bytes[i]);
        if (fold && a.rank == 2) {
            if (x >= 'A' && x <= 'Z')
                x += 'a' - 'A';
            if (y >= 'A' && y <= 'Z')
                y += 'a' - 'A';
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.bytes.size() == b.bytes.size() ? 0 : a.bytes.size() < b.bytes.size() ? -1 : 1;
}

int compareNoCase(const SortValue &a, const SortValue &b)
{
    return compareValues(a, b, true);
}

qint64 countRows(QSqlDatabase &db, const char *sql)
{
    RawQuery count(db);
    const std::string counting = std::string("SELECT count(*) FROM (") + sql + ')';
    return count.prepare(counting.c_str()) && count.next() ? count.integer(0) : 0;
}

} // namespace vnpages
