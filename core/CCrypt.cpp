/*
 * Runs RC4 over text under a key derived from a pass phrase, and makes and checks RSA signatures
 * with a key pair kept in a per-user PEM file. Constructing an object reads the pass phrase
 * setting and creates the key file or tightens its mode. Each operation then turns its input text
 * into Windows-1252 bytes and works on those. Encrypt and Decrypt share one path through rc4Text
 * and need no key file, while Sign and Validate load it afresh on each call.
 */
#include "core/CCrypt.h"

#include "core/Registry.h"
#include "core/RunLog.h"
#include "platform/SafeFile.h"
#include "platform/Settings.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <array>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRsaBits = 2048;

// OpenSSL objects must go back through their own free functions; with these deleters an early
// return releases what it holds.
struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// A key file is a few kilobytes; the link, device or giant that stands in its place is not
// read, and a symbolic link is never followed (it would make another file the key).
constexpr qint64 kLargestKeyFile = 64 * 1024;

PkeyPtr readKeyFile(const QString &path)
{
    QByteArray pem;
    if (platform::readRegularFile(path, platform::ReadLimits{kLargestKeyFile, true, true}, &pem) != platform::ReadResult::Ok)
        return {};
    // The BIO reads pem in place without copying it, so pem has to outlive bio; being declared
    // first, it is destroyed last.
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return {};
    return PkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Writes a new key pair; the file is created 0600 and appears complete or not at all.
bool createKeyFile(const QString &path)
{
    PkeyPtr key(EVP_RSA_gen(kRsaBits));
    if (!key)
        return false;
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    char *data = nullptr;
    // data points into the BIO's own memory: it is not freed here and stays valid only while bio
    // lives.
    const long len = BIO_get_mem_data(bio.get(), &data);
    if (len <= 0 || !data)
        return false;

    // The temporary file goes into the key's own folder because link() cannot cross file systems.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QByteArray tmpl = QFile::encodeName(folder + QStringLiteral("/.vondrel-key-XXXXXX"));
    const int fd = mkstemp(tmpl.data());  // mode 0600
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // write() may take fewer bytes than asked; the loop goes on from done, so 1000 of 1700 bytes
    // taken leaves 700 for the next round.
    for (long done = 0; ok && done < len;) {
        const ssize_t n = ::write(fd, data + done, size_t(len - done));
        if (n <= 0)
            ok = false;
        else
            done += n;
    }
    // Flushed before link() below, so that the key's name is not given to content still waiting to
    // reach the disk.
    ok = ok && fsync(fd) == 0;
    // close() stands first so that it runs even after an earlier failure; swapping the operands
    // would leak the descriptor.
    ok = (::close(fd) == 0) && ok;
    // link() never replaces a key file that another process made meanwhile.
    if (ok && ::link(tmpl.constData(), QFile::encodeName(path).constData()) != 0)
        ok = QFileInfo::exists(path);
    ::unlink(tmpl.constData());
    // The temporary name is removed on success and failure alike. After a successful link it was a
    // second name for the key, and InitUser turns down a key whose link count is above 1.
    return ok;
}

QByteArray md5Of(const QByteArray &bytes, bool *ok)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    *ok = EVP_Digest(bytes.constData(), size_t(bytes.size()), md, &mdLen, EVP_md5(), nullptr) == 1 && mdLen == 16;
    return *ok ? QByteArray(reinterpret_cast<const char *>(md), int(mdLen)) : QByteArray();
}

} // namespace

QByteArray CCrypt::ToAnsi(const QString &text, bool *exact)
{
    return platform::toWindows1252(text, exact);
}

QString CCrypt::FromAnsi(const QByteArray &bytes)
{
    return platform::fromWindows1252(bytes);
}

bool CCrypt::Rc4(const QString &passPhrase, const QByteArray &in, QByteArray &out)
{
    bool ok = false;
    const QByteArray hash = md5Of(ToAnsi(passPhrase), &ok);
    if (!ok)
        return false;
    // All 16 bytes take part in the key schedule, the 11 zeros included. Passing just the 5 hash
    // bytes would repeat them every 5 steps instead and give another stream, so old texts would no
    // longer decrypt.
    std::array<unsigned char, 16> key{};
    for (int i = 0; i < 5; ++i)
        key[size_t(i)] = static_cast<unsigned char>(hash.at(i));

    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[size_t(i)] = static_cast<unsigned char>(i);
    // Key schedule: with key[0] = 5, step 0 gives j = 0 + 0 + 5 = 5 and swaps s[0] with s[5]; step
    // 16 uses key[0] again.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[size_t(i)] + key[size_t(i) % key.size()]) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
    }
    out.resize(in.size());
    // Both counters start from zero on each call, so equal pass phrases give equal streams. Empty
    // input yields empty output and still counts as success.
    for (qsizetype n = 0, i = 0, j = 0; n < in.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[size_t(i)]) & 0xFF;
        std::swap(s[size_t(i)], s[size_t(j)]);
        const unsigned char k = s[size_t((s[size_t(i)] + s[size_t(j)]) & 0xFF)];
        out[n] = char(static_cast<unsigned char>(in.at(n)) ^ k);
    }
    return true;
}

QString CCrypt::KeyFilePath()
{
    return QFileInfo(platform::SettingsStore::fileName()).absolutePath() + QStringLiteral("/Vondrel.key");
}

// The result of InitUser is not kept: RC4 works without a key file, and Sign and Validate find out
// for themselves whether the key can be read.
CCrypt::CCrypt()
    : m_password(GetRegText(QStringLiteral("PassPhrase"), QString(), QString()))
{
    InitUser();
}

// True when a regular key file with a single name and no group or other access is in place. A
// missing file is created; a mode of 0644 has the bits 044 set for others and becomes 0600.
bool CCrypt::InitUser()
{
    const QString path = KeyFilePath();
    // Opened without following a link, and judged and closed up on the open file itself: a
    // link in the key's place must not lend its target's mode to our chmod.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return createKeyFile(path);
        if (errno == ELOOP)
            RecordLog(QStringLiteral("CCrypt"), QStringLiteral("InitUser"),
                      QStringLiteral("The key file \"%1\" is a symbolic link; it is not used.").arg(path), LogLevel::Warning);
        return false;
    }
    // O_NONBLOCK let a FIFO open without waiting for a writer; the S_ISREG test turns it down
    // here, along with directories and devices.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A second name makes the key another file too (a hard link): its mode is not ours to change.
    if (ok && st.st_nlink > 1) {
        RecordLog(QStringLiteral("CCrypt"), QStringLiteral("InitUser"),
                  QStringLiteral("The key file \"%1\" has more than one name (a hard link); it is not used.").arg(path), LogLevel::Warning);
        ok = false;
    }
    // A key readable by others is no longer the user's own; keep it but close it up.
    if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)))
        ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return ok;
}

bool CCrypt::rc4Text(QString &result)
{
    // RC4 is its own inverse: encrypting and decrypting are the same stream.
    QByteArray out;
    // Characters outside Windows-1252 become '?' before the cipher runs, and exact is not asked
    // for, so such characters do not come back on decrypting.
    if (!Rc4(m_password, ToAnsi(m_in), out))
        return false;
    result = FromAnsi(out);
    return true;
}

void CCrypt::Encrypt()
{
    m_status = 0;
    QString result;
    if (rc4Text(result))
        m_out = result;
    m_status = 1;
}

void CCrypt::Decrypt()
{
    m_status = 0;
    m_out.clear();
    QString result;
    if (rc4Text(result))
        m_out = result;
    m_status = 1;
}

void CCrypt::Sign()
{
    m_status = 0;
    m_signature.clear();
    PkeyPtr key = readKeyFile(KeyFilePath());
    MdCtxPtr ctx(EVP_MD_CTX_new());
    const QByteArray data = ToAnsi(m_in);
    size_t len = 0;
    // The first EVP_DigestSign has no output buffer and just reports the largest signature size,
    // 256 bytes for a 2048-bit key. The second one signs and sets len to the size really used,
    // hence the resize.
    if (key && ctx && EVP_DigestSignInit(ctx.get(), nullptr, EVP_md5(), nullptr, key.get()) == 1 &&
        EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size())) == 1) {
        QByteArray sig(qsizetype(len), '\0');
        if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &len,
                           reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) == 1) {
            sig.resize(qsizetype(len));
            m_signature = FromAnsi(sig);
        }
    }
    m_status = 1;
}

void CCrypt::Validate()
{
    m_status = 0;
    bool valid = false;
    // The key file holds the private key, which includes the public half that verification needs.
    PkeyPtr key = readKeyFile(KeyFilePath());
    MdCtxPtr ctx(EVP_MD_CTX_new());
    const QByteArray data = ToAnsi(m_in);
    const QByteArray sig = ToAnsi(m_signature);
    if (key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_md5(), nullptr, key.get()) == 1) {
        // A mismatch and an engine error both return something other than 1, so both end as status
        // 1.
        valid = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(sig.constData()), size_t(sig.size()),
                                 reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) == 1;
    }
    m_status = valid ? 2 : 1;
}
