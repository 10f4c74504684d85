/*
 * Drives AdvancedTextbox with simulated keys, the clipboard and its setters, first as a password
 * box that shows decoys, then as a plain box with typing modes and number readers. Each case gets
 * a fresh box on top of vntest::Env, and a spy on the inner line edit counts the keys that were
 * dropped. The main rule under test is that keyboard edits change the shown decoys and the kept
 * password together, one for one. Outcomes are read from the box's getters, the inner edit's text
 * and caret, and the signals sent.
 */
#include "widgets/AdvancedTextbox.h"
#include "core/PasswordStore.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

class PasswordBoxTest : public vntest::Env {
protected:
    void SetUp() override
    {
        // Comes first so that the application folder and the global state are fresh before the
        // widget is built.
        Env::SetUp();
        box = std::make_unique<AdvancedTextbox>();
        box->setPasswordChar(QStringLiteral("*"));
        connect();
    }
    void connect()
    {
        // The spy is tied to the inner edit of the present box, so this has to run again whenever
        // box is replaced.
        rejected = std::make_unique<QSignalSpy>(box->txt(), &QLineEdit::inputRejected);
    }
    QLineEdit *inner() const { return box->txt(); }
    void type(const QString &text) { QTest::keyClicks(inner(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(inner(), k, m); }

    // Declared before the spy and so destroyed after it; both go with the fixture, once
    // Env::TearDown has run.
    std::unique_ptr<AdvancedTextbox> box;
    std::unique_ptr<QSignalSpy> rejected;  // typed keys the box dropped
};

// Calls Env::SetUp directly and skips the one of PasswordBoxTest, so no password character is set
// and the box stays a plain one, while the helpers are shared.
class TextBoxTest : public PasswordBoxTest {
protected:
    void SetUp() override
    {
        Env::SetUp();
        box = std::make_unique<AdvancedTextbox>();
        connect();
    }
};

// A host's event filter that types one character in place of another.
class KeySwap : public QObject {
public:
    KeySwap(QWidget *target, QChar from, QChar to)
        : m_target(target), m_from(from), m_to(to)
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key releases and keys with another text pass through untouched.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->text() != QString(m_from))
            return false;
        // The key code is 0, so the receiver can go only by the event's text.
        QKeyEvent changed(QEvent::KeyPress, 0, Qt::NoModifier, QString(m_to));
        m_target->removeEventFilter(this);  // the changed key reaches the box, not this filter
        QApplication::sendEvent(watched, &changed);
        m_target->installEventFilter(this);
        // Ends the original key press here; otherwise the box would get both characters.
        return true;
    }

private:
    // Not owned. The target has to outlive this object's use of it; Qt drops the filter by itself
    // when this object is destroyed.
    QWidget *m_target;
    QChar m_from;
    QChar m_to;
};

} // namespace

TEST_F(PasswordBoxTest, TypingKeepsThePasswordAndShowsDecoys)
{
    type(QStringLiteral("abc"));
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("abc"));
    const QString shown = inner()->text();
    ASSERT_EQ(shown.size(), 3);
    for (QChar c : shown)
        EXPECT_TRUE(c.unicode() >= 32 && c.unicode() <= 255);
    // With a password character set and encryption left on, Text gives the decoys, never the
    // password.
    EXPECT_EQ(box->Text(), shown);
    EXPECT_EQ(box->PasswordText(), *LegacyPasswordText(QStringLiteral("abc")));
    // Showing a decoy in place of the typed character must not count as a dropped key.
    EXPECT_EQ(rejected->count(), 0);
    EXPECT_EQ(inner()->cursorPosition(), 3);

    // Only the getters change: with encryption off, both give the password already typed.
    box->setEncryptPassword(false);
    EXPECT_EQ(box->Text(), QStringLiteral("abc"));
    EXPECT_EQ(box->PasswordText(), QStringLiteral("abc"));
}

TEST_F(PasswordBoxTest, FollowsTheFontOfItsWindow)
{
    QWidget window;
    box->setParent(&window);
    QFont f = window.font();
    // A size seven points larger cannot match by accident the font the box had before.
    f.setPointSize(f.pointSize() + 7);
    window.setFont(f);
    EXPECT_EQ(inner()->font().pointSize(), f.pointSize());
    EXPECT_GE(box->sizeHint().height(), QLineEdit(&window).sizeHint().height());
    // The window would delete a child box in its destructor, and the fixture's unique_ptr would
    // then delete it a second time.
    box->setParent(nullptr);
}

TEST_F(PasswordBoxTest, BackspaceAndSelectAll)
{
    // On an empty box the key must leave both texts empty.
    key(Qt::Key_Backspace);
    EXPECT_EQ(box->PlainPassword(), QString());
    EXPECT_EQ(inner()->text(), QString());

    type(QStringLiteral("abc"));
    const QString shown = inner()->text();
    key(Qt::Key_Backspace);
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("ab"));
    // The decoys of the remaining characters stay as they were; they are not drawn anew.
    EXPECT_EQ(inner()->text(), shown.left(2));

    key(Qt::Key_A, Qt::ControlModifier);  // select all, never a character of the password
    EXPECT_EQ(inner()->selectedText().size(), 2);
    type(QStringLiteral("z"));
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("z"));
    EXPECT_EQ(inner()->text().size(), 1);

    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    EXPECT_EQ(box->PlainPassword(), QString());
    EXPECT_EQ(box->Text(), QString());
}

// Every edit works on the selection, or at the caret, as in any edit box, and the shown text
// always stands one decoy for one character of the password.
TEST_F(PasswordBoxTest, EditsWithASelectionOrTheCaretWorkAsInAnEditBox)
{
    struct Step {
        int selStart;  // -1: no selection, the caret at `caret`
        int selLength;
        int caret;
        Qt::Key key;   // Qt::Key_unknown: type `text`
        const char *text;
        const char *password;  // afterwards
        int caretAfter;
    };
    // Each case types its start text and then runs its steps in turn on what the step before left.
    // In "typing over part", selecting 2 characters from index 2 of abcdef takes "cd"; XY replaces
    // them, giving abXYef with the caret at 2 + 2 = 4.
    const struct Case {
        const char *name;
        const char *start;
        std::vector<Step> steps;
    } cases[] = {
        {"select all, backspace, retype", "abc",
         {{0, 3, 0, Qt::Key_Backspace, "", "", 0}, {-1, 0, 0, Qt::Key_unknown, "xyz", "xyz", 3}}},
        {"select all, delete, retype", "abc",
         {{0, 3, 0, Qt::Key_Delete, "", "", 0}, {-1, 0, 0, Qt::Key_unknown, "xy", "xy", 2}}},
        {"backspace on part", "abcdef", {{1, 2, 0, Qt::Key_Backspace, "", "adef", 1}}},
        {"delete on part", "abcdef", {{3, 3, 0, Qt::Key_Delete, "", "abc", 3}}},
        {"typing over part", "abcdef", {{2, 2, 0, Qt::Key_unknown, "XY", "abXYef", 4}}},
        {"backspace at the caret", "abcdef", {{-1, 0, 2, Qt::Key_Backspace, "", "acdef", 1}}},
        {"backspace at the start", "abc", {{-1, 0, 0, Qt::Key_Backspace, "", "abc", 0}}},
        {"delete at the caret", "abcdef", {{-1, 0, 2, Qt::Key_Delete, "", "abdef", 2}}},
        {"delete at the end", "abc", {{-1, 0, 3, Qt::Key_Delete, "", "abc", 3}}},
        {"typing at the caret", "abc", {{-1, 0, 1, Qt::Key_unknown, "Z", "aZbc", 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        box->setText(QString());
        // Typed rather than passed to setText, which would set the password without making decoys
        // for it.
        type(QString::fromUtf8(c.start));
        for (const Step &st : c.steps) {
            // A step with a selection ignores its caret field, as the selection places the caret
            // itself.
            if (st.selStart >= 0)
                inner()->setSelection(st.selStart, st.selLength);
            else
                inner()->setCursorPosition(st.caret);
            if (st.key == Qt::Key_unknown)
                type(QString::fromUtf8(st.text));
            else
                key(st.key);
            EXPECT_EQ(box->PlainPassword(), QString::fromUtf8(st.password));
            // Comparing lengths after each step finds the very edit at which decoys and password
            // part.
            EXPECT_EQ(inner()->text().size(), box->PlainPassword().size());
            EXPECT_EQ(box->Text(), inner()->text());
            EXPECT_EQ(inner()->cursorPosition(), st.caretAfter);
        }
        EXPECT_EQ(box->PasswordText(), *LegacyPasswordText(box->PlainPassword()));
    }

    // A character of two code units goes whole, whatever part of it the caret or the
    // selection names.
    box->setText(QString());
    // In UTF-16 the middle character takes two units, so the password is four units long and gets
    // four decoys.
    QApplication::clipboard()->setText(QString::fromUtf8("a\U0001F600b"));
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(inner()->text().size(), 4);
    inner()->setCursorPosition(2);  // between the two units
    key(Qt::Key_Backspace);
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("ab"));
    // Backspace took both units, 4 - 2 = 2; removing one alone would leave half a character in the
    // password.
    EXPECT_EQ(inner()->text().size(), 2);
}

TEST_F(PasswordBoxTest, SettingTextFollowsTheOldRules)
{
    type(QStringLiteral("abc"));
    box->setText(QString());
    EXPECT_EQ(box->PlainPassword(), QString());
    EXPECT_EQ(box->Text(), QString());

    // Text set from code replaces the password, but no decoys are made for it.
    box->setText(QStringLiteral("xyz"));
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("xyz"));
    EXPECT_EQ(box->Text(), QString());  // the decoys of before: none after the clearing
    // With nothing shown there is no decoy to match, and a single backspace clears all three
    // characters of the password, not just the last.
    key(Qt::Key_Backspace);
    EXPECT_EQ(inner()->text(), QString());
    EXPECT_EQ(box->PlainPassword(), QString());
}

TEST_F(PasswordBoxTest, EditsBesideTypingNeverSplitShownTextAndPassword)
{
    type(QStringLiteral("secret"));
    const QString shown = inner()->text();
    // Cut, undo and the kill-line keys would change only the shown text: they change nothing.
    inner()->setSelection(1, 3);
    key(Qt::Key_X, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    inner()->setCursorPosition(2);
    // The caret stands at 2, so a working kill-line key would cut the shown text down to two
    // decoys.
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("secret"));
    EXPECT_EQ(inner()->text(), shown);
    // Moves the caret to the end and drops the selection, so that the next key acts on the last
    // character.
    inner()->end(false);
    // A plain line edit would delete a whole word here; this box takes one character, secret
    // becoming secre.
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("secre"));
    EXPECT_EQ(inner()->text(), shown.left(5));
    EXPECT_FALSE(inner()->acceptDrops());

    // Pasting types what the clipboard holds, without control characters.
    QApplication::clipboard()->setText(QStringLiteral("\tX\x01Y\nZ"));
    // Of the six characters, the tab, the \x01 and the newline fall away; X, Y and Z follow the
    // five already there, making 8.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("secreXYZ"));
    EXPECT_EQ(inner()->text().size(), 8);
    key(Qt::Key_A, Qt::ControlModifier);
    // Pasting over a selection replaces it, in the password as in the decoys.
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->PlainPassword(), QStringLiteral("XYZ"));
    EXPECT_EQ(inner()->text().size(), 3);
}

TEST_F(PasswordBoxTest, TheLimitHoldsForTypingAndPasting)
{
    // The general limit and the password maximum are one setting here, whichever setter is used.
    box->setMaxLength(64);
    EXPECT_EQ(box->PasswordMaxLength(), 64);
    type(QString(70, QLatin1Char('k')));
    EXPECT_EQ(box->PlainPassword().size(), 64);
    EXPECT_EQ(inner()->text().size(), 64);
    // 70 keys against a limit of 64 leave 70 - 64 = 6 dropped.
    EXPECT_EQ(rejected->count(), 6);  // each key past the limit, as a plain edit control tells it

    box->setText(QString());
    QApplication::clipboard()->setText(QString(100, QLatin1Char('p')));
    key(Qt::Key_V, Qt::ControlModifier);
    // A paste that is too long is cut to the room left, not refused as a whole.
    EXPECT_EQ(box->PlainPassword(), QString(64, QLatin1Char('p')));
    // 64 characters make a 64-character old stored text.
    EXPECT_EQ(box->PasswordText().size(), 64);
}

TEST_F(PasswordBoxTest, PasswordTheOldFormCannotHoldGivesAnEncryptionError)
{
    QStringList failed;
    QObject::connect(box.get(), &AdvancedTextbox::ErrorEncrypting, [&](const QString &s) { failed << s; });
    // QTest::keyClicks passes characters through Latin-1, which has no ż or ł, so the events are
    // made by hand with the text alone.
    for (QChar c : QString::fromUtf8("żółw")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(inner(), &press);
    }
    EXPECT_EQ(box->PasswordText(), QString());
    // The signal carries the password that could not be converted, and it comes once for the one
    // PasswordText call above.
    EXPECT_EQ(failed, QStringList{QString::fromUtf8("żółw")});
    // The failed conversion leaves the typed password in place.
    EXPECT_EQ(box->PlainPassword(), QString::fromUtf8("żółw"));
}

TEST_F(PasswordBoxTest, StrengthAndLengthRules)
{
    struct Case {
        qint32 strength;
        qint16 min, max;
        const char *password;
        bool passes;
    };
    // Zero for min and max sets no bound. Neighbouring rows differ in one point: Aa12 passes
    // strength 2 but fails 3, where Aa1! passes. The last four rows put 3, 4, 6 and 7 characters
    // against a range of 4 to 6, so both ends count as inside.
    const Case cases[] = {
        {3, 0, 0, "Aa1!", true},
        {3, 0, 0, "Aa12", false},
        {2, 0, 0, "Aa12", true},
        {1, 0, 0, "aa12", false},
        {4, 0, 0, "Aa1!Bb2@", true},
        {4, 0, 0, "Aa1!bbbb", false},
        {5, 0, 0, "Aa1!Bb2@", false},
        {1, 4, 6, "Aaa", false},
        {1, 4, 6, "Aaaa", true},
        {1, 4, 6, "Aaaaaa", true},
        {1, 4, 6, "Aaaaaaa", false},
    };
    for (const Case &c : cases) {
        AdvancedTextbox b;
        b.setPasswordChar(QStringLiteral("*"));
        b.setPasswordStrength(c.strength);
        b.setPasswordMinLength(c.min);
        // Set after the minimum, since a change of the minimum can move the maximum.
        b.setPasswordMaxLength(c.max);
        b.setText(QString::fromLatin1(c.password));  // past the input limit, to see the length rule
        // Made after the text is set, so that it counts only what leaving the box sends.
        QSignalSpy invalid(&b, &AdvancedTextbox::InvalidPassword);
        QFocusEvent out(QEvent::FocusOut);
        // The box is never shown and cannot lose a real focus, so the event that triggers the
        // check is sent by hand.
        QApplication::sendEvent(b.txt(), &out);
        EXPECT_EQ(invalid.count(), c.passes ? 0 : 1) << c.password << " strength " << c.strength;
    }

    // Exact length wins over minimum and maximum.
    AdvancedTextbox b;
    b.setPasswordChar(QStringLiteral("*"));
    b.setPasswordStrength(1);
    // With 5 as the exact length, Abcd is too short, Abcde passes, and the f typed after it is
    // dropped.
    b.setPasswordExactLength(5);
    QTest::keyClicks(b.txt(), QStringLiteral("Abcd"));
    EXPECT_FALSE(b.MeetsPasswordRules());
    QTest::keyClicks(b.txt(), QStringLiteral("e"));
    EXPECT_TRUE(b.MeetsPasswordRules());
    QTest::keyClicks(b.txt(), QStringLiteral("f"));
    EXPECT_EQ(b.PlainPassword(), QStringLiteral("Abcde"));  // the exact length is also the limit
}

TEST_F(PasswordBoxTest, MinimumAndMaximumMoveTogether)
{
    box->setPasswordMinLength(4);
    box->setPasswordMaxLength(8);
    // The minimum passes the maximum of 8, which moves up and keeps the distance of 8 - 4 = 4: 10
    // + 4 = 14.
    box->setPasswordMinLength(10);
    EXPECT_EQ(box->PasswordMaxLength(), 14);
    EXPECT_EQ(box->MaxLength(), 14);
    // Now the maximum falls below the minimum of 10, which moves down by the same distance: 6 - 4
    // = 2.
    box->setPasswordMaxLength(6);
    EXPECT_EQ(box->PasswordMinLength(), 2);
    EXPECT_EQ(box->MaxLength(), 6);
}

TEST_F(PasswordBoxTest, GeneratedPasswords)
{
    // True when the piece holds at least one digit, one listed symbol and one ASCII letter.
    auto classes = [](const QString &s) {
        bool digit = false, symbol = false, letter = false;
        for (QChar c : s) {
            digit |= c.isDigit();
            letter |= (c.unicode() < 128 && c.isLetter());
            symbol |= QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[").contains(c);
        }
        return digit && symbol && letter;
    };
    // Repeated many times, so that one lucky result cannot hide a broken rule.
    for (int round = 0; round < 50; ++round) {
        const QString p = box->GeneratePassword(8);
        ASSERT_EQ(p.size(), 8);
        EXPECT_TRUE(p.at(0).isLetter());
        // Each group of four has to hold all three classes by itself, not just the password as a
        // whole.
        EXPECT_TRUE(classes(p.left(4))) << p.toStdString();
        EXPECT_TRUE(classes(p.mid(4))) << p.toStdString();
    }
    for (int len = 1; len <= 254; ++len)
        ASSERT_EQ(box->GeneratePassword(len).size(), len);
    EXPECT_EQ(box->GeneratePassword(0), QString());

    QSignalSpy error(box.get(), &AdvancedTextbox::Error);
    EXPECT_EQ(box->GeneratePassword(300), QString());
    EXPECT_EQ(box->GeneratePassword(-1), QString());
    // 300 and -1 each give an empty string and one error; the first is checked for its number and
    // text.
    ASSERT_EQ(error.count(), 2);
    EXPECT_EQ(error.at(0).at(0).toInt(), 6);
    EXPECT_EQ(error.at(0).at(1).toString(), QStringLiteral("Overflow"));
}

TEST_F(TextBoxTest, NumericOnlyKeys)
{
    box->setNumericOnly(true);
    EXPECT_EQ(box->TextboxType(), AdvancedTextbox::ModeNumeric);
    EXPECT_FALSE(box->NormalText());
    // Which typed keys the box drops: a sign sets the sign in front instead of being typed.
    QList<bool> dropped;
    // Types one key at a time and notes whether the spy's count rose, which gives one entry per
    // key.
    auto typeEach = [&](const QString &keys) {
        for (QChar k : keys) {
            const qsizetype before = rejected->count();
            type(QString(k));
            dropped << (rejected->count() > before);
        }
    };
    // The minus goes in front of the 5, the next 5 follows it, and the plus then takes the place
    // of the minus: +55, with the caret still at the end.
    typeEach(QStringLiteral("5-5+"));
    EXPECT_EQ(box->Text(), QStringLiteral("+55"));
    EXPECT_EQ(inner()->cursorPosition(), 3);
    typeEach(QStringLiteral(".1.x2"));
    EXPECT_EQ(box->Text(), QStringLiteral("+55.12"));
    // Nine keys in typing order: only the second point and the x are dropped, while the signs
    // count as accepted.
    EXPECT_EQ(dropped, (QList<bool>{false, false, false, false, false, false, true, true, false}));
}

TEST_F(TextBoxTest, TypedModes)
{
    box->setTextboxType(AdvancedTextbox::ModeUpper);
    EXPECT_TRUE(box->UpperCaseOnly());
    type(QStringLiteral("abC"));
    EXPECT_EQ(box->Text(), QStringLiteral("ABC"));

    box->setText(QString());
    // The modes exclude each other, so turning this one on turns upper case off.
    box->setLowerCaseOnly(true);
    EXPECT_FALSE(box->UpperCaseOnly());
    type(QStringLiteral("AbC"));
    EXPECT_EQ(box->Text(), QStringLiteral("abc"));

    box->setText(QString());
    box->setWholeNumberOnly(true);
    // Unlike the numeric mode, this one refuses the sign as well as the letter.
    type(QStringLiteral("1a-2"));
    EXPECT_EQ(box->Text(), QStringLiteral("12"));
    box->setWholeNumberOnly(false);
    EXPECT_TRUE(box->NormalText());
    EXPECT_EQ(box->TextboxType(), AdvancedTextbox::ModeNormal);

    box->setTextboxType(16);  // stored, no change of style
    EXPECT_EQ(box->TextboxType(), 16);
    EXPECT_TRUE(box->NormalText());

    // A host may change the typed key (an event filter on the inner box); the changed key
    // still meets the box's rules.
    box->setText(QString());
    KeySwap swap(inner(), QLatin1Char('q'), QLatin1Char('w'));
    type(QStringLiteral("qa"));
    EXPECT_EQ(box->Text(), QStringLiteral("wa"));
    box->setText(QString());
    box->setWholeNumberOnly(true);
    // The first swap is still installed but reacts only to q. The 2 goes in, the 1 arrives as x,
    // and the whole-number rule drops it.
    KeySwap toLetter(inner(), QLatin1Char('1'), QLatin1Char('x'));
    // Earlier keys in this test were dropped too, and the count below is for the next two alone.
    rejected->clear();
    type(QStringLiteral("21"));
    EXPECT_EQ(box->Text(), QStringLiteral("2"));
    EXPECT_EQ(rejected->count(), 1);
}

TEST_F(TextBoxTest, NumberReaders)
{
    QSignalSpy error(box.get(), &AdvancedTextbox::Error);
    struct Case {
        const char *text;
        qint16 integer;
        bool integerFails;
    };
    // The limits of qint16 pass and 32768, one above, fails. Blanks around a number are skipped,
    // 2.5 gives 2, and text that is no number, or empty, reports the same overflow error with a
    // value of 0.
    const Case cases[] = {
        {"4000", 4000, false}, {"-32768", -32768, false}, {"32767", 32767, false}, {" 12 ", 12, false},
        {"2.5", 2, false},     {"32768", 0, true},        {"12a", 0, true},        {"", 0, true},
    };
    for (const Case &c : cases) {
        // Cleared for each row, so the count below belongs to a single read.
        error.clear();
        box->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(box->IntegerValue(), c.integer) << c.text;
        ASSERT_EQ(error.count(), c.integerFails ? 1 : 0) << c.text;
        if (c.integerFails) {
            EXPECT_EQ(error.at(0).at(0).toInt(), 6);
            EXPECT_EQ(error.at(0).at(1).toString(), QStringLiteral("Overflow"));
        }
    }
    error.clear();
    box->setText(QStringLiteral("32768"));
    EXPECT_EQ(box->LongValue(), 32768);
    box->setText(QStringLiteral("2147483648"));
    EXPECT_EQ(box->LongValue(), 0);
    // Too large for a float, whose greatest value is about 3.4e38, but well within a double.
    box->setText(QStringLiteral("1e39"));
    EXPECT_EQ(box->SingleValue(), 0.0f);
    EXPECT_EQ(box->DoubleValue(), 1e39);
    box->setText(QStringLiteral("inf"));
    EXPECT_EQ(box->DoubleValue(), 0.0);
    // One each from 2147483648 as a long, 1e39 as a single and inf as a double; the reads that
    // succeeded add none.
    EXPECT_EQ(error.count(), 3);
}
