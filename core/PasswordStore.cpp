/*
 * Makes and checks password hashes with libsodium and still recognises stored texts of the older
 * encrypted form. CheckPassword chooses the path by the prefix of the stored text: a hash goes
 * through the cost limit and then verifyHash, anything else is compared with the old form rebuilt
 * from the typed password. CheckPasswordOfNobody spends the time of a check when there is no
 * stored value to compare. The strength flag and the two counters are shared by the whole process
 * and atomic, so they can be used from several threads without a lock.
 */
#include "core/PasswordStore.h"

#include "core/CCrypt.h"

#include <sodium.h>

#include <QMutex>
#include <QRegularExpression>

#include <atomic>

namespace {

bool sodiumReady()
{
    // sodium_init gives 0 at first success, 1 when already initialised and -1 on failure, so 1 is
    // fine too. The static runs it once; a failure is remembered and not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::atomic<bool> lowLimits{false};
std::atomic<int> hashChecks{0};
std::atomic<int> hashesMade{0};

unsigned long long opsLimit(bool low)
{
    return low ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

size_t memLimit(bool low)
{
    return low ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

// A hash of a password no user has, per strength. Made beforehand and kept here, so that the
// first login of a run with an unknown ID does not spend the time of making it: that would
// tell the ID does not exist. Should the library's limits ever differ from the ones written
// in it, a hash is made once with the right ones.
QString nobodyHash(bool low)
{
    static const QString hashes[2] = {
        [] {
            const QString h = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$f5ZUhaKfiCVQ5KNDzUdfpw$"
                                             "s8AKLHCpRUQUGBI+ud5As837WWZTYwU561lkPA7L4ag");
            return crypto_pwhash_str_needs_rehash(h.toLatin1().constData(), opsLimit(false), memLimit(false)) == 0
                       ? h
                       : HashPassword(QStringLiteral("no user has this password"));
        }(),
        [] {
            const QString h = QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$7rG1YXCdV2ee0fTQ1aG3jw$"
                                             "1FL+/K8+ikBWiQSZ7bnB0XPO4oAagiuuK97EA/FXZ/k");
            return crypto_pwhash_str_needs_rehash(h.toLatin1().constData(), opsLimit(true), memLimit(true)) == 0 ? h : QString();
        }(),
    };
    // Both entries are set up at the first call, whichever strength is asked for. The low one may
    // be empty, which CheckPasswordOfNobody handles.
    return hashes[low ? 1 : 0];
}

bool verifyHash(const QString &stored, const QString &plain)
{
    ++hashChecks;
    const QByteArray hash = stored.toLatin1();
    QByteArray utf8 = plain.toUtf8();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                             static_cast<unsigned long long>(utf8.size())) == 0;
    // Wipes the UTF-8 copy made here; sodium_memzero is not optimised away as a plain memset
    // before the buffer's end could be.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return ok;
}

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
    ++hashesMade;
    // The result carries its own random salt and limits, so hashing one password twice gives two
    // different strings. Compare through CheckPassword, never by hashing again.
    const int rc = crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                      opsLimit(lowLimits), memLimit(lowLimits));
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

bool HashCostAllowed(const QString &stored)
{
    static const QRegularExpression re(
        QStringLiteral("^\\$(argon2id|argon2i)\\$v=\\d+\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,10})\\$"));
    const QRegularExpressionMatch m = re.match(stored);
    if (!m.hasMatch())
        return false;
    // The two variants have different interactive limits in libsodium, so each hash is measured
    // against those of its own.
    const bool id = m.captured(1) == QLatin1String("argon2id");
    const qint64 memKiB = m.captured(2).toLongLong();
    const qint64 passes = m.captured(3).toLongLong();
    const qint64 lanes = m.captured(4).toLongLong();
    // The library states memory in bytes and the hash string in KiB, hence the division. For
    // argon2id, "m=65536,t=2,p=1" is just within the limits, while m=65537, t=3 or p=2 is refused.
    // Up to ten digits fit a qint64 without overflow.
    const qint64 maxMemKiB = qint64(id ? crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE : crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE) / 1024;
    const qint64 maxPasses = qint64(id ? crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE : crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE);
    return memKiB <= maxMemKiB && passes <= maxPasses && lanes == 1;
}

void CheckPasswordOfNobody(const QString &plain)
{
    if (!sodiumReady())
        return;
    const QString hash = nobodyHash(lowLimits);
    if (!hash.isEmpty())
        verifyHash(hash, plain);
    else
        HashPassword(plain);  // tests' weak limits only: the same time as a check
}

int PasswordHashesMade()
{
    return hashesMade;
}

int PasswordHashChecks()
{
    return hashChecks;
}

PasswordMatch CheckPassword(const QString &stored, const QString &plain, bool *hashChecked)
{
    if (hashChecked)
        *hashChecked = false;
    if (stored.isNull())
        return PasswordMatch::NoMatch;
    if (IsPasswordHash(stored)) {
        // The cost is tested before verifying, because verification spends whatever memory and
        // passes the stored string asks for.
        if (!sodiumReady() || !HashCostAllowed(stored))
            return PasswordMatch::NoMatch;
        if (hashChecked)
            *hashChecked = true;
        return verifyHash(stored, plain) ? PasswordMatch::Match : PasswordMatch::NoMatch;
    }
    const std::optional<QString> legacy = LegacyPasswordText(plain);
    // The typed password is encrypted and the texts compared; the stored one is never decrypted.
    // MatchOldForm is a match as well, so callers must not test for Match alone.
    return legacy && *legacy == stored ? PasswordMatch::MatchOldForm : PasswordMatch::NoMatch;
}
