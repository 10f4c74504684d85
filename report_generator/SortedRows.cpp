/*
 * Reads two columns of a statement into tables of distinct values, keeps each row as a pair of
 * indexes into them, and orders the rows by ranks instead of comparing values row by row.
 * SortedRows::read drives it: internKey turns a value into key bytes, Column::intern gives the
 * bytes an index, Column::ranks sorts the distinct values through compareValues, and sortBy places
 * the rows. For a DISTINCT query keepDistinct runs between reading and sorting, while the rows
 * still stand in reading order. SortValue holds a copy of a single value for the same comparison.
 */
#include "report_generator/SortedRows.h"

#include "core/TextOrder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace vnpages {

namespace {

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// NOCASE: only the ASCII letters folded, then the shorter first.
int compareNoCase(std::string_view a, std::string_view b)
{
    // Bytes are compared as unsigned, so those from 0x80 up come after ASCII. "Abc" against "abD"
    // meets c and d after folding and gives -1; "ab" against "ABC" agrees for two bytes, then the
    // shorter goes first.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto fold = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : int(u);
        };
        const int x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A value's kind and bytes: numbers as their eight bytes, text and bytes as stored.
void internKey(const RawQuery &q, int column, std::string &key)
{
    const RawQuery::Type type = q.type(column);
    // The kind goes first, so text and bytes of the same content stay apart and the key has at
    // least the one byte that refOf reads. Integer 1 and float 1.0 get two keys here; ranks()
    // gives them one rank because they compare equal.
    key.assign(1, char(type));
    if (type == RawQuery::Integer) {
        const qint64 n = q.integer(column);
        key.append(reinterpret_cast<const char *>(&n), sizeof n);
    } else if (type == RawQuery::Float) {
        const double d = q.real(column);
        key.append(reinterpret_cast<const char *>(&d), sizeof d);
    } else if (type != RawQuery::Null) {
        int size = 0;
        const char *b = q.bytes(column, type, &size);
        key.append(b, size_t(size));
    }
}

// A kept key as the value it stands for.
ValueRef refOf(std::string_view k)
{
    ValueRef v;
    switch (RawQuery::Type(k[0])) {
    case RawQuery::Null:
        break;
    case RawQuery::Integer:
        v.rank = 1;
        v.whole = true;
        // The number starts at offset 1 of the key and need not be aligned, hence memcpy and not a
        // cast.
        std::memcpy(&v.integer, k.data() + 1, sizeof v.integer);
        v.number = double(v.integer);
        break;
    case RawQuery::Float:
        v.rank = 1;
        std::memcpy(&v.number, k.data() + 1, sizeof v.number);
        break;
    default:
        v.rank = RawQuery::Type(k[0]) == RawQuery::Text ? 2 : 3;
        v.bytes = k.substr(1);
    }
    return v;
}

}  // namespace

int compareValues(const ValueRef &a, const ValueRef &b, Collation collation)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1) {
        // Two whole numbers are not compared as doubles: 9007199254740993 and 9007199254740992
        // would round to the same one.
        if (a.whole && b.whole)
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    }
    if (a.rank == 2 && collation == Collation::TextOrder)
        return CompareTextUtf8(a.bytes.data(), qsizetype(a.bytes.size()), b.bytes.data(), qsizetype(b.bytes.size()));
    if (a.rank == 2 && collation == Collation::NoCase)
        return compareNoCase(a.bytes, b.bytes);
    // Two Nulls arrive here without bytes and come out equal. compare() promises a sign but no
    // particular number, so sign() brings it to -1, 0 or 1.
    return sign(a.bytes.compare(b.bytes));
}

SortValue SortValue::of(const RawQuery &q, int column)
{
    SortValue v;
    v.read(q, column);
    return v;
}

void SortValue::read(const RawQuery &q, int column)
{
    const RawQuery::Type type = q.type(column);
    // All fields are reset because the object can be read into again: a Null after a text must not
    // leave the old bytes for ref().
    rank = 0;
    whole = false;
    integer = 0;
    number = 0;
    bytes.clear();
    switch (type) {
    case RawQuery::Null:
        break;
    case RawQuery::Integer:
        rank = 1;
        whole = true;
        integer = q.integer(column);
        number = double(integer);
        break;
    case RawQuery::Float:
        rank = 1;
        number = q.real(column);
        break;
    default: {
        rank = type == RawQuery::Text ? 2 : 3;
        int size = 0;
        const char *b = q.bytes(column, type, &size);
        bytes.assign(b, size_t(size));
    }
    }
}

template <typename Added>
quint32 SortedRows::Column::intern(const std::string &k, Added added)
{
    // Grown before the lookup so that the table stays at most half full and slotOf meets a free
    // slot: with 512 values held, 1024 < 2 * 513 and the table doubles to 2048. Starting at 1024
    // and doubling keeps the size a power of two, as the mask in slotOf needs.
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
    // The start is noted before the bytes are appended; key() takes the next value's start as the
    // end of this one.
    keyAt.push_back(quint32(keys.size()));
    keys += k;
    hashed[at] = v + 1;
    // Runs once per new value, in index order, so what the callback appends lines up with v.
    added(*this);
    return v;
}

size_t SortedRows::Column::slotOf(const std::vector<quint32> &table, std::string_view k) const
{
    const size_t mask = table.size() - 1;
    // Steps on from the hashed slot, wrapping at the end, to the key itself or to a free slot.
    // Entries are not removed singly, so a free slot means the key is absent.
    for (size_t at = std::hash<std::string_view>()(k) & mask;; at = (at + 1) & mask)
        if (table[at] == 0 || key(table[at] - 1) == k)
            return at;
}

std::vector<quint32> SortedRows::Column::ranks(Collation collation) const
{
    std::vector<ValueRef> values(keyAt.size());
    for (quint32 v = 0; v < values.size(); ++v)
        values[v] = refOf(key(v));
    const auto compare = [&](quint32 a, quint32 b) { return compareValues(values[a], values[b], collation); };
    std::vector<quint32> byOrder(values.size());
    std::iota(byOrder.begin(), byOrder.end(), 0u);
    std::sort(byOrder.begin(), byOrder.end(), [&](quint32 a, quint32 b) { return compare(a, b) < 0; });
    std::vector<quint32> rank(byOrder.size());
    quint32 r = 0;
    // The rank rises only where neighbours differ: a, A, b under NoCase get 0, 0, 1.
    for (size_t i = 0; i < byOrder.size(); ++i) {
        if (i > 0 && compare(byOrder[i - 1], byOrder[i]) != 0)
            ++r;
        rank[byOrder[i]] = r;
    }
    return rank;
}

bool SortedRows::read(RawQuery &q, const std::function<void()> &pump, qint64 expected, const RowOrder &order)
{
    // Room for the rows counted first: grown as they come, the table would take up to
    // three times its size while it moves.
    m_rows.reserve(size_t(std::clamp<qint64>(expected, 0, std::numeric_limits<quint32>::max())));
    std::string key;
    // The value of the row before: the cast table holds a movie's rows side by side, so a
    // title comes many times in a row.
    std::string lastKey[2];
    quint32 ids[2] = {};
    while (q.next()) {
        // Called once per 4096 rows, the first time before a row is stored.
        if (pump && (m_rows.size() & 0xFFF) == 0)
            pump();
        for (int c = 0; c < 2; ++c) {
            internKey(q, c, key);
            if (!m_rows.empty() && key == lastKey[c])
                continue;
            lastKey[c].swap(key);
            ids[c] = m_columns[c].intern(lastKey[c], [&](Column &col) {
                col.xml.push_back(quint32(col.text.size()));
                q.append(col.text, c, true);
                if (c == 0) {  // the name, as the group compares it
                    q.text16(c, m_text16);
                    col.key16.push_back(quint32(col.keys16.size()));
                    col.keys16 += m_text16;
                }
            });
        }
        m_rows.push_back(Row{ids[0], ids[1]});
    }
    // On failure the end marks and the sorting below are skipped, so the rows must not be walked.
    if (q.failed())
        return false;
    for (Column &col : m_columns) {
        col.hashed = {};
        // Value v's text runs from xml[v] to xml[v + 1], so the last value needs a closing entry.
        col.xml.push_back(quint32(col.text.size()));
        col.key16.push_back(quint32(col.keys16.size()));
    }
    if (order.distinct)
        keepDistinct(order.sameKey, order.sameTitle);
    sortBy(m_columns[0].ranks(order.key), m_columns[1].ranks(Collation::TextOrder));
    return true;
}

void SortedRows::keepDistinct(Collation name, Collation title)
{
    const std::vector<quint32> nameClass = m_columns[0].ranks(name);
    const std::vector<quint32> titleClass = m_columns[1].ranks(title);
    std::unordered_set<quint64> seen;
    seen.reserve(m_rows.size());
    size_t kept = 0;
    // The two classes are packed into one 64-bit number. kept does not pass the row being read, so
    // compacting in place overwrites no row still to come.
    for (const Row &row : m_rows)
        if (seen.insert(quint64(nameClass[row.name]) << 32 | titleClass[row.title]).second)
            m_rows[kept++] = row;
    m_rows.resize(kept);
}

void SortedRows::sortBy(const std::vector<quint32> &nameRank, const std::vector<quint32> &titleRank)
{
    // Two stable counting passes, the last by the first key: linear, and rows alike in both
    // stay in the order they were read.
    std::vector<Row> moved(m_rows.size());
    const auto pass = [](const std::vector<Row> &from, std::vector<Row> &to, size_t ranks, auto rankOf) {
        // After the sums start[r] is the number of rows with a lower rank, the place of the first
        // row of rank r. Ranks 1, 0, 1 give starts 0, 1, 3 and the rows go to places 1, 0, 2.
        std::vector<size_t> start(ranks + 1, 0);
        for (const Row &row : from)
            ++start[rankOf(row) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const Row &row : from)
            to[start[rankOf(row)]++] = row;
    };
    pass(m_rows, moved, titleRank.size(), [&](const Row &row) { return titleRank[row.title]; });
    pass(moved, m_rows, nameRank.size(), [&](const Row &row) { return nameRank[row.name]; });
}

qint64 countRows(QSqlDatabase &db, const char *sql, const char *position)
{
    RawQuery count(db);
    // The statement becomes a subquery, so it must not end in a semicolon.
    const std::string counting = std::string("SELECT count(*) FROM (") + sql + ')';
    if (!count.prepare(counting.c_str()))
        return 0;
    if (position)
        count.bindText(1, QLatin1String(position));
    return count.next() ? count.integer(0) : 0;
}

} // namespace vnpages
