#include "tests/report_generator/ReportFixture.h"

#include "core/Database.h"
#include "platform/WebView.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vntest {

void ReportEnv::createCatalogue()
{
    static const char *const schema[] = {
        "CREATE TABLE Vondrel(ID INTEGER PRIMARY KEY AUTOINCREMENT, Owner TEXT(50) COLLATE NOCASE, "
        "Title TEXT(75) COLLATE NOCASE, YearReleased NUMERIC, Genre TEXT(25) COLLATE NOCASE, "
        "Presentation TEXT(30) COLLATE NOCASE, MovieType TEXT(15) COLLATE NOCASE DEFAULT 'Movie', "
        "Studio TEXT(25) COLLATE NOCASE, Format TEXT(8) COLLATE NOCASE DEFAULT 'DVD', "
        "RunningTime TEXT(5) COLLATE NOCASE, Plot TEXT COLLATE NOCASE, Rating TEXT(8) COLLATE NOCASE, "
        "Language TEXT(30) COLLATE NOCASE DEFAULT 'English', Color INTEGER NOT NULL DEFAULT -1, "
        "Edition TEXT(25) COLLATE NOCASE DEFAULT 'Standard', Region NUMERIC DEFAULT 1, "
        "Side TEXT(6) COLLATE NOCASE DEFAULT 'Single', Layer TEXT(6) COLLATE NOCASE DEFAULT 'Single', "
        "Status NUMERIC DEFAULT 0, SoundCert TEXT(25) COLLATE NOCASE, CloseCaptioning INTEGER NOT NULL DEFAULT -1, "
        "SubTitles INTEGER NOT NULL DEFAULT -1, PurchaseDate DATE, PurchasePrice NUMERIC, ReplacementCost NUMERIC, "
        "PurchaseCondition TEXT(25) COLLATE NOCASE, YourRating TEXT(10) COLLATE NOCASE, "
        "Website TEXT(128) COLLATE NOCASE, AdditionalInfo TEXT COLLATE NOCASE, UPC TEXT(15) COLLATE NOCASE, "
        "FrontCoverID TEXT(255) COLLATE NOCASE, BackCoverID TEXT(255) COLLATE NOCASE, Modified DATE, "
        "Uploaded INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE ActorCharacterList(ActorName TEXT(50) COLLATE NOCASE, CharacterName TEXT(50) COLLATE NOCASE, "
        "Title TEXT(75) COLLATE NOCASE, ID NUMERIC)",
        "CREATE TABLE PeopleList(LID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(50) COLLATE NOCASE, "
        "Position TEXT(50) COLLATE NOCASE, Title TEXT(75) COLLATE NOCASE, TID NUMERIC)",
        "CREATE INDEX VondrelTitle ON Vondrel(Title)",
        "CREATE INDEX VondrelModified ON Vondrel(Modified)",
        "CREATE INDEX ActorCharacterListID ON ActorCharacterList(ID)",
        "CREATE INDEX PeopleListTID ON PeopleList(TID)",
    };
    DbConnection c(MakeConnectString(path(QStringLiteral("Vondrel.mdb"))), DbOpenMode::Create, QStringLiteral("test"));
    ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
    QSqlQuery q(c.db());
    for (const char *sql : schema)
        ASSERT_TRUE(q.exec(QLatin1String(sql))) << q.lastError().text().toStdString();
}

void ReportEnv::exec(const QString &sql, const QVariantList &values)
{
    DbConnection c(MakeConnectString(path(QStringLiteral("Vondrel.mdb"))), DbOpenMode::ReadWrite, QStringLiteral("test"));
    ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant &v : values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
}

qint64 ReportEnv::addMovie(const QVariantMap &columns)
{
    QVariantMap c = columns;
    if (!c.contains(QStringLiteral("Modified")))
        c.insert(QStringLiteral("Modified"), QStringLiteral("2020-01-01 10:00:00"));
    QStringList names, marks;
    QVariantList values;
    for (auto it = c.cbegin(); it != c.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    exec(QStringLiteral("INSERT INTO Vondrel(%1) VALUES(%2)").arg(names.join(','), marks.join(',')), values);
    DbConnection conn(MakeConnectString(path(QStringLiteral("Vondrel.mdb"))), DbOpenMode::ReadOnly, QStringLiteral("test"));
    QSqlQuery q(conn.db());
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
    if (platform::renderXmlFile(xmlPath, &html, &error))
        return html.isEmpty() ? QStringLiteral("empty result") : QString();
    return error;
}

} // namespace vntest
