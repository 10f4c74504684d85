#include "widgets/AdvancedTextbox.h"

#include "core/PasswordStore.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QValidator>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

const QString kOverflow = QStringLiteral("Overflow");
constexpr qint32 kOverflowCode = 6;

// Nearest whole number, a half going to the even neighbour.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

// Characters that never belong in a password or a typed character: controls, line breaks.
bool isControl(QChar c)
{
    const QChar::Category cat = c.category();
    return cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
}

// The character a key event types, as the edit control would receive it; 0 for keys that
// type nothing (navigation, shortcuts, function keys).
int typedCode(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace)
        return 8;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return 13;
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return 0;
    const QString t = e->text();
    if (t.isEmpty() || isControl(t.at(0)))
        return 0;
    return t.at(0).unicode();
}

// Upper- or lower-case-only boxes convert whatever is typed or pasted.
class CaseValidator : public QValidator {
public:
    CaseValidator(bool upper, QObject *parent)
        : QValidator(parent), m_upper(upper)
    {
    }
    State validate(QString &input, int &) const override
    {
        input = m_upper ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    bool m_upper;
};

struct Marks {
    bool digit = false;
    bool symbol = false;
    bool upper = false;
    bool lower = false;
};

QRandomGenerator &rng()
{
    return *QRandomGenerator::system();
}

// mode 0: as drawn, 1: upper case, 2: lower case.
QChar randomLetter(int mode, Marks &m)
{
    const int n = int(rng().bounded(52));
    const bool upper = mode == 1 || (mode == 0 && n < 26);
    (upper ? m.upper : m.lower) = true;
    return QChar(char16_t((upper ? 'A' : 'a') + n % 26));
}

QChar randomDigit(Marks &m)
{
    m.digit = true;
    return QChar(char16_t('0' + rng().bounded(10)));
}

QChar randomSymbol(Marks &m)
{
    // The printable characters before "0", those between "9" and "A", and "[".
    static const QString symbols = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[");
    m.symbol = true;
    return symbols.at(int(rng().bounded(quint32(symbols.size()))));
}

// One position of a generated password: a digit and a symbol first, then letters.
QChar positionChar(Marks &m)
{
    for (;;) {
        if (m.digit && m.symbol) {
            if (!m.lower)
                return randomLetter(2, m);
            if (!m.upper)
                return randomLetter(1, m);
            return randomLetter(0, m);
        }
        const int r = roundEven(rng().generateDouble() * 3 + 1);
        if (r == 1) {
            if (!m.digit)
                return randomDigit(m);
            if (!m.symbol)
                return randomSymbol(m);
        } else if (r == 2) {
            if (!m.upper && !m.lower)
                return randomLetter(rng().generateDouble() * 4 + 1 > 2 ? 1 : 2, m);
        } else {
            if (!m.symbol)
                return randomSymbol(m);
            if (!m.digit)
                return randomDigit(m);
        }
    }
}

} // namespace

// The inner edit control: passes its events to the owner, which decides what reaches it.
class AdvancedTextboxEdit : public QLineEdit {
public:
    explicit AdvancedTextboxEdit(AdvancedTextbox *owner)
        : QLineEdit(owner), m_owner(owner)
    {
        setObjectName(QStringLiteral("txt"));
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!m_owner->handleKey(e))
            QLineEdit::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent *e) override
    {
        if (!m_owner->isPasswordBox()) {
            QLineEdit::inputMethodEvent(e);
            return;
        }
        // Composed text counts as typed; nothing is half-composed in a password box.
        if (!e->commitString().isEmpty())
            m_owner->typePasswordText(e->commitString());
        e->accept();
    }
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        if (!m_owner->isPasswordBox()) {
            QLineEdit::contextMenuEvent(e);
            return;
        }
        // Only what keeps the password and the shown text alike.
        QMenu menu(this);
        QAction *paste = menu.addAction(QLineEdit::tr("&Paste"));
        paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
        QAction *all = menu.addAction(QLineEdit::tr("Select All"));
        all->setEnabled(!text().isEmpty());
        QAction *chosen = menu.exec(e->globalPos());
        if (chosen == paste)
            m_owner->typePasswordText(QApplication::clipboard()->text());
        else if (chosen == all)
            selectAll();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A middle click pastes the selection behind the password's back: refused.
        if (!(m_owner->isPasswordBox() && e->button() == Qt::MiddleButton))
            QLineEdit::mouseReleaseEvent(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QLineEdit::focusOutEvent(e);
        if (m_owner->isPasswordBox() && m_owner->PasswordStrength() > 0 && !m_owner->MeetsPasswordRules())
            emit m_owner->InvalidPassword();
    }

private:
    AdvancedTextbox *m_owner;
};

AdvancedTextbox::AdvancedTextbox(QWidget *parent)
    : QWidget(parent)
{
    m_txt = new AdvancedTextboxEdit(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_txt);
    setFocusProxy(m_txt);
    setFocusPolicy(m_txt->focusPolicy());
    connect(m_txt, &QLineEdit::textChanged, this, &AdvancedTextbox::onInnerTextChanged);

    static const QString sample =
        QStringLiteral("ABCDEFGHIJLKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    const int minimum = std::max(platform::twipsToPixels(300, this),
                                 QFontMetrics(font()).boundingRect(sample).height() + platform::twipsToPixels(50, this));
    setMinimumHeight(std::max(minimum, m_txt->minimumSizeHint().height()));
    setInnerLimit(0);
}

AdvancedTextbox::~AdvancedTextbox() = default;

void AdvancedTextbox::changeEvent(QEvent *e)
{
    // The password box's style sheet stops the inner box from following this one's font.
    if (e->type() == QEvent::FontChange)
        m_txt->setFont(font());
    QWidget::changeEvent(e);
}

QLineEdit *AdvancedTextbox::txt() const
{
    return m_txt;
}

// --- text and password ------------------------------------------------------------------

QString AdvancedTextbox::PasswordText()
{
    if (isPasswordBox() && m_encrypt) {
        const std::optional<QString> stored = LegacyPasswordText(m_plain);
        if (!stored) {
            emit ErrorEncrypting(m_plain);
            return QString();
        }
        return *stored;
    }
    return m_plain;
}

QString AdvancedTextbox::Text() const
{
    if (!isPasswordBox())
        return m_txt->text();
    return m_encrypt ? m_decoy : m_plain;
}

void AdvancedTextbox::setText(const QString &value)
{
    m_txt->setText(value);
    if (!isPasswordBox())
        return;
    if (value.isEmpty()) {
        clearPassword();
        return;
    }
    // A text put in by the host stands for the password as it is: Text still reads the
    // decoys typed since the last clearing.
    m_plain = value;
    m_hostText = true;
}

void AdvancedTextbox::clearPassword()
{
    m_plain.clear();
    m_decoy.clear();
    m_hostText = false;
}

void AdvancedTextbox::onInnerTextChanged(const QString &text)
{
    if (text.isEmpty() && isPasswordBox())
        clearPassword();
}

bool AdvancedTextbox::wholeTextSelected() const
{
    const int len = int(m_txt->text().size());
    return len == 0 || (m_txt->hasSelectedText() && m_txt->selectionLength() == len);
}

void AdvancedTextbox::caretToEnd()
{
    m_txt->setFocus();
    m_txt->setCursorPosition(int(m_txt->text().size()));
}

std::pair<int, int> AdvancedTextbox::editRange(int before, int after) const
{
    int s = 0;
    int e = 0;
    if (m_txt->hasSelectedText()) {
        s = m_txt->selectionStart();
        e = s + m_txt->selectionLength();
    } else {
        s = m_txt->cursorPosition() - before;
        e = m_txt->cursorPosition() + after;
    }
    const int len = int(m_plain.size());
    s = std::clamp(s, 0, len);
    e = std::clamp(e, s, len);
    // The decoys stand one for one for the password's code units: a character made of two
    // goes or stays whole.
    const auto splitsPair = [this, len](int at) {
        return at > 0 && at < len && m_plain.at(at).isLowSurrogate() && m_plain.at(at - 1).isHighSurrogate();
    };
    if (splitsPair(s))
        --s;
    if (splitsPair(e))
        ++e;
    return {s, e};
}

void AdvancedTextbox::replacePassword(int s, int e, const QString &typed)
{
    QString decoys;
    for (qsizetype k = 0; k < typed.size(); ++k)
        decoys += QChar(char16_t(32 + rng().bounded(224)));
    QString shown = m_txt->text();
    m_plain.replace(s, e - s, typed);
    shown.replace(s, e - s, decoys);
    if (m_hostText)
        m_decoy += decoys;
    else
        m_decoy = shown;
    m_txt->setText(shown);  // emptied, the change handling clears the password
    m_txt->setCursorPosition(s + int(decoys.size()));
}

void AdvancedTextbox::typePasswordText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString unit(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            unit += text.at(++i);
        if (isControl(unit.at(0)) || (unit.size() == 1 && unit.at(0).isSurrogate()))
            continue;
        if (wholeTextSelected()) {
            m_txt->setText(QString());  // the change handling clears the password
            clearPassword();
        }
        // What is typed replaces the selection, or goes in at the caret.
        const auto [s, e] = editRange(0, 0);
        if (m_limit > 0 && m_plain.size() - (e - s) + unit.size() > m_limit) {
            rejectKey();  // as the edit control tells a key past its limit
            break;
        }
        replacePassword(s, e, unit);
    }
    m_txt->setFocus();
}

void AdvancedTextbox::passwordErase(bool forward)
{
    m_txt->setFocus();
    const auto [s, e] = editRange(forward ? 0 : 1, forward ? 1 : 0);
    if (s == e)
        return;
    if (m_hostText) {
        // Part of a text the host put in cannot be taken away: it goes whole.
        m_txt->setText(QString());
        return;
    }
    replacePassword(s, e, QString());
}

void AdvancedTextbox::rejectKey()
{
    emit m_txt->inputRejected();
}

bool AdvancedTextbox::handleKey(QKeyEvent *e)
{
    if (isPasswordBox())
        return handlePasswordKey(e);

    const int code = typedCode(e);
    if (code == 0 || code == 13 || code == 8)
        return false;  // not a character, Enter or Backspace: the edit control's own handling
    const QChar c{char16_t(code)};
    if (m_numeric) {
        const QString text = m_txt->text();
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            // A sign never reaches the text as typed: it sets the sign in front.
            if (!text.contains(c)) {
                QString t = text;
                if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
                    t[0] = c;
                else
                    t.prepend(c);
                m_txt->setText(t);
            }
            caretToEnd();
            return true;
        }
        if (!(c.isDigit() && code < 128) && !(c == QLatin1Char('.') && !text.contains(c))) {
            rejectKey();
            return true;
        }
    }
    if (m_wholeNumber && !(code >= '0' && code <= '9')) {
        rejectKey();
        return true;
    }
    return false;
}

bool AdvancedTextbox::handlePasswordKey(QKeyEvent *e)
{
    // Every edit here changes the password and the shown text at the same places, as an
    // edit box changes its text: a selection is replaced or taken away, the caret edits
    // where it stands.
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return false;  // the window's default button
    if (e->matches(QKeySequence::Cut)) {
        e->ignore();  // nothing of a password goes to the clipboard
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        passwordErase(key == Qt::Key_Delete);
        return true;
    }
    if (e->matches(QKeySequence::Paste)) {
        typePasswordText(QApplication::clipboard()->text());
        return true;
    }
    if (e->matches(QKeySequence::SelectAll))
        return false;
    const bool navigation = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    if (navigation && !(e->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (typedCode(e) != 0) {
        typePasswordText(e->text());
        return true;
    }
    // Undo, redo, the kill-line keys and the rest would change only the shown text: they go
    // to the window.
    e->ignore();
    return true;
}

// --- modes -------------------------------------------------------------------------------

bool AdvancedTextbox::SetTextboxStyle(qint32 mode)
{
    m_wholeNumber = m_lower = m_upper = m_numeric = m_normal = false;
    QValidator *old = const_cast<QValidator *>(m_txt->validator());
    m_txt->setValidator(nullptr);
    delete old;
    if (mode == ModeUpper || mode == ModeLower)
        m_txt->setValidator(new CaseValidator(mode == ModeUpper, m_txt));
    switch (mode) {
    case ModeNumeric: m_numeric = true; break;
    case ModeLower: m_lower = true; break;
    case ModeUpper: m_upper = true; break;
    case ModeWholeNumber: m_wholeNumber = true; break;
    default: m_normal = true; break;
    }
    m_txt->update();
    m_type = mode;
    return true;
}

void AdvancedTextbox::setTextboxType(qint32 v)
{
    if (v == m_type)
        return;
    switch (v) {
    case ModeNormal: setNormalText(true); break;
    case ModeUpper: setUpperCaseOnly(true); break;
    case ModeLower: setLowerCaseOnly(true); break;
    case ModeWholeNumber: setWholeNumberOnly(true); break;
    case ModeNumeric: setNumericOnly(true); break;
    default: break;
    }
    m_type = v;
}

void AdvancedTextbox::setWholeNumberOnly(bool v)
{
    if (v == m_wholeNumber)
        return;
    m_wholeNumber = v;
    SetTextboxStyle(v ? ModeWholeNumber : ModeNormal);
}

void AdvancedTextbox::setUpperCaseOnly(bool v)
{
    if (v == m_upper)
        return;
    m_upper = v;
    SetTextboxStyle(v ? ModeUpper : ModeNormal);
}

void AdvancedTextbox::setLowerCaseOnly(bool v)
{
    if (v == m_lower)
        return;
    m_lower = v;
    SetTextboxStyle(v ? ModeLower : ModeNormal);
}

void AdvancedTextbox::setNumericOnly(bool v)
{
    if (v == m_numeric)
        return;
    m_numeric = v;
    SetTextboxStyle(v ? ModeNumeric : ModeNormal);
}

void AdvancedTextbox::setNormalText(bool v)
{
    if (v == m_normal)
        return;
    m_normal = v;
    SetTextboxStyle(ModeNormal);
}

void AdvancedTextbox::setPasswordChar(const QString &v)
{
    const QString c = v.left(1);
    if (c == m_passwordChar)
        return;
    m_passwordChar = c;
    if (c.isEmpty()) {
        m_txt->setEchoMode(QLineEdit::Normal);
        m_txt->setStyleSheet(QString());
    } else {
        m_txt->setEchoMode(QLineEdit::Password);
        m_txt->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(int(c.at(0).unicode())));
    }
    // Dropped text would change only what is shown.
    m_txt->setAcceptDrops(c.isEmpty());
}

void AdvancedTextbox::setInnerLimit(int v)
{
    m_limit = std::max(0, v);
    m_txt->setMaxLength(m_limit > 0 ? m_limit : 32767);
}

void AdvancedTextbox::setPasswordMinLength(qint16 v)
{
    if (v == m_minLength)
        return;
    const qint16 old = m_minLength;
    m_minLength = v;
    if (m_maxLength < v) {
        m_maxLength = qint16(m_maxLength - old + v);
        setInnerLimit(m_maxLength);
    }
}

void AdvancedTextbox::setPasswordMaxLength(qint16 v)
{
    if (v == m_maxLength)
        return;
    if (m_minLength > v)
        m_minLength = qint16(m_minLength - m_maxLength + v);
    m_maxLength = v;
    setInnerLimit(v);
}

void AdvancedTextbox::setPasswordExactLength(qint16 v)
{
    if (v == m_exactLength)
        return;
    m_exactLength = v;
    setInnerLimit(v);
}

void AdvancedTextbox::setMaxLength(int v)
{
    if (v == m_limit)
        return;
    if (isPasswordBox())
        setPasswordMaxLength(qint16(std::clamp(v, 0, int(std::numeric_limits<qint16>::max()))));
    else
        setInnerLimit(v);
}

QColor AdvancedTextbox::ForeColor() const
{
    return m_txt->palette().color(QPalette::Text);
}

void AdvancedTextbox::setForeColor(const QColor &c)
{
    QPalette p = m_txt->palette();
    p.setColor(QPalette::Text, c);
    m_txt->setPalette(p);
}

QColor AdvancedTextbox::BackColor() const
{
    return m_txt->palette().color(QPalette::Base);
}

void AdvancedTextbox::setBackColor(const QColor &c)
{
    QPalette p = m_txt->palette();
    p.setColor(QPalette::Base, c);
    m_txt->setPalette(p);
}

// --- numbers -----------------------------------------------------------------------------

std::optional<double> AdvancedTextbox::numberValue(double lo, double hi, bool whole)
{
    bool ok = false;
    double d = m_txt->text().trimmed().toDouble(&ok);
    if (ok && whole)
        d = std::nearbyint(d);
    if (!ok || !std::isfinite(d) || d < lo || d > hi) {
        emit Error(kOverflowCode, kOverflow);
        return std::nullopt;
    }
    return d;
}

qint16 AdvancedTextbox::IntegerValue()
{
    return qint16(numberValue(-32768, 32767, true).value_or(0));
}

qint32 AdvancedTextbox::LongValue()
{
    return qint32(numberValue(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), true).value_or(0));
}

float AdvancedTextbox::SingleValue()
{
    return float(numberValue(-FLT_MAX, FLT_MAX, false).value_or(0));
}

double AdvancedTextbox::DoubleValue()
{
    return numberValue(-DBL_MAX, DBL_MAX, false).value_or(0);
}

// --- password rules and generation ------------------------------------------------------

bool AdvancedTextbox::MeetsPasswordRules() const
{
    const int len = int(m_plain.size());
    if (m_exactLength > 0) {
        if (len != m_exactLength)
            return false;
    } else {
        if (m_minLength > 0 && len < m_minLength)
            return false;
        if (m_maxLength >= 1 && len > m_maxLength)
            return false;
    }
    auto classesOf = [this](int from, int to) {  // 1-based, inclusive
        Marks m;
        for (int i = std::max(from, 1); i <= to && i <= int(m_plain.size()); ++i) {
            const char16_t c = m_plain.at(i - 1).unicode();
            if (c >= 'a' && c <= 'z')
                m.lower = true;
            else if (c >= 'A' && c <= 'Z')
                m.upper = true;
            else if (c >= '0' && c <= '9')
                m.digit = true;
            else
                m.symbol = true;
        }
        return m;
    };
    auto all = [](const Marks &m) { return m.lower && m.upper && m.digit && m.symbol; };
    const Marks first = classesOf(1, roundEven(len / 2.0));
    const Marks second = classesOf(roundEven(len / 2.0 + 1), len);
    const Marks any{first.digit || second.digit, first.symbol || second.symbol, first.upper || second.upper,
                    first.lower || second.lower};
    int score = 0;
    if (all(first) && all(second))
        score = 4;
    else if (all(any))
        score = 3;
    else if (any.lower && any.upper && any.digit)
        score = 2;
    else if (any.lower && any.upper)
        score = 1;
    return m_strength <= score;
}

QString AdvancedTextbox::GeneratePassword(qint32 Length)
{
    if (Length < 0 || Length > 254) {
        emit Error(kOverflowCode, kOverflow);
        return QString();
    }
    if (Length == 0)
        return QString();
    Marks marks;
    QString out(randomLetter(0, marks));
    // First half: positions 2 to Length/2; the second half fills the rest, so that every
    // length gets exactly Length characters.
    for (int pos = 2; pos <= roundEven(Length / 2.0); ++pos)
        out += positionChar(marks);
    marks = Marks{};
    while (out.size() < Length)
        out += positionChar(marks);
    return out;
}
