#include "core/PasswordStore.h"

#include "core/CCrypt.h"

#include <sodium.h>

#include <atomic>

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::atomic<bool> lowLimits{false};

} // namespace

void UseLowPasswordHashLimitsForTests(bool on)
{
    lowLimits = on;
}

QString HashPassword(const QString &plain)
{
    if (!sodiumReady())
        return {};
    QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                      lowLimits ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                      lowLimits ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return rc == 0 ? QString::fromLatin1(out) : QString();
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

std::optional<QString> LegacyPasswordText(const QString &plain)
{
    CCrypt enc;
    enc.setInBuffer(plain);
    enc.Encrypt();
    const QString candidate = enc.OutBuffer();
    enc.setInBuffer(candidate);
    enc.Decrypt();
    // A character the code page lacks does not come back; such a password has no old form.
    if (enc.OutBuffer() != plain)
        return std::nullopt;
    return candidate;
}

PasswordMatch CheckPassword(const QString &stored, const QString &plain)
{
    if (stored.isNull())
        return PasswordMatch::NoMatch;
    if (IsPasswordHash(stored)) {
        if (!sodiumReady())
            return PasswordMatch::NoMatch;
        const QByteArray hash = stored.toLatin1();
        QByteArray utf8 = plain.toUtf8();
        const bool ok = crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                                 static_cast<unsigned long long>(utf8.size())) == 0;
        sodium_memzero(utf8.data(), size_t(utf8.size()));
        return ok ? PasswordMatch::Match : PasswordMatch::NoMatch;
    }
    const std::optional<QString> legacy = LegacyPasswordText(plain);
    return legacy && *legacy == stored ? PasswordMatch::MatchOldForm : PasswordMatch::NoMatch;
}
