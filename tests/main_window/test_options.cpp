/*
 * Checks the options window end to end: each test sets up globals, registry values or a users
 * table, opens the window, works its widgets and then compares the registry, the globals and the
 * questions asked. Opening the window and pressing Save are shared steps, and the state they
 * exchange is G() and the registry, so whatever the window must load has to be set before it is
 * opened. Saving or cancelling closes the window, and a test that goes on opens it again to see
 * what was kept. Message boxes are answered by a scripted answerer, which also records them, so
 * that silence can be checked too.
 */
#include "tests/main_window/AdminTestSupport.h"

#include "core/Database.h"
#include "main_window/frmOptions.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>

using namespace admintest;
using platform::MsgAnswer;

namespace {

class OptionsTest : public AdminEnv {
protected:
    // Returns null when the form found under that name is not a frmOptions, since qobject_cast
    // checks the type. Call it again after Save or Cancel, because both close the window.
    frmOptions *open()
    {
        ShowOptions();
        return qobject_cast<frmOptions *>(form(QStringLiteral("frmOptions")));
    }
    // A catalogue with the Security table holding the given users.
    void makeCatalogue(const QStringList &users)
    {
        // The ASSERT macros below return from this helper only, not from the test that called it.
        // They also require the helper to return void.
        const QString file = path(QStringLiteral("Vondrel.mdb"));
        DbConnection c(file, DbOpenMode::Create);
        ASSERT_TRUE(c.isOpen());
        QSqlQuery q(c.db());
        // LoginID is the primary key, so a name given twice makes its insert fail. Password and
        // Permissions stay NULL, as only the presence of rows matters to these tests.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Security (LoginID TEXT PRIMARY KEY, Password TEXT, Permissions INTEGER)")));
        for (const QString &u : users) {
            q.prepare(QStringLiteral("INSERT INTO Security (LoginID) VALUES (?)"));
            q.addBindValue(u);
            ASSERT_TRUE(q.exec());
        }
        // Set last, so a failed step above leaves the previous catalogue path in place.
        G().CatalogConnectString = file;
    }
    // Sends the event straight to the widget, so the handler has run when this returns and the
    // test does not depend on the window really having the focus. sendEvent() does not take
    // ownership, which is why the event can live on the stack.
    static void focusOut(QWidget *w)
    {
        QFocusEvent e(QEvent::FocusOut);
        QCoreApplication::sendEvent(w, &e);
    }
    static void save(frmOptions *f) { child<QPushButton>(f, "cmdSave")->click(); }
};

// Compared as a whole, line breaks included, by the tests that expect the question.
const QString kNoUsersText = QStringLiteral(
    "No security users exist... Do you want to setup some now?\r\n\r\n(You'll have to re-check this option after you add the users.)");

} // namespace

TEST_F(OptionsTest, ShowsTheSettingsAndSavesThemWithTheirConventions)
{
    // No answer is queued: the answerer is here to record, and the empty list at the end shows
    // that saving asked nothing.
    platform::ScriptedAnswerer answers;
    G().VerifyOnStartup = true;  // stored as -1, the default
    G().CompactRepairStartup = false;
    G().RmbrWndPos = true;
    frmOptions *f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Options"));
    EXPECT_TRUE(child<QCheckBox>(f, "chkVerifyDataAtStartup")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(f, "chkCompactRepairAtShutdown")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(f, "chkRememberWindowPositions")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(f, "chkRequireLogin")->isChecked());  // "Login" never written

    // Unlimited log: the box is disabled and still shows the stored limit.
    EXPECT_TRUE(child<QRadioButton>(f, "optLogFileUnlimited")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(f, "txtLogFileKB")->isEnabled());
    // The 512 is visible although the box is disabled, so a user sees the limit before switching
    // it on.
    EXPECT_EQ(child<QLineEdit>(f, "txtLogFileKB")->text(), QStringLiteral("512"));

    child<QCheckBox>(f, "chkCompactRepairAtShutdown")->setChecked(true);
    child<QCheckBox>(f, "chkVerifyDataAtStartup")->setChecked(false);
    child<QLineEdit>(f, "txtLogFileKB")->setText(QStringLiteral("777"));  // ignored while unlimited
    save(f);

    EXPECT_EQ(regNumber("CompactRepairStartup"), 1);  // the registry gets 1 ...
    EXPECT_TRUE(G().CompactRepairStartup);            // ... the global -1 (true)
    EXPECT_EQ(regNumber("VerifyOnStartup"), 0);
    EXPECT_FALSE(G().VerifyOnStartup);
    EXPECT_EQ(regNumber("RmbrWndPos"), 1);
    EXPECT_EQ(regNumber("LimitLogFile"), 0);
    // Saving without a limit writes 0, so neither the typed 777 nor the earlier 512 survives, in
    // the registry or in the global.
    EXPECT_EQ(regNumber("LimitLogFileKB"), 0);
    EXPECT_EQ(G().LimitLogFileKB, 0);
    // Nothing was stored under this name before; saving with the box clear creates it as 0.
    EXPECT_EQ(regNumber("Login"), 0);
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_FALSE(isOpen("frmOptions"));
}

TEST_F(OptionsTest, CancelStoresNothing)
{
    frmOptions *f = open();
    child<QCheckBox>(f, "chkRememberWindowPositions")->setChecked(true);
    child<QPushButton>(f, "cmdCancel")->click();
    // -999 is what regNumber() yields here for a value that was not written. The global is checked
    // as well, because ticking a box must not reach G() before Save.
    EXPECT_EQ(regNumber("RmbrWndPos"), -999);
    EXPECT_FALSE(G().RmbrWndPos);
    EXPECT_FALSE(isOpen("frmOptions"));
}

TEST_F(OptionsTest, LogLimitIsKeptWithinItsBoundsInKilobytes)
{
    struct Case {
        const char *typed;
        const char *afterFocusOut;  // nullptr: the box keeps the text
        qint32 stored;
    };
    // The limit runs from 50 to 650000, both included. 10 is raised to 50 and 999999 is lowered to
    // 650000, while 1234 passes unchanged. An empty box stays empty when it is left and becomes 50
    // only on saving.
    const Case cases[] = {
        {"10", "50", 50},          {"50", "50", 50},        {"1234", nullptr, 1234},
        {"650000", "650000", 650000}, {"999999", "650000", 650000},
        {"", nullptr, 50},  // an emptied box: the lower bound
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Left before Save: the box shows the bound at once.
        frmOptions *f = open();
        // From the second case on, the limit is already switched on by the previous save, so this
        // call changes nothing and the next check covers a box enabled by loading.
        child<QRadioButton>(f, "optLogFileLimited")->setChecked(true);
        auto *box = child<QLineEdit>(f, "txtLogFileKB");
        EXPECT_TRUE(box->isEnabled());
        box->setText(QString::fromLatin1(c.typed));
        focusOut(box);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.afterFocusOut ? c.afterFocusOut : c.typed));
        save(f);
        // This flag is stored as -1, unlike the compaction, window position and login flags, which
        // are stored as 1.
        EXPECT_EQ(regNumber("LimitLogFile"), -1);
        EXPECT_EQ(regNumber("LimitLogFileKB"), c.stored);
        EXPECT_TRUE(G().LimitLogFile);
        EXPECT_EQ(G().LimitLogFileKB, c.stored);

        // Saved without ever leaving the box: the same bounds hold.
        setRegNumber("LimitLogFileKB", -1);
        // The -1 just put in the registry replaces the number from the first save. Without it, the
        // last check of the round could pass even if this second save wrote nothing.
        f = open();
        EXPECT_TRUE(child<QRadioButton>(f, "optLogFileLimited")->isChecked());
        child<QLineEdit>(f, "txtLogFileKB")->setText(QString::fromLatin1(c.typed));
        save(f);
        EXPECT_EQ(regNumber("LimitLogFileKB"), c.stored);
    }
    // Limited, then the box holding 0 from an unlimited save: still the lower bound.
    G().LimitLogFile = false;
    // Together with the cleared flag this is the state an unlimited save leaves behind.
    G().LimitLogFileKB = 0;
    frmOptions *f = open();
    child<QRadioButton>(f, "optLogFileLimited")->setChecked(true);
    // Switching the limit on does not correct the text. No focus-out is sent either, so it is the
    // save that turns 0 into 50.
    EXPECT_EQ(child<QLineEdit>(f, "txtLogFileKB")->text(), QStringLiteral("0"));
    save(f);
    EXPECT_EQ(regNumber("LimitLogFileKB"), 50);
}

TEST_F(OptionsTest, LogLimitBoxTakesDigitsOnly)
{
    frmOptions *f = open();
    child<QRadioButton>(f, "optLogFileLimited")->setChecked(true);
    auto *box = child<QLineEdit>(f, "txtLogFileKB");
    box->clear();
    // insert() validates the result before accepting it, as typing does, so the digits in front of
    // the letter are lost too.
    box->insert(QStringLiteral("12a"));  // a validator refuses the whole insertion
    EXPECT_EQ(box->text(), QString());
    box->insert(QStringLiteral("1234567"));
    // Passes whether the seven digits are cut to six or refused altogether. Six digits are enough
    // for the upper bound, 650000.
    EXPECT_LE(box->text().size(), 6);
}

TEST_F(OptionsTest, RequireLoginWithoutUsersAsksAndClearsTheBox)
{
    makeCatalogue({});
    // No comes first on purpose: nothing in this loop closes frmSecurity, so after a Yes it could
    // still be open when the No round expects it to be absent.
    for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        platform::ScriptedAnswerer answers;
        answers.push(answer);
        frmOptions *f = open();
        auto *box = child<QCheckBox>(f, "chkRequireLogin");
        EXPECT_TRUE(box->isEnabled());
        box->setChecked(true);
        // Exactly one question: the form clearing the tick again must not ask a second time. It is
        // an ASSERT because the lines below index the first entry.
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].text, kNoUsersText);
        EXPECT_EQ(answers.asked()[0].title, QStringLiteral("Vondrel - No Security Users"));
        EXPECT_EQ(answers.asked()[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_EQ(answers.asked()[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(isOpen("frmSecurity"), answer == MsgAnswer::Yes);
        EXPECT_EQ(regNumber("Login"), -999);  // nothing written before Save
        child<QPushButton>(f, "cmdCancel")->click();
    }
}

TEST_F(OptionsTest, RequireLoginStaysWithUsersAndIsSavedAsOne)
{
    makeCatalogue({QStringLiteral("anna")});
    platform::ScriptedAnswerer answers;
    frmOptions *f = open();
    child<QCheckBox>(f, "chkRequireLogin")->setChecked(true);
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_TRUE(child<QCheckBox>(f, "chkRequireLogin")->isChecked());
    save(f);
    EXPECT_EQ(regNumber("Login"), 1);
    // A stored 1 shows ticked at the next opening.
    f = open();
    EXPECT_TRUE(child<QCheckBox>(f, "chkRequireLogin")->isChecked());
}

TEST_F(OptionsTest, StoredLoginWithoutUsersIsQuestionedWhileLoading)
{
    makeCatalogue({});
    setRegNumber("Login", 1);
    platform::ScriptedAnswerer answers;
    // Must be queued before the window opens, since the question is asked during loading.
    answers.push(MsgAnswer::No);
    frmOptions *f = open();
    EXPECT_EQ(answers.texts(), QStringList{kNoUsersText});
    EXPECT_FALSE(child<QCheckBox>(f, "chkRequireLogin")->isChecked());
}

TEST_F(OptionsTest, UnreadableCatalogueKeepsTheTickAndIsLogged)
{
    // No such file is created, so the user count cannot be read. That differs from an empty table:
    // no question, the tick stays, and the error goes to the log.
    G().CatalogConnectString = path(QStringLiteral("missing.mdb"));
    platform::ScriptedAnswerer answers;
    frmOptions *f = open();
    child<QCheckBox>(f, "chkRequireLogin")->setChecked(true);
    EXPECT_TRUE(child<QCheckBox>(f, "chkRequireLogin")->isChecked());
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_TRUE(readFile(QStringLiteral("Log.dat")).contains("ERROR: frmOptions::chkRequireLogin_Click:"));
}

TEST_F(OptionsTest, OnlyAnAdministratorChangesTheLoginRequirement)
{
    // With no users an administrator would be asked about the requirement; the empty list of
    // questions below shows that others are not, even with a stored 1.
    makeCatalogue({});
    for (qint32 stored : {1, 0}) {
        SCOPED_TRACE(stored);
        setRegNumber("Login", stored);
        G().PermissionLevel = kLevelUpdateDefaults;  // may open the options, is no administrator
        platform::ScriptedAnswerer answers;
        frmOptions *f = open();
        auto *box = child<QCheckBox>(f, "chkRequireLogin");
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->isChecked(), stored != 0);
        // Turns the box to the opposite of what is stored: a stored 1 is unticked, a stored 0 is
        // ticked. Saving must still leave the registry value as it was.
        box->setChecked(stored == 0);  // even a programmatic change is not stored
        save(f);
        EXPECT_EQ(regNumber("Login"), stored);
        EXPECT_TRUE(answers.asked().empty());
    }
}

TEST_F(OptionsTest, PagesAreChosenByIdentityEvenWithoutCaptions)
{
    // The vector keeps its full size, so looking up a caption by index stays valid and gives an
    // empty string.
    G().FormCaptions = QVector<QString>(kFormCaptionCount);  // no language file: every page name empty
    frmOptions *f = open();
    auto *list = child<QListWidget>(f, "lstOptions");
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(f->currentPage(), frmOptions::PageDBMaint);
    // Each step moves to a different row, so each one is a real change of selection. Row 0 comes
    // last to be chosen actively, not just found selected at opening.
    for (int row : {3, 1, 4, 2, 0}) {
        list->setCurrentRow(row);
        EXPECT_EQ(f->currentPage(), row);
        EXPECT_EQ(child<QLabel>(f, "lblCategory")->text(), QStringLiteral("  "));
    }
    // With captions, the heading shows the page name after two blanks.
    child<QPushButton>(f, "cmdCancel")->click();
    LoadLanguage();
    f = open();
    child<QListWidget>(f, "lstOptions")->setCurrentRow(2);
    EXPECT_EQ(child<QLabel>(f, "lblCategory")->text(), QStringLiteral("  Log File"));
    EXPECT_EQ(f->currentPage(), frmOptions::PageLogFile);
}

TEST_F(OptionsTest, EachPageShowsItsHeadingOnce)
{
    LoadLanguage();
    frmOptions *f = open();
    auto *list = child<QListWidget>(f, "lstOptions");
    // The English frame titles repeat the page names ("Fonts" under "Fonts", "Display
    // Options" under "Display"): the heading shows them; the frames keep them for screen readers.
    const struct {
        const char *frame;
        const char *name;
    } pages[] = {{"fraDBMaint", "Database Maintenance"}, {"fraFonts", "Fonts"}, {"fraLogFile", "Log File"},
                 {"fraSecurity", "Security"}, {"fraDisplay", "Display Options"}};
    // The row indexes both the list and the array above, so the array has to follow the order of
    // the list.
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        list->setCurrentRow(row);
        auto *frame = child<QGroupBox>(f, pages[row].frame);
        EXPECT_EQ(frame->title(), QString());
        EXPECT_EQ(frame->accessibleName(), QString::fromLatin1(pages[row].name));
        EXPECT_TRUE(child<QLabel>(f, "lblCategory")->text().contains(list->item(row)->text()));
    }
    // A frame title that says more than the page name stays.
    child<QPushButton>(f, "cmdCancel")->click();
    // Set after the language is loaded and before the window is opened again, so the new form
    // picks it up. The text differs from the page name "Fonts", so it remains as the frame title.
    G().FormCaptions[74] = QStringLiteral("Interface font");
    f = open();
    EXPECT_EQ(child<QGroupBox>(f, "fraFonts")->title(), QStringLiteral("Interface font"));
}

TEST_F(OptionsTest, SaveAppliesTheFontToEveryOpenWindow)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_GE(families.size(), 2);
    // Opened before the options window so that saving has another open window to restyle; its list
    // is checked at the end.
    ShowIssues();
    QWidget *issues = form(QStringLiteral("frmIssues"));
    ASSERT_TRUE(issues);

    frmOptions *f = open();
    auto *names = child<QComboBox>(f, "cboFontName");
    auto *sizes = child<QComboBox>(f, "cboFontSize");
    ASSERT_EQ(sizes->count(), 9);
    EXPECT_EQ(sizes->itemText(0), QStringLiteral("6"));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("10"));
    const QString chosen = families.last();
    // findText() gives -1 for a missing entry, which would empty the box and make the preview
    // check fail.
    names->setCurrentIndex(names->findText(chosen));
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("13")));
    EXPECT_EQ(child<QLabel>(f, "lblFontExample")->font().family(), chosen);  // preview
    EXPECT_EQ(child<QLabel>(f, "lblFontExample")->font().pointSize(), 13);
    save(f);

    EXPECT_EQ(G().FontName, chosen);
    EXPECT_EQ(G().FontSize, 13);
    EXPECT_EQ(GetRegText(QStringLiteral("FontName"), QString(), QString()), chosen);
    EXPECT_EQ(regNumber("FontSize"), 13);
    auto *list = child(issues, "lstKnown");
    EXPECT_EQ(list->font().family(), chosen);
    EXPECT_EQ(list->font().pointSize(), 13);
    EXPECT_EQ(G().FontList.size(), families.size());
}

// The stored default "Arial" is often not installed: every window then uses the desktop's
// default family, and the options window shows it, never an empty box.
TEST_F(OptionsTest, AMissingFontGivesTheDesktopDefaultEverywhere)
{
    // QFontInfo gives the family really used, whereas the application font may carry only a
    // requested name or an alias.
    const QString desktop = QFontInfo(QGuiApplication::font()).family();
    ASSERT_TRUE(QFontDatabase::families().contains(desktop));
    // The second name keeps the fallback tested where "Arial" is installed and its round is
    // skipped.
    for (const char *stored : {"Arial", "No Such Font Family"}) {
        SCOPED_TRACE(stored);
        if (QFontDatabase::hasFamily(QString::fromLatin1(stored)) &&
            QFontDatabase::families().contains(QString::fromLatin1(stored), Qt::CaseInsensitive))
            continue;  // installed here: nothing to fall back from
        G().FontName = QString::fromLatin1(stored);
        G().FontSize = 10;
        frmOptions *f = open();
        auto *names = child<QComboBox>(f, "cboFontName");
        EXPECT_EQ(names->currentText(), desktop);
        EXPECT_EQ(child<QLabel>(f, "lblFontExample")->font().family(), desktop);
        // One family in the whole window, the preview included.
        for (QWidget *w : f->findChildren<QWidget *>())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
                // Unnamed widgets and Qt's inner parts, named "qt_...", are left out. The name is
                // added to the message so that a failure tells which widget differs.
                EXPECT_EQ(w->font().family(), desktop) << w->objectName().toStdString();
            }
        EXPECT_EQ(f->font().family(), desktop);
        // Choosing another installed font stores it.
        const QString other = names->itemText(names->currentIndex() == 0 ? 1 : 0);
        // The entry picked is item 1 when the box stands on item 0, and item 0 otherwise, so it
        // differs from the fallback shown.
        names->setCurrentText(other);
        save(f);
        EXPECT_EQ(GetRegText(QStringLiteral("FontName"), QString(), QString()), other);
        EXPECT_EQ(G().FontName, other);
        // Gives the next name a fresh environment, without the font just saved. The SetUp() that
        // follows is needed after the last round too, because the test framework calls TearDown()
        // once more.
        TearDown();
        SetUp();
    }
}

TEST_F(OptionsTest, AFontOrSizeNotOfferedKeepsTheCurrentChoiceOnSave)
{
    G().FontName = QStringLiteral("No Such Font Family");
    G().FontSize = 20;
    frmOptions *f = open();
    // The box shows the font the windows fall back to; saving does not store that stand-in.
    EXPECT_EQ(child<QComboBox>(f, "cboFontName")->currentText(), UserFontFamily());
    // 20 is not in the list, so no size is selected, unlike the font box, which shows the
    // fallback.
    EXPECT_EQ(child<QComboBox>(f, "cboFontSize")->currentIndex(), -1);
    save(f);
    // The unknown family survives because the user chose nothing else; in the test before, picking
    // another entry did replace it. The size is treated differently and moves from 20 to 14.
    EXPECT_EQ(GetRegText(QStringLiteral("FontName"), QString(), QString()), QStringLiteral("No Such Font Family"));
    EXPECT_EQ(regNumber("FontSize"), 14);  // the nearest size the list offers
    EXPECT_EQ(G().FontSize, 14);
}
