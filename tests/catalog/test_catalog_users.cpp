// The table Security through catalog/: reading, the login check with the upgrade of old
// stored texts, and the user list saved all or nothing. Real catalogues, no windows.
#include "catalog/UserStore.h"
#include "catalog_builder/CFormat.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/PasswordStore.h"
#include "core/Registry.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <map>

using catalog::LoginCheck;
using catalog::SecurityLimits;
using catalog::SecurityUser;
using catalog::UsersSave;

namespace {

class UserStoreTest : public vntest::Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        G().AppFolder = home();
        G().CatalogConnectString = file();
        CFormat f(home());
        f.CreateDB(false);
        ASSERT_TRUE(f.CreateDBStruct());
    }

    QString file() const { return path(QStringLiteral("Vondrel.mdb")); }

    void sql(const QString &statement, const QVariantList &values = {})
    {
        DbConnection c(file());
        QSqlQuery q(c.db());
        q.prepare(statement);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    }
    void addUser(const QString &id, const QVariant &password, const QVariant &permissions)
    {
        sql(QStringLiteral("INSERT INTO Security (LoginID, Password, Permissions) VALUES (?, ?, ?)"),
            {id, password, permissions});
    }

    struct Row {
        QVariant password;
        QVariant permissions;
    };
    std::map<QString, Row> table()
    {
        std::map<QString, Row> rows;
        DbConnection c(file(), DbOpenMode::ReadOnly);
        QSqlQuery q(c.db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT LoginID, Password, Permissions FROM Security")));
        while (q.next())
            rows[q.value(0).toString()] = Row{q.value(1), q.value(2)};
        return rows;
    }
};

const QVariant kNull = QVariant(QMetaType(QMetaType::QString));

} // namespace

TEST_F(UserStoreTest, ReadUsersInTableOrderWithNullKeptApartFromEmpty)
{
    addUser(QStringLiteral("zed"), QStringLiteral("h1"), 3);
    addUser(QStringLiteral("o'neil"), QStringLiteral(""), kLevelAdmin);
    addUser(QStringLiteral("anna"), kNull, QVariant());

    QVector<SecurityUser> users;
    SecurityLimits limits{1, 1};
    QString error;
    ASSERT_TRUE(catalog::ReadUsers(file(), users, limits, &error)) << error.toStdString();
    EXPECT_EQ(limits.loginId, 50);
    EXPECT_EQ(limits.password, 64);
    ASSERT_EQ(users.size(), 3);
    EXPECT_EQ(users[0].LoginID, QStringLiteral("zed"));
    EXPECT_EQ(users[0].Password, QStringLiteral("h1"));
    EXPECT_EQ(users[0].Permissions, 3);
    EXPECT_EQ(users[1].LoginID, QStringLiteral("o'neil"));
    EXPECT_FALSE(users[1].Password.isNull());
    EXPECT_TRUE(users[1].Password.isEmpty());
    EXPECT_TRUE(users[2].Password.isNull());
    EXPECT_EQ(users[2].Permissions, 0);
    EXPECT_FALSE(users[2].Deleted);

    EXPECT_EQ(catalog::CheckUsers(file()), UsersState::Some);
    // The login decision in core reads through the same reader.
    EXPECT_EQ(CheckUsersExist(), UsersState::Some);
    sql(QStringLiteral("DELETE FROM Security"));
    EXPECT_EQ(catalog::CheckUsers(file()), UsersState::None);
    EXPECT_EQ(CheckUsersExist(), UsersState::None);
}

TEST_F(UserStoreTest, AnUnreadableTableIsAnErrorNeverNoUsers)
{
    sql(QStringLiteral("DROP TABLE Security"));
    const QString missing = path(QStringLiteral("missing.mdb"));
    for (const QString &f : {file(), missing}) {
        SCOPED_TRACE(f.toStdString());
        QString error;
        EXPECT_EQ(catalog::CheckUsers(f, &error), UsersState::Error);
        EXPECT_FALSE(error.isEmpty());
        QVector<SecurityUser> users;
        SecurityLimits limits;
        error.clear();
        EXPECT_FALSE(catalog::ReadUsers(f, users, limits, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(limits.password, 64);
        error.clear();
        const LoginCheck login = catalog::Authenticate(f, QStringLiteral("bob"), QStringLiteral("x"));
        EXPECT_EQ(login.result, LoginCheck::Failed);
        EXPECT_FALSE(login.error.isEmpty());
        const UsersSave save = catalog::SaveUsers(f, {SecurityUser{QStringLiteral("bob"), QString(), 1, false}}, false);
        EXPECT_EQ(save.result, UsersSave::Failed);
        EXPECT_FALSE(save.error.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(UserStoreTest, LimitsComeFromTheDeclaredColumnSizes)
{
    struct Case {
        const char *loginType;
        const char *passwordType;
        int loginId;
        int password;
    };
    const Case cases[] = {
        {"TEXT(50)", "TEXT(128)", 50, 64},
        {"TEXT (40)", "TEXT(127)", 40, 64},  // 63.5 goes to the even 64
        {"TEXT(50)", "TEXT(126)", 50, 63},
        {"TEXT", "TEXT", 50, 64},  // no size declared: the usual limits
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString f = path(QStringLiteral("l%1.mdb").arg(n++));
        {
            DbConnection db(f, DbOpenMode::Create);
            QSqlQuery q(db.db());
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Security(LoginID %1 PRIMARY KEY, Password %2, Permissions NUMERIC)")
                                   .arg(QLatin1String(c.loginType), QLatin1String(c.passwordType))));
        }
        SecurityLimits limits;
        EXPECT_TRUE(catalog::ReadSecurityLimits(f, limits));
        EXPECT_EQ(limits.loginId, c.loginId) << c.loginType;
        EXPECT_EQ(limits.password, c.password) << c.passwordType;
    }
}

TEST_F(UserStoreTest, AuthenticateComparesExactlyInTableOrder)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    addUser(QStringLiteral("o'neil"), HashPassword(QStringLiteral("q'uote")), 4);
    addUser(QStringLiteral("nolevel"), HashPassword(QStringLiteral("n")), QVariant());
    addUser(QStringLiteral("nopass"), kNull, 1);
    addUser(QStringLiteral("blank"), HashPassword(QString()), 1);
    addUser(QStringLiteral("hacker"), HashPassword(QStringLiteral("h")), 65537);

    struct Case {
        const char *id;
        const char *password;
        LoginCheck::Result result;
        QVariant permissions;
    };
    const Case cases[] = {
        {"bob", "secret", LoginCheck::LoggedIn, 3},
        {"bob", "Secret", LoginCheck::WrongPassword, {}},
        {"BOB", "secret", LoginCheck::WrongPassword, {}},  // found without regard to case, refused with it
        {"carol", "secret", LoginCheck::UnknownLogin, {}},
        {"o'neil", "q'uote", LoginCheck::LoggedIn, 4},
        {"' OR '1'='1", "x", LoginCheck::UnknownLogin, {}},
        {"nolevel", "n", LoginCheck::LoggedIn, QVariant()},
        {"nopass", "", LoginCheck::WrongPassword, {}},  // NULL never matches
        {"blank", "", LoginCheck::LoggedIn, 1},
        {"blank", "x", LoginCheck::WrongPassword, {}},
        {"hacker", "h", LoginCheck::LoggedIn, 65537},  // the window decides what such a level means
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.password);
        const LoginCheck r = catalog::Authenticate(file(), QString::fromUtf8(c.id), QString::fromUtf8(c.password));
        EXPECT_EQ(r.result, c.result);
        EXPECT_TRUE(r.error.isEmpty());
        EXPECT_TRUE(r.upgradeError.isEmpty());
        if (c.result == LoginCheck::LoggedIn) {
            EXPECT_EQ(r.permissions.isNull(), c.permissions.isNull());
            EXPECT_EQ(r.permissions.toLongLong(), c.permissions.toLongLong());
        }
    }
}

TEST_F(UserStoreTest, AnOldStoredTextBecomesAHashAtItsLogin)
{
    SaveRegSetting(QStringLiteral("PassPhrase"), QString(), 0, QStringLiteral("phrase"), kRegText);
    const QString old = *LegacyPasswordText(QStringLiteral("pw"));
    addUser(QStringLiteral("old"), old, 4);
    addUser(QStringLiteral("other"), old, 1);

    EXPECT_EQ(catalog::Authenticate(file(), QStringLiteral("old"), QStringLiteral("wrong")).result, LoginCheck::WrongPassword);
    EXPECT_EQ(table()[QStringLiteral("old")].password.toString(), old);
    for (int round = 0; round < 2; ++round) {
        const LoginCheck r = catalog::Authenticate(file(), QStringLiteral("old"), QStringLiteral("pw"));
        EXPECT_EQ(r.result, LoginCheck::LoggedIn) << round;
        EXPECT_TRUE(r.upgradeError.isEmpty());
        const QString stored = table()[QStringLiteral("old")].password.toString();
        EXPECT_TRUE(IsPasswordHash(stored));
        EXPECT_EQ(CheckPassword(stored, QStringLiteral("pw")), PasswordMatch::Match);
    }
    // Only the row that logged in changes.
    EXPECT_EQ(table()[QStringLiteral("other")].password.toString(), old);

    // A row that refuses the new text still lets the user in and says why it kept the old one.
    sql(QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE ON Security BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    const LoginCheck r = catalog::Authenticate(file(), QStringLiteral("other"), QStringLiteral("pw"));
    EXPECT_EQ(r.result, LoginCheck::LoggedIn);
    EXPECT_TRUE(r.upgradeError.contains(QStringLiteral("kept"))) << r.upgradeError.toStdString();
    EXPECT_EQ(table()[QStringLiteral("other")].password.toString(), old);
}

TEST_F(UserStoreTest, SaveWritesTheListAsTheWindowKeptIt)
{
    const QString bobHash = HashPassword(QStringLiteral("b"));
    addUser(QStringLiteral("bob"), bobHash, 3);
    addUser(QStringLiteral("carol"), HashPassword(QStringLiteral("c")), QVariant());
    addUser(QStringLiteral("gone"), HashPassword(QStringLiteral("g")), 1);
    addUser(QStringLiteral("root"), HashPassword(QStringLiteral("r")), kLevelAdmin);

    const QString daveHash = HashPassword(QStringLiteral("d"));
    const QVector<SecurityUser> users = {
        {},                                                            // the window's empty first entry
        {QStringLiteral("BOB"), bobHash, 1, false},                    // another case: updates bob's row
        {QStringLiteral("carol"), QStringLiteral(""), 4, false},       // a NULL level and a new empty password
        {QStringLiteral("GONE"), QStringLiteral(""), 0, true},         // deleted in any case
        {QStringLiteral("dave"), daveHash, 1, false},                  // added
        {QStringLiteral("o'hara"), QString(), kLevelAdmin, false},     // added with a NULL password
        {QStringLiteral("ghost"), QStringLiteral(""), 0, true},        // deleted, never stored
    };
    const UsersSave r = catalog::SaveUsers(file(), users, true);
    ASSERT_EQ(r.result, UsersSave::Saved) << r.error.toStdString();
    EXPECT_EQ(r.usersLeft, 5);

    auto rows = table();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.count(QStringLiteral("BOB")), 0u);
    EXPECT_EQ(rows[QStringLiteral("bob")].password.toString(), bobHash);
    EXPECT_EQ(rows[QStringLiteral("bob")].permissions.toInt(), 1);
    EXPECT_FALSE(rows[QStringLiteral("carol")].password.isNull());
    EXPECT_EQ(rows[QStringLiteral("carol")].password.toString(), QString());
    EXPECT_EQ(rows[QStringLiteral("carol")].permissions.toInt(), 4);
    EXPECT_EQ(rows.count(QStringLiteral("gone")), 0u);
    EXPECT_EQ(rows[QStringLiteral("dave")].password.toString(), daveHash);
    EXPECT_TRUE(rows[QStringLiteral("o'hara")].password.isNull());
    EXPECT_EQ(rows[QStringLiteral("o'hara")].permissions.toInt(), kLevelAdmin);
    EXPECT_EQ(rows[QStringLiteral("root")].permissions.toInt(), kLevelAdmin);

    // Removing everybody leaves an empty table, also while an administrator is required.
    QVector<SecurityUser> all;
    for (const auto &[id, row] : rows)
        all << SecurityUser{id, QStringLiteral(""), 0, true};
    const UsersSave empty = catalog::SaveUsers(file(), all, true);
    EXPECT_EQ(empty.result, UsersSave::Saved);
    EXPECT_EQ(empty.usersLeft, 0);
    EXPECT_TRUE(table().empty());
    EXPECT_EQ(catalog::CheckUsers(file()), UsersState::None);
}

TEST_F(UserStoreTest, SaveIsAllOrNothing)
{
    addUser(QStringLiteral("root"), HashPassword(QStringLiteral("r")), kLevelAdmin);
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("b")), 1);
    const auto before = table();
    auto unchanged = [&] {
        const auto now = table();
        ASSERT_EQ(now.size(), before.size());
        for (const auto &[id, row] : before) {
            ASSERT_EQ(now.count(id), 1u) << id.toStdString();
            EXPECT_EQ(now.at(id).password, row.password);
            EXPECT_EQ(now.at(id).permissions, row.permissions);
        }
    };

    // The last administrator lowered (or the 32768 level the window cannot show, which
    // counts as one) while a login is required.
    const QVector<SecurityUser> demote = {{QStringLiteral("bob"), QString(), 0, true},
                                          {QStringLiteral("root"), QStringLiteral(""), 4, false}};
    EXPECT_EQ(catalog::SaveUsers(file(), demote, true).result, UsersSave::NoAdminLeft);
    unchanged();
    const QVector<SecurityUser> security = {{QStringLiteral("root"), before.at(QStringLiteral("root")).password.toString(),
                                             kLevelSecurity, false}};
    EXPECT_EQ(catalog::SaveUsers(file(), security, true).result, UsersSave::Saved);
    EXPECT_EQ(table()[QStringLiteral("root")].permissions.toInt(), kLevelSecurity);

    // A statement refused halfway: the rows written before it are rolled back too.
    sql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Security WHEN NEW.LoginID = 'bad' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const auto beforeBad = table();
    const QVector<SecurityUser> bad = {{QStringLiteral("bob"), QString(), 0, true},
                                       {QStringLiteral("new"), QStringLiteral(""), 1, false},
                                       {QStringLiteral("bad"), QStringLiteral(""), 1, false}};
    const UsersSave r = catalog::SaveUsers(file(), bad, false);
    EXPECT_EQ(r.result, UsersSave::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("refused"))) << r.error.toStdString();
    const auto after = table();
    EXPECT_EQ(after.size(), beforeBad.size());
    EXPECT_EQ(after.count(QStringLiteral("bob")), 1u);
    EXPECT_EQ(after.count(QStringLiteral("new")), 0u);

    // Without a required login the same demotion is saved.
    EXPECT_EQ(catalog::SaveUsers(file(), demote, false).result, UsersSave::Saved);
    EXPECT_EQ(table()[QStringLiteral("root")].permissions.toInt(), 4);
}
