#pragma once
// The loan desk: lend a movie (Check Out), record its return (Check In) and see every open
// loan (Movies Out). One instance for the whole run; closing it hands the status of the
// movie it was opened for back to the library browser.
#include "library_browser/DatePicker.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QComboBox;
class QFrame;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
struct LoanDeskPreset;
struct MovieRef;

class frmBorrowed : public QWidget {
    Q_OBJECT
public:
    enum Page { PageCheckOut = 0, PageCheckIn = 1, PageMoviesOut = 2 };

    explicit frmBorrowed(QWidget *parent = nullptr);
    ~frmBorrowed() override;

    QString Key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    bool ReloadMovie() const { return m_reloadMovie; }
    void setReloadMovie(bool on) { m_reloadMovie = on; }
    // The marker the next close hands back for Key's movie: its status in the catalogue.
    QString NodeMarker() const;

    // Fills every list from the catalogue and shows the check-out page (each opening).
    void Form_Load();
    // What a caller sets after showing the window.
    void applyPreset(const LoanDeskPreset &preset);

    // Test seam: where the close hands the movie's status back (the browser's
    // ResetMovieInfo when none is set; the program sets none).
    using HandBack = std::function<void(const MovieRef &movie)>;
    static void setHandBackForTests(HandBack handBack);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The window is built page by page.
    QWidget *buildCheckOutPage();
    QWidget *buildCheckInPage();
    QWidget *buildMoviesOutPage();
    QLayout *buildButtons();
    void connectControls();

    void LoadCaptions();
    void InitForm();
    void SetTabs();
    void ts_Click(int index);
    void GetMovieFirstLetter();
    void FillMovieList(const QString &letter);
    void GetBorrowedMovies();
    void GetBorrower();
    void DisplayBorrowedMovies();
    void borrowerChanged();
    void cmdCheckOut_Click();
    void cmdCheckIn_Click();
    bool mayLend();
    void checkInEnabled();
    // The button Enter presses: the page's own while it may act, else OK.
    void setDefaultButton();
    // The first control of the page in front that takes the focus.
    QWidget *firstOnPage() const;
    void focusFirstOnPage();
    // Chooses the movie of a check-out preset by its ID; false when it is not listed.
    bool presetCheckOut(qint32 id);
    // The movie ID of the open loan of that title (0 when none).
    qint32 loanId(const QString &title) const;
    // Hands every movie the window was opened for back to the browser, as the catalogue has it.
    void handBack();

    QTabWidget *ts = nullptr;
    QFrame *fraCheckOut = nullptr;
    QLabel *lblMovieStartsWith = nullptr;
    QComboBox *cboStartsWith = nullptr;
    QLabel *lblMovie = nullptr;
    QComboBox *cboMovie = nullptr;
    QLabel *lblBorrower = nullptr;
    QLineEdit *txtBorrower = nullptr;
    QLabel *lblCondition = nullptr;
    QLineEdit *txtCondition = nullptr;
    QLabel *lblDateDue = nullptr;
    DatePicker *dateDue = nullptr;
    QPushButton *cmdCheckOut = nullptr;
    QFrame *fraCheckIn = nullptr;
    QLabel *lblMovieCheckin = nullptr;
    QComboBox *cboMovieCheckin = nullptr;
    QLabel *lblBorrowerCheckin = nullptr;
    QComboBox *cboBorrowerCheckin = nullptr;
    QLabel *lblConditionCheckin = nullptr;
    QLineEdit *txtConditionCheckin = nullptr;
    QLabel *lblCheckInDate = nullptr;
    DatePicker *dateReturned = nullptr;
    QPushButton *cmdCheckIn = nullptr;
    QFrame *fraMoviesOut = nullptr;
    QTreeWidget *lv = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    QString m_key;
    bool m_reloadMovie = false;
    // Tab's order over the page in front: tab strip, the page's controls, OK, Cancel.
    QList<QWidget *> m_order;
    bool m_pageByClick = false;  // the page about to change was clicked on the strip
    // A movie the window was opened for, whose node the close refreshes. Each keeps its own
    // key: a second preset while the window is open adds one, never takes over another's.
    struct Opened {
        QString key;
        qint32 id = 0;
    };
    QVector<Opened> m_opened;
};

// The one loan desk (nullptr before its first use).
frmBorrowed *BorrowedForm();
