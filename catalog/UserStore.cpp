/*
 * Keeps the users of the table Security: reads them with the input limits, checks a login and
 * writes the edited list back. The exported functions pass their work to OnCatalog, and the
 * Outcome carries the value or the error text. SQL finds login IDs without regard to case;
 * Authenticate then insists on the exact spelling, while SaveUsers accepts any. A NULL password
 * and an empty one are kept apart on the way in and out. Loading the library also registers
 * AnyUser with core as its test for existing users.
 */
#include "catalog/UserStore.h"

#include "catalog/SqlUtil.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/PasswordStore.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>

namespace catalog {

namespace {

const QString kOwner = QStringLiteral("Security");

// Half of a declared size, a half going to the even neighbour (128 -> 64, 127 -> 64).
int halfSize(int n)
{
    // In the default rounding mode nearbyint() takes a half to the even number: 127 gives 63.5 and
    // so 64, where integer division would give 63, and 125 gives 62.5 and so 62.
    return int(std::nearbyint(n / 2.0));
}

// "TEXT(50)" -> 50; 0 when the declared type names no size.
int declaredSize(const QString &type)
{
    // Matches a single whole number in parentheses, so "DECIMAL(10,2)" counts as having no size. A
    // number too large for an int gives 0 too, as toInt() fails on it.
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A stored password: a null text for NULL, never a null text for an empty one.
QString storedText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    const QString s = v.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

// The way back from storedText(): a null text is bound as NULL, an empty one as an empty text.
QVariant storedValue(const QString &password)
{
    return password.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(password);
}

bool sameStored(const QVariant &row, const QString &entry)
{
    // Null has to be tested first, since QString's == treats a null and an empty text as equal. A
    // change from NULL to an empty password therefore counts as a change and is written.
    if (row.isNull() || entry.isNull())
        return row.isNull() == entry.isNull();
    return row.toString() == entry;
}

SecurityLimits readLimits(QSqlDatabase &db)
{
    const QVector<ExistingColumn> columns = TableColumns(db, QStringLiteral("Security"));
    if (columns.isEmpty())
        Fail(QString(), QStringLiteral("The table Security does not exist."));
    SecurityLimits limits;
    for (const ExistingColumn &c : columns) {
        const int size = declaredSize(c.type);
        // A column without a declared size leaves the default limit in place. With TEXT(50) and
        // TEXT(128) the limits become 50 for the login ID and 64 for the password.
        if (size <= 0)
            continue;
        if (c.name.compare(QLatin1String("LoginID"), Qt::CaseInsensitive) == 0)
            limits.loginId = size;
        else if (c.name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            limits.password = halfSize(size);
    }
    return limits;
}

// The login decision in core sits below this library and cannot call it: the library gives
// core its reader of the user table when it is loaded.
const bool kUsersReaderInstalled = [] {
    SetUsersReader([](const QString &catalog, QString *error) {
        const Outcome<bool> any = AnyUser(catalog);
        if (!any.ok()) {
            if (error)
                *error = any.error;
            // An unreadable table has an answer of its own, so that core does not mistake it for a
            // table without users.
            return UsersState::Error;
        }
        return any.value ? UsersState::Some : UsersState::None;
    });
    return true;
}();

} // namespace

Outcome<SecurityLimits> ReadSecurityLimits(const QString &catalog)
{
    return OnCatalog<SecurityLimits>(catalog, DbOpenMode::ReadOnly, kOwner, readLimits);
}

Outcome<UserList> ReadUsers(const QString &catalog)
{
    return OnCatalog<UserList>(catalog, DbOpenMode::ReadOnly, kOwner, [](QSqlDatabase &db) {
        UserList list;
        list.limits = readLimits(db);
        const auto rows = Rows(db, QStringLiteral("SELECT LoginID, Password, Permissions FROM Security ORDER BY rowid"),
                               {}, QStringLiteral("reading the users"));
        // A NULL level becomes 0 in the list, while a NULL password stays a null text.
        for (const QVariantList &r : rows)
            list.users.append(SecurityUser{r.at(0).toString(), storedText(r.at(1)), r.at(2).toLongLong(), false});
        return list;
    });
}

Outcome<bool> AnyUser(const QString &catalog)
{
    return OnCatalog<bool>(catalog, DbOpenMode::ReadOnly, kOwner, [](QSqlDatabase &db) {
        // One row is enough for the answer, so the table is not counted.
        return !Rows(db, QStringLiteral("SELECT 1 FROM Security LIMIT 1"), {}, QStringLiteral("reading the users")).isEmpty();
    });
}

Outcome<LoginCheck> Authenticate(const QString &catalog, const QString &loginId, const QString &password)
{
    // Opened for writing, although most of the work is reading, because a match with an old stored
    // text is replaced by a hash below.
    return OnCatalog<LoginCheck>(catalog, DbOpenMode::ReadWrite, kOwner, [&](QSqlDatabase &db) {
        LoginCheck out;
        // The catalogue compares login IDs without regard to case; the exact test follows.
        const auto rows = Rows(db,
                               QStringLiteral("SELECT rowid, LoginID, Password, Permissions FROM Security "
                                              "WHERE LoginID = ? COLLATE NOCASE ORDER BY rowid"),
                               {loginId}, QStringLiteral("reading the users"));
        // A login ID that does not exist (or a row without a real hash) takes the time of a
        // hash check all the same: how long the answer takes tells nothing.
        bool hashChecked = false;
        // The guard acts however the lambda is left, by return or by exception, so the early
        // return for an unknown login passes through it as well.
        const auto evenTime = qScopeGuard([&] {
            if (!hashChecked)
                CheckPasswordOfNobody(password);
        });
        if (rows.isEmpty()) {
            out.result = LoginCheck::UnknownLogin;
            return out;
        }
        for (const QVariantList &r : rows) {
            // Rows "Anna" and "ANNA" are both found for a typed "anna", but neither is equal to
            // it. The loop then ends with the result still at WrongPassword, not UnknownLogin.
            if (r.at(1).toString() != loginId)
                continue;
            const QString stored = storedText(r.at(2));
            bool checked = false;
            const PasswordMatch how = CheckPassword(stored, password, &checked);
            hashChecked = hashChecked || checked;
            // Several rows may carry the same login ID, so a password that does not fit one row is
            // still tried on the next.
            if (how == PasswordMatch::NoMatch)
                continue;
            // The result is set before the upgrade is tried, so a failed upgrade adds its text to
            // upgradeError and leaves the login as it is.
            out.result = LoginCheck::LoggedIn;
            out.permissions = r.at(3);
            if (how == PasswordMatch::MatchOldForm) {
                // The old stored text gives way to a hash now that the password is known.
                const QString hash = HashPassword(password);
                if (hash.isEmpty()) {
                    out.upgradeError = QStringLiteral("The password of '") + loginId + QStringLiteral("' could not be hashed.");
                } else {
                    // Caught here because an exception that left the lambda would take the
                    // finished login result with it.
                    try {
                        // Only while the row still holds the text that matched.
                        ExecBound(db, QStringLiteral("UPDATE Security SET Password = ? WHERE rowid = ? AND Password = ?"),
                                  {hash, r.at(0), stored}, QStringLiteral("storing the password hash"));
                    } catch (const SqlFailure &f) {
                        out.upgradeError = f.text();
                    }
                }
            }
            // The first matching row in table order decides the permissions; later rows are not
            // looked at.
            break;
        }
        return out;
    });
}

Outcome<UsersSaved> SaveUsers(const QString &catalog, const QVector<SecurityUser> &users, bool keepAdmin)
{
    return OnCatalog<UsersSaved>(catalog, DbOpenMode::ReadWrite, kOwner, [&](QSqlDatabase &db) {
        // The entries and the final count share this transaction. An exception or the refusal
        // below leaves before commit(), and the table stays as it was.
        Transaction t(db);
        for (const SecurityUser &u : users) {
            if (u.LoginID.isEmpty())
                continue;
            if (u.Deleted) {
                ExecBound(db, QStringLiteral("DELETE FROM Security WHERE LoginID = ? COLLATE NOCASE"), {u.LoginID},
                          QStringLiteral("deleting a user"));
                continue;
            }
            // The table is read again for every entry, so later entries see what earlier ones did:
            // after "anna" was added, an entry "Anna" updates that row instead of adding a second.
            const auto rows = Rows(db,
                                   QStringLiteral("SELECT rowid, Password, Permissions FROM Security "
                                                  "WHERE LoginID = ? COLLATE NOCASE ORDER BY rowid LIMIT 1"),
                                   {u.LoginID}, QStringLiteral("reading the users"));
            if (rows.isEmpty()) {
                ExecBound(db, QStringLiteral("INSERT INTO Security (LoginID, Password, Permissions) VALUES (?, ?, ?)"),
                          {u.LoginID, storedValue(u.Password), u.Permissions}, QStringLiteral("adding a user"));
                continue;
            }
            const QVariantList &row = rows.first();
            // Password and level are compared separately and written when they differ. The row
            // keeps the spelling of its login ID.
            if (!sameStored(row.at(1), u.Password))
                ExecBound(db, QStringLiteral("UPDATE Security SET Password = ? WHERE rowid = ?"),
                          {storedValue(u.Password), row.at(0)}, QStringLiteral("changing a password"));
            // A NULL level is written even when the entry holds 0, because ReadUsers shows both as
            // 0; after the save the row has a real number.
            if (row.at(2).isNull() || row.at(2).toLongLong() != u.Permissions)
                ExecBound(db, QStringLiteral("UPDATE Security SET Permissions = ? WHERE rowid = ?"),
                          {u.Permissions, row.at(0)}, QStringLiteral("changing a level"));
        }
        // Counted before the commit, so the figures describe the list as just written. SUM gives
        // NULL for an empty table, which COALESCE turns into 0.
        const auto count = Rows(db,
                                QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN Permissions BETWEEN ? AND ? "
                                               "THEN 1 ELSE 0 END), 0) FROM Security"),
                                {qint64(kLevelSecurity), qint64(kLevelAdmin)}, QStringLiteral("counting the users"));
        UsersSaved out;
        out.usersLeft = count.first().at(0).toLongLong();
        const qint64 admins = count.first().at(1).toLongLong();
        // Three users with none in the level range are refused; an empty table passes, as it has
        // nobody left to administer. After a refusal usersLeft tells how many would have remained,
        // not how many the table holds.
        if (keepAdmin && out.usersLeft > 0 && admins == 0)
            return out;  // refused: the transaction rolls back
        t.commit();
        out.saved = true;
        return out;
    });
}

} // namespace catalog
