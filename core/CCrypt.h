#pragma once
// The program's one cryptographic class: RC4 under a key derived from the pass phrase
// (the old stored password texts) and RSA signatures with the user's own key pair.
// A caller creates an object for one use, sets InBuffer, runs one operation and reads
// OutBuffer, Signature or Status.
#include "core/Export.h"

#include <QByteArray>
#include <QString>

class VN_CORE_EXPORT CCrypt {
public:
    // Password starts as the "PassPhrase" setting; the user's key file is created when missing.
    CCrypt();

    QString InBuffer() const { return m_in; }
    void setInBuffer(const QString &v) { m_in = v; }
    QString OutBuffer() const { return m_out; }
    QString Signature() const { return m_signature; }
    void setSignature(const QString &v) { m_signature = v; }
    // 0 while an operation runs; 1 when one has ended (or a signature is not valid); 2 valid.
    qint32 Status() const { return m_status; }
    QString Password() const { return m_password; }
    void setPassword(const QString &v) { m_password = v; }

    // OutBuffer = RC4 of InBuffer; OutBuffer keeps its old value when this fails.
    void Encrypt();
    // OutBuffer = RC4 of InBuffer; empty when this fails.
    void Decrypt();
    // Signature = RSA signature over the MD5 hash of InBuffer; empty when this fails.
    // Sign and Validate are kept because the design names them; no code of the program calls
    // them (only their tests).
    void Sign();
    // Status 2 when Signature is a valid signature of InBuffer, else 1.
    void Validate();

    // The user's key file: per-user config folder, mode 0600.
    static QString KeyFilePath();

    // Text and bytes as the old stored texts were written: Windows-1252, one byte per
    // character. A character the code page lacks becomes '?' and clears *exact.
    static QByteArray ToAnsi(const QString &text, bool *exact = nullptr);
    static QString FromAnsi(const QByteArray &bytes);
    // RC4 with the key the old provider derived from a pass phrase: the first 5 bytes of
    // its MD5 hash followed by 11 zero bytes. False when hashing failed.
    static bool Rc4(const QString &passPhrase, const QByteArray &in, QByteArray &out);

private:
    bool InitUser();
    bool rc4Text(QString &result);

    QString m_in;
    QString m_out;
    QString m_signature;
    QString m_password;
    qint32 m_status = 0;
};
