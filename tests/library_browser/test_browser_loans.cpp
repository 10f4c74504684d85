// The browser, the movie popup and the loan desk together: whatever is lent, returned and
// preset, every movie node's marker and what the popup offers follow the catalogue.
#include "catalog/Loans.h"
#include "library_browser/frmBorrowed.h"
#include "tests/library_browser/BrowserFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

using namespace vntest;
using catalog::MovieStatus;

namespace {

class BrowserLoansTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        loadEnglishCaptions();
        addMovie(1, QStringLiteral("Alpha"));
        addMovie(2, QStringLiteral("Bravo"));
        addMovie(3, QStringLiteral("Charlie"), QStringLiteral("DVD"), -2);
        addMovie(4, QStringLiteral("van der Berg's River"));
        addMovie(5, QStringLiteral("Bridge"));
        openBrowser();
    }
    void TearDown() override
    {
        if (frmBorrowed *d = BorrowedForm()) {
            if (IsFormLoaded(d))
                CloseChildForm(d);
            delete d;
        }
        BrowserTest::TearDown();
    }

    QWidget *desk() const { return BorrowedForm(); }
    template <typename T>
    T *ctl(const char *name) const
    {
        T *w = desk()->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The user's right click on the movie (its details loaded first, as a click does).
    void popUpOn(qint32 id)
    {
        click(movie(id));
        rightClick(movie(id));
    }
    // Borrowed from the popup, a borrower typed and Enter.
    void lendFromPopup(qint32 id, const QString &borrower)
    {
        popUpOn(id);
        win->moviePopup().menuMovieEditBorrowed_Click();
        QTest::keyClicks(ctl<QLineEdit>("txtBorrower"), borrower);
        QTest::keyClick(ctl<QLineEdit>("txtBorrower"), Qt::Key_Return);
    }
    void returnFromPopup(qint32 id)
    {
        popUpOn(id);
        win->moviePopup().menuMovieEditReturned_Click();
        ctl<QPushButton>("cmdCheckIn")->click();
    }
    void closeDesk() { CloseChildForm(desk()); }

    // Every movie node's marker and the popup's status items against the stored status.
    void expectTreeMatchesCatalogue(const char *when)
    {
        SCOPED_TRACE(when);
        for (qint32 id = 1; id <= 5; ++id) {
            const QVariant stored = column(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = %1").arg(id)).value(0);
            const MovieStatus status = static_cast<MovieStatus>(stored.toInt());
            const QModelIndex node = movie(id);
            ASSERT_TRUE(node.isValid()) << id;
            // The marker is all the tag holds after the ID.
            EXPECT_EQ(model()->tag(node).section(QLatin1Char('#'), 2),
                      catalog::StatusMarker(status == MovieStatus::InLibrary ? std::nullopt
                                                                             : std::optional<MovieStatus>(status)))
                << id << " " << model()->tag(node).toStdString();
            EXPECT_EQ(model()->status(node), status) << id;
            EXPECT_EQ(model()->bold(node), catalog::StatusShownBold(status)) << id;
            popups = 0;
            popUpOn(id);
            ASSERT_EQ(popups, 1) << id;
            EXPECT_EQ(act("menuMovieEditBorrowed")->isVisible(), status != MovieStatus::Borrowed) << id;
            EXPECT_EQ(act("menuMovieEditReturned")->isVisible(), status == MovieStatus::Borrowed) << id;
        }
    }
    qint32 statusOf(qint32 id)
    {
        return column(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = %1").arg(id)).value(0).toInt();
    }
};

} // namespace

// The desk opened from the menu while the browser shows the movie's details: they read the new
// status as soon as it is lent or returned, the desk still open.
TEST_F(BrowserLoansTest, TheDetailsShownReadTheStatusALoanGaveAtOnce)
{
    click(movie(1));
    const auto statusShown = [this] {
        return texts(movie(1)).filter(QRegularExpression(QStringLiteral("^Status: ")));
    };
    ASSERT_EQ(statusShown(), QStringList{QStringLiteral("Status: 1")});
    ShowBorrowed();
    auto *letters = ctl<QComboBox>("cboStartsWith");
    letters->setCurrentIndex(letters->findText(QStringLiteral("A")));
    auto *movies = ctl<QComboBox>("cboMovie");
    movies->setCurrentIndex(movies->findText(QStringLiteral("001 Alpha")));
    ctl<QLineEdit>("txtBorrower")->setText(QStringLiteral("Ann"));
    ctl<QPushButton>("cmdCheckOut")->click();
    ASSERT_EQ(column(QStringLiteral("SELECT Status FROM Vondrel WHERE ID = 1")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(statusShown(), QStringList{QStringLiteral("Status: 0")});
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    ctl<QPushButton>("cmdCheckIn")->click();
    EXPECT_EQ(statusShown(), QStringList{QStringLiteral("Status: 1")});
    EXPECT_TRUE(answers->asked().empty());
}

TEST_F(BrowserLoansTest, ThePopupLendsTheMovieRightClickedWhateverItsLetterCase)
{
    lendFromPopup(4, QStringLiteral("Ann"));
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(statusOf(4), 0);
    EXPECT_EQ(statusOf(5), 1);
    closeDesk();
    expectTreeMatchesCatalogue("after lending a title that begins in lower case");
}

TEST_F(BrowserLoansTest, MarkersFollowTheCatalogueAfterAnySequence)
{
    // Lent and returned while the desk stays open, then closed.
    lendFromPopup(1, QStringLiteral("Ann"));
    returnFromPopup(1);
    closeDesk();
    EXPECT_EQ(statusOf(1), 1);
    expectTreeMatchesCatalogue("lent and returned");

    // Alpha lent; with the desk still open, the popup's Borrowed for Bravo, closed unlent.
    lendFromPopup(1, QStringLiteral("Ann"));
    popUpOn(2);
    win->moviePopup().menuMovieEditBorrowed_Click();
    closeDesk();
    expectTreeMatchesCatalogue("a second preset while the desk was open");

    // Opened from the menu: a desired movie lent there shows as lent at once.
    ShowBorrowed();
    ctl<QComboBox>("cboStartsWith")->setCurrentIndex(ctl<QComboBox>("cboStartsWith")->findText(QStringLiteral("C")));
    ctl<QLineEdit>("txtBorrower")->setText(QStringLiteral("Bob"));
    ctl<QPushButton>("cmdCheckOut")->click();
    EXPECT_EQ(statusOf(3), 0);
    expectTreeMatchesCatalogue("lent from the menu's desk, still open");
    closeDesk();

    // Returned from the popup's Returned on Alpha; the desk also returns Charlie.
    returnFromPopup(1);
    ctl<QComboBox>("cboMovieCheckin")->setCurrentIndex(ctl<QComboBox>("cboMovieCheckin")->findText(QStringLiteral("Charlie")));
    ctl<QPushButton>("cmdCheckIn")->click();
    closeDesk();
    expectTreeMatchesCatalogue("two returns, one for the movie the desk was opened for");
    EXPECT_TRUE(answers->asked().empty()) << answers->texts().join(QLatin1Char('|')).toStdString();
}
