#pragma once
// Every read and write of the table Security: the users, the login check with the upgrade of
// an old stored password text, and the user list written back in one transaction. Each
// function opens its own connection to the catalogue file it is given and returns the error
// text (empty on success) for the caller to log; nothing here shows a message.
#include "catalog/Export.h"
#include "catalog/Outcome.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace catalog {

// One user as the security window keeps it.
struct SecurityUser {
    QString LoginID;
    QString Password;  // the stored text (a hash); null for NULL
    qint64 Permissions = 0;
    bool Deleted = false;  // removed in the window: SaveUsers deletes its rows
};

// Input limits for the login ID and password boxes from the declared sizes of
// Security.LoginID (50) and Security.Password (half of 128).
struct SecurityLimits {
    int loginId = 50;
    int password = 64;
};

// The limits of the table in that file. After a failure the value holds the usual limits.
VN_CATALOG_EXPORT Outcome<SecurityLimits> ReadSecurityLimits(const QString &catalog);

struct UserList {
    SecurityLimits limits;
    QVector<SecurityUser> users;  // in table order
};
VN_CATALOG_EXPORT Outcome<UserList> ReadUsers(const QString &catalog);

// True when the table holds a user. A table that cannot be read is an error, never "no users".
VN_CATALOG_EXPORT Outcome<bool> AnyUser(const QString &catalog);

struct LoginCheck {
    enum Result {
        WrongPassword,  // rows were found, none matches the login ID and password exactly
        UnknownLogin,   // no row has that login ID in any case
        LoggedIn,       // a row matched exactly; permissions holds its Permissions (may be Null)
    };
    Result result = WrongPassword;
    QVariant permissions;
    // Set when the login matched an old stored text that could not be replaced by a hash; the
    // login still counts.
    QString upgradeError;
};

// Looks the login ID up (the catalogue ignores case, the comparison then does not) and
// compares the password with each row in table order. A match with a stored text of the old
// form replaces that text by a hash of the password.
VN_CATALOG_EXPORT Outcome<LoginCheck> Authenticate(const QString &catalog, const QString &loginId,
                                                   const QString &password);

struct UsersSaved {
    bool saved = false;     // false: refused, users would remain but none with a level of 32768 or more
    qint64 usersLeft = 0;   // users in the table after the save
};

// Writes the user list in one transaction: entries with an empty login ID are passed over,
// deleted entries remove every row of their login ID (in any case), others update the first
// row of their login ID (in any case) or add one. With keepAdmin the save is refused when it
// would leave users but no administrator. Either all of it is written or nothing.
VN_CATALOG_EXPORT Outcome<UsersSaved> SaveUsers(const QString &catalog, const QVector<SecurityUser> &users,
                                                bool keepAdmin);

} // namespace catalog
