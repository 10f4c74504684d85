#include "core/PasswordStore.h"

#include "core/CCrypt.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sodium.h>

#include <cmath>

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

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

} // namespace

QString HashPassword(const QString &plain)
{
    if (!sodiumReady())
        return {};
    QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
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

bool ReadSecurityLimits(QSqlDatabase &db, SecurityLimits &limits, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(Security)"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    bool any = false;
    while (q.next()) {
        any = true;
        const QString name = q.value(1).toString();
        const int size = declaredSize(q.value(2).toString());
        if (size <= 0)
            continue;
        if (name.compare(QLatin1String("LoginID"), Qt::CaseInsensitive) == 0)
            limits.loginId = size;
        else if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            limits.password = halfSize(size);
    }
    if (!any && error)
        *error = QStringLiteral("The table Security does not exist.");
    return any;
}
