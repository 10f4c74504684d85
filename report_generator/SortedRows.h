#pragma once
// Rows sorted here as SQLite sorts them under the collation VN_TEXT_ORDER, where the
// collation per comparison would cost too much for the largest reports.
#include "report_generator/Export.h"
#include "report_generator/RawQuery.h"
#include "report_generator/ReportTable.h"

#include <QtGlobal>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QSqlDatabase;

namespace vnpages {

// One value as SQLite compares it: Null first, then numbers, then text (under a collation),
// then bytes. It points into storage kept elsewhere.
struct ValueRef {
    int rank = 0;  // 0 Null, 1 number, 2 text, 3 bytes
    bool whole = false;  // a whole number, compared exactly with another one
    qint64 integer = 0;
    double number = 0;
    std::string_view bytes;
};

// As ORDER BY ... COLLATE <collation> compares them.
int compareValues(const ValueRef &a, const ValueRef &b, Collation collation = Collation::TextOrder);

// One value of a row, kept for sorting.
struct SortValue {
    ValueRef ref() const
    {
        ValueRef r{rank, whole, integer, number, bytes};
        return r;
    }
    static SortValue of(const RawQuery &q, int column);
    // Takes the value of that column, keeping the room of the bytes it held.
    void read(const RawQuery &q, int column);

    int rank = 0;
    bool whole = false;
    qint64 integer = 0;
    double number = 0;
    std::string bytes;
};

inline int compareValues(const SortValue &a, const SortValue &b)
{
    return compareValues(a.ref(), b.ref());
}

// The rows of a grouped report, read in the table's order and sorted here as its ORDER BY
// (key, then Title in the order of titles) sorts them, rows alike in both in the order they
// were read, as SQLite's sort keeps them; for a DISTINCT query only the first row read of
// rows alike under the columns' own collations, as SQLite's DISTINCT keeps it. SQLite calls
// the collation for every comparison of a million rows; here each distinct value is read and
// ranked once and the rows are put in order by those ranks. The cast table holds few
// distinct names and about one title per movie, so a row costs eight bytes.
class VN_PAGES_EXPORT SortedRows {
public:
    // Reads every row of the statement; false when it failed (see the statement's error()).
    bool read(RawQuery &q, const std::function<void()> &pump, qint64 expected, const RowOrder &order = {});

    // The rows in order, as RawQuery gives them to writeGroups.
    bool next() { return ++m_at < m_rows.size(); }
    bool failed() const { return false; }
    bool isNull(int column) const
    {
        const Column &col = m_columns[column];
        return col.keys[col.keyAt[id(column)]] == char(RawQuery::Null);
    }
    void text16(int column, std::u16string &out) const
    {
        const Column &col = m_columns[column];
        const quint32 v = id(column);
        out.assign(col.keys16, col.key16[v], col.key16[v + 1] - col.key16[v]);
    }
    void append(std::string &out, int column, bool) const
    {
        const Column &col = m_columns[column];
        const quint32 v = id(column);
        out.append(col.text, col.xml[v], col.xml[v + 1] - col.xml[v]);
    }

private:
    struct Row {
        quint32 name, title;
    };

    // The distinct values of one column, each kept once: what tells it from the others (its
    // kind and bytes), its text as written and, for the name, as the group compares it.
    struct Column {
        std::string keys, text;
        std::u16string keys16;
        std::vector<quint32> keyAt, xml, key16;  // where each value starts in them
        std::vector<quint32> hashed;             // open hash table of value + 1, 0 free

        std::string_view key(quint32 v) const
        {
            const quint32 end = v + 1 < keyAt.size() ? keyAt[v + 1] : quint32(keys.size());
            return std::string_view(keys).substr(keyAt[v], end - keyAt[v]);
        }
        template <typename Added>
        quint32 intern(const std::string &k, Added added);
        size_t slotOf(const std::vector<quint32> &table, std::string_view k) const;
        // Each value's place in the order of the collation; values that compare equal share one.
        std::vector<quint32> ranks(Collation collation) const;
    };

    quint32 id(int column) const { return column == 0 ? m_rows[m_at].name : m_rows[m_at].title; }
    // Keeps the first row read of those alike under the collations.
    void keepDistinct(Collation name, Collation title);
    // Puts the rows in order of the ranks, stably: by title, then by name.
    void sortBy(const std::vector<quint32> &nameRank, const std::vector<quint32> &titleRank);

    Column m_columns[2];
    std::vector<Row> m_rows;
    std::u16string m_text16;
    size_t m_at = size_t(-1);
};

// How many rows the statement gives, the crew position bound when there is one (for room,
// so none when it cannot say).
qint64 countRows(QSqlDatabase &db, const char *sql, const char *position = nullptr);

} // namespace vnpages
