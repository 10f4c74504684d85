/*
 * Checks two forms of stored password, the old RC4 text and the argon2id hash, and then the key
 * file that CCrypt signs with. A CCrypt works through its buffers: set the input, call one
 * operation, then read the output buffer, signature or Status. LegacyPasswordText and HashPassword
 * produce the stored forms, and CheckPassword tells which of them a password matches. The
 * PassPhrase setting and the key file are shared state outside the objects, so the tests put them
 * in place before building the CCrypt that should see them.
 */
#include "core/CCrypt.h"
#include "core/Database.h"
#include "core/PasswordStore.h"
#include "core/Registry.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture for the tests that touch settings or files. They count on a fresh start: no PassPhrase
// saved and no key file present.
class PasswordTest : public vntest::Env {};

QByteArray hexOf(const QString &text)
{
    // The space separator gives the same layout as the expected strings in the case table, so a
    // failure prints readable bytes.
    return CCrypt::ToAnsi(text).toHex(' ');
}

// A password whose old stored text holds U+0000: its last character is the key stream's
// byte at that position (the first one that is a printable character).
QString passwordWithNulInOldForm()
{
    // RC4 XORs the text with a key stream, so encrypting 32 zero bytes yields the stream itself. A
    // password byte equal to the stream byte at its position then encrypts to zero.
    QByteArray stream;
    if (!CCrypt::Rc4(QString(), QByteArray(32, '\0'), stream))
        return QString();
    // The filler must be exactly i characters long, because the match depends on position. From
    // the "abc" case below, the stream starts 61^63 = 02, 62^f7 = 95. 02 is a control character
    // and is skipped; 95 is a bullet in the Windows code page, so the result is "a" plus a bullet,
    // stored as 63 00.
    for (int i = 0; i < stream.size(); ++i) {
        const QChar c = CCrypt::FromAnsi(stream.mid(i, 1)).at(0);
        if (c.isPrint())
            return QString(i, QLatin1Char('a')) + c;
    }
    // Reached when none of the 32 stream bytes is printable; the calling test asserts on the empty
    // result instead of running without a NUL.
    return QString();
}

} // namespace

TEST_F(PasswordTest, Rc4MatchesTheOldStoredTexts)
{
    struct Case {
        const char *plain;
        const char *hex;
    };
    // Old texts carry no salt and keep the length of the password. Both words meet the same
    // stream: 70^72 and 61^63 each give 02.
    const Case cases[] = {
        {"password", "72 f4 09 51 7b c9 66 85"},
        {"abc", "63 f7 19"},
        {"", ""},
    };
    for (const Case &c : cases) {
        CCrypt crypt;
        EXPECT_EQ(crypt.Password(), QString());
        crypt.setInBuffer(QString::fromLatin1(c.plain));
        crypt.Encrypt();
        EXPECT_EQ(crypt.Status(), 1);
        EXPECT_EQ(hexOf(crypt.OutBuffer()), QByteArray(c.hex)) << c.plain;
        // Decrypting feeds the object its own output. This works because RC4 is its own inverse,
        // and only if the key stream starts over for the second call instead of running on.
        crypt.setInBuffer(crypt.OutBuffer());
        crypt.Decrypt();
        EXPECT_EQ(crypt.OutBuffer(), QString::fromLatin1(c.plain));
    }
}

TEST_F(PasswordTest, RoundTripKeepsLengthAndNeedsTheSamePassPhrase)
{
    // 64 characters, some of them from the upper half of the code page.
    QString plain;
    // The pattern has 8 characters, so 64 is eight full rounds. Each is one UTF-16 unit and one
    // byte in the code page, which is why the stored size can be compared with the plain size.
    for (int i = 0; plain.size() < 64; ++i)
        plain += QString::fromUtf8("aZ9 €éÿ~").at(i % 8);
    // Saved before enc and dec are built; both then work with this phrase without a setPassword
    // call.
    SaveRegSetting(QStringLiteral("PassPhrase"), QString(), 0, QStringLiteral("s3cret phrase"), SettingKind::Text);

    CCrypt enc;
    EXPECT_EQ(enc.Password(), QStringLiteral("s3cret phrase"));
    enc.setInBuffer(plain);
    enc.Encrypt();
    const QString stored = enc.OutBuffer();
    EXPECT_EQ(stored.size(), 64);
    EXPECT_NE(stored, plain);

    CCrypt dec;
    dec.setInBuffer(stored);
    dec.Decrypt();
    EXPECT_EQ(dec.OutBuffer(), plain);

    // RC4 has no integrity check, so a wrong phrase raises no error: it gives 64 other characters,
    // and the length reveals nothing.
    CCrypt other;
    other.setPassword(QStringLiteral("another phrase"));
    other.setInBuffer(stored);
    other.Decrypt();
    EXPECT_EQ(other.OutBuffer().size(), 64);
    EXPECT_NE(other.OutBuffer(), plain);
}

TEST(CodePage, EveryByteSurvivesAndMissingCharactersAreReported)
{
    // Encrypted text can hold any byte, including 0 and values such as 0x81 that Windows-1252
    // leaves unassigned. If one of them changed on the way through QString, the stored password
    // could no longer be decrypted.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    bool exact = false;
    EXPECT_EQ(CCrypt::ToAnsi(CCrypt::FromAnsi(all), &exact), all);
    EXPECT_TRUE(exact);
    EXPECT_EQ(CCrypt::FromAnsi(QByteArray("\x80\x9f")), QString::fromUtf8("€Ÿ"));

    // The flag is needed because the result alone is ambiguous: "ał" comes out as the same bytes
    // as a real "a?".
    EXPECT_EQ(CCrypt::ToAnsi(QString::fromUtf8("ał"), &exact), QByteArray("a?"));
    EXPECT_FALSE(exact);
}

TEST_F(PasswordTest, OldTextHoldingNulSurvivesTheCatalogueAndStillMatches)
{
    const QString pw = passwordWithNulInOldForm();
    ASSERT_FALSE(pw.isEmpty());
    // The optional can be dereferenced without a check because pw was built from code page
    // characters, so it has an old form.
    const QString stored = *LegacyPasswordText(pw);
    ASSERT_TRUE(stored.contains(QChar(0)));
    const QString file = path(QStringLiteral("Vondrel.mdb"));
    {
        // The inner scope closes the writing connection before the read-only one opens the same
        // file. The query is declared after the connection and so is destroyed first.
        DbConnection c(file, DbOpenMode::Create);
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Security(LoginID TEXT(50) COLLATE NOCASE PRIMARY KEY, "
                                          "Password TEXT(128) COLLATE NOCASE, Permissions NUMERIC)")));
        // The text is bound rather than written into the statement, where its NUL would end the
        // SQL early.
        q.prepare(QStringLiteral("INSERT INTO Security VALUES ('u', ?, 1)"));
        q.addBindValue(stored);
        ASSERT_TRUE(q.exec());
    }
    DbConnection c(file, DbOpenMode::ReadOnly);
    QSqlQuery q(c.db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Password FROM Security")) && q.next());
    // Reading the value as a C string would stop at the NUL: 63 00 would come back as one
    // character.
    const QString back = q.value(0).toString();
    EXPECT_EQ(back, stored);
    EXPECT_EQ(CheckPassword(back, pw), PasswordMatch::MatchOldForm);
    // The longer password has the same old text up to the NUL, so a comparison that stopped there
    // would accept it.
    EXPECT_EQ(CheckPassword(back, pw + QLatin1Char('x')), PasswordMatch::NoMatch);
}

TEST_F(PasswordTest, HashesVerifyAndFitTheColumn)
{
    // The ł and the emoji are outside the code page, so this password has no old form; it can
    // verify only if hashing takes the full Unicode text.
    const QString unicode = QString::fromUtf8("pässwörd ł 😀");
    for (const QString &pw : {QString(), QStringLiteral("secret"), unicode, QString(64, QLatin1Char('x'))}) {
        const QString hash = HashPassword(pw);
        ASSERT_TRUE(hash.startsWith(QLatin1String("$argon2id$"))) << hash.toStdString();
        // 128 is the width of the Password column in the Security table created above.
        EXPECT_LT(hash.size(), 128);
        EXPECT_TRUE(IsPasswordHash(hash));
        EXPECT_EQ(CheckPassword(hash, pw), PasswordMatch::Match);
        EXPECT_EQ(CheckPassword(hash, pw + QLatin1Char('!')), PasswordMatch::NoMatch);
    }
    // Salted: the same password never gives the same text twice.
    EXPECT_NE(HashPassword(QStringLiteral("a")), HashPassword(QStringLiteral("a")));
}

TEST_F(PasswordTest, TheProgramHashesWithTheInteractiveLimitsTestsWithTheLowest)
{
    // The test run lowers the limits once (TestMain); the program never does.
    UseLowPasswordHashLimitsForTests(false);
    // Made with the program's limits, then checked further down after they have been lowered,
    // which shows that checking does not depend on the current setting.
    const QString strong = HashPassword(QStringLiteral("pw"));
    // This switch has to come last: it puts back the low limits that the remaining tests run with.
    UseLowPasswordHashLimitsForTests(true);
    const QString weak = HashPassword(QStringLiteral("pw"));
    // m is memory in KiB, t the number of passes and p the lanes: 65536 KiB is 64 MiB with two
    // passes, against 8 KiB and one pass for the tests.
    EXPECT_TRUE(strong.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$"))) << strong.toStdString();
    EXPECT_TRUE(weak.startsWith(QLatin1String("$argon2id$v=19$m=8,t=1,p=1$"))) << weak.toStdString();
    // Either checks with the limits written in it.
    EXPECT_EQ(CheckPassword(strong, QStringLiteral("pw")), PasswordMatch::Match);
    EXPECT_EQ(CheckPassword(weak, QStringLiteral("pw")), PasswordMatch::Match);
    EXPECT_EQ(CheckPassword(weak, QStringLiteral("px")), PasswordMatch::NoMatch);
}

// Null and empty differ here although QString's == treats them as equal: QStringLiteral("") is
// empty but not null, QString() is null. Stored text must keep that difference on its way to
// CheckPassword.
TEST_F(PasswordTest, OldFormMatchesOnlyWhatItStores)
{
    // The empty old text is the empty password.
    EXPECT_EQ(CheckPassword(QStringLiteral(""), QString()), PasswordMatch::MatchOldForm);
    // A password the code page cannot hold has no old form: it never matches the empty text.
    EXPECT_FALSE(LegacyPasswordText(QString::fromUtf8("zażółć")).has_value());
    EXPECT_EQ(CheckPassword(QStringLiteral(""), QString::fromUtf8("zażółć")), PasswordMatch::NoMatch);
    // NULL never matches, not even the empty password.
    EXPECT_EQ(CheckPassword(QString(), QString()), PasswordMatch::NoMatch);
    // The old text follows the pass phrase setting.
    const QString underEmpty = *LegacyPasswordText(QStringLiteral("pw"));
    // Changing the phrase makes old texts already stored stop matching. underEmpty is therefore
    // computed before this line, and a text computed after it matches again.
    SaveRegSetting(QStringLiteral("PassPhrase"), QString(), 0, QStringLiteral("phrase"), SettingKind::Text);
    EXPECT_EQ(CheckPassword(underEmpty, QStringLiteral("pw")), PasswordMatch::NoMatch);
    EXPECT_EQ(CheckPassword(*LegacyPasswordText(QStringLiteral("pw")), QStringLiteral("pw")), PasswordMatch::MatchOldForm);
}

TEST_F(PasswordTest, SignAndValidateWithAPrivateKeyFile)
{
    const QString keyFile = CCrypt::KeyFilePath();
    // Guards the user's own configuration: the test must not create or read a key there.
    EXPECT_FALSE(keyFile.startsWith(QDir::homePath() + QStringLiteral("/.config")));
    EXPECT_FALSE(QFileInfo::exists(keyFile));
    // Building a CCrypt is enough to create the key file; no Sign call is needed.
    CCrypt signer;
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(keyFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(keyFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept to compare later: a second CCrypt that made a new key would invalidate earlier
    // signatures.
    const QByteArray key = f.readAll();
    f.close();

    signer.setInBuffer(QStringLiteral("The catalogue of 2024"));
    signer.Sign();
    // Status 1 does not prove that a signature was made, since a failed Sign also leaves 1; the
    // signature has to be checked for content as well.
    EXPECT_EQ(signer.Status(), 1);
    ASSERT_FALSE(signer.Signature().isEmpty());

    CCrypt checker;  // finds the key and makes no new one
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), key);
    checker.setInBuffer(signer.InBuffer());
    checker.setSignature(signer.Signature());
    checker.Validate();
    // After Validate, 2 means the signature fits the text and 1 means it does not.
    EXPECT_EQ(checker.Status(), 2);
    // The signature set above stays in place, so one changed digit in the text is what turns 2
    // into 1.
    checker.setInBuffer(QStringLiteral("The catalogue of 2025"));
    checker.Validate();
    EXPECT_EQ(checker.Status(), 1);
}

TEST_F(PasswordTest, UnreadableKeyFileFailsQuietly)
{
    // No CCrypt has run yet, so the folder may not exist and the test has to make it before
    // planting its file.
    QDir().mkpath(QFileInfo(CCrypt::KeyFilePath()).absolutePath());
    QFile f(CCrypt::KeyFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a key");
    f.close();
    CCrypt c;
    c.setInBuffer(QStringLiteral("x"));
    c.Sign();
    EXPECT_EQ(c.Status(), 1);
    EXPECT_TRUE(c.Signature().isEmpty());
    // A signature is set so that the result reflects the unusable key and not merely an empty
    // signature.
    c.setSignature(QStringLiteral("abc"));
    c.Validate();
    EXPECT_EQ(c.Status(), 1);
    // The broken file is left for the user; nothing overwrites a key.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a key"));
}

TEST_F(PasswordTest, ALinkInTheKeysPlaceIsNeitherFollowedNorItsTargetChanged)
{
    // The attack: the key file is a link to a file of the user's that others may read.
    const QString target = path(QStringLiteral("shared-notes.txt"));
    writeFile(QStringLiteral("shared-notes.txt"), "notes for everyone");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ReadOther));
    QDir().mkpath(QFileInfo(CCrypt::KeyFilePath()).absolutePath());
    // The link must be in place before the first CCrypt is built, because construction is what
    // creates a key file or tightens its mode.
    ASSERT_TRUE(QFile::link(target, CCrypt::KeyFilePath()));

    CCrypt c;
    c.setInBuffer(QStringLiteral("x"));
    c.Sign();
    EXPECT_TRUE(c.Signature().isEmpty());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &st), 0);
    // Construction sets a key file to 0600; done through the link, that would take the target's
    // 0644 away from its readers.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(QFileInfo(CCrypt::KeyFilePath()).isSymLink());
    EXPECT_EQ(readFile(QStringLiteral("shared-notes.txt")), QByteArray("notes for everyone"));

    // A link to a real key is not used either; a key file of its own is closed up as before.
    QFile::remove(CCrypt::KeyFilePath());
    { CCrypt maker; }
    // Widened to 0644 on purpose, so that the 0600 found after the next construction must come
    // from CCrypt.
    ASSERT_TRUE(QFile::setPermissions(CCrypt::KeyFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
    CCrypt again;
    ASSERT_EQ(stat(QFile::encodeName(CCrypt::KeyFilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QString moved = path(QStringLiteral("key.pem"));
    // The key's content stays valid; just its name now leads through a link, so a refusal can be
    // due to nothing else.
    ASSERT_TRUE(QFile::rename(CCrypt::KeyFilePath(), moved));
    ASSERT_TRUE(QFile::link(moved, CCrypt::KeyFilePath()));
    CCrypt linked;
    linked.setInBuffer(QStringLiteral("x"));
    linked.Sign();
    EXPECT_TRUE(linked.Signature().isEmpty());
}

TEST_F(PasswordTest, AHardLinkInTheKeysPlaceIsRefusedAndItsTargetKeepsItsMode)
{
    // The attack: the key file is a second name of a file of the user's that others may read.
    const QString target = path(QStringLiteral("shared-notes.txt"));
    writeFile(QStringLiteral("shared-notes.txt"), "notes for everyone");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ReadOther));
    QDir().mkpath(QFileInfo(CCrypt::KeyFilePath()).absolutePath());
    // Unlike a symbolic link, a hard link is the same file under another name, so isSymLink cannot
    // reveal it; the link count of 2 can. Both paths must be on one file system or the call fails.
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(CCrypt::KeyFilePath()).constData()), 0);

    CCrypt c;
    c.setInBuffer(QStringLiteral("x"));
    c.Sign();
    EXPECT_TRUE(c.Signature().isEmpty());
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(readFile(QStringLiteral("shared-notes.txt")), QByteArray("notes for everyone"));

    // A real key with a second name is not used either; alone again, it signs.
    QFile::remove(CCrypt::KeyFilePath());
    // Both names have to go before a new key is made, or the old content would remain.
    QFile::remove(target);
    { CCrypt maker; }
    const QString second = path(QStringLiteral("key-copy.pem"));
    ASSERT_EQ(::link(QFile::encodeName(CCrypt::KeyFilePath()).constData(), QFile::encodeName(second).constData()), 0);
    CCrypt linked;
    linked.setInBuffer(QStringLiteral("x"));
    linked.Sign();
    EXPECT_TRUE(linked.Signature().isEmpty());
    // Removing the second name brings the link count back to 1, and the same key is accepted
    // again.
    ASSERT_TRUE(QFile::remove(second));
    CCrypt alone;
    alone.setInBuffer(QStringLiteral("x"));
    alone.Sign();
    EXPECT_FALSE(alone.Signature().isEmpty());
}
