// Not part of ctest: writes pictures of the login, security, about and upload progress windows as they are
// laid out offscreen, into $VN_SHOT_DIR (default /tmp).
#include "catalog_builder/CFormat.h"
#include "core/Database.h"
#include "core/PasswordStore.h"
#include "main_window/frmAbout.h"
#include "main_window/frmLogin.h"
#include "main_window/frmUploadProgress.h"
#include "widgets/MainFrame.h"

#include <QMainWindow>
#include "tests/main_window/AdminTestSupport.h"

#include <QPixmap>
#include <QSqlQuery>

namespace {

class WindowShots : public admintest::AdminEnv {};

void save(QWidget *w, const QByteArray &name)
{
    const QString out = qEnvironmentVariable("VN_SHOT_DIR", QStringLiteral("/tmp"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + QString::fromLatin1(name)));
}

// Builds a catalogue with three users, then pictures the same three windows once for each font
// size.
TEST_F(WindowShots, LoginSecurityAbout)
{
    G().AppFolder = home();
    G().CatalogConnectString = path(QStringLiteral("Vondrel.mdb"));
    CFormat f(home());
    f.CreateDB(false);
    ASSERT_TRUE(f.CreateDBStruct());
    {
        // The block closes the connection before any window opens the catalogue.
        DbConnection c(G().CatalogConnectString);
        QSqlQuery q(c.db());
        // Quotes are doubled for SQL, so o'hara goes in as o''hara. Passing both texts to a single
        // arg call keeps a percent sign in one from being taken for a placeholder.
        for (const char *id : {"admin", "bob", "o'hara"})
            q.exec(QStringLiteral("INSERT INTO Security VALUES ('%1', '%2', 1)")
                       .arg(QString::fromLatin1(id).replace(QLatin1Char('\''), QStringLiteral("''")),
                            HashPassword(QStringLiteral("x"))));
    }

    // In the usual font and in a large one.
    for (const int size : {10, 16}) {
        // The size is set before the windows are built in each round. Size 10 gives vn_login.png
        // and size 16 gives vn_login_large.png.
        G().FontSize = size;
        const QByteArray tag = size == 10 ? QByteArray() : QByteArray("_large");
        frmLogin login;
        login.show();
        save(&login, "vn_login" + tag + ".png");

        frmAbout about;
        about.show();
        save(&about, "vn_about" + tag + ".png");

        ShowSecurity();
        QWidget *security = form(QStringLiteral("frmSecurity"));
        ASSERT_TRUE(security);
        // The parent is the frame around the form, so the picture includes it.
        save(security->parentWidget(), "vn_security" + tag + ".png");
        // The form is closed and flushed away so that the next round builds a new one in the other
        // font.
        CloseChildForm(security);
        flush();
    }
}

TEST_F(WindowShots, UploadProgress)
{
    auto *progress = new frmUploadProgress;
    // Three steps of ten are done and the fourth title is being sent, so the bar is caught
    // partway.
    progress->start(10);
    for (int i = 0; i < 3; ++i)
        progress->IncreaseValue();
    progress->Sending(QStringLiteral("The Long Night of the Northern Hills"), 4, QStringLiteral("https://movies.example.org"));
    save(MainWindowWidget(), "vn_upload_progress.png");
    // Closes the frame that holds the progress form, not just the form itself.
    progress->parentWidget()->close();
    flush();
}

} // namespace
