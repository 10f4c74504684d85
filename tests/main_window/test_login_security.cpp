/*
 * Drives the login and user security windows through their own widgets and checks what they leave
 * in the globals, the Security table, the run log and the message boxes. The fixture builds a
 * fresh catalogue and a recorder for message boxes, and a test then adds its users and sets the
 * globals before it opens a window. Two small helpers find a window's controls by object name and
 * act on them as a user would. Results are read back through separate connections, so a check does
 * not rest on what a window holds in memory. Rows must be in the table before the security window
 * opens, since it fills its list when it loads.
 */
#include "widgets/AdvancedTextbox.h"
#include "core/Captions.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/PasswordStore.h"
#include "core/Registry.h"
#include "core/RunLog.h"
#include "main_window/Forms.h"
#include "main_window/frmLogin.h"
#include "main_window/frmSecurity.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "tests/support/TestEnv.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <map>
#include <optional>

namespace {

// Types into a password box as the keyboard does, any character.
void typeInto(AdvancedTextbox *box, const QString &text)
{
    // Each key press carries only its text, with key code 0, so characters without a key of their
    // own, such as those in "żółw", can be sent too. sendEvent delivers at once, so the box has
    // handled all of them on return. Text already in the box stays there, so callers clear it
    // first when they want a fresh password.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box->txt(), &press);
    }
}

// The columns stay QVariants, so a NULL can still be told from empty text or 0, and two rows can
// be compared as stored.
struct Row {
    QVariant password;
    QVariant permissions;
};

// Owns the recorder for message boxes and the database helpers. Windows and helpers share one
// catalogue path through G(), so a test can remove or alter that database and the windows will
// meet the change.
class LoginSecurityTest : public vntest::Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        G().AppFolder = home();
        // Set before the first DbConnection below, which creates the database at this path.
        G().CatalogConnectString = path(QStringLiteral("Vondrel.mdb"));
        LoadLanguage();
        DbConnection c(G().CatalogConnectString, DbOpenMode::Create);
        QSqlQuery q(c.db());
        // NOCASE on the key makes "bob" and "BOB" one row to the database. The windows therefore
        // have to tell letter case apart themselves at login, and have to find the existing row
        // when a user is saved under another case.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Security(LoginID TEXT(50) COLLATE NOCASE PRIMARY KEY, "
                                          "Password TEXT(128) COLLATE NOCASE, Permissions NUMERIC)")));
        // Held by pointer so that TearDown can end it at a chosen moment, after the last window
        // has gone and before the environment is taken down.
        answers = std::make_unique<platform::ScriptedAnswerer>();
    }
    void TearDown() override
    {
        // deleteLater takes effect only from an event loop or an explicit call like this one.
        // Running it first means a window that was closed but not yet deleted is gone before the
        // next line looks for an open one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Some tests end with the security window still open, for instance after a refused save.
        // Cancel closes it without writing its pending changes, and the second flush then deletes
        // it while the recorder and the environment still exist.
        if (QWidget *f = KnownForm(QStringLiteral("frmSecurity")); f && IsFormLoaded(QStringLiteral("frmSecurity")))
            f->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        answers.reset();
        Env::TearDown();
    }

    // A null variant is stored as SQL NULL. The ASSERT leaves only this helper, not the calling
    // test, so a failed insert is reported while the test runs on. An ID that differs from another
    // only in case breaks the primary key and fails here.
    void addUser(const QString &id, const QVariant &password, const QVariant &permissions)
    {
        DbConnection c(G().CatalogConnectString);
        QSqlQuery q(c.db());
        q.prepare(QStringLiteral("INSERT INTO Security (LoginID, Password, Permissions) VALUES (?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(password);
        q.addBindValue(permissions);
        ASSERT_TRUE(q.exec());
    }

    // Every row, read through a connection of its own.
    std::map<QString, Row> table()
    {
        // The map compares names with case, unlike the table. Looking up an unknown name with []
        // adds an empty Row, so check size() or count() where absence matters.
        std::map<QString, Row> rows;
        DbConnection c(G().CatalogConnectString, DbOpenMode::ReadOnly);
        QSqlQuery q(c.db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT LoginID, Password, Permissions FROM Security")));
        while (q.next())
            rows[q.value(0).toString()] = Row{q.value(1), q.value(2)};
        return rows;
    }

    // Log lines without their time stamp.
    QStringList logLines() const
    {
        QStringList out;
        // The stamp ends at the first double space. For "T  ERROR: x" indexOf gives 1, so mid(3)
        // leaves "ERROR: x". A line without a double space would give -1 and lose just its first
        // character.
        for (const QString &line : QString::fromUtf8(readFile(QStringLiteral("Log.dat"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out << line.mid(line.indexOf(QStringLiteral("  ")) + 2);
        return out;
    }

    std::unique_ptr<platform::ScriptedAnswerer> answers;
};

// Looks the controls up once and keeps bare pointers, so the dialog must outlive it. It does not
// show the dialog: click() needs an enabled button, not a visible one, which is why some tests log
// in through a window that was never shown.
struct LoginUi {
    explicit LoginUi(frmLogin &d)
        : dlg(d),
          user(d.findChild<QLineEdit *>(QStringLiteral("txtUserName"))),
          password(d.findChild<AdvancedTextbox *>(QStringLiteral("txtPassword"))),
          ok(d.findChild<QPushButton *>(QStringLiteral("cmdOK"))),
          cancel(d.findChild<QPushButton *>(QStringLiteral("cmdCancel")))
    {
    }
    void attempt(const QString &id, const QString &pw)
    {
        // The box is emptied first because typeInto adds to what it holds; a second attempt would
        // otherwise send both passwords joined. The click has run the whole check when it returns,
        // so callers can look at the result straight away.
        user->setText(id);
        password->setText(QString());
        typeInto(password, pw);
        ok->click();
    }
    frmLogin &dlg;
    QLineEdit *user;
    AdvancedTextbox *password;
    QPushButton *ok;
    QPushButton *cancel;
};

// Creating one opens the window, so permission level, font size and table rows must be set
// beforehand. It does not close the window when it goes out of scope; a test presses Save or
// Cancel, or leaves that to TearDown.
struct SecurityUi {
    SecurityUi()
    {
        ShowSecurity();
        // Pending deletions run before any pointer is taken, so a window closed earlier cannot be
        // deleted later from under this helper.
        flush();
        form = KnownForm(QStringLiteral("frmSecurity"));
        // With no form the control pointers all stay null, and the other methods use them
        // unchecked.
        if (!form)
            return;
        login = form->findChild<QLineEdit *>(QStringLiteral("txtLogin"));
        password = form->findChild<AdvancedTextbox *>(QStringLiteral("txtPassword"));
        level = form->findChild<QComboBox *>(QStringLiteral("cboPermissions"));
        list = form->findChild<QListWidget *>(QStringLiteral("lst"));
        add = form->findChild<QPushButton *>(QStringLiteral("cmdAddUser"));
        edit = form->findChild<QPushButton *>(QStringLiteral("cmdEdit"));
        remove = form->findChild<QPushButton *>(QStringLiteral("cmdRemove"));
        save = form->findChild<QPushButton *>(QStringLiteral("cmdSave"));
        cancel = form->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    void select(const QStringList &ids)
    {
        // Replaces the selection instead of adding to it. Names are compared with case, so the
        // entries "bob" and "BOB" can be picked separately, and an ID that is not listed is passed
        // over.
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            if (ids.contains(list->item(i)->text()))
                list->item(i)->setSelected(true);
    }
    // A null ID or level leaves that control as Edit filled it, and an empty password types
    // nothing. After editUser("bob"), the call (QString(), QString(), "View Only") therefore
    // changes the level alone.
    void addOrUpdate(const QString &id, const QString &pw, const QString &levelText)
    {
        if (!id.isNull())
            login->setText(id);
        typeInto(password, pw);
        // findText gives -1 for a text that is not in the box, which would clear the choice, so
        // the level must be spelled exactly as listed.
        if (!levelText.isNull())
            level->setCurrentIndex(level->findText(levelText));
        // One button does both jobs: it updates while an edit is under way and adds a user
        // otherwise.
        add->click();
    }
    void editUser(const QString &id)
    {
        select({id});
        edit->click();
    }
    static bool loaded() { return IsFormLoaded(QStringLiteral("frmSecurity")); }
    // Runs the deletions that closed windows asked for.
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget *form = nullptr;
    QLineEdit *login = nullptr;
    AdvancedTextbox *password = nullptr;
    QComboBox *level = nullptr;
    QListWidget *list = nullptr;
    QPushButton *add = nullptr, *edit = nullptr, *remove = nullptr, *save = nullptr, *cancel = nullptr;
};

const QString kInvalid = QStringLiteral("Invalid Username or Password.");
// The longer wording covers unknown users, wrong passwords and wrong case alike; the short one
// above appears when no user name was entered.
const QString kInvalidCase = QStringLiteral("Invalid Username or Password. Both are case sensitive.");

} // namespace

// --- login window ------------------------------------------------------------------------

TEST_F(LoginSecurityTest, LoginDecisionTable)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    addUser(QStringLiteral("o'neil"), HashPassword(QStringLiteral("q'uote")), 4);
    addUser(QStringLiteral("admin"), HashPassword(QStringLiteral("root")), kLevelAdmin);
    // A level of 65537 still logs in, but with level 0 and a warning in the log. The NULL level in
    // the next row also gives 0, without a warning.
    addUser(QStringLiteral("hacker"), HashPassword(QStringLiteral("h")), 65537);
    addUser(QStringLiteral("nolevel"), HashPassword(QStringLiteral("n")), QVariant());
    // A NULL password accepts nothing, not even an empty entry, whereas the hash of an empty
    // password in the next row does accept one.
    addUser(QStringLiteral("nopass"), QVariant(QMetaType(QMetaType::QString)), 1);
    addUser(QStringLiteral("blank"), HashPassword(QString()), 1);

    struct Case {
        const char *id;
        const char *password;
        bool loggedIn;
        qint32 level;      // -1: left as it was
        QString message;   // empty: none
        QString logLine;   // empty: none
    };
    // "BOB" and "carol" get the same message, but only the unknown ID is logged. "BOB" matches a
    // row through NOCASE and is then turned down for its case, so it leaves no warning.
    const Case cases[] = {
        {"bob", "secret", true, 3, {}, {}},
        {"bob", "Secret", false, -1, kInvalidCase, {}},
        {"BOB", "secret", false, -1, kInvalidCase, {}},
        {"carol", "x", false, -1, kInvalidCase, QStringLiteral("WARNING: Invalid Login! UserID: 'carol'")},
        {"o'neil", "q'uote", true, 4, {}, {}},
        {"admin", "root", true, kLevelAdmin, {}, {}},
        {"hacker", "h", true, 0, {}, QStringLiteral("WARNING: Hacked Account: 'hacker'")},
        {"nolevel", "n", true, 0, {}, {}},
        {"nopass", "", false, -1, kInvalidCase, {}},
        {"blank", "", true, 1, {}, {}},
        {"blank", "x", false, -1, kInvalidCase, {}},
        {"", "secret", false, -1, kInvalid, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.password);
        G().LoggedIn = false;
        // The globals outlive each dialog. Starting from -1, which no successful case yields,
        // shows whether a failed login touched the level.
        G().PermissionLevel = -1;
        answers->clear();
        // The log keeps growing through the loop, so only lines beyond this count belong to the
        // current case.
        const int logBefore = int(logLines().size());
        frmLogin dlg;
        dlg.show();
        LoginUi ui(dlg);
        ui.attempt(QString::fromUtf8(c.id), QString::fromUtf8(c.password));

        EXPECT_EQ(G().LoggedIn, c.loggedIn);
        EXPECT_EQ(G().PermissionLevel, c.level);
        // A successful login closes the window; a refused one leaves it open for another try.
        EXPECT_EQ(dlg.isVisible(), !c.loggedIn);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(answers->asked().empty());
        } else {
            ASSERT_EQ(answers->asked().size(), 1u);
            EXPECT_EQ(answers->asked()[0].text, c.message);
            EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - Invalid Login"));
            EXPECT_EQ(answers->asked()[0].icon, platform::MsgIcon::Information);
            // After a refusal the user name is selected, so typing replaces it. An empty name has
            // nothing to select, hence the second condition.
            EXPECT_TRUE(ui.user->hasSelectedText() || ui.user->text().isEmpty());
        }
        const QStringList added = logLines().mid(logBefore);
        EXPECT_EQ(added, c.logLine.isEmpty() ? QStringList() : QStringList{c.logLine});
    }
}

TEST_F(LoginSecurityTest, OldStoredTextLogsInOnceAndBecomesAHash)
{
    SaveRegSetting(QStringLiteral("PassPhrase"), QString(), 0, QStringLiteral("phrase"), SettingKind::Text);
    // The result is dereferenced without a check, so this password has to be one the old form can
    // hold.
    addUser(QStringLiteral("old"), *LegacyPasswordText(QStringLiteral("pw")), 4);
    addUser(QStringLiteral("empty"), QStringLiteral(""), 1);

    // Round 0 matches the old text and replaces it with a hash. Round 1 can succeed only through
    // that hash, which shows that the conversion kept the password usable.
    for (int round = 0; round < 2; ++round) {
        G().LoggedIn = false;
        frmLogin dlg;
        LoginUi(dlg).attempt(QStringLiteral("old"), QStringLiteral("pw"));
        EXPECT_TRUE(G().LoggedIn) << round;
        EXPECT_EQ(G().PermissionLevel, 4);
        const QString stored = table()[QStringLiteral("old")].password.toString();
        EXPECT_TRUE(IsPasswordHash(stored));
        EXPECT_EQ(CheckPassword(stored, QStringLiteral("pw")), PasswordMatch::Match);
    }

    // A password the old form cannot hold is a failure, not the empty password.
    G().LoggedIn = false;
    frmLogin dlg;
    // If text that cannot be converted were treated as empty, it would match this user's stored
    // empty text and log in. The stored value must also stay unconverted, so that the next
    // attempt, with an empty password, can match it and turn it into a hash.
    LoginUi(dlg).attempt(QStringLiteral("empty"), QString::fromUtf8("żółw"));
    EXPECT_FALSE(G().LoggedIn);
    EXPECT_EQ(table()[QStringLiteral("empty")].password.toString(), QString());
    LoginUi(dlg).attempt(QStringLiteral("empty"), QString());
    EXPECT_TRUE(G().LoggedIn);
    EXPECT_TRUE(IsPasswordHash(table()[QStringLiteral("empty")].password.toString()));
}

// A password corrected as in any edit box (select all, Backspace, type again) is the one
// checked; the check shows the busy pointer with the window shut to input, and ends both.
TEST_F(LoginSecurityTest, ACorrectedPasswordIsCheckedUnderTheBusyPointer)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    // The starting values are the opposite of what is expected, so a callback that never ran fails
    // the checks instead of passing them by default.
    struct Seen {
        bool ran = false;
        bool busy = false;
        bool enabled = true;
    };
    Seen during;
    G().LoggedIn = false;
    frmLogin dlg;
    dlg.show();
    LoginUi ui(dlg);
    // Posted before the click: it runs only if the window waits for the check in an event
    // loop, and then while the check is under way.
    const auto watch = [&] {
        during = Seen{};
        // The queued call waits for an event loop to pick it up. Using the dialog as context ties
        // the call to its lifetime, and the captured locals must still exist when it runs.
        QMetaObject::invokeMethod(&dlg, [&] {
            during.ran = true;
            const QCursor *c = QGuiApplication::overrideCursor();
            during.busy = c && c->shape() == Qt::WaitCursor;
            during.enabled = dlg.isEnabled();
        }, Qt::QueuedConnection);
    };

    ui.user->setText(QStringLiteral("bob"));
    typeInto(ui.password, QStringLiteral("wrong"));
    watch();
    ui.ok->click();
    EXPECT_FALSE(G().LoggedIn);
    EXPECT_EQ(answers->texts(), QStringList{kInvalidCase});
    EXPECT_TRUE(during.ran);
    EXPECT_TRUE(during.busy);
    EXPECT_FALSE(during.enabled);
    // A null override cursor means that every busy pointer pushed during the check was popped
    // again, on the failure path too.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dlg.isEnabled());

    // Select all and Backspace must empty the password the box holds, not just the characters it
    // shows. Otherwise the next check would be made against "wrongsecret".
    QTest::keyClick(ui.password->txt(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(ui.password->txt(), Qt::Key_Backspace);
    typeInto(ui.password, QStringLiteral("secret"));
    watch();
    ui.ok->click();
    EXPECT_TRUE(G().LoggedIn);
    EXPECT_EQ(G().PermissionLevel, 3);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(during.ran);
    EXPECT_TRUE(during.busy);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(LoginSecurityTest, LoadSetsStatusCaptionsAndLimitsAndEnterLogsIn)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    // A different status beforehand makes the change to peLoggingIn on load visible.
    G().ProgramStatus = peReady;
    frmLogin dlg;
    dlg.show();
    LoginUi ui(dlg);
    EXPECT_EQ(G().ProgramStatus, peLoggingIn);
    EXPECT_EQ(dlg.windowTitle(), FormCaption(9));
    EXPECT_FALSE(dlg.windowTitle().isEmpty());
    EXPECT_EQ(ui.ok->text(), ButtonCaption(0));
    EXPECT_EQ(ui.user->maxLength(), 50);
    EXPECT_EQ(ui.password->MaxLength(), 64);
    // Of 70 typed characters the box keeps 64, and the limit is checked on the password itself,
    // not on what is displayed.
    QTest::keyClicks(ui.password->txt(), QString(70, QLatin1Char('p')));
    EXPECT_EQ(ui.password->PlainPassword().size(), 64);

    ui.user->setText(QStringLiteral("bob"));
    // The box is full at this point, so without clearing it no further character would be
    // accepted.
    ui.password->setText(QString());
    QTest::keyClicks(ui.password->txt(), QStringLiteral("secret"));
    QTest::keyClick(ui.password->txt(), Qt::Key_Return);
    EXPECT_TRUE(G().LoggedIn);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(LoginSecurityTest, CancelAndDatabaseFailures)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    {
        // Both globals start as if someone were logged in. Cancel has to clear LoggedIn yet leave
        // the level at 4, even after a failed attempt.
        G().PermissionLevel = 4;
        G().LoggedIn = true;
        frmLogin dlg;
        dlg.show();
        LoginUi ui(dlg);
        ui.attempt(QStringLiteral("bob"), QStringLiteral("nope"));
        ui.cancel->click();
        EXPECT_FALSE(G().LoggedIn);
        EXPECT_EQ(G().PermissionLevel, 4);
        EXPECT_FALSE(dlg.isVisible());
    }
    // Without the catalogue: logged, no login, the window stays for another attempt.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Vondrel.mdb"))));
    // Drops the message recorded for the wrong password above.
    answers->clear();
    frmLogin dlg;
    dlg.show();
    LoginUi ui(dlg);
    // The length limit holds even though loading ran into the database failure.
    EXPECT_EQ(ui.password->MaxLength(), 64);
    ui.attempt(QStringLiteral("bob"), QStringLiteral("secret"));
    EXPECT_FALSE(G().LoggedIn);
    EXPECT_TRUE(dlg.isVisible());
    const QStringList log = logLines();
    // One line comes from loading and one from the OK click. The wrong password in the block above
    // added none, so the positions in the list are fixed.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("ERROR: frmLogin::Form_Load:"))) << log[0].toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("ERROR: frmLogin::cmdOK_Click:"))) << log[1].toStdString();
}

TEST_F(LoginSecurityTest, ShowLoginModalRunsTheWindowThroughTheDialogSeam)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    // Each pushed function stands in for the user in the next modal dialog, in order. Two are
    // pushed for three calls, so the last dialog has no script and ends without a login.
    platform::ScriptedDialogs dialogs;
    // A failed attempt, then the right password: the window stays open between them.
    dialogs.push([](QDialog &d) {
        LoginUi ui(static_cast<frmLogin &>(d));
        ui.attempt(QStringLiteral("bob"), QStringLiteral("wrong"));
        EXPECT_TRUE(d.isVisible());
        ui.attempt(QStringLiteral("bob"), QStringLiteral("secret"));
        // The script returns Rejected although the login worked, and ShowLoginModal still reports
        // true: the outcome comes from what happened in the window, not from this code.
        return int(QDialog::Rejected);
    });
    G().LoggedIn = false;
    EXPECT_TRUE(ShowLoginModal());
    EXPECT_TRUE(G().LoggedIn);
    EXPECT_EQ(G().PermissionLevel, 3);
    EXPECT_EQ(answers->texts(), QStringList{kInvalidCase});

    // Asked for by a busy start-up: the normal pointer while the user types, busy again after.
    Working(true);
    // Starts as true so that the later check for false proves that the script ran and saw no
    // override cursor.
    bool busyWhileShown = true;
    dialogs.push([&](QDialog &) {
        busyWhileShown = QGuiApplication::overrideCursor() != nullptr;
        return int(QDialog::Rejected);
    });
    G().LoggedIn = false;
    EXPECT_FALSE(ShowLoginModal());
    EXPECT_FALSE(busyWhileShown);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The login window sets its own status on load, so finding peWorking here shows that the
    // earlier status was put back along with the pointer.
    EXPECT_EQ(G().ProgramStatus, peWorking);
    // Takes back the busy pointer, which is application-wide and would otherwise carry over into
    // later checks.
    Working(false);
    // With the flag already true, a false result shows that ShowLoginModal reports this window's
    // login and not the global.
    G().LoggedIn = true;

    // Closed by its title bar: no login, LoggedIn as it was.
    G().PermissionLevel = 1;
    EXPECT_FALSE(ShowLoginModal());
    EXPECT_TRUE(G().LoggedIn);
    EXPECT_EQ(G().PermissionLevel, 1);
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[0].name, QStringLiteral("frmLogin"));
    EXPECT_EQ(dialogs.asked()[0].title, FormCaption(9));
}

// Every control a user types in or chooses from has a name a screen reader reads, and a
// large user font grows the window instead of cutting its controls.
TEST_F(LoginSecurityTest, WindowsAreNamedForScreenReadersAndFitTheirControls)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    G().PermissionLevel = kLevelAdmin;
    // An ASSERT inside the lambda ends only that call, so the remaining windows are still checked.
    auto check = [](QWidget *w) {
        SCOPED_TRACE(w->objectName().toStdString());
        int inputs = 0;
        for (QWidget *c : w->findChildren<QWidget *>()) {
            if (!qobject_cast<QLineEdit *>(c) && !qobject_cast<QComboBox *>(c) && !qobject_cast<QListWidget *>(c))
                continue;
            ++inputs;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
            ASSERT_TRUE(a);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << c->objectName().toStdString();
        }
        // Guards against a check that passes because it found no input control at all.
        EXPECT_GT(inputs, 0);
        for (QWidget *c : w->findChildren<QWidget *>()) {
            // Only direct children are measured, because geometry() is relative to the parent.
            // That is why the frame holding the user list is passed in separately below.
            // isVisibleTo leaves out controls that are hidden on purpose.
            if (!c->isVisibleTo(w) || c->parentWidget() != w)
                continue;
            EXPECT_TRUE(w->rect().contains(c->geometry())) << c->objectName().toStdString();
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
        }
    };
    for (int size : {8, 20}) {
        SCOPED_TRACE(size);
        // Set before the windows are built, so that they lay themselves out with this font.
        G().FontSize = size;
        frmLogin login;
        login.show();
        check(&login);
        SecurityUi ui;
        ASSERT_TRUE(ui.form);
        check(ui.form);
        check(ui.form->findChild<QWidget *>(QStringLiteral("fraSecurityList")));
        ui.cancel->click();
        // The closed window must really be deleted before the next round, so that the size 20 pass
        // measures a newly built one.
        SecurityUi::flush();
    }
}

// --- security window ---------------------------------------------------------------------

TEST_F(LoginSecurityTest, SecurityWindowNeedsTheRightLevel)
{
    G().PermissionLevel = kLevelUpdateDefaults;
    // Called directly because the window is expected not to open; kLevelUpdateDefaults is not
    // enough for it, while 32768 below is.
    ShowSecurity();
    EXPECT_FALSE(SecurityUi::loaded());
    G().PermissionLevel = 32768;
    SecurityUi ui;
    EXPECT_TRUE(SecurityUi::loaded());
    EXPECT_EQ(ui.form->windowTitle(), FormCaption(13));
}

TEST_F(LoginSecurityTest, LoadAndButtonStates)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    addUser(QStringLiteral("alice"), HashPassword(QStringLiteral("a")), kLevelAdmin);
    G().PermissionLevel = kLevelAdmin;
    SecurityUi ui;
    // The list follows the order in which the rows were added, not the alphabet.
    EXPECT_EQ(ui.items(), (QStringList{QStringLiteral("bob"), QStringLiteral("alice")}));
    QStringList levels;
    for (int i = 0; i < ui.level->count(); ++i)
        levels << ui.level->itemText(i);
    EXPECT_EQ(levels, (QStringList{QStringLiteral("Admin"), QStringLiteral("No Access"), QStringLiteral("View Only"),
                                   QStringLiteral("View/Add Movies"), QStringLiteral("View/Add/Update Defaults")}));
    EXPECT_EQ(ui.level->currentText(), QStringLiteral("Admin"));
    EXPECT_EQ(ui.login->maxLength(), 50);
    EXPECT_EQ(ui.password->MaxLength(), 64);

    EXPECT_FALSE(ui.add->isEnabled());
    EXPECT_FALSE(ui.edit->isEnabled());
    EXPECT_FALSE(ui.remove->isEnabled());
    // Spaces alone do not count as a login ID, so Add stays disabled.
    ui.login->setText(QStringLiteral("   "));
    EXPECT_FALSE(ui.add->isEnabled());
    ui.select({QStringLiteral("bob")});
    EXPECT_TRUE(ui.edit->isEnabled());
    EXPECT_TRUE(ui.remove->isEnabled());

    // Edit shows the login and level, never the stored password.
    ui.edit->click();
    EXPECT_EQ(ui.login->text(), QStringLiteral("bob"));
    EXPECT_EQ(ui.password->Text(), QString());
    EXPECT_EQ(ui.password->PlainPassword(), QString());
    EXPECT_EQ(ui.level->currentText(), QStringLiteral("View/Add Movies"));
    EXPECT_TRUE(ui.add->isEnabled());
    EXPECT_TRUE(ui.add->isDefault());
    EXPECT_EQ(ui.add->text(), QStringLiteral("&Update"));
    // Emptying the login ends the edit: the button goes back from Update to Add and is disabled
    // again.
    ui.login->clear();
    EXPECT_FALSE(ui.add->isEnabled());
    EXPECT_EQ(ui.add->text(), QStringLiteral("&Add User"));
}

TEST_F(LoginSecurityTest, AddEditRemoveSaveReadBack)
{
    // Kept so that the stored text can be compared exactly later. An update without a password
    // must leave this very hash in place, not create another one.
    const QString bobHash = HashPassword(QStringLiteral("secret"));
    addUser(QStringLiteral("bob"), bobHash, 3);
    addUser(QStringLiteral("carol"), HashPassword(QStringLiteral("c")), 4);
    addUser(QStringLiteral("odd"), HashPassword(QStringLiteral("o")), 2);
    addUser(QStringLiteral("root"), HashPassword(QStringLiteral("r")), kLevelAdmin);
    G().PermissionLevel = kLevelAdmin;
    {
        SecurityUi ui;
        ui.addOrUpdate(QStringLiteral("dave"), QStringLiteral("pw1"), QStringLiteral("View Only"));
        // Adding a user resets the controls, with the level back at index 0, which is Admin. The
        // next entry thus starts from a clean form.
        EXPECT_EQ(ui.login->text(), QString());
        EXPECT_EQ(ui.password->Text(), QString());
        EXPECT_EQ(ui.level->currentIndex(), 0);
        ui.addOrUpdate(QStringLiteral("o'hara"), QString(), QStringLiteral("Admin"));
        // Update without a password keeps it; with one replaces it.
        ui.editUser(QStringLiteral("bob"));
        ui.addOrUpdate(QString(), QString(), QStringLiteral("View Only"));
        ui.editUser(QStringLiteral("carol"));
        // The null level keeps the one that Edit loaded, so carol ends with a new password and her
        // old level 4.
        ui.addOrUpdate(QString(), QStringLiteral("new"), QString());
        // A level the box has no text for stays as it is.
        ui.editUser(QStringLiteral("odd"));
        EXPECT_EQ(ui.level->currentIndex(), -1);
        // Clicked directly so that the level box stays at -1. The stored 2 must survive the update
        // instead of turning into one of the listed levels.
        ui.add->click();
        ui.select({QStringLiteral("root")});
        ui.remove->click();
        EXPECT_EQ(ui.items(), (QStringList{QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("odd"),
                                           QStringLiteral("dave"), QStringLiteral("o'hara")}));
        EXPECT_EQ(table().size(), 4u);  // nothing written before Save
        ui.save->click();
        EXPECT_FALSE(SecurityUi::loaded());
    }
    auto rows = table();
    // Four rows, less root, plus dave and o'hara, make five.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.count(QStringLiteral("root")), 0u);
    EXPECT_EQ(rows[QStringLiteral("bob")].password.toString(), bobHash);
    EXPECT_EQ(rows[QStringLiteral("bob")].permissions.toInt(), 1);
    EXPECT_EQ(CheckPassword(rows[QStringLiteral("carol")].password.toString(), QStringLiteral("new")), PasswordMatch::Match);
    EXPECT_EQ(rows[QStringLiteral("carol")].permissions.toInt(), 4);
    EXPECT_EQ(rows[QStringLiteral("odd")].permissions.toInt(), 2);
    EXPECT_EQ(CheckPassword(rows[QStringLiteral("dave")].password.toString(), QStringLiteral("pw1")), PasswordMatch::Match);
    EXPECT_EQ(rows[QStringLiteral("dave")].permissions.toInt(), 1);
    // A new user saved without a password gets the hash of an empty one, not NULL, and so can log
    // in with an empty entry.
    EXPECT_EQ(CheckPassword(rows[QStringLiteral("o'hara")].password.toString(), QString()), PasswordMatch::Match);
    EXPECT_EQ(rows[QStringLiteral("o'hara")].permissions.toInt(), kLevelAdmin);

    // The login ID with a quote is updated and deleted like any other.
    {
        SecurityUi ui;
        ui.editUser(QStringLiteral("o'hara"));
        ui.addOrUpdate(QString(), QStringLiteral("x"), QStringLiteral("View Only"));
        ui.save->click();
    }
    EXPECT_EQ(CheckPassword(table()[QStringLiteral("o'hara")].password.toString(), QStringLiteral("x")), PasswordMatch::Match);
    {
        SecurityUi ui;
        ui.select({QStringLiteral("o'hara")});
        ui.remove->click();
        ui.save->click();
    }
    EXPECT_EQ(table().count(QStringLiteral("o'hara")), 0u);
}

// The security window stores the password as the box ends up holding it after corrections.
TEST_F(LoginSecurityTest, APasswordCorrectedInTheBoxIsStoredAsRetyped)
{
    addUser(QStringLiteral("root"), HashPassword(QStringLiteral("r")), kLevelAdmin);
    G().PermissionLevel = kLevelAdmin;
    {
        SecurityUi ui;
        ui.login->setText(QStringLiteral("dave"));
        typeInto(ui.password, QStringLiteral("abc"));
        QTest::keyClick(ui.password->txt(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui.password->txt(), Qt::Key_Backspace);
        // The null ID keeps "dave" from above, and "xyz" goes into the box just emptied by
        // Backspace.
        ui.addOrUpdate(QString(), QStringLiteral("xyz"), QStringLiteral("View Only"));
        ui.save->click();
    }
    const QString stored = table()[QStringLiteral("dave")].password.toString();
    EXPECT_EQ(CheckPassword(stored, QStringLiteral("xyz")), PasswordMatch::Match);
    // "abxyz" is what would be stored if Backspace had dropped only the last character of "abc"
    // before "xyz" was typed.
    EXPECT_EQ(CheckPassword(stored, QStringLiteral("abxyz")), PasswordMatch::NoMatch);
}

TEST_F(LoginSecurityTest, CaseVariantsAndRevivedUsers)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    addUser(QStringLiteral("eve"), HashPassword(QStringLiteral("e")), 4);
    G().PermissionLevel = kLevelAdmin;
    {
        SecurityUi ui;
        // Another case makes a second entry; Save finds the row and updates it.
        ui.addOrUpdate(QStringLiteral("BOB"), QStringLiteral("x"), QStringLiteral("View Only"));
        EXPECT_EQ(ui.items().size(), 3);
        // Removed and added again: revived, not listed again, with an empty password.
        ui.select({QStringLiteral("eve")});
        ui.remove->click();
        ui.addOrUpdate(QStringLiteral("eve"), QString(), QStringLiteral("Admin"));
        // Eve is not shown here although she will be saved; the entry for her row was kept when
        // she was removed, and adding her again uses it.
        EXPECT_EQ(ui.items(), (QStringList{QStringLiteral("bob"), QStringLiteral("BOB")}));
        ui.save->click();
    }
    auto rows = table();
    ASSERT_EQ(rows.size(), 2u);
    // The password and level entered for "BOB" land in the existing row, which keeps its spelling
    // "bob". The table therefore still has two rows.
    EXPECT_EQ(CheckPassword(rows[QStringLiteral("bob")].password.toString(), QStringLiteral("x")), PasswordMatch::Match);
    EXPECT_EQ(rows[QStringLiteral("bob")].permissions.toInt(), 1);
    // Adding her again without a password does not bring back the old one, unlike an update, which
    // keeps it.
    EXPECT_EQ(CheckPassword(rows[QStringLiteral("eve")].password.toString(), QString()), PasswordMatch::Match);
    EXPECT_EQ(rows[QStringLiteral("eve")].permissions.toInt(), kLevelAdmin);
}

TEST_F(LoginSecurityTest, CancelWritesNothingAndReopeningReloads)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("secret")), 3);
    G().PermissionLevel = kLevelAdmin;
    const auto before = table();
    {
        SecurityUi ui;
        ui.addOrUpdate(QStringLiteral("zed"), QStringLiteral("z"), QStringLiteral("Admin"));
        ui.select({QStringLiteral("bob")});
        ui.remove->click();
        ui.cancel->click();
        EXPECT_FALSE(SecurityUi::loaded());
    }
    const auto after = table();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.begin()->second.password, before.begin()->second.password);
    SecurityUi again;
    // The new window reads the table again, so neither the unsaved "zed" nor the removal of bob
    // shows up.
    EXPECT_EQ(again.items(), QStringList{QStringLiteral("bob")});
}

TEST_F(LoginSecurityTest, RemovingEveryUserEndsTheRequiredLogin)
{
    addUser(QStringLiteral("root"), HashPassword(QStringLiteral("r")), kLevelAdmin);
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("b")), 1);
    SaveRegSetting(QStringLiteral("Login"), QString(), 1, QString(), SettingKind::Number);
    G().PermissionLevel = kLevelAdmin;
    SecurityUi ui;
    ui.select({QStringLiteral("root"), QStringLiteral("bob")});
    ui.remove->click();
    EXPECT_TRUE(ui.items().isEmpty());
    ui.save->click();
    EXPECT_TRUE(table().empty());
    // The fallback -666 would come back if the setting did not exist, so 0 means that Save wrote
    // it.
    EXPECT_EQ(GetRegNumber(QStringLiteral("Login"), QString(), -666), 0);
    // With no users left the login requirement is switched off, so there is no refusal even though
    // the last admin has gone.
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(LoginSecurityTest, LoginNeverLosesItsLastAdmin)
{
    addUser(QStringLiteral("root"), HashPassword(QStringLiteral("r")), kLevelAdmin);
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("b")), 1);
    SaveRegSetting(QStringLiteral("Login"), QString(), 1, QString(), SettingKind::Number);
    G().PermissionLevel = kLevelAdmin;
    const auto before = table();

    SecurityUi ui;
    ui.editUser(QStringLiteral("root"));
    // Bob is only level 1, so lowering root would leave a required login with users but no admin.
    // Save refuses this with one message and keeps the window open.
    ui.addOrUpdate(QString(), QString(), QStringLiteral("View Only"));
    ui.save->click();
    ASSERT_EQ(answers->asked().size(), 1u);
    EXPECT_EQ(answers->asked()[0].title, QStringLiteral("Vondrel - User Security"));
    EXPECT_TRUE(SecurityUi::loaded());
    EXPECT_EQ(table()[QStringLiteral("root")].permissions.toInt(), kLevelAdmin);

    // Without a required login the same change is saved.
    SaveRegSetting(QStringLiteral("Login"), QString(), 0, QString(), SettingKind::Number);
    // Nothing is entered again: the change refused above is still pending in the open window and
    // goes through now.
    ui.save->click();
    EXPECT_FALSE(SecurityUi::loaded());
    EXPECT_EQ(table()[QStringLiteral("root")].permissions.toInt(), 1);
}

TEST_F(LoginSecurityTest, AFailedSaveLeavesTheTableAsItWas)
{
    addUser(QStringLiteral("bob"), HashPassword(QStringLiteral("b")), 1);
    {
        DbConnection c(G().CatalogConnectString);
        QSqlQuery q(c.db());
        // The trigger lets a single insert fail in the middle of a save. ABORT undoes only its own
        // statement, so it would not by itself bring back a user deleted earlier in the same save.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Security WHEN NEW.LoginID = 'bad' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    G().PermissionLevel = kLevelAdmin;
    SecurityUi ui;
    ui.select({QStringLiteral("bob")});
    ui.remove->click();
    ui.addOrUpdate(QStringLiteral("bad"), QStringLiteral("x"), QStringLiteral("Admin"));
    ui.save->click();
    EXPECT_TRUE(SecurityUi::loaded());
    // The removal of bob and the failing insert belong to one Save, so bob must still be there:
    // either all changes are written or none.
    EXPECT_EQ(table().count(QStringLiteral("bob")), 1u);
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("ERROR: frmSecurity::cmdSave_Click:"))) << log[0].toStdString();
}
