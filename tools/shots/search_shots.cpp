// Not part of ctest: writes pictures of the search window with criteria on three pages, and
// of the main window after Search handed the statement to the library browser, into
// $VN_SHOT_DIR (default /tmp).
#include "core/Captions.h"
#include "library_browser/frmSearch.h"
#include "main_window/Forms.h"
#include "main_window/MainWindowAccess.h"
#include "platform/MessageBox.h"
#include "tests/catalog/SearchFixture.h"
#include "widgets/MainFrame.h"
#include "widgets/OpenWindows.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The subclass only gives the pictures their own suite name; the catalogue comes from the search
// fixture.
class SearchShots : public SearchTest {};

// Handling one event can post further ones, such as a layout followed by a repaint, so several
// rounds are run before grabbing. EXPECT lets the test go on to the other pictures when one can't
// be saved.
void save(QWidget *w, const QString &name)
{
    const QString out = qEnvironmentVariable("VN_SHOT_DIR", QStringLiteral("/tmp"));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name));
}

TEST_F(SearchShots, CriteriaOnThreePages)
{
    InstallMainWindow();
    LoadLanguage();
    platform::ScriptedAnswerer answers;
    QMainWindow *main = MainWindowWidget();
    ASSERT_TRUE(main);
    main->resize(1100, 760);
    main->show();

    ShowSearch();
    auto *win = qobject_cast<frmSearch *>(LoadedForm(QStringLiteral("frmSearch")));
    ASSERT_TRUE(win);
    ChildWindowOf(win)->resize(760, 520);
    auto *category = win->findChild<QListWidget *>(QStringLiteral("lstCategory"));
    // The page enumerators serve directly as row numbers, so their order has to match the rows of
    // lstCategory.
    const auto page = [&](frmSearch::Page p) { category->setCurrentRow(p); };
    // The controls are found by name: the key "Directors" leads to optSpecifiedDirectors and
    // txtDirectors. The option is clicked before typing, and Return after each name enters it, so
    // two names mean two entries.
    const auto typed = [&](const char *key, const QStringList &names) {
        win->findChild<QRadioButton *>(QStringLiteral("optSpecified") + QLatin1String(key))->click();
        auto *txt = win->findChild<QLineEdit *>(QStringLiteral("txt") + QLatin1String(key));
        for (const QString &n : names) {
            QTest::keyClicks(txt, n);
            QTest::keyClick(txt, Qt::Key_Return);
        }
    };

    page(frmSearch::PageActorActress);
    typed("ActorActress", {QStringLiteral("Weaver")});
    page(frmSearch::PageDirectors);
    typed("Directors", {QStringLiteral("Scott"), QStringLiteral("Cameron")});
    // Row 1 is the second entry, which is there only because two directors were typed above.
    win->findChild<QListWidget *>(QStringLiteral("lstDirectors"))->item(1)->setSelected(true);
    page(frmSearch::PageGenres);
    win->findChild<QRadioButton *>(QStringLiteral("optSpecifiedGenres"))->click();
    auto *genres = win->findChild<QListWidget *>(QStringLiteral("lstGenres"));
    // Calling first() requires a match, so both genres must be present in the list.
    for (const char *g : {"Action", "Drama"})
        genres->findItems(QString::fromLatin1(g), Qt::MatchExactly).first()->setSelected(true);
    // Runs the waiting estimate now, so that the pictures don't depend on when it would have run
    // by itself.
    win->runPendingEstimate();

    save(ChildWindowOf(win), QStringLiteral("vn_search_genres.png"));
    page(frmSearch::PageDirectors);
    save(ChildWindowOf(win), QStringLiteral("vn_search_directors.png"));
    page(frmSearch::PageSearchParameters);
    save(ChildWindowOf(win), QStringLiteral("vn_search_summary.png"));

    // The search comes last because it changes what the main window shows; from here on only the
    // main window is used.
    win->findChild<QPushButton *>(QStringLiteral("cmdSearch"))->click();
    save(main, QStringLiteral("vn_search_browser.png"));

    MainWindowArea()->closeAllSubWindows();
    // Windows closed with deleteLater are destroyed by this call; processEvents alone would not be
    // sure to do so before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
