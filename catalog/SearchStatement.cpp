#include "catalog/SearchStatement.h"

#include "catalog/SqlUtil.h"
#include "core/Database.h"
#include "platform/TextFile.h"

#include <limits>

namespace catalog {

namespace {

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
    // The movie's own columns first: they are cheap and narrow the rows the EXISTS tests visit.
    for (SearchKey k : {SearchKey::Titles, SearchKey::Genres, SearchKey::Studios, SearchKey::RunningTimes})
        if (!condition(k).isEmpty())
            where << QLatin1Char('(') + condition(k) + QLatin1Char(')');
    // Actors and characters are tested on the same cast row.
    QStringList cast;
    for (SearchKey k : {SearchKey::ActorActress, SearchKey::Characters})
        if (!condition(k).isEmpty())
            cast << QLatin1Char('(') + condition(k) + QLatin1Char(')');
    if (!cast.isEmpty())
        where << QStringLiteral("EXISTS (SELECT 1 FROM ActorCharacterList WHERE ActorCharacterList.ID = Vondrel.ID AND %1)")
                     .arg(cast.join(QStringLiteral(" AND ")));
    // Each crew category on a crew row of its own, so that all named roles must be there.
    for (SearchKey k : {SearchKey::Directors, SearchKey::Writers, SearchKey::ExecProducers, SearchKey::Producers})
        if (!condition(k).isEmpty())
            where << QStringLiteral("EXISTS (SELECT 1 FROM PeopleList WHERE PeopleList.TID = Vondrel.ID AND (%1))")
                         .arg(condition(k));
    if (where.isEmpty())
        return QString();
    // The columns the library list reads. No index of the movie table serves a contains-test,
    // and walking the title index for the list's order would visit the rows in random order:
    // a scan and a sort of the few rows found is much faster.
    return QStringLiteral("SELECT Vondrel.ID, Vondrel.Title, Vondrel.Format, Vondrel.Status FROM [Vondrel] NOT INDEXED "
                          "WHERE ") +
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

qint32 SearchStatement::CountMatches(const QString &catalog) const
{
    const Outcome<qint64> n = CountStatementRows(catalog, m_sql);
    return n.ok() ? static_cast<qint32>(qMin<qint64>(n.value, std::numeric_limits<qint32>::max())) : 0;
}

} // namespace catalog
