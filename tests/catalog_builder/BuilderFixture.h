/*
 * Lets a case build, query and alter a catalogue file while the builder's hooks are under its
 * control. The reading helpers all end in rows, which opens a read-only connection of its own for
 * each call, and the changing ones end in exec. reshape combines both to swap a table's definition
 * under its rows. The hooks live outside the fixture, so SetUp and TearDown must stay paired.
 */
#pragma once
// A case with its own application folder, the builder's retry pause recorded instead of
// slept, and helpers that read and change the catalogue through their own connections.
#include "catalog_builder/BuilderHooks.h"
#include "catalog_builder/CFormat.h"
#include "core/Database.h"
#include "platform/TextFile.h"
#include "tests/support/BuiltCatalogue.h"
#include "tests/support/SqlExec.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in QString's own
// namespace, the global one.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class BuilderTest : public vntest::Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        vnbuilder::SetPauseFunction([this](int ms) { pauses << ms; });
    }
    void TearDown() override
    {
        // The pause function holds a pointer to this fixture, so it has to go before the object
        // does. The other two hooks are cleared as well, so a case that set one leaves nothing
        // behind for the next.
        vnbuilder::SetPauseFunction({});
        vnbuilder::SetRenameFunction({});
        vnbuilder::SetCompactionStepFunction({});
        Env::TearDown();
    }

    QString mdb() const { return path(QStringLiteral("Vondrel.mdb")); }

    // What start-up does: CreateDB(false), then CreateDBStruct.
    static bool startBuilder() { return vntest::BuildCatalogue(); }

    // Runs statements on the catalogue; false (and the error in `error`) when one fails.
    bool exec(const QString &sql, const QVariantList &values = {}, QString *error = nullptr, bool foreignKeys = true)
    {
        const QString failure = vntest::Exec(mdb(), sql, values, foreignKeys);
        // Written on success too: an older text in the caller's variable is replaced by an empty
        // one.
        if (error)
            *error = failure;
        return failure.isEmpty();
    }
    // Like exec, failing the test on an error. Statements are separated by ";;".
    void run(const QString &sql, const QVariantList &values = {}, bool foreignKeys = true)
    {
        QString error;
        // A fatal assertion returns from this helper only; the calling test goes on after it.
        ASSERT_TRUE(exec(sql, values, &error, foreignKeys)) << sql.toStdString() << ": " << error.toStdString();
    }
    QVector<QVariantList> rows(const QString &sql, const QVariantList &values = {})
    {
        // A failed open or query is recorded as a non-fatal failure and the rows read so far are
        // returned, so callers may get an empty result.
        QVector<QVariantList> out;
        DbConnection c(mdb(), DbOpenMode::ReadOnly, QStringLiteral("test"));
        EXPECT_TRUE(c.isOpen()) << c.errorText().toStdString();
        // Declared after the connection, so it is destroyed before the connection it runs on.
        QSqlQuery q(c.db());
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out << r;
        }
        return out;
    }
    // Rows as "a|b|c" texts, NULL written as NULL: easy to compare and to read in a failure.
    QStringList table(const QString &sql, const QVariantList &values = {})
    {
        // A row (7, 'Heat', NULL) becomes "7|Heat|NULL". A bar inside a value is not escaped, and
        // the text 'NULL' looks the same as a real NULL.
        QStringList out;
        for (const QVariantList &r : rows(sql, values)) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        const auto r = rows(sql, values);
        // No row gives an invalid QVariant, whose toInt() is 0: a missing row and a stored 0
        // differ only in isValid().
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        // Unlike in table(), a NULL comes out as an empty string here.
        QStringList out;
        for (const QVariantList &r : rows(sql, values))
            out << r.value(0).toString();
        return out;
    }
    // "name type" of each column, in order.
    QStringList columns(const QString &table)
    {
        QStringList out;
        // table_info returns the position first, then the name and the declared type, hence cells
        // 1 and 2.
        for (const QVariantList &r : rows(QStringLiteral("PRAGMA table_info([%1])").arg(table)))
            out << r.at(1).toString() + QLatin1Char(' ') + r.at(2).toString();
        return out;
    }
    int foreignKeyCount(const QString &table)
    {
        // A key over several columns has one row per column, all with the same id, so DISTINCT
        // counts it once.
        return static_cast<int>(rows(QStringLiteral("SELECT DISTINCT id FROM pragma_foreign_key_list('%1')").arg(table)).size());
    }

    // Replaces a table by one made from `createSql` (which must create [vn_fixture]), rows kept.
    void reshape(const QString &table, const QString &createSql)
    {
        // SQLite checks the views when a table is renamed and fails on one whose table is gone, so
        // they are dropped first. They are not made again here.
        QStringList views = column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
        QString drop;
        for (const QString &v : views)
            drop += QStringLiteral("DROP VIEW [%1];;").arg(v);
        QStringList common;
        // Read before the swap, because DROP TABLE also deletes the table's row in
        // sqlite_sequence.
        const QVariant sequence = value(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table});
        const QStringList before = column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
        run(drop + createSql);
        // Old columns ID, Title, Colour and new ones id, Title, Year give [id],[Title]: Colour is
        // lost and Year takes its default. Case is ignored, as SQLite does for column names.
        for (const QString &c : column(QStringLiteral("SELECT name FROM pragma_table_info('vn_fixture')")))
            if (before.contains(c, Qt::CaseInsensitive))
                common << QLatin1Char('[') + c + QLatin1Char(']');
        // With foreign keys enforced, DROP TABLE first deletes the rows, which could fail or
        // cascade into tables that refer to them.
        run(QStringLiteral("INSERT INTO vn_fixture (%1) SELECT %1 FROM [%2];;DROP TABLE [%2];;ALTER TABLE vn_fixture RENAME TO [%2]")
                .arg(common.join(QLatin1Char(',')), table),
            {}, false);
        // The copy sets the counter only to the highest ID copied: with rows up to 3 and a counter
        // of 9, it would hand out 4 instead of 10.
        if (!sequence.isNull())
            run(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {sequence, table});
    }

    // Log lines without their time stamp.
    QStringList logLines() const
    {
        QStringList lines, out;
        platform::readLines(path(QStringLiteral("Log.dat")), lines);
        for (const QString &l : lines)
            out << l.mid(l.indexOf(QStringLiteral("  ")) + 2);
        return out;
    }
    QStringList logLines(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : logLines())
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

    static QByteArray fileBytes(const QString &file)
    {
        // A file that cannot be opened and an empty one both give an empty array.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Milliseconds of each pause asked for, in order.
    QVector<int> pauses;
};
