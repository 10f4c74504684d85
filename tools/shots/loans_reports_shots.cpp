// Not part of ctest: pictures of the loan desk's three pages and of the Actors report in the
// viewer, on a generated catalogue, into $VN_SHOT_DIR (default /tmp).
#include "bench/CatalogGenerator.h"
#include "library_browser/frmReportView.h"
#include "tests/library_browser/LoanDeskFixture.h"
#include "widgets/WindowRoutines.h"

#include <QMdiSubWindow>

using namespace vntest;

namespace {

// An empty subclass gives these pictures a test suite name of their own while keeping the loan
// desk fixture's set-up.
class Shots : public LoanDeskTest {};

TEST_F(Shots, LoanDeskPagesAndActorsReport)
{
    const QString out = qEnvironmentVariable("VN_SHOT_DIR", QStringLiteral("/tmp"));
    QString error;
    // The catalogue must exist before the loan desk opens on it; on failure the message left in
    // error is printed and the test stops.
    ASSERT_TRUE(GenerateCatalog(home(), 400, 11, &error)) << error.toStdString();
    win->resize(1024, 720);
    win->show();
    ShowBorrowedPreset({QStringLiteral("k"), false, 0, QStringLiteral("T"), QString(), QString()});
    ctl<QLineEdit>("txtBorrower")->setText(QStringLiteral("Ann O'Hara"));
    ctl<QLineEdit>("txtCondition")->setText(QStringLiteral("Like new, case scratched"));
    // Text and page changes only schedule layout and painting, so pending events are run before
    // each picture is taken.
    QCoreApplication::processEvents();
    ASSERT_TRUE(win->grab().save(out + QStringLiteral("/loandesk_checkout.png")));
    ctl<QTabWidget>("ts")->setCurrentIndex(1);
    ctl<QLineEdit>("txtConditionCheckin")->setText(QStringLiteral("Fine"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(win->grab().save(out + QStringLiteral("/loandesk_checkin.png")));
    ctl<QTabWidget>("ts")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(win->grab().save(out + QStringLiteral("/loandesk_moviesout.png")));
    // The desk is closed first so that it doesn't appear in the report's picture.
    CloseChildForm(desk());

    ShowReportView(2);
    if (QMdiSubWindow *sub = ChildWindowOf(ReportViewForm()))
        sub->setGeometry(0, 0, 860, 590);
    QCoreApplication::processEvents();
    ASSERT_TRUE(win->grab().save(out + QStringLiteral("/report_actors.png")));
    CloseChildForm(ReportViewForm());
    // The form is looked up again after closing; if none is left and null comes back, delete does
    // nothing.
    delete ReportViewForm();
}

} // namespace
