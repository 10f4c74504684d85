#pragma once
// How passwords are kept in Security.Password: an Argon2id hash string. Texts of the old
// form (RC4 under the pass phrase) still match and are replaced by a hash at the next login.
#include "core/Export.h"

#include <QString>
#include <optional>

// Argon2id hash string of the password (under 128 characters); empty when hashing failed.
VN_CORE_EXPORT QString HashPassword(const QString &plain);

// For tests only, never a setting: with true, hashes made from now on use libsodium's lowest
// limits (fast and weak); with false the interactive limits again. Checking a hash always
// uses the limits written in it.
VN_CORE_EXPORT void UseLowPasswordHashLimitsForTests(bool on);

// True for a hash string; anything else is a stored text of the old form.
VN_CORE_EXPORT bool IsPasswordHash(const QString &stored);

// The old stored text of a password under the "PassPhrase" setting, checked by decrypting
// it again; nothing when the password cannot be written in that form.
VN_CORE_EXPORT std::optional<QString> LegacyPasswordText(const QString &plain);

enum class PasswordMatch {
    NoMatch,
    Match,
    MatchOldForm,  // matched a text of the old form: store HashPassword(plain) now
};

// Compares a typed password with a stored value; a NULL (null text) never matches, and
// neither does a hash whose cost is above the limits this program hashes with (checking it
// could take seconds and gigabytes). *hashChecked tells whether a hash was really checked.
VN_CORE_EXPORT PasswordMatch CheckPassword(const QString &stored, const QString &plain, bool *hashChecked = nullptr);

// True for a hash string whose cost (memory, passes, lanes) is within this program's limits.
VN_CORE_EXPORT bool HashCostAllowed(const QString &stored);

// Checks the password against a hash of no user, so that a login ID that does not exist
// takes as long as one that does.
VN_CORE_EXPORT void CheckPasswordOfNobody(const QString &plain);

// Hash checks and hashes made so far (tests).
VN_CORE_EXPORT int PasswordHashChecks();
VN_CORE_EXPORT int PasswordHashesMade();
