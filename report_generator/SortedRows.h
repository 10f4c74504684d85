#pragma once
// Rows sorted here as SQLite sorts them under the collation VN_TEXT_ORDER, where the
// collation per comparison would cost too much for the largest reports.
#include "report_generator/RawQuery.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class QSqlDatabase;

namespace vnpages {

// One value of a row kept for sorting as SQLite sorts it under VN_TEXT_ORDER: Null first,
// then numbers, then text (its UTF-8 bytes, in the order of CompareText), then bytes.
struct SortValue {
    int rank = 0;  // 0 Null, 1 number, 2 text, 3 bytes
    double number = 0;
    std::string bytes;

    static SortValue of(const RawQuery &q, int column)
    {
        SortValue v;
        switch (q.type(column)) {
        case RawQuery::Null:
            break;
        case RawQuery::Integer:
        case RawQuery::Float:
            v.rank = 1;
            v.number = q.value(column).toDouble();
            break;
        default: {
            v.rank = q.type(column) == RawQuery::Text ? 2 : 3;
            int size = 0;
            const char *b = q.bytes(column, &size);
            v.bytes.assign(b, size_t(size));
        }
        }
        return v;
    }
};

// As ORDER BY ... COLLATE VN_TEXT_ORDER compares them.
int compareValues(const SortValue &a, const SortValue &b);

// The rows of a grouped report, read in the table's order and sorted here as its ORDER BY
// (key, then Title, both in the order of titles) sorts them, rows alike in both in the
// order they were read, as SQLite's sort keeps them. SQLite calls the collation for every
// comparison of a million rows; here each distinct value is read and ranked once and the
// rows are sorted by those ranks. The cast table holds few distinct names and about one
// title per movie, so a row costs twelve bytes.
class SortedRows {
public:
    // Reads every row of the statement; false when it failed (see the statement's error()).
    bool read(RawQuery &q, const std::function<void()> &pump, qint64 expected)
    {
        // Room for the rows counted first: grown as they come, the table would take up to
        // three times its size while it moves.
        m_rows.reserve(size_t(std::clamp<qint64>(expected, 0, std::numeric_limits<quint32>::max())));
        std::string key;
        while (q.next()) {
            if (pump && (m_rows.size() & 0xFFF) == 0)
                pump();
            quint32 ids[2];
            for (int c = 0; c < 2; ++c) {
                internKey(q, c, key);
                ids[c] = m_columns[c].intern(key, [&](Column &col) {
                    col.xml.push_back(quint32(col.text.size()));
                    q.append(col.text, c, true);
                    if (c == 0) {  // the name, as the group compares it
                        q.text16(c, m_text16);
                        col.key16.push_back(quint32(col.keys16.size()));
                        col.keys16 += m_text16;
                    }
                });
            }
            m_rows.push_back(Row{ids[0], ids[1], quint32(m_rows.size())});
        }
        if (q.failed())
            return false;
        for (Column &col : m_columns) {
            col.hashed = {};
            col.xml.push_back(quint32(col.text.size()));
            col.key16.push_back(quint32(col.keys16.size()));
        }
        const std::vector<quint32> nameRank = m_columns[0].ranks();
        const std::vector<quint32> titleRank = m_columns[1].ranks();
        std::sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) {
            if (a.name != b.name && nameRank[a.name] != nameRank[b.name])
                return nameRank[a.name] < nameRank[b.name];
            if (a.title != b.title && titleRank[a.title] != titleRank[b.title])
                return titleRank[a.title] < titleRank[b.title];
            return a.order < b.order;
        });
        return true;
    }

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
        quint32 name, title, order;
    };

    // The distinct values of one column, each kept once: what tells it from the others (its
    // kind and bytes), its text as written and, for the name, as the group compares it.
    struct Column {
        std::string keys, text;
        std::u16string keys16;
        std::vector<quint32> keyAt, xml, key16;  // where each value starts in them
        std::vector<quint32> hashed;            // open hash table of value + 1, 0 free

        std::string_view key(quint32 v) const
        {
            const quint32 end = v + 1 < keyAt.size() ? keyAt[v + 1] : quint32(keys.size());
            return std::string_view(keys).substr(keyAt[v], end - keyAt[v]);
        }

        template <typename Added>
        quint32 intern(const std::string &k, Added added)
        {
            if (hashed.size() < 2 * (keyAt.size() + 1)) {
                std::vector<quint32> grown(std::max<size_t>(1024, hashed.size() * 2), 0);
                for (quint32 v = 0; v < keyAt.size(); ++v)
                    grown[slotOf(grown, key(v))] = v + 1;
                hashed.swap(grown);
            }
            const size_t at = slotOf(hashed, k);
            if (hashed[at] != 0)
                return hashed[at] - 1;
            const quint32 v = quint32(keyAt.size());
            keyAt.push_back(quint32(keys.size()));
            keys += k;
            hashed[at] = v + 1;
            added(*this);
            return v;
        }

        size_t slotOf(const std::vector<quint32> &table, std::string_view k) const
        {
            const size_t mask = table.size() - 1;
            for (size_t at = std::hash<std::string_view>()(k) & mask;; at = (at + 1) & mask)
                if (table[at] == 0 || key(table[at] - 1) == k)
                    return at;
        }

        // Each value's place in the order; values that compare equal share one.
        std::vector<quint32> ranks() const
        {
            const auto compare = [&](quint32 a, quint32 b) { return compareKeys(key(a), key(b)); };
            std::vector<quint32> byOrder(keyAt.size());
            for (size_t i = 0; i < byOrder.size(); ++i)
                byOrder[i] = quint32(i);
            std::sort(byOrder.begin(), byOrder.end(), [&](quint32 a, quint32 b) { return compare(a, b) < 0; });
            std::vector<quint32> rank(byOrder.size());
            quint32 r = 0;
            for (size_t i = 0; i < byOrder.size(); ++i) {
                if (i > 0 && compare(byOrder[i - 1], byOrder[i]) != 0)
                    ++r;
                rank[byOrder[i]] = r;
            }
            return rank;
        }
    };

    quint32 id(int column) const { return column == 0 ? m_rows[m_at].name : m_rows[m_at].title; }

    // A value's kind and bytes: numbers as their eight bytes, text and bytes as stored.
    static void internKey(const RawQuery &q, int column, std::string &key)
    {
        const RawQuery::Type type = q.type(column);
        key.assign(1, char(type));
        if (type == RawQuery::Integer) {
            const qint64 n = q.integer(column);
            key.append(reinterpret_cast<const char *>(&n), sizeof n);
        } else if (type == RawQuery::Float) {
            const double d = q.value(column).toDouble();
            key.append(reinterpret_cast<const char *>(&d), sizeof d);
        } else if (type != RawQuery::Null) {
            int size = 0;
            const char *b = q.bytes(column, &size);
            key.append(b, size_t(size));
        }
    }

    // Two kept values as SortValue compares them.
    static int compareKeys(std::string_view a, std::string_view b)
    {
        return compareValues(sortValue(a), sortValue(b));
    }
    static SortValue sortValue(std::string_view k)
    {
        SortValue v;
        switch (RawQuery::Type(k[0])) {
        case RawQuery::Null:
            break;
        case RawQuery::Integer: {
            qint64 n = 0;
            std::memcpy(&n, k.data() + 1, sizeof n);
            v.rank = 1;
            v.number = double(n);
            break;
        }
        case RawQuery::Float:
            v.rank = 1;
            std::memcpy(&v.number, k.data() + 1, sizeof v.number);
            break;
        default:
            v.rank = RawQuery::Type(k[0]) == RawQuery::Text ? 2 : 3;
            v.bytes.assign(k.substr(1));
        }
        return v;
    }

    Column m_columns[2];
    std::vector<Row> m_rows;
    std::u16string m_text16;
    size_t m_at = size_t(-1);
};

// How many rows the statement gives (for room, so none when it cannot say).
qint64 countRows(QSqlDatabase &db, const char *sql);

} // namespace vnpages
