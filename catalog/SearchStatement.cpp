#include "catalog/SearchStatement.h"

#include "catalog/SqlUtil.h"
#include "core/Database.h"
#include "platform/TextFile.h"

#include <QChar>
#include <QSqlDriver>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>
#include <cstring>
#include <algorithm>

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

    // Every token but "%" takes exactly one character, so the last "%" is the only one to
    // go back to.
    // `at(i)` gives the i-th folded character of a text of `size` characters.
    template <typename At>
    bool matches(size_t size, At at) const
    {
        const size_t n = tokens.size();
        size_t t = 0, s = 0, starT = std::u32string::npos, starS = 0;
        while (s < size) {
            if (t < n && tokens[t].kind == Any) {
                starT = t++;
                starS = s;
            } else if (t < n && one(tokens[t], at(s))) {
                ++t;
                ++s;
            } else if (starT != std::u32string::npos) {
                t = starT + 1;
                s = ++starS;
            } else {
                return false;
            }
        }
        while (t < n && tokens[t].kind == Any)
            ++t;
        return t == n;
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
    // Most texts are ASCII: matched on their bytes as they are, without decoding.
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i)
        ascii = v[i] < 0x80;
    bool found = false;
    if (ascii) {
        found = !pattern->needsNonAscii && pattern->matches(n, [v](size_t i) {
            const unsigned char b = v[i];
            return char32_t(b >= 'A' && b <= 'Z' ? b + 32 : b);
        });
    } else if (pattern->mayMatch(v, n)) {
        decodeFolded(v, n, pattern->text);
        const std::u32string &text = pattern->text;
        found = pattern->matches(text.size(), [&text](size_t i) { return text[i]; });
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

// A text placed into the statement as a literal; made clean first, as a bound value is (a NUL
// or an unpaired surrogate would break the statement).
QString quoted(const QString &text)
{
    QString t = platform::cleanText(text);
    return t.replace(QLatin1Char('\''), QStringLiteral("''"));
}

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

bool isSelect(const QString &statement)
{
    const QString s = statement.trimmed();
    return s.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
           (s.size() == 6 || !s.at(6).isLetterOrNumber());
}

} // namespace

bool InstallSearchLike(QSqlDatabase &db)
{
    sqlite3 *h = SqliteHandle(db);
    return h && sqlite3_create_function_v2(h, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction,
                                           nullptr, nullptr, nullptr) == SQLITE_OK;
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
    QStringList tests;
    for (const QString &entry : entries)
        tests << QStringLiteral("[%1].[%2] LIKE '%%3%'")
                     .arg(QLatin1String(c.table), QLatin1String(c.column), quoted(entry));
    out.Condition = tests.join(QStringLiteral(" OR "));
    out.Display = entries.join(QStringLiteral(", "));
    // The position filter holds for every name of the list.
    if (isCrew(key))
        out.Condition = QLatin1Char('(') + out.Condition + QLatin1Char(')') + QLatin1String(c.positionFilter);
    return out;
}

SearchCategory RunningTimeCriteria(const QString &start, const QString &end)
{
    return SearchCategory{QStringLiteral("(RunningTime BETWEEN '%1' AND '%2')").arg(quoted(start), quoted(end)),
                          start + QLatin1Char('-') + end};
}

QString SearchStatementOf(const std::array<SearchCategory, kSearchKeyCount> &categories)
{
    const auto condition = [&](SearchKey k) -> const QString & { return categories.at(static_cast<int>(k)).Condition; };
    QStringList where;
    // The movie's own columns first.
    for (SearchKey k : {SearchKey::Titles, SearchKey::Genres, SearchKey::Studios, SearchKey::RunningTimes})
        if (!condition(k).isEmpty())
            where << QLatin1Char('(') + condition(k) + QLatin1Char(')');
    // Actors and characters are tested on the same cast row. Each cast or crew test reads its
    // table once, in the table's own order, for the IDs of the movies it names; the movies
    // found are then looked up by ID. (A test per movie would visit every cast or crew row
    // in random order.)
    QStringList cast;
    for (SearchKey k : {SearchKey::ActorActress, SearchKey::Characters})
        if (!condition(k).isEmpty())
            cast << QLatin1Char('(') + condition(k) + QLatin1Char(')');
    if (!cast.isEmpty())
        where << QStringLiteral("Vondrel.ID IN (SELECT ActorCharacterList.ID FROM ActorCharacterList WHERE %1)")
                     .arg(cast.join(QStringLiteral(" AND ")));
    // Each crew category on a crew row of its own, so that all named roles must be there.
    for (SearchKey k : {SearchKey::Directors, SearchKey::Writers, SearchKey::ExecProducers, SearchKey::Producers})
        if (!condition(k).isEmpty())
            where << QStringLiteral("Vondrel.ID IN (SELECT PeopleList.TID FROM PeopleList WHERE (%1))").arg(condition(k));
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

Outcome<qint64> CountStatementRows(const QString &catalog, const QString &statement)
{
    if (!statement.isEmpty() && !isSelect(statement))
        return Outcome<qint64>{0, QStringLiteral("Only a SELECT statement can be counted.")};
    const QString sql = statement.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM [Vondrel]")
                                            : QStringLiteral("SELECT COUNT(*) FROM (") + statement + QStringLiteral("\n)");
    return OnCatalog<qint64>(catalog, DbOpenMode::ReadOnly, QStringLiteral("CountStatementRows"), [&](QSqlDatabase &db) {
        InstallSearchLike(db);
        const auto rows = Rows(db, sql, {}, QStringLiteral("counting the matches"));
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
    m_sql.clear();
}

void SearchStatement::BuildSearchSQL()
{
    m_sql = SearchStatementOf(m_categories);
    if (m_changed)
        m_changed();
}

qint32 CountMatchesOf(const QString &catalog, const QString &statement)
{
    const Outcome<qint64> n = CountStatementRows(catalog, statement);
    return n.ok() ? static_cast<qint32>(qMin<qint64>(n.value, std::numeric_limits<qint32>::max())) : 0;
}

qint32 SearchStatement::CountMatches(const QString &catalog) const
{
    return CountMatchesOf(catalog, m_sql);
}

} // namespace catalog
