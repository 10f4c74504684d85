/*
 * Fills a test's catalogue with rows and checks that a written report renders. Every insert is
 * built as SQL text with positional values and goes through exec, which turns an error text into a
 * test failure. createCatalogue has to come first, since the row helpers write to the file it puts
 * in the home folder.
 */
#include "tests/report_generator/ReportFixture.h"

#include "tests/support/BuiltCatalogue.h"
#include "tests/support/SqlExec.h"
#include "core/Database.h"
#include "platform/WebView.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vntest {

void ReportEnv::createCatalogue()
{
    ASSERT_TRUE(CopyBuiltCatalogue(home())) << readFile(QStringLiteral("Log.dat")).toStdString();
}

void ReportEnv::addLookup(const QString &table, const QString &value)
{
    // Tables outside the three named ones drop their last four characters to get the column, so
    // "GenreList" (9) would give "Genre" (5).
    const QString column = table == QLatin1String("StudioList")           ? QStringLiteral("StudioName")
                           : table == QLatin1String("PeoplePositionList") ? QStringLiteral("Position")
                           : table == QLatin1String("OwnerList")          ? QStringLiteral("OwnerName")
                                                                          : table.left(table.size() - 4);
    exec(QStringLiteral("INSERT OR IGNORE INTO %1(%2, UseDefault) VALUES(?, 0)").arg(table, column), {value});
}

void ReportEnv::exec(const QString &sql, const QVariantList &values)
{
    const QString error = vntest::Exec(path(QStringLiteral("Vondrel.mdb")), sql, values);
    // A fatal assertion leaves only this function; the calling helper still runs on.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

qint64 ReportEnv::addMovie(const QVariantMap &columns)
{
    QVariantMap c = columns;
    if (!c.contains(QStringLiteral("Modified")))
        c.insert(QStringLiteral("Modified"), QStringLiteral("2020-01-01 10:00:00"));
    QStringList names, marks;
    QVariantList values;
    // One pass fills all three lists, so each mark keeps its value's position: Modified and Title
    // give "(Modified,Title) VALUES(?,?)".
    for (auto it = c.cbegin(); it != c.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    exec(QStringLiteral("INSERT INTO Vondrel(%1) VALUES(%2)").arg(names.join(','), marks.join(',')), values);
    DbConnection conn(path(QStringLiteral("Vondrel.mdb")), DbOpenMode::ReadOnly, QStringLiteral("test"));
    QSqlQuery q(conn.db());
    // The new row is taken to have the highest ID, so callers choosing IDs must add them in
    // ascending order.
    q.exec(QStringLiteral("SELECT max(ID) FROM Vondrel"));
    q.next();
    return q.value(0).toLongLong();
}

void ReportEnv::addCast(qint64 id, const QVariant &title, const QVariant &actor, const QVariant &character)
{
    exec(QStringLiteral("INSERT INTO ActorCharacterList(ActorName, CharacterName, Title, ID) VALUES(?,?,?,?)"),
         {actor, character, title, id});
}

void ReportEnv::addCrew(qint64 id, const QVariant &title, const QVariant &name, const QVariant &position)
{
    exec(QStringLiteral("INSERT INTO PeopleList(Name, Position, Title, TID) VALUES(?,?,?,?)"), {name, position, title, id});
}

QString renderError(const QString &xmlPath)
{
    QString html, error;
    // An empty return means success, so a render that yields no HTML needs a text of its own.
    if (platform::renderXmlFile(xmlPath, &html, &error))
        return html.isEmpty() ? QStringLiteral("empty result") : QString();
    return error;
}

} // namespace vntest
