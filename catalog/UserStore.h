#pragma once
// Every read and write of the table Security: the users, the login check with the upgrade of
// an old stored password text, and the user list written back in one transaction. Each call
// opens its own connection to the catalogue file and returns the error text for the caller
// to log; nothing here shows a message.
#include "catalog/Export.h"
#include "core/LoginRights.h"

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

// The limits of the table in that file; false (limits unchanged) when it cannot be read.
VN_CATALOG_EXPORT bool ReadSecurityLimits(const QString &file, SecurityLimits &limits, QString *error = nullptr);

// The limits and every user in table order. False when the table cannot be read; users then
// holds the rows read before the failure.
VN_CATALOG_EXPORT bool ReadUsers(const QString &file, QVector<SecurityUser> &users, SecurityLimits &limits,
                                 QString *error = nullptr);

// Whether the table holds a user. A table that cannot be read is an error, never "no users".
VN_CATALOG_EXPORT UsersState CheckUsers(const QString &file, QString *error = nullptr);

struct LoginCheck {
    enum Result {
        LoggedIn,       // a row matched exactly; permissions holds its Permissions (may be Null)
        UnknownLogin,   // no row has that login ID in any case
        WrongPassword,  // rows were found, none matches the login ID and password exactly
        Failed,         // the catalogue could not be read; error says why
    };
    Result result = Failed;
    QVariant permissions;
    QString error;
    // Set when the login matched an old stored text that could not be replaced by a hash; the
    // login still counts.
    QString upgradeError;
};

// Looks the login ID up (the catalogue ignores case, the comparison then does not) and
// compares the password with each row in table order. A match with a stored text of the old
// form replaces that text by a hash of the password.
VN_CATALOG_EXPORT LoginCheck Authenticate(const QString &file, const QString &loginId, const QString &password);

struct UsersSave {
    enum Result {
        Saved,
        NoAdminLeft,  // refused: users would remain but none with a level of at least 32768
        Failed,       // nothing was written; error says why
    };
    Result result = Failed;
    qint64 usersLeft = 0;  // users in the table after a save
    QString error;
};

// Writes the user list in one transaction: entries with an empty login ID are passed over,
// deleted entries remove every row of their login ID (in any case), others update the first
// row of their login ID (in any case) or add one. With keepAdmin the save is refused when it
// would leave users but no administrator. Either all of it is written or nothing.
VN_CATALOG_EXPORT UsersSave SaveUsers(const QString &file, const QVector<SecurityUser> &users, bool keepAdmin);

} // namespace catalog
