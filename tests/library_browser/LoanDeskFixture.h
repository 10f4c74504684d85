/*
 * Seeds a catalogue with one loan already out, logs in, and lets tests drive the loan desk's
 * controls by object name. SetUp installs a callback that appends to handBacks, so a test closes
 * the desk and compares that list with what it expects. Tests open the desk themselves before
 * using the helpers.
 */
#pragma once
// The loan desk in a real main window over a small catalogue, with the close hand-back
// recorded instead of reaching the browser.
#include "catalog/Loans.h"
#include "library_browser/frmBorrowed.h"
#include "main_window/Forms.h"
#include "tests/main_window/MainWindowFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace vntest {

struct HandBackCall {
    QString key;
    bool bold = false;
    QString title, marker;
    bool operator==(const HandBackCall &) const = default;
};

class LoanDeskTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        loadEnglishCaptions();
        // Status 1 is in the library, 0 lent and -2 desired; the 0 of 'Out Now' agrees with its
        // BorrowedList row below.
        exec(QStringLiteral("INSERT INTO Vondrel (ID, Title, Status) VALUES (7, 'Heat', 1), (1234, 'Ocean''s Eleven', 1), "
                            "(8, 'Hero', -2), (9, 'Alien', 1), (10, 'Out Now', 0), (11, 'Harvey', 1)"));
        exec(QStringLiteral("INSERT INTO BorrowedList (ID, Title, LoanedTo, DateOut, DateDue) VALUES "
                            "(10, 'Out Now', 'Zoe', '2024-05-01 00:00:00', '2024-05-20 00:00:00')"));
        openMain();
        logIn(kLevelAddMovie);
        handBacks.clear();
        frmBorrowed::setHandBackForTests([this](const MovieRef &m) {
            handBacks.push_back({m.key, catalog::StatusShownBold(m.status), m.title, catalog::StatusMarker(m.status)});
        });
    }
    void TearDown() override
    {
        if (frmBorrowed *d = BorrowedForm()) {
            if (IsFormLoaded(d))
                CloseChildForm(d);
            delete d;
        }
        // The callback captures this fixture, so it is dropped after the desk has closed and
        // before the fixture goes away.
        frmBorrowed::setHandBackForTests({});
        MainWindowTest::TearDown();
    }

    frmBorrowed *desk() { return BorrowedForm(); }
    template <typename T = QComboBox>
    T *ctl(const char *name)
    {
        T *w = desk()->findChild<T *>(QLatin1String(name));
        // Records a failure without stopping the test: a wrong name or type still returns null.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QComboBox *combo(const char *name) { return ctl<QComboBox>(name); }
    static QStringList items(QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    void click(const char *button) { ctl<QPushButton>(button)->click(); }
    void closeDesk() { CloseChildForm(desk()); }

    // Lends the movie of that list entry through the check-out page.
    void checkOut(const QString &letter, const QString &entry, const QString &borrower)
    {
        ctl<QTabWidget>("ts")->setCurrentIndex(0);
        // Choosing the letter refills cboMovie, so "H" must come before looking up "007 Heat".
        combo("cboStartsWith")->setCurrentIndex(combo("cboStartsWith")->findText(letter));
        // A missing entry gives -1 and ends only this helper; the calling test runs on with
        // nothing lent.
        ASSERT_GE(combo("cboMovie")->findText(entry), 0) << entry.toStdString();
        combo("cboMovie")->setCurrentIndex(combo("cboMovie")->findText(entry));
        ctl<QLineEdit>("txtBorrower")->setText(borrower);
        click("cmdCheckOut");
    }

    std::vector<HandBackCall> handBacks;
};

} // namespace vntest
