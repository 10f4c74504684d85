/*
 * Runs a main window in a test with its outside contacts replaced by scripted ones. SetUp copies a
 * prepared catalogue into the case's folder, points the globals at it and installs answerers for
 * the file chooser, the login window and the message boxes. The window itself exists once a test
 * calls openMain, so helpers such as act, which use win unchecked, must come after that call. A
 * test sets the result fields before it triggers something and reads the counters afterwards.
 * TearDown takes the window down first and the scripted message boxes after it.
 */
#pragma once
// A real main window over a small catalogue in the case's own application folder, with
// scripted message boxes and a scripted login window.
#include "catalog_builder/CFormat.h"
#include "core/Captions.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/MainWindowLink.h"
#include "main_window/Forms.h"
#include "main_window/MDIMain.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"
#include "tests/support/BuiltCatalogue.h"
#include "tests/support/SqlExec.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace vntest {

// The installed callbacks capture this, so each has to be withdrawn or destroyed before the
// fixture object goes.
class MainWindowTest : public Env {
protected:
    void SetUp() override
    {
        Env::SetUp();
        // Googletest builds a new fixture object for each test, so these resets repeat the member
        // initialisers; a default changed here must be changed there too.
        loginCalls = siteCalls = compactCalls = chooserCalls = 0;
        helpTopics.clear();
        loginSucceeds = true;
        loginLevel = kLevelAddMovies;
        compactResult = true;
        chosenFile.clear();
        // chosenFile is read when the chooser is asked, so a test may change it between two
        // requests.
        platform::FileChooser::setAnswerer([this](const platform::FileRequest &) {
            ++chooserCalls;
            return chosenFile;
        });
        G().AppFolder = home();
        G().CatalogConnectString = path(QStringLiteral("Vondrel.mdb"));
        G().StartTime = QDateTime::currentDateTime().addSecs(-60);
        createCatalogue();
        // A failed login leaves level 0 whatever loginLevel says, so the two globals agree with
        // each other.
        SetLoginWindow([this] {
            ++loginCalls;
            G().LoggedIn = loginSucceeds;
            G().PermissionLevel = loginSucceeds ? loginLevel : 0;
            return loginSucceeds;
        });
        answers = std::make_unique<platform::ScriptedAnswerer>();
    }

    void TearDown() override
    {
        platform::FileChooser::setAnswerer({});
        if (win) {
            // The provider is withdrawn and the window forgotten while win still exists, so no
            // later lookup can return a destroyed window.
            win->setQuitAfterShutDown(false);
            SetMainWindowProvider({});
            ForgetMainWindow();
            win.reset();
        }
        // Reset after the window, so that a message box raised while it is destroyed still finds
        // its script. Left to the destructor, the order would be the reverse, as answers is
        // declared after win.
        answers.reset();
        SetLoginWindow({});
        Env::TearDown();
    }

    // A catalogue as the builder makes it (a copy of the one made for the whole test program).
    void createCatalogue()
    {
        CopyBuiltCatalogue(home());
        ASSERT_TRUE(QFileInfo::exists(path(QStringLiteral("Vondrel.mdb"))));
    }

    // ASSERT needs a function returning void, and a failure leaves this helper alone; the calling
    // test runs on with the failure recorded.
    static void sql(DbConnection &c, const QString &statement)
    {
        QSqlQuery q(c.db());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    }

    void exec(const QString &statement)
    {
        const QString error = vntest::Exec(G().CatalogConnectString, statement);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Gives the first column of each row. A failed query yields one entry starting with "error: ",
    // so a comparison shows the engine's message instead of an empty list.
    QStringList column(const QString &select)
    {
        QStringList out;
        DbConnection c(G().CatalogConnectString, DbOpenMode::ReadOnly, QStringLiteral("fixture"));
        QSqlQuery q(c.db());
        if (!q.exec(select))
            return {QStringLiteral("error: ") + q.lastError().text()};
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    void addUser() { exec(QStringLiteral("INSERT INTO Security VALUES ('ann', 'x', 3)")); }

    void loadEnglishCaptions()
    {
        LoadLanguageFile(QStringLiteral("menus"), G().MenuCaptions);
        LoadLanguageFile(QStringLiteral("forms"), G().FormCaptions);
        LoadLanguageFile(QStringLiteral("buttons"), G().ButtonCaptions);
    }

    // Creates and loads the main window (captions as they are in the tables now).
    MDIMain *openMain()
    {
        win = std::make_unique<MDIMain>();
        // The callbacks are set before Form_Load so that anything the loading triggers already
        // reaches the counters.
        win->openMovieSite = [this] { ++siteCalls; };
        win->displayHelp = [this](int topic) { helpTopics << topic; };
        win->compactRepair = [this] { ++compactCalls; return compactResult; };
        SetMainWindowProvider([this]() -> MainWindowLink * { return win.get(); });
        MainWindow();
        win->Form_Load();
        return win.get();
    }

    // Sets the globals directly, so the scripted login window is not asked and loginCalls stays as
    // it was.
    void logIn(qint32 level)
    {
        G().LoggedIn = true;
        G().PermissionLevel = level;
        EnableMenus();
        ApplySecurity();
    }

    // A missing action is recorded as a failure and returned as null, which shown and usable take
    // as false.
    QAction *act(const char *name) const
    {
        QAction *a = win->action(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // Shown and usable as the user sees it: the item and every menu above it.
    static bool shown(QAction *a)
    {
        if (!a || !a->isVisible())
            return false;
        // Climbs from the item to its menu's own action, then to the menu above, until no further
        // menu is found. The test against menuAction keeps a menu's action from climbing into
        // itself, and the name tests leave out menuMovieEdit and menus not named "menu...". The
        // first match decides.
        for (QObject *o : a->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(o))
                if (menu->menuAction() != a && menu->objectName().startsWith(QLatin1String("menu")) &&
                    menu->objectName() != QLatin1String("menuMovieEdit"))
                    return shown(menu->menuAction());
        return true;
    }
    static bool usable(QAction *a)
    {
        if (!a || !a->isEnabled())
            return false;
        for (QObject *o : a->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(o))
                if (menu->menuAction() != a && menu->objectName().startsWith(QLatin1String("menu")) &&
                    menu->objectName() != QLatin1String("menuMovieEdit"))
                    return usable(menu->menuAction());
        return true;
    }

    // Loaded and shown (a closed window may wait for deletion under the same name).
    static bool formOpen(const QString &name)
    {
        QWidget *w = LoadedForm(name);
        return w && w->isVisible();
    }

    QStringList logLines() const
    {
        QStringList l;
        platform::readLines(path(QStringLiteral("Log.dat")), l);
        return l;
    }

    std::unique_ptr<MDIMain> win;
    std::unique_ptr<platform::ScriptedAnswerer> answers;
    int loginCalls = 0;
    bool loginSucceeds = true;
    qint32 loginLevel = kLevelAddMovies;
    int siteCalls = 0;
    QList<int> helpTopics;
    int compactCalls = 0;
    bool compactResult = true;
    int chooserCalls = 0;
    QString chosenFile;
};

} // namespace vntest
