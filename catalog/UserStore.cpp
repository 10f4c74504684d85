#include "catalog/UserStore.h"

#include "catalog/SqlUtil.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/PasswordStore.h"

#include <QRegularExpression>

#include <cmath>

namespace catalog {

namespace {

const QString kOwner = QStringLiteral("Security");

// Half of a declared size, a half going to the even neighbour (128 -> 64, 127 -> 64).
int halfSize(int n)
{
    return int(std::nearbyint(n / 2.0));
}

// "TEXT(50)" -> 50; 0 when the declared type names no size.
int declaredSize(const QString &type)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A stored password: a null text for NULL, never a null text for an empty one.
QString storedText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    const QString s = v.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

QVariant storedValue(const QString &password)
{
    return password.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(password);
}

bool sameStored(const QVariant &row, const QString &entry)
{
    if (row.isNull() || entry.isNull())
        return row.isNull() == entry.isNull();
    return row.toString() == entry;
}

void readLimits(QSqlDatabase &db, SecurityLimits &limits)
{
    const QVector<ExistingColumn> columns = TableColumns(db, QStringLiteral("Security"));
    if (columns.isEmpty())
        Fail(QString(), QStringLiteral("The table Security does not exist."));
    SecurityLimits found = limits;
    for (const ExistingColumn &c : columns) {
        const int size = declaredSize(c.type);
        if (size <= 0)
            continue;
        if (c.name.compare(QLatin1String("LoginID"), Qt::CaseInsensitive) == 0)
            found.loginId = size;
        else if (c.name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            found.password = halfSize(size);
    }
    limits = found;
}

// The program's own reader of the user table for the login decision in core, which sits
// below this library and cannot call it. Installed when the library is loaded.
const bool kUsersReaderInstalled = [] {
    SetUsersReader([](QString *error) { return CheckUsers(G().CatalogConnectString, error); });
    return true;
}();

} // namespace

bool ReadSecurityLimits(const QString &file, SecurityLimits &limits, QString *error)
{
    DbConnection c(file, DbOpenMode::ReadOnly, kOwner);
    if (!c.isOpen()) {
        setError(error, c.errorText());
        return false;
    }
    try {
        readLimits(c.db(), limits);
        return true;
    } catch (const SqlFailure &f) {
        setError(error, f.text());
        return false;
    }
}

bool ReadUsers(const QString &file, QVector<SecurityUser> &users, SecurityLimits &limits, QString *error)
{
    DbConnection c(file, DbOpenMode::ReadOnly, kOwner);
    if (!c.isOpen()) {
        setError(error, c.errorText());
        return false;
    }
    try {
        readLimits(c.db(), limits);
        const auto rows = Rows(c.db(), QStringLiteral("SELECT LoginID, Password, Permissions FROM Security ORDER BY rowid"), {},
                               QStringLiteral("reading the users"));
        for (const QVariantList &r : rows)
            users.append(SecurityUser{r.at(0).toString(), storedText(r.at(1)), r.at(2).toLongLong(), false});
        return true;
    } catch (const SqlFailure &f) {
        setError(error, f.text());
        return false;
    }
}

UsersState CheckUsers(const QString &file, QString *error)
{
    DbConnection c(file, DbOpenMode::ReadOnly, kOwner);
    if (!c.isOpen()) {
        setError(error, c.errorText());
        return UsersState::Error;
    }
    try {
        const bool none =
            Rows(c.db(), QStringLiteral("SELECT 1 FROM Security LIMIT 1"), {}, QStringLiteral("reading the users")).isEmpty();
        return none ? UsersState::None : UsersState::Some;
    } catch (const SqlFailure &f) {
        setError(error, f.text());
        return UsersState::Error;
    }
}

LoginCheck Authenticate(const QString &file, const QString &loginId, const QString &password)
{
    LoginCheck out;
    DbConnection c(file, DbOpenMode::ReadWrite, kOwner);
    if (!c.isOpen()) {
        out.error = c.errorText();
        return out;
    }
    try {
        // The catalogue compares login IDs without regard to case; the exact test follows.
        const auto rows = Rows(c.db(),
                               QStringLiteral("SELECT rowid, LoginID, Password, Permissions FROM Security "
                                              "WHERE LoginID = ? COLLATE NOCASE ORDER BY rowid"),
                               {loginId}, QStringLiteral("reading the users"));
        if (rows.isEmpty()) {
            out.result = LoginCheck::UnknownLogin;
            return out;
        }
        out.result = LoginCheck::WrongPassword;
        for (const QVariantList &r : rows) {
            if (r.at(1).toString() != loginId)
                continue;
            const QString stored = storedText(r.at(2));
            const PasswordMatch how = CheckPassword(stored, password);
            if (how == PasswordMatch::NoMatch)
                continue;
            out.result = LoginCheck::LoggedIn;
            out.permissions = r.at(3);
            if (how == PasswordMatch::MatchOldForm) {
                // The old stored text gives way to a hash now that the password is known.
                const QString hash = HashPassword(password);
                if (hash.isEmpty()) {
                    out.upgradeError = QStringLiteral("The password of '") + loginId + QStringLiteral("' could not be hashed.");
                } else {
                    try {
                        // Only while the row still holds the text that matched.
                        ExecBound(c.db(), QStringLiteral("UPDATE Security SET Password = ? WHERE rowid = ? AND Password = ?"),
                                  {hash, r.at(0), stored}, QStringLiteral("storing the password hash"));
                    } catch (const SqlFailure &f) {
                        out.upgradeError = f.text();
                    }
                }
            }
            break;
        }
    } catch (const SqlFailure &f) {
        out = LoginCheck{};
        out.error = f.text();
    }
    return out;
}

UsersSave SaveUsers(const QString &file, const QVector<SecurityUser> &users, bool keepAdmin)
{
    UsersSave out;
    DbConnection c(file, DbOpenMode::ReadWrite, kOwner);
    if (!c.isOpen()) {
        out.error = c.errorText();
        return out;
    }
    QSqlDatabase &db = c.db();
    try {
        Transaction t(db);
        for (const SecurityUser &u : users) {
            if (u.LoginID.isEmpty())
                continue;
            if (u.Deleted) {
                ExecBound(db, QStringLiteral("DELETE FROM Security WHERE LoginID = ? COLLATE NOCASE"), {u.LoginID},
                          QStringLiteral("deleting a user"));
                continue;
            }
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
            const bool setPassword = !sameStored(row.at(1), u.Password);
            const bool setPermissions = row.at(2).isNull() || row.at(2).toLongLong() != u.Permissions;
            if (setPassword)
                ExecBound(db, QStringLiteral("UPDATE Security SET Password = ? WHERE rowid = ?"),
                          {storedValue(u.Password), row.at(0)}, QStringLiteral("changing a password"));
            if (setPermissions)
                ExecBound(db, QStringLiteral("UPDATE Security SET Permissions = ? WHERE rowid = ?"),
                          {u.Permissions, row.at(0)}, QStringLiteral("changing a level"));
        }
        const auto count = Rows(db,
                                QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN Permissions BETWEEN ? AND ? "
                                               "THEN 1 ELSE 0 END), 0) FROM Security"),
                                {qint64(kLevelSecurity), qint64(kLevelAdmin)}, QStringLiteral("counting the users"));
        const qint64 left = count.first().at(0).toLongLong();
        const qint64 admins = count.first().at(1).toLongLong();
        if (keepAdmin && left > 0 && admins == 0) {
            out.result = UsersSave::NoAdminLeft;
            return out;  // the transaction rolls back
        }
        t.commit();
        out.result = UsersSave::Saved;
        out.usersLeft = left;
    } catch (const SqlFailure &f) {
        out = UsersSave{};
        out.error = f.text();
    }
    return out;
}

} // namespace catalog
