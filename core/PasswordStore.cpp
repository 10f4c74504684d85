#include "core/PasswordStore.h"

#include "core/CCrypt.h"

#include <sodium.h>

#include <QMutex>
#include <QRegularExpression>

#include <atomic>

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::atomic<bool> lowLimits{false};
std::atomic<int> hashChecks{0};

bool verifyHash(const QString &stored, const QString &plain)
{
    ++hashChecks;
    const QByteArray hash = stored.toLatin1();
    QByteArray utf8 = plain.toUtf8();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                             static_cast<unsigned long long>(utf8.size())) == 0;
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

bool HashCostAllowed(const QString &stored)
{
    static const QRegularExpression re(
        QStringLiteral("^\\$(argon2id|argon2i)\\$v=\\d+\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,10})\\$"));
    const QRegularExpressionMatch m = re.match(stored);
    if (!m.hasMatch())
        return false;
    const bool id = m.captured(1) == QLatin1String("argon2id");
    const qint64 memKiB = m.captured(2).toLongLong();
    const qint64 passes = m.captured(3).toLongLong();
    const qint64 lanes = m.captured(4).toLongLong();
    const qint64 maxMemKiB = qint64(id ? crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE : crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE) / 1024;
    const qint64 maxPasses = qint64(id ? crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE : crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE);
    return memKiB <= maxMemKiB && passes <= maxPasses && lanes == 1;
}

void CheckPasswordOfNobody(const QString &plain)
{
    if (!sodiumReady())
        return;
    // One hash per strength, made the first time it is needed.
    static QMutex lock;
    static QString nobody[2];
    QString hash;
    {
        QMutexLocker guard(&lock);
        QString &h = nobody[lowLimits ? 1 : 0];
        if (h.isEmpty())
            h = HashPassword(QStringLiteral("no user has this password"));
        hash = h;
    }
    if (!hash.isEmpty())
        verifyHash(hash, plain);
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
        if (!sodiumReady() || !HashCostAllowed(stored))
            return PasswordMatch::NoMatch;
        if (hashChecked)
            *hashChecked = true;
        return verifyHash(stored, plain) ? PasswordMatch::Match : PasswordMatch::NoMatch;
    }
    const std::optional<QString> legacy = LegacyPasswordText(plain);
    return legacy && *legacy == stored ? PasswordMatch::MatchOldForm : PasswordMatch::NoMatch;
}
