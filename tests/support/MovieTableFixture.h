#pragma once
// A catalogue of one small movie table (the columns the data routines read, as the catalogue
// declares them), for tests of routines that need no full schema.
#include "core/Database.h"
#include "core/Globals.h"
#include "tests/support/SqlExec.h"
#include "tests/support/TestEnv.h"

#include <QSqlQuery>
#include <QVariantList>

namespace vntest {

class MovieTableTest : public Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        G().AppFolder = home();
        G().CatalogConnectString = CatalogFilePath();
    }
    void makeCatalogue()
    {
        DbConnection c(G().CatalogConnectString, DbOpenMode::Create, QStringLiteral("fixture"));
        ASSERT_TRUE(c.isOpen()) << c.errorText().toStdString();
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Vondrel (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                          "Title TEXT(75) COLLATE NOCASE, RunningTime TEXT(5) COLLATE NOCASE, "
                                          "Status NUMERIC DEFAULT 0)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE INDEX idxVondrelRunningTime ON Vondrel (RunningTime)")));
    }
    void exec(const QString &sql, const QVariantList &binds = {})
    {
        const QString error = Exec(G().CatalogConnectString, sql, binds);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
};

} // namespace vntest
