#pragma once
// A text box with typed modes (normal, upper case, lower case, whole numbers, numeric) that
// becomes a password box when it has a password character. A password box keeps what was
// typed to itself and shows random decoy characters, so the edit control never holds the
// password; every edit of a password box changes the password and the shown text alike,
// or is refused.
#include "widgets/Export.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QKeyEvent;
class QLineEdit;
class AdvancedTextboxEdit;

class VN_WIDGETS_EXPORT AdvancedTextbox : public QWidget {
    Q_OBJECT
public:
    // Mode numbers of TextboxType.
    enum : qint32 { ModeNormal = 0, ModeUpper = 1, ModeLower = 2, ModeWholeNumber = 4, ModeNumeric = 8, ModeNoStyle = 16 };

    explicit AdvancedTextbox(QWidget *parent = nullptr);
    ~AdvancedTextbox() override;

    // The stored text of the typed password (old RC4 form) in an encrypting password box,
    // else the typed password. Empty (and ErrorEncrypting) when it cannot be made.
    QString PasswordText();
    // The typed password itself, for hashing by the windows that store passwords.
    QString PlainPassword() const { return m_plain; }

    // Shown text; in an encrypting password box the decoys, never the password.
    QString Text() const;
    void setText(const QString &value);

    // The shown text as a number; Error(6, "Overflow") and 0 when it is none or out of range.
    qint16 IntegerValue();
    qint32 LongValue();
    float SingleValue();
    double DoubleValue();

    bool EncryptPassword() const { return m_encrypt; }
    void setEncryptPassword(bool v) { m_encrypt = v; }
    qint32 TextboxType() const { return m_type; }
    void setTextboxType(qint32 v);
    bool WholeNumberOnly() const { return m_wholeNumber; }
    void setWholeNumberOnly(bool v);
    bool UpperCaseOnly() const { return m_upper; }
    void setUpperCaseOnly(bool v);
    bool LowerCaseOnly() const { return m_lower; }
    void setLowerCaseOnly(bool v);
    bool NumericOnly() const { return m_numeric; }
    void setNumericOnly(bool v);
    bool NormalText() const { return m_normal; }
    void setNormalText(bool v);

    // One character or empty; not empty makes this a password box.
    QString PasswordChar() const { return m_passwordChar; }
    void setPasswordChar(const QString &v);
    bool isPasswordBox() const { return !m_passwordChar.isEmpty(); }

    qint16 PasswordMinLength() const { return m_minLength; }
    void setPasswordMinLength(qint16 v);
    qint16 PasswordMaxLength() const { return m_maxLength; }
    void setPasswordMaxLength(qint16 v);
    qint16 PasswordExactLength() const { return m_exactLength; }
    void setPasswordExactLength(qint16 v);
    // 0 switches the rules off; 1..4 the strength a password needs when the box loses focus.
    qint32 PasswordStrength() const { return m_strength; }
    void setPasswordStrength(qint32 v) { m_strength = v; }

    // The input limit; 0 means none. In a password box it is the password's maximum length.
    int MaxLength() const { return m_limit; }
    void setMaxLength(int v);

    QColor ForeColor() const;
    void setForeColor(const QColor &c);
    QColor BackColor() const;
    void setBackColor(const QColor &c);

    // A random password of Length characters (0 to 254) from the system's random source:
    // each half holds a digit, a symbol and a letter.
    QString GeneratePassword(qint32 Length);

    // The password rules of PasswordStrength and the lengths, as checked at focus loss.
    bool MeetsPasswordRules() const;

    // The inner edit control, for its signals and events (returnPressed; inputRejected for
    // a typed key the box refuses; an event filter to see or change keys before the box
    // does) and for tests; its text is changed only through this box.
    QLineEdit *txt() const;

signals:
    void InvalidPassword();
    void ErrorEncrypting(const QString &UnEncryptedPasswordString);
    void Error(qint32 ErrorCode, const QString &ErrorString);

protected:
    void changeEvent(QEvent *e) override;

private:
    friend class AdvancedTextboxEdit;

    bool SetTextboxStyle(qint32 mode);
    void setInnerLimit(int v);
    void onInnerTextChanged(const QString &text);
    // Key handling of the inner box; true when the key was dealt with (or refused) here.
    bool handleKey(QKeyEvent *e);
    // A typed key that the box drops, told as the edit control tells its own.
    void rejectKey();
    bool handlePasswordKey(QKeyEvent *e);
    void typePasswordText(const QString &text);
    // Backspace (or Delete when forward): the selection, else the character before (after)
    // the caret.
    void passwordErase(bool forward);
    void caretToEnd();
    // The selection, or the stretch from `before` units before the caret to `after` after it,
    // within the password and never splitting a character.
    std::pair<int, int> editRange(int before, int after) const;
    // Puts `typed` in place of s..e of the password, and as many decoys in the shown text.
    void replacePassword(int s, int e, const QString &typed);
    bool wholeTextSelected() const;
    void clearPassword();
    std::optional<double> numberValue(double lo, double hi, bool whole);

    AdvancedTextboxEdit *m_txt = nullptr;
    bool m_wholeNumber = false;
    bool m_lower = false;
    bool m_upper = false;
    bool m_numeric = false;
    bool m_normal = true;
    qint32 m_type = ModeNormal;
    QString m_passwordChar;
    qint16 m_minLength = 0;
    qint16 m_maxLength = 0;
    qint16 m_exactLength = 0;
    qint32 m_strength = 0;
    bool m_encrypt = true;
    int m_limit = 0;
    QString m_plain;
    QString m_decoy;
    bool m_hostText = false;  // the shown text holds a password the host put in
};
