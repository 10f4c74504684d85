// The table Security through catalog/: reading, the login check with the upgrade of old
// stored texts, and the user list saved all or nothing. Real catalogues, no windows.
#include "catalog/UserStore.h"
#include "core/LoginRights.h"
#include "core/PasswordStore.h"
#include "core/Registry.h"
#include "tests/catalog/CatalogFixture.h"

#include <map>

using catalog::LoginCheck;
using catalog::SecurityLimits;
using catalog::SecurityUser;
using catalog::UsersSaved;

namespace {

// Rows go in and are read back with plain SQL through the base fixture's run and rows, so what the
// catalog calls report is checked against the table itself and not against the code under test.
class UserStoreTest : public CatalogTest {
protected:
    QString file() const { return mdb(); }

    // The values are bound, not pasted into the statement, so an ID such as o'neil needs no
    // quoting. Password and level are QVariants so that a test can store NULL as well as a text or
    // number.
    void addUser(const QString &id, const QVariant &password, const QVariant &permissions)
    {
        run(QStringLiteral("INSERT INTO Security (LoginID, Password, Permissions) VALUES (?, ?, ?)"),
            {id, password, permissions});
    }

    // Both fields stay QVariants because a NULL must remain distinct from an empty text or a level
    // of 0.
    struct Row {
        QVariant password;
        QVariant permissions;
    };
    // The keys are the stored IDs compared with regard to case, so "BOB" and "bob" would be two
    // entries. The map sorts its keys and loses the table's order. Its operator[] adds an empty
    // Row for an unknown key, so test for absence with count().
    std::map<QString, Row> table()
    {
        std::map<QString, Row> out;
        for (const QVariantList &r : rows(QStringLiteral("SELECT LoginID, Password, Permissions FROM Security")))
            out[r.at(0).toString()] = Row{r.at(1), r.at(2)};
        return out;
    }
};

// A null QVariant of type QString, which is bound as SQL NULL. An empty QString literal is a
// different value and is stored as an empty text.
const QVariant kNull = QVariant(QMetaType(QMetaType::QString));

} // namespace

TEST_F(UserStoreTest, ReadUsersInTableOrderWithNullKeptApartFromEmpty)
{
    // The IDs go in against the alphabet (zed, o'neil, anna), so a result sorted by name would
    // fail the index checks below.
    addUser(QStringLiteral("zed"), QStringLiteral("h1"), 3);
    addUser(QStringLiteral("o'neil"), QStringLiteral(""), kLevelAdmin);
    addUser(QStringLiteral("anna"), kNull, QVariant());

    const auto read = catalog::ReadUsers(file());
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value.limits.loginId, 50);
    EXPECT_EQ(read.value.limits.password, 64);
    const QVector<SecurityUser> &users = read.value.users;
    ASSERT_EQ(users.size(), 3);
    EXPECT_EQ(users[0].LoginID, QStringLiteral("zed"));
    EXPECT_EQ(users[0].Password, QStringLiteral("h1"));
    EXPECT_EQ(users[0].Permissions, 3);
    EXPECT_EQ(users[1].LoginID, QStringLiteral("o'neil"));
    // isEmpty() is true for a null QString as well, so isNull() is the check that tells the stored
    // empty text from NULL.
    EXPECT_FALSE(users[1].Password.isNull());
    EXPECT_TRUE(users[1].Password.isEmpty());
    EXPECT_TRUE(users[2].Password.isNull());
    // ReadUsers turns a NULL level into 0. Authenticate keeps it null, as the case of "nolevel" in
    // a later test shows.
    EXPECT_EQ(users[2].Permissions, 0);
    EXPECT_FALSE(users[2].Deleted);

    EXPECT_TRUE(catalog::AnyUser(file()).value);
    // The login decision in core reads through the same table.
    EXPECT_EQ(CheckUsersExist(), UsersState::Some);
    run(QStringLiteral("DELETE FROM Security"));
    // An empty table is a valid answer: ok() holds and the value is false. The next test covers
    // the opposite, where the table cannot be read.
    const auto none = catalog::AnyUser(file());
    EXPECT_TRUE(none.ok());
    EXPECT_FALSE(none.value);
    EXPECT_EQ(CheckUsersExist(), UsersState::None);
}

TEST_F(UserStoreTest, AnUnreadableTableIsAnErrorNeverNoUsers)
{
    run(QStringLiteral("DROP TABLE Security"));
    // Two ways to be unreadable: a catalogue that has lost its Security table, and a path with no
    // file behind it. Both must give the same kind of answer from each call in the loop.
    const QString missing = path(QStringLiteral("missing.mdb"));
    for (const QString &f : {file(), missing}) {
        SCOPED_TRACE(f.toStdString());
        // The error text is checked because the value alone would be false for an empty table too,
        // and a caller could then take a broken catalogue for one that has no users.
        EXPECT_FALSE(catalog::AnyUser(f).error.isEmpty());
        const auto users = catalog::ReadUsers(f);
        EXPECT_FALSE(users.error.isEmpty());
        EXPECT_TRUE(users.value.users.isEmpty());
        const auto limits = catalog::ReadSecurityLimits(f);
        EXPECT_FALSE(limits.error.isEmpty());
        EXPECT_EQ(limits.value.password, 64);  // the usual limits stand
        const auto login = catalog::Authenticate(f, QStringLiteral("bob"), QStringLiteral("x"));
        EXPECT_FALSE(login.error.isEmpty());
        EXPECT_NE(login.value.result, LoginCheck::LoggedIn);
        const auto save = catalog::SaveUsers(f, {SecurityUser{QStringLiteral("bob"), QString(), 1, false}}, false);
        EXPECT_FALSE(save.error.isEmpty());
        EXPECT_FALSE(save.value.saved);
    }
    // SQLite creates a missing file when it is opened with default settings. After every call in
    // the loop, SaveUsers included, the path must still be vacant.
    EXPECT_FALSE(QFile::exists(missing));
    // CheckUsersExist takes no path, so it is pointed at the missing file through the global
    // setting.
    G().CatalogConnectString = missing;
    EXPECT_EQ(CheckUsersExist(), UsersState::Error);
}

TEST_F(UserStoreTest, LimitsComeFromTheDeclaredColumnSizes)
{
    struct Case {
        const char *loginType;
        const char *passwordType;
        int loginId;
        int password;
    };
    // The login limit is the declared size itself, while the password limit is half of it: 128
    // gives 64 and 126 gives 63. For 127 plain integer division would give 63, so that case proves
    // the rounding. The blank before the bracket in "TEXT (40)" must not hide the size.
    const Case cases[] = {
        {"TEXT(50)", "TEXT(128)", 50, 64},
        {"TEXT (40)", "TEXT(127)", 40, 64},  // 63.5 goes to the even 64
        {"TEXT(50)", "TEXT(126)", 50, 63},
        {"TEXT", "TEXT", 50, 64},  // no size declared: the usual limits
    };
    for (const Case &c : cases) {
        // SQLite has no statement that changes the declared type of a column, so the table is
        // dropped and made anew for each case.
        run(QStringLiteral("DROP TABLE Security;;CREATE TABLE Security(LoginID %1 PRIMARY KEY, Password %2, Permissions NUMERIC)")
                .arg(QLatin1String(c.loginType), QLatin1String(c.passwordType)));
        const auto limits = catalog::ReadSecurityLimits(file());
        EXPECT_TRUE(limits.ok());
        EXPECT_EQ(limits.value.loginId, c.loginId) << c.loginType;
        EXPECT_EQ(limits.value.password, c.password) << c.passwordType;
    }
}

TEST_F(UserStoreTest, AuthenticateComparesExactlyInTableOrder)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    addUser(QStringLiteral("o'neil"), HashPassword(QStringLiteral("q'uote")), 4);
    addUser(QStringLiteral("nolevel"), HashPassword(QStringLiteral("n")), QVariant());
    addUser(QStringLiteral("nopass"), kNull, 1);
    // An empty password is hashed like any other, so "blank" can log in with an empty entry. That
    // differs from "nopass", whose NULL gives nothing to compare with.
    addUser(QStringLiteral("blank"), HashPassword(QString()), 1);
    // 65537 does not fit in 16 bits; cut to that width it would come back as 1, an ordinary level.
    // The row proves that the stored number is passed on whole.
    addUser(QStringLiteral("hacker"), HashPassword(QStringLiteral("h")), 65537);

    struct Case {
        const char *id;
        const char *password;
        LoginCheck::Result result;
        // Compared only when the login succeeds, so the refused cases leave it empty.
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
        const auto r = catalog::Authenticate(file(), QString::fromUtf8(c.id), QString::fromUtf8(c.password));
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.value.result, c.result);
        // The passwords here are hashes or NULL, so no login has an old text to replace and no
        // upgrade can fail.
        EXPECT_TRUE(r.value.upgradeError.isEmpty());
        if (c.result == LoginCheck::LoggedIn) {
            // toLongLong() gives 0 for a null QVariant, so without this line a NULL level and a
            // stored 0 would pass for the same.
            EXPECT_EQ(r.value.permissions.isNull(), c.permissions.isNull());
            EXPECT_EQ(r.value.permissions.toLongLong(), c.permissions.toLongLong());
        }
    }
}

TEST_F(UserStoreTest, EveryAnswerCostsOneHashCheckWhetherTheIdExistsOrNot)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    addUser(QStringLiteral("nopass"), kNull, 1);
    // Text that is not a hash cannot be verified as one, yet its login has to cost the same single
    // check as the others.
    addUser(QStringLiteral("old"), QStringLiteral("not a hash"), 1);
    // The attack: unknown IDs answered at once while a known one spent a hash check.
    for (const char *id : {"bob", "carol", "BOB", "nopass", "old", "' OR '1'='1"}) {
        SCOPED_TRACE(id);
        // The counter runs on from call to call, so the difference is what counts. Counting checks
        // instead of measuring time keeps the result independent of the machine's speed.
        const int before = PasswordHashChecks();
        const auto r = catalog::Authenticate(file(), QString::fromUtf8(id), QStringLiteral("guess"));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_NE(r.value.result, LoginCheck::LoggedIn);
        EXPECT_EQ(PasswordHashChecks() - before, 1);
    }
}

TEST_F(UserStoreTest, AStoredHashAboveTheProgramsCostIsRefusedUnchecked)
{
    // The low limits keep the other hashes in these tests quick. They are switched off for one
    // hash at full cost and then back on, so the first check below asks whether a full-cost hash
    // is still allowed while the low limits are in force.
    UseLowPasswordHashLimitsForTests(false);
    const QString ours = HashPassword(QStringLiteral("pw"));  // the program's own limits
    UseLowPasswordHashLimitsForTests(true);
    EXPECT_TRUE(HashCostAllowed(ours));
    EXPECT_TRUE(HashCostAllowed(HashPassword(QStringLiteral("pw"))));

    // 4 GiB of memory per check: one login would take seconds and the machine's memory.
    const QString salt = QStringLiteral("c2FsdHNhbHRzYWx0c2FsdA");
    const QString tag = QStringLiteral("aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");
    // Each text goes too far in one cost figure: m is the memory in KiB (4194304 KiB is 4 GiB), t
    // the number of passes and p the lanes. The last m, 999999999999, does not even fit in 32
    // bits, so reading the number must not wrap round to a small one.
    for (const QString &costly : QStringList{QStringLiteral("$argon2id$v=19$m=4194304,t=2,p=1$") + salt + QLatin1Char('$') + tag,
                                             QStringLiteral("$argon2id$v=19$m=65536,t=4000,p=1$") + salt + QLatin1Char('$') + tag,
                                             QStringLiteral("$argon2id$v=19$m=65536,t=2,p=8$") + salt + QLatin1Char('$') + tag,
                                             QStringLiteral("$argon2i$v=19$m=999999999999,t=2,p=1$") + salt + QLatin1Char('$') + tag}) {
        SCOPED_TRACE(costly.toStdString());
        EXPECT_FALSE(HashCostAllowed(costly));
        // Starts as true so that the false expected below can only come from CheckPassword itself.
        bool checked = true;
        EXPECT_EQ(CheckPassword(costly, QStringLiteral("pw"), &checked), PasswordMatch::NoMatch);
        EXPECT_FALSE(checked);
    }
    addUser(QStringLiteral("heavy"), QString(QStringLiteral("$argon2id$v=19$m=4194304,t=2,p=1$") + salt + QLatin1Char('$') + tag), 3);
    const auto r = catalog::Authenticate(file(), QStringLiteral("heavy"), QStringLiteral("pw"));
    // At the login a hash refused for its cost is reported as a wrong password, not as an error of
    // the catalogue.
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.value.result, LoginCheck::WrongPassword);
}

TEST_F(UserStoreTest, AnOldStoredTextBecomesAHashAtItsLogin)
{
    SaveRegSetting(QStringLiteral("PassPhrase"), QString(), 0, QStringLiteral("phrase"), SettingKind::Text);
    const QString old = *LegacyPasswordText(QStringLiteral("pw"));
    // Both rows hold the same old text on purpose: an upgrade that looked for its row by the
    // password instead of the ID would change "other" too.
    addUser(QStringLiteral("old"), old, 4);
    addUser(QStringLiteral("other"), old, 1);

    // A failed login must not touch the row, so the wrong password is tried while the old text is
    // still stored.
    EXPECT_EQ(catalog::Authenticate(file(), QStringLiteral("old"), QStringLiteral("wrong")).value.result,
              LoginCheck::WrongPassword);
    EXPECT_EQ(table()[QStringLiteral("old")].password.toString(), old);
    // The first round logs in against the old text and replaces it; the second logs in against the
    // new hash. A hash that was stored wrongly would lock the user out in round 1.
    for (int round = 0; round < 2; ++round) {
        const auto r = catalog::Authenticate(file(), QStringLiteral("old"), QStringLiteral("pw"));
        EXPECT_EQ(r.value.result, LoginCheck::LoggedIn) << round;
        EXPECT_TRUE(r.value.upgradeError.isEmpty());
        const QString stored = table()[QStringLiteral("old")].password.toString();
        EXPECT_TRUE(IsPasswordHash(stored));
        EXPECT_EQ(CheckPassword(stored, QStringLiteral("pw")), PasswordMatch::Match);
    }
    // Only the row that logged in changes.
    EXPECT_EQ(table()[QStringLiteral("other")].password.toString(), old);

    // A row that refuses the new text still lets the user in and says why it kept the old one.
    run(QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE ON Security BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    const auto r = catalog::Authenticate(file(), QStringLiteral("other"), QStringLiteral("pw"));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.value.result, LoginCheck::LoggedIn);
    // The text "kept" comes from the trigger, so upgradeError passes on the database's own
    // message. The failed upgrade stays out of r.error, because the login itself worked.
    EXPECT_TRUE(r.value.upgradeError.contains(QStringLiteral("kept"))) << r.value.upgradeError.toStdString();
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
        {},                                                         // the window's empty first entry
        {QStringLiteral("BOB"), bobHash, 1, false},                 // another case: updates bob's row
        {QStringLiteral("carol"), QStringLiteral(""), 4, false},    // a Null level and a new empty password
        {QStringLiteral("GONE"), QStringLiteral(""), 0, true},      // deleted in any case
        {QStringLiteral("dave"), daveHash, 1, false},               // added
        {QStringLiteral("o'hara"), QString(), kLevelAdmin, false},  // added with a Null password
        {QStringLiteral("ghost"), QStringLiteral(""), 0, true},     // deleted, never stored
    };
    const auto r = catalog::SaveUsers(file(), users, true);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.value.saved);
    // Four rows were stored; "gone" leaves and "dave" and "o'hara" join, so 4 - 1 + 2 = 5. "root"
    // is not in the list and still counts: a user that the list does not name is left alone.
    EXPECT_EQ(r.value.usersLeft, 5);

    auto stored = table();
    ASSERT_EQ(stored.size(), 5u);
    // The map tells letters apart, so this shows that "BOB" neither became a second row nor
    // replaced the spelling of the stored ID.
    EXPECT_EQ(stored.count(QStringLiteral("BOB")), 0u);
    EXPECT_EQ(stored[QStringLiteral("bob")].password.toString(), bobHash);
    EXPECT_EQ(stored[QStringLiteral("bob")].permissions.toInt(), 1);
    // The two empty forms are kept apart when written: carol's empty text is stored as empty text,
    // while o'hara's null QString further down becomes NULL.
    EXPECT_FALSE(stored[QStringLiteral("carol")].password.isNull());
    EXPECT_EQ(stored[QStringLiteral("carol")].password.toString(), QString());
    EXPECT_EQ(stored[QStringLiteral("carol")].permissions.toInt(), 4);
    EXPECT_EQ(stored.count(QStringLiteral("gone")), 0u);
    EXPECT_EQ(stored[QStringLiteral("dave")].password.toString(), daveHash);
    EXPECT_TRUE(stored[QStringLiteral("o'hara")].password.isNull());
    EXPECT_EQ(stored[QStringLiteral("o'hara")].permissions.toInt(), kLevelAdmin);
    EXPECT_EQ(stored[QStringLiteral("root")].permissions.toInt(), kLevelAdmin);

    // Removing everybody leaves an empty table, also while an administrator is required.
    QVector<SecurityUser> all;
    for (const auto &[id, row] : stored)
        all << SecurityUser{id, QStringLiteral(""), 0, true};
    // With no users left there is nobody who needs an administrator, so the third argument does
    // not stop this save.
    const auto empty = catalog::SaveUsers(file(), all, true);
    EXPECT_TRUE(empty.value.saved);
    EXPECT_EQ(empty.value.usersLeft, 0);
    EXPECT_TRUE(table().empty());
    EXPECT_FALSE(catalog::AnyUser(file()).value);
}

TEST_F(UserStoreTest, SaveIsAllOrNothing)
{
    addUser(QStringLiteral("root"), HashPassword(QStringLiteral("r")), kLevelAdmin);
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("b")), 1);
    const auto before = table();
    // An ASSERT here leaves the lambda and not the test, so later checks still run after a
    // failure. The count comes before at(), which throws for a missing key.
    auto unchanged = [&](const std::map<QString, Row> &was) {
        const auto now = table();
        ASSERT_EQ(now.size(), was.size());
        for (const auto &[id, row] : was) {
            ASSERT_EQ(now.count(id), 1u) << id.toStdString();
            EXPECT_EQ(now.at(id).password, row.password);
            EXPECT_EQ(now.at(id).permissions, row.permissions);
        }
    };

    // The last administrator lowered while a login is required: refused, nothing written.
    const QVector<SecurityUser> demote = {{QStringLiteral("bob"), QString(), 0, true},
                                          {QStringLiteral("root"), QStringLiteral(""), 4, false}};
    // This refusal is an answer and not an error: ok() holds while saved is false, so a caller has
    // to look at both. The list deletes bob before it lowers root, and bob must still be there
    // afterwards.
    const auto refused = catalog::SaveUsers(file(), demote, true);
    EXPECT_TRUE(refused.ok());
    EXPECT_FALSE(refused.value.saved);
    unchanged(before);
    // The security level (which the window shows no text for) counts as an administrator.
    const QVector<SecurityUser> security = {
        {QStringLiteral("root"), before.at(QStringLiteral("root")).password.toString(), kLevelSecurity, false}};
    EXPECT_TRUE(catalog::SaveUsers(file(), security, true).value.saved);
    EXPECT_EQ(table()[QStringLiteral("root")].permissions.toInt(), kLevelSecurity);

    // A statement refused halfway: the rows written before it are rolled back too.
    run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Security WHEN NEW.LoginID = 'bad' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // A fresh snapshot is needed because the save above has moved root to the security level.
    const auto beforeBad = table();
    const QVector<SecurityUser> bad = {{QStringLiteral("bob"), QString(), 0, true},
                                       {QStringLiteral("new"), QStringLiteral(""), 1, false},
                                       {QStringLiteral("bad"), QStringLiteral(""), 1, false}};
    // Bob's deletion and the insert of "new" come before the row that the trigger refuses, so both
    // have to be undone. Unlike the missing administrator, this failure is reported in error.
    const auto failed = catalog::SaveUsers(file(), bad, false);
    EXPECT_TRUE(failed.error.contains(QStringLiteral("refused"))) << failed.error.toStdString();
    EXPECT_FALSE(failed.value.saved);
    unchanged(beforeBad);

    // Without a required login the demotion is saved.
    EXPECT_TRUE(catalog::SaveUsers(file(), demote, false).value.saved);
    // This is the list refused at the start with only the third argument changed, so that refusal
    // came from the administrator rule and not from the entries.
    EXPECT_EQ(table()[QStringLiteral("root")].permissions.toInt(), 4);
}
