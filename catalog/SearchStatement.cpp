#include "catalog/SearchStatement.h"

#include "catalog/RawStatement.h"
#include "catalog/SqlUtil.h"
#include "core/Database.h"

#include <QChar>
#include <QSqlDriver>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <cstring>
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace catalog {

namespace {

// --- LIKE with Unicode case folding --------------------------------------------------------

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// The code points of UTF-8 text, folded; a byte that starts no valid sequence counts as one
// U+FFFD, as Qt reads it.
void decodeFolded(const unsigned char *p, size_t n, std::u32string &out)
{
    out.resize(n);  // never more code points than bytes
    char32_t *o = out.data();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            *o++ = b >= 'A' && b <= 'Z' ? char32_t(b + 32) : char32_t(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0, least = 0;
        if (b >= 0xC2 && b <= 0xDF)
            extra = 1, c = b & 0x1F, least = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2, c = b & 0x0F, least = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            extra = 3, c = b & 0x07, least = 0x10000;
        bool ok = extra > 0 && i + size_t(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char next = p[i + size_t(k)];
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            *o++ = 0xFFFD;
            ++i;
            continue;
        }
        *o++ = fold(c);
        i += size_t(extra) + 1;
    }
    out.resize(size_t(o - out.data()));
}

struct LikePattern {
    enum Kind : unsigned char { Char, One, Any, Set };
    struct Token {
        Kind kind;
        bool negated;
        char32_t c;
        unsigned setBegin, setEnd;  // into ranges
    };
    std::vector<Token> tokens;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    std::u32string text;  // the value being matched (a statement runs on one thread)
    static constexpr size_t kRequiredMost = 8;
    std::vector<unsigned char> required;  // ASCII characters every match holds, folded

    explicit LikePattern(const std::u32string &p)
    {
        for (size_t i = 0; i < p.size(); ++i) {
            const char32_t c = p[i];
            if (c == U'%') {
                if (tokens.empty() || tokens.back().kind != Any)
                    tokens.push_back({Any, false, 0, 0, 0});
            } else if (c == U'_') {
                tokens.push_back({One, false, 0, 0, 0});
            } else if (c == U'[' && set(p, i)) {
                // set() took the set and moved i to its "]".
            } else {
                tokens.push_back({Char, false, c, 0, 0});
                needsNonAscii = needsNonAscii || c >= 0x80;
                // Only the Kelvin sign and the long s fold to an ASCII letter from beyond
                // ASCII: any other ASCII character of the pattern is in the text's bytes.
                if (c < 0x80 && c != U'k' && c != U's' && required.size() < kRequiredMost &&
                    std::find(required.begin(), required.end(), static_cast<unsigned char>(c)) == required.end())
                    required.push_back(static_cast<unsigned char>(c));
            }
        }
        findInfix();
        findRuns();
    }

    // "%" + characters + "%" (most searches): the characters, folded, and for each of their
    // starts the length of the longest proper start that also ends there, so that the text
    // is read once, whatever it repeats (a word of a thousand letters in a text of ten
    // thousand would otherwise be compared at every place it might start). Empty for any
    // other pattern.
    std::u32string word;
    std::vector<size_t> wordBorder;
    // The word when all of it is ASCII, looked for in the value's bytes; empty otherwise.
    std::string infix;
    // No character of the infix is the fold of one beyond ASCII (only "k" and "s" are), so a
    // value of any letters is searched in its bytes: no ASCII byte is part of a longer one.
    bool infixInBytes = false;

    void findInfix()
    {
        if (tokens.size() < 3 || tokens.front().kind != Any || tokens.back().kind != Any)
            return;
        for (auto t = tokens.begin() + 1; t != tokens.end() - 1; ++t) {
            if (t->kind != Char) {
                word.clear();
                return;
            }
            word.push_back(t->c);
        }
        wordBorder.assign(word.size(), 0);
        for (size_t i = 1, k = 0; i < word.size(); ++i) {
            while (k > 0 && word[i] != word[k])
                k = wordBorder[k - 1];
            if (word[i] == word[k])
                ++k;
            wordBorder[i] = k;
        }
        if (std::all_of(word.begin(), word.end(), [](char32_t c) { return c < 0x80; })) {
            infix.assign(word.begin(), word.end());
            infixInBytes = infix.find_first_of("ks") == std::string::npos;
        }
    }

    // Whether the text of `size` folded characters (`at(i)` the i-th) holds the word.
    template <typename At>
    bool containsWord(size_t size, At at) const
    {
        const size_t m = word.size();
        size_t k = 0;  // characters of the word matched so far
        for (size_t i = 0; i < size; ++i) {
            const char32_t c = at(i);
            while (k > 0 && word[k] != c)
                k = wordBorder[k - 1];
            if (word[k] == c && ++k == m)
                return true;
        }
        return false;
    }

    // False when the text's bytes lack a character every match needs (before decoding it).
    bool mayMatch(const unsigned char *v, size_t n) const
    {
        for (const unsigned char c : required) {
            if (std::memchr(v, c, n))
                continue;
            if (c >= 'a' && c <= 'z' && std::memchr(v, c - 32, n))
                continue;
            return false;
        }
        return true;
    }

    // "[...]" at p[i]: a set token, i on its "]"; false (nothing taken) without a "]".
    bool set(const std::u32string &p, size_t &i)
    {
        size_t j = i + 1;
        const bool negated = j < p.size() && p[j] == U'!';
        if (negated)
            ++j;
        const size_t first = j;
        size_t close = first;
        while (close < p.size() && p[close] != U']')
            ++close;
        if (close >= p.size() || close == first)
            return false;
        const auto begin = unsigned(ranges.size());
        for (size_t k = first; k < close; ++k) {
            if (k + 2 < close && p[k + 1] == U'-') {
                ranges.emplace_back(p[k], p[k + 2]);
                k += 2;
            } else {
                ranges.emplace_back(p[k], p[k]);
            }
        }
        tokens.push_back({Set, negated, 0, begin, unsigned(ranges.size())});
        i = close;
        return true;
    }

    bool one(const Token &t, char32_t c) const
    {
        switch (t.kind) {
        case Char:
            return t.c == c;
        case One:
            return true;
        case Set: {
            bool in = false;
            for (unsigned r = t.setBegin; r < t.setEnd && !in; ++r)
                in = ranges[r].first <= c && c <= ranges[r].second;
            return in != t.negated;
        }
        default:
            return false;
        }
    }

    // The tokens between two "%" (or an end of the pattern): each takes exactly one
    // character, so the run has a fixed length. Found in a text by its characters' masks
    // (bit i: the run's i-th token takes that character), one step per character of the
    // text whatever the run holds; a text that repeats the run's start again and again costs
    // no more than any other.
    struct Run {
        size_t first = 0, size = 0;  // its tokens
        size_t words = 0;            // 64-bit words of a mask
        // The masks of the characters met so far, made once per character: A-Z/ASCII by
        // table, the others through the map while it is not too large.
        mutable std::vector<uint64_t> masks;
        mutable std::array<int, 128> asciiAt{};
        mutable std::unordered_map<char32_t, size_t> otherAt;
        mutable std::vector<uint64_t> scratch;
        mutable std::vector<uint64_t> state;
    };
    std::vector<Run> runs;  // runs.size() - 1 "%" between them
    static constexpr size_t kMostMasks = 4096;

    void findRuns()
    {
        Run run;
        for (size_t t = 0; t <= tokens.size(); ++t) {
            if (t == tokens.size() || tokens[t].kind == Any) {
                run.size = t - run.first;
                run.words = (run.size + 63) / 64;
                run.asciiAt.fill(-1);
                runs.push_back(run);
                run = Run();
                run.first = t + 1;
            }
        }
    }

    const uint64_t *maskOf(const Run &r, char32_t c) const
    {
        int *ascii = c < 0x80 ? &r.asciiAt[c] : nullptr;
        if (ascii && *ascii >= 0)
            return r.masks.data() + *ascii;
        if (!ascii) {
            if (const auto it = r.otherAt.find(c); it != r.otherAt.end())
                return r.masks.data() + it->second;
        }
        std::vector<uint64_t> *into = &r.masks;
        if (!ascii && r.otherAt.size() >= kMostMasks) {
            r.scratch.clear();
            into = &r.scratch;
        }
        const size_t at = into->size();
        into->resize(at + r.words, 0);
        for (size_t i = 0; i < r.size; ++i)
            if (one(tokens[r.first + i], c))
                (*into)[at + i / 64] |= uint64_t(1) << (i % 64);
        if (ascii)
            *ascii = int(at);
        else if (into == &r.masks)
            r.otherAt.emplace(c, at);
        return into->data() + at;
    }

    // Whether the run stands at text position `from` (which leaves room for it).
    template <typename At>
    bool runAt(const Run &r, size_t from, At at) const
    {
        for (size_t i = 0; i < r.size; ++i)
            if (!one(tokens[r.first + i], at(from + i)))
                return false;
        return true;
    }

    // The end of the run's first place in the text from `from` on that ends by `last`; npos
    // when there is none.
    template <typename At>
    size_t findRun(const Run &r, size_t from, size_t last, At at) const
    {
        if (r.size == 0)
            return from;
        std::vector<uint64_t> &d = r.state;  // bit i: the run's first i + 1 tokens end here
        d.assign(r.words, 0);
        const size_t top = (r.size - 1) / 64;
        const uint64_t done = uint64_t(1) << ((r.size - 1) % 64);
        size_t live = 0;  // words of d that may hold a bit
        for (size_t s = from; s < last; ++s) {
            const uint64_t *m = maskOf(r, at(s));
            const size_t n = std::min(live + 1, r.words);
            uint64_t carry = 1;
            live = 0;
            for (size_t w = 0; w < n; ++w) {
                const uint64_t next = ((d[w] << 1) | carry) & m[w];
                carry = d[w] >> 63;
                d[w] = next;
                if (next)
                    live = w + 1;
            }
            if (d[top] & done)
                return s + 1;
        }
        return std::u32string::npos;
    }

    // The first run at the start, the last at the end, each between in turn as early as it
    // comes: with runs of fixed length, the earliest place leaves the most room to the rest.
    // `at(i)` gives the i-th folded character of a text of `size` characters.
    template <typename At>
    bool matches(size_t size, At at) const
    {
        const Run &head = runs.front();
        if (runs.size() == 1)
            return size == head.size && runAt(head, 0, at);
        const Run &tail = runs.back();
        if (size < head.size + tail.size || !runAt(head, 0, at) || !runAt(tail, size - tail.size, at))
            return false;
        size_t pos = head.size;
        const size_t last = size - tail.size;
        for (size_t k = 1; k + 1 < runs.size() && pos != std::u32string::npos; ++k)
            pos = findRun(runs[k], pos, last, at);
        return pos != std::u32string::npos;
    }

    // A letter beyond ASCII in the pattern needs one in the text: no ASCII letter folds to it.
    bool needsNonAscii = false;
};

// like(pattern, value): what "value LIKE pattern" runs on the connection.
void likeFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The pattern is compiled once per statement while it stays the same.
    auto *pattern = static_cast<LikePattern *>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> made;
    if (!pattern) {
        std::u32string p;
        const unsigned char *text = sqlite3_value_text(argv[0]);
        decodeFolded(text, text ? size_t(sqlite3_value_bytes(argv[0])) : 0, p);
        made = std::make_unique<LikePattern>(p);
        pattern = made.get();
    }
    const unsigned char *v = sqlite3_value_text(argv[1]);
    if (!v) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const size_t n = size_t(sqlite3_value_bytes(argv[1]));
    // Most texts are ASCII: matched on their bytes as they are, without decoding. Any text
    // that lacks a character the pattern needs is passed over before anything else.
    bool found = false;
    if (pattern->mayMatch(v, n)) {
        bool ascii = true;
        for (size_t i = 0; i < n && ascii && !pattern->infixInBytes; ++i)
            ascii = v[i] < 0x80;
        const auto byte = [v](size_t i) {
            const unsigned char b = v[i];
            return char32_t(b >= 'A' && b <= 'Z' ? b + 32 : b);
        };
        if (pattern->infixInBytes || (ascii && !pattern->infix.empty())) {
            found = pattern->containsWord(n, byte);
        } else if (ascii) {
            found = !pattern->needsNonAscii && pattern->matches(n, byte);
        } else {
            decodeFolded(v, n, pattern->text);
            const std::u32string &text = pattern->text;
            const auto at = [&text](size_t i) { return text[i]; };
            found = pattern->word.empty() ? pattern->matches(text.size(), at) : pattern->containsWord(text.size(), at);
        }
    }
    sqlite3_result_int(ctx, found ? 1 : 0);
    if (made)
        sqlite3_set_auxdata(ctx, 0, made.release(), [](void *p) { delete static_cast<LikePattern *>(p); });
}

const SearchCategoryInfo kCategories[kSearchKeyCount] = {
    {"ActorActress", "ActorCharacterList", "ActorName", "", "Acror(s)/Actress(es): "},
    {"Characters", "ActorCharacterList", "CharacterName", "", "Character(s): "},
    {"Directors", "PeopleList", "Name", " AND [Position] Like '%Director%'", "Director(s): "},
    {"ExecProducers", "PeopleList", "Name", " AND [Position] Like '%Executive Producer%'", "Exec Producer(s): "},
    {"Producers", "PeopleList", "Name", " AND [Position] Like '%Producer%'", "Producer(s): "},
    {"Writers", "PeopleList", "Name", " AND [Position] Like '%Writer%'", "Writer(s): "},
    {"Titles", "Vondrel", "Title", "", "Title(s): "},
    {"Genres", "Vondrel", "Genre", "", "Genre(s): "},
    {"Studios", "Vondrel", "Studio", "", "Studio(s): "},
    {"RunningTimes", "Vondrel", "RunningTime", "", "Running Time: "},
};

// Hours above this are taken as it: the column holds "HH:MM" at most.
constexpr int kLastHour = 99;

bool isCrew(SearchKey key)
{
    return *SearchCategoryOf(key).positionFilter != '\0';
}

int hourOf(const QVariant &value)
{
    if (value.isNull())
        return 0;
    const QString text = value.toString();
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    bool ok = false;
    const int hour = text.left(colon).trimmed().toInt(&ok);
    if (!ok || hour < 0)
        return 0;
    return qMin(hour, kLastHour);
}

} // namespace

bool InstallSearchLike(QSqlDatabase &db)
{
    sqlite3 *h = SqliteHandle(db);
    return h && sqlite3_create_function_v2(h, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction,
                                           nullptr, nullptr, nullptr) == SQLITE_OK;
}

char32_t SearchFold(char32_t c)
{
    return fold(c);
}

const SearchCategoryInfo &SearchCategoryOf(SearchKey key)
{
    return kCategories[static_cast<int>(key)];
}

SearchCategory ListCriteria(SearchKey key, const QStringList &entries)
{
    SearchCategory out;
    if (entries.isEmpty() || key == SearchKey::RunningTimes)
        return out;
    const SearchCategoryInfo &c = SearchCategoryOf(key);
    const QString test = QStringLiteral("[%1].[%2] LIKE ?").arg(QLatin1String(c.table), QLatin1String(c.column));
    QStringList tests;
    for (const QString &entry : entries) {
        tests << test;
        out.Values << QVariant(QLatin1Char('%') + entry + QLatin1Char('%'));
    }
    out.Condition = tests.join(QStringLiteral(" OR "));
    out.Display = entries.join(QStringLiteral(", "));
    // The position filter holds for every name of the list.
    if (isCrew(key))
        out.Condition = QLatin1Char('(') + out.Condition + QLatin1Char(')') + QLatin1String(c.positionFilter);
    return out;
}

SearchCategory RunningTimeCriteria(const QString &start, const QString &end)
{
    return SearchCategory{QStringLiteral("(RunningTime BETWEEN ? AND ?)"), {QVariant(start), QVariant(end)},
                          start + QLatin1Char('-') + end};
}

namespace {

// The categories in the order the statement tests them: the movie's own columns first, then
// each crew category, then the cast (the crew table is the smaller one to read whole).
constexpr SearchKey kStatementOrder[] = {
    SearchKey::Titles,    SearchKey::Genres,  SearchKey::Studios,       SearchKey::RunningTimes, SearchKey::Directors,
    SearchKey::Writers,   SearchKey::ExecProducers, SearchKey::Producers, SearchKey::ActorActress, SearchKey::Characters,
};

bool isCast(SearchKey key)
{
    return key == SearchKey::ActorActress || key == SearchKey::Characters;
}

// A LIKE value of at least this many characters besides "%" and "_" names few rows.
constexpr qsizetype kNarrowCharacters = 3;

bool isNarrow(const SearchCategory &category)
{
    if (category.Values.isEmpty())
        return false;
    for (const QVariant &value : category.Values) {
        const QString text = value.toString();
        if (text.size() - text.count(QLatin1Char('%')) - text.count(QLatin1Char('_')) < kNarrowCharacters)
            return false;
    }
    return true;
}

// "[table].[column] IN (...)": the table's distinct names that pass one of `entries` LIKE
// tests, each name tested once. The names are visited from one to the next by a seek on the
// table's index by name, so the work grows with the number of distinct names, not of rows, and
// their rows are then read through the same index.
QString namesLike(const char *table, const char *column, qsizetype entries)
{
    QStringList tests;
    for (qsizetype i = 0; i < entries; ++i)
        tests << QStringLiteral("n LIKE ?");
    return QStringLiteral("[%1].[%2] IN (WITH RECURSIVE names(n) AS (SELECT MIN([%2]) FROM [%1] UNION ALL "
                          "SELECT (SELECT MIN([%2]) FROM [%1] WHERE [%2] > names.n) FROM names WHERE names.n IS NOT "
                          "NULL) SELECT n FROM names WHERE %3)")
        .arg(QLatin1String(table), QLatin1String(column), tests.join(QStringLiteral(" OR ")));
}

} // namespace

QString SearchStatementOf(const std::array<SearchCategory, kSearchKeyCount> &categories, QVariantList &values,
                          NameLookup lookup)
{
    values.clear();
    const auto category = [&categories](SearchKey k) -> const SearchCategory & {
        return categories.at(static_cast<int>(k));
    };
    // Actors and characters are tested on the same cast row, each crew category on a crew row
    // of its own (so that all named roles must be there). One cast or crew test reads its
    // table once for the IDs of the movies it names; each other test looks only at the rows of
    // the movies still in question, through the table's index by movie, after the movie's own
    // columns. (A pass over the whole table for every test costs more when one test leaves few
    // movies; a test per movie alone would visit every row of the table out of order.) The
    // test read whole is the first whose every name is long enough to be rare; a name of a
    // letter or two would leave most movies in question. Rare actor or crew names, though, are
    // matched among the distinct names first and only their rows read, by the index by name.
    const bool castNarrow = isNarrow(category(SearchKey::ActorActress)) || isNarrow(category(SearchKey::Characters));
    const bool hasCast = !category(SearchKey::ActorActress).Condition.isEmpty() ||
                         !category(SearchKey::Characters).Condition.isEmpty();
    std::optional<SearchKey> readWhole;
    for (const SearchKey k : kStatementOrder) {
        if (!(isCrew(k) || isCast(k)) || category(k).Condition.isEmpty())
            continue;
        if (!readWhole)
            readWhole = k;  // the first, should none be narrow
        if (isCast(k) ? castNarrow : isNarrow(category(k))) {
            readWhole = k;
            break;
        }
    }
    if (readWhole && isCast(*readWhole) && hasCast)
        readWhole = SearchKey::ActorActress;  // the cast is one test
    // Rare names matched among the distinct names: the crew's in each of its tests (a test per
    // movie would read each of its crew rows from the table), the actors' only when the cast is
    // the test read whole (a name has more cast rows than the movies a crew test leaves).
    const auto byName = [&](SearchKey k) {
        return lookup == NameLookup::DistinctNames && (isCrew(k) || readWhole == k) && isNarrow(category(k));
    };

    QStringList where;
    const auto test = [&where](bool whole, const char *table, const char *idColumn, const QString &condition) {
        const QString pattern = whole ? QStringLiteral("Vondrel.ID IN (SELECT %1.%2 FROM %1 WHERE %3)")
                                      : QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %1.%2 = Vondrel.ID AND %3)");
        where << pattern.arg(QLatin1String(table), QLatin1String(idColumn), condition);
    };
    QStringList cast;
    for (const SearchKey k : kStatementOrder) {
        const SearchCategory &c = category(k);
        if (c.Condition.isEmpty())
            continue;
        // In the order the placeholders stand: the cast's one test, made after its last
        // category, holds the actors' before the characters'.
        values << c.Values;
        const SearchCategoryInfo &info = SearchCategoryOf(k);
        const QString condition = byName(k) ? namesLike(info.table, info.column, c.Values.size()) +
                                                  QLatin1String(info.positionFilter)
                                            : c.Condition;
        if (isCast(k)) {
            cast << QLatin1Char('(') + condition + QLatin1Char(')');
            // The cast's test follows its last category.
            if (k == SearchKey::Characters || category(SearchKey::Characters).Condition.isEmpty())
                test(readWhole == SearchKey::ActorActress || byName(SearchKey::ActorActress), "ActorCharacterList",
                     "ID", cast.join(QStringLiteral(" AND ")));
        } else if (isCrew(k)) {
            test(readWhole == k || byName(k), "PeopleList", "TID", QLatin1Char('(') + condition + QLatin1Char(')'));
        } else {
            where << QLatin1Char('(') + condition + QLatin1Char(')');
        }
    }
    if (where.isEmpty())
        return QString();
    // The columns the library list reads; it sorts the movies found by title itself.
    return QStringLiteral("SELECT Vondrel.ID, Vondrel.Title, Vondrel.Format, Vondrel.Status FROM [Vondrel] WHERE ") +
           where.join(QStringLiteral(" AND "));
}

QString SearchParametersOf(const std::array<SearchCategory, kSearchKeyCount> &categories)
{
    QString out;
    for (SearchKey k : {SearchKey::ActorActress, SearchKey::Characters, SearchKey::Directors, SearchKey::ExecProducers,
                        SearchKey::Genres, SearchKey::Producers, SearchKey::RunningTimes, SearchKey::Studios,
                        SearchKey::Titles, SearchKey::Writers}) {
        const QString &display = categories.at(static_cast<int>(k)).Display;
        if (!display.isEmpty())
            out += QStringLiteral("\r\n") + QLatin1String(SearchCategoryOf(k).summaryLabel) + display;
    }
    return out;
}

Outcome<qint64> CountStatementRows(const QString &catalog, const MovieQuery &query, const std::atomic<bool> *stop)
{
    const QString sql = query.isEveryMovie()
                            ? QStringLiteral("SELECT COUNT(*) FROM [Vondrel]")
                            : QStringLiteral("SELECT COUNT(*) FROM (") + query.statement() + QStringLiteral("\n)");
    return OnCatalog<qint64>(catalog, DbOpenMode::ReadOnly, QStringLiteral("CountStatementRows"), [&](QSqlDatabase &db) {
        InstallSearchLike(db);
        const std::function<void()> noProgress;
        const EngineProgress interrupt(db, noProgress, stop);
        const auto rows = Rows(db, sql, query.values(), QStringLiteral("counting the matches"));
        return rows.isEmpty() ? qint64(0) : rows.first().value(0).toLongLong();
    });
}

QStringList RunningTimeChoices(const QVariant &theMin, const QVariant &theMax)
{
    QStringList out;
    const int first = hourOf(theMin);
    const int last = hourOf(theMax);
    for (int h = first; h <= last; ++h)
        for (int m : {0, 15, 30, 45})
            out << QStringLiteral("%1:%2").arg(h).arg(m, 2, 10, QLatin1Char('0'));
    return out;
}

Outcome<QStringList> ReadRunningTimeChoices(const QString &catalog)
{
    return OnCatalog<QStringList>(catalog, DbOpenMode::ReadOnly, QStringLiteral("ReadRunningTimeChoices"),
                                  [](QSqlDatabase &db) {
                                      const auto rows = Rows(db,
                                                             QStringLiteral("SELECT MIN(RunningTime) AS theMin, "
                                                                            "MAX(RunningTime) AS theMax FROM Vondrel"),
                                                             {}, QStringLiteral("reading the running times"));
                                      if (rows.isEmpty())
                                          return QStringList();
                                      return RunningTimeChoices(rows.first().value(0), rows.first().value(1));
                                  });
}

void SearchStatement::BuildListCriteria(SearchKey key, const QStringList &entries)
{
    m_categories.at(static_cast<int>(key)) = ListCriteria(key, entries);
    BuildSearchSQL();
}

void SearchStatement::BuildRunningTimeCriteria(const QString &start, const QString &end)
{
    m_categories.at(static_cast<int>(SearchKey::RunningTimes)) = RunningTimeCriteria(start, end);
    BuildSearchSQL();
}

void SearchStatement::ClearCategory(SearchKey key)
{
    m_categories.at(static_cast<int>(key)) = SearchCategory{};
}

void SearchStatement::Clear()
{
    m_categories.fill(SearchCategory{});
    m_query = MovieQuery();
}

void SearchStatement::BuildSearchSQL()
{
    QVariantList values;
    QString statement = SearchStatementOf(m_categories, values);
    m_query = MovieQuery(std::move(statement), std::move(values));
    if (m_changed)
        m_changed();
}

qint32 CountMatchesOf(const QString &catalog, const MovieQuery &query, const std::atomic<bool> *stop)
{
    const Outcome<qint64> n = CountStatementRows(catalog, query, stop);
    return n.ok() ? static_cast<qint32>(qMin<qint64>(n.value, std::numeric_limits<qint32>::max())) : 0;
}

qint32 SearchStatement::CountMatches(const QString &catalog) const
{
    return CountMatchesOf(catalog, m_query);
}

} // namespace catalog
