/*
 * Runs the window in which movies are lent and returned and the open loans are listed, one tab
 * page for each. Choosing a first letter fills the movie list, and choosing a title on loan fills
 * its borrowers; both steps run through the combo boxes' selection signals, so the order in which
 * lists are filled and selected matters. Lending and returning write to the catalogue at once,
 * then the lists are read again and the library listing is told the new status. A page switch goes
 * through ts_Click and SetTabs, which keep the enabled page, the tab order and the default button
 * in step. Callers open the window with ShowBorrowed or with a preset; movies opened by a preset
 * with reloadMovie set are remembered and handed back when the window closes.
 */
#include "library_browser/frmBorrowed.h"

#include "catalog/Loans.h"
#include "catalog/MovieCounts.h"
#include "catalog/MovieRecord.h"
#include "core/Globals.h"
#include "core/LoginRights.h"
#include "core/RunLog.h"
#include "library_browser/BrowserAccess.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "widgets/Controls.h"
#include "widgets/OpenWindows.h"
#include "widgets/WindowRoutines.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QString kForm = QStringLiteral("frmBorrowed");
constexpr int kHelpTopic = 1003;

// A QPointer turns null by itself when the window is destroyed, so BorrowedForm returns null then
// and ShowBorrowed builds a new window.
QPointer<frmBorrowed> g_borrowed;
// While this is set, handBack calls it for each movie in place of ViewListingResetMovieInfo.
frmBorrowed::HandBack g_handBack;

// Asked anew for each read or write and not kept, so a change of the global setting takes effect
// at the next call.
QString catalogFile()
{
    return G().CatalogConnectString;
}

// Selects the entry with exactly that text; false (selection kept) when there is none.
bool selectEntry(QComboBox *list, const QString &text)
{
    // The first of several equal entries wins. Upper and lower case count as different.
    const int i = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        return false;
    // When entry i is selected already, Qt sends no currentIndexChanged, and the lists that depend
    // on this one stay as they are.
    list->setCurrentIndex(i);
    return true;
}

// Replaces a list's entries without running its selection events.
void refill(QComboBox *list, const QStringList &entries)
{
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(entries);
    // Adding to an empty combo box makes entry 0 current by itself. Going back to -1 lets a
    // following selectFirst count as a change from -1 to 0; without it the selection event would
    // not run and the dependent list would keep its old entries.
    list->setCurrentIndex(-1);
}

// Selects the first entry, running the selection event.
void selectFirst(QComboBox *list)
{
    // On an empty list nothing is selected and no event runs, so callers have to clear whatever
    // depends on the selection themselves.
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

QString shortDate(const std::optional<QDateTime> &d)
{
    // A loan without the date gives an empty cell.
    return d ? QLocale().toString(d->date(), QLocale::ShortFormat) : QString();
}

template <typename T>
T *named(const char *name, QWidget *parent = nullptr)
{
    // Made without a parent here, the page frames get their owner when addTab takes them into the
    // tab widget.
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A page of labelled rows, each label with its control stretching right, and the page's
// button at the foot.
void layOutRows(QFrame *page, std::initializer_list<std::pair<QLabel *, QWidget *>> rows, QPushButton *action)
{
    const auto px = [page](int twips) { return platform::twipsToPixels(twips, page); };
    auto *g = new QGridLayout(page);
    g->setContentsMargins(px(150), px(150), px(150), px(150));
    g->setHorizontalSpacing(px(150));
    g->setVerticalSpacing(px(75));
    g->setColumnStretch(1, 1);
    int row = 0;
    for (const auto &[label, control] : rows) {
        label->setBuddy(control);  // screen readers name each control by its label
        g->addWidget(label, row, 0);
        g->addWidget(control, row, 1);
        ++row;
    }
    // The empty row after the last control takes the spare height and pushes the button down: with
    // five rows, row 5 stretches and the button sits in row 6.
    g->setRowStretch(row, 1);
    g->addWidget(action, row + 1, 1, Qt::AlignRight);
}

// A list of titles, wide enough for long ones.
void widenForTitles(QComboBox *list)
{
    // The width comes from the 30 characters set below and not from the longest title, so a very
    // long title does not widen the window.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(30);
}

} // namespace

// Null until ShowBorrowed has made the window, and again once it is destroyed; callers must check.
frmBorrowed *BorrowedForm()
{
    return g_borrowed;
}

void frmBorrowed::setHandBackForTests(HandBack handBack)
{
    g_handBack = std::move(handBack);
}

// Builds the controls only. Captions and catalogue data come with Form_Load, which ShowBorrowed
// runs before the window is shown.
frmBorrowed::frmBorrowed(QWidget *parent) : QWidget(parent)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Borrowed Movies"));
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    ts = new QTabWidget(this);
    ts->setObjectName(QStringLiteral("ts"));
    // The order of these calls gives the pages their indexes, and the PageCheckOut, PageCheckIn
    // and PageMoviesOut values must match it.
    ts->addTab(buildCheckOutPage(), QStringLiteral("Check Out"));
    ts->addTab(buildCheckInPage(), QStringLiteral("Check In"));
    ts->addTab(buildMoviesOutPage(), QStringLiteral("Movies Out"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(75), px(75), px(75), px(150));
    outer->setSpacing(px(75));
    outer->addWidget(ts, 1);
    outer->addLayout(buildButtons());
    // Connected last on purpose: the first addTab already makes a page current, and ts_Click run
    // at that moment would reach controls and buttons that do not exist yet.
    connectControls();
}

QWidget *frmBorrowed::buildCheckOutPage()
{
    fraCheckOut = named<QFrame>("fraCheckOut");
    lblMovieStartsWith = MakeLabel(fraCheckOut, "lblMovieStartsWith");
    cboStartsWith = MakeCombo(fraCheckOut, "cboStartsWith");
    cboStartsWith->setMinimumContentsLength(3);
    lblMovie = MakeLabel(fraCheckOut, "lblMovie");
    cboMovie = MakeCombo(fraCheckOut, "cboMovie");
    widenForTitles(cboMovie);
    lblBorrower = MakeLabel(fraCheckOut, "lblBorrower");
    txtBorrower = MakeLine(fraCheckOut, "txtBorrower");
    lblCondition = MakeLabel(fraCheckOut, "lblCondition");
    txtCondition = MakeLine(fraCheckOut, "txtCondition");
    lblDateDue = MakeLabel(fraCheckOut, "lblDateDue");
    dateDue = new DatePicker(QStringLiteral("cbo"), QString(), QStringLiteral("Due"), fraCheckOut);
    cmdCheckOut = MakeButton(fraCheckOut, "cmdCheckOut");

    layOutRows(fraCheckOut,
               {{lblMovieStartsWith, cboStartsWith},
                {lblMovie, cboMovie},
                {lblBorrower, txtBorrower},
                {lblCondition, txtCondition},
                {lblDateDue, dateDue}},
               cmdCheckOut);
    // The column stretches, but the letter box keeps its own small width at the left.
    fraCheckOut->layout()->setAlignment(cboStartsWith, Qt::AlignLeft);
    // layOutRows made the whole date picker the label's buddy. The label should lead to a control
    // that takes input, so it is pointed at the month, the picker's first stop in the tab order.
    lblDateDue->setBuddy(dateDue->month());
    return fraCheckOut;
}

QWidget *frmBorrowed::buildCheckInPage()
{
    fraCheckIn = named<QFrame>("fraCheckIn");
    lblMovieCheckin = MakeLabel(fraCheckIn, "lblMovieCheckin");
    cboMovieCheckin = MakeCombo(fraCheckIn, "cboMovieCheckin");
    widenForTitles(cboMovieCheckin);
    lblBorrowerCheckin = MakeLabel(fraCheckIn, "lblBorrowerCheckin");
    cboBorrowerCheckin = MakeCombo(fraCheckIn, "cboBorrowerCheckin");
    lblConditionCheckin = MakeLabel(fraCheckIn, "lblConditionCheckin");
    txtConditionCheckin = MakeLine(fraCheckIn, "txtConditionCheckin");
    lblCheckInDate = MakeLabel(fraCheckIn, "lblCheckInDate");
    dateReturned = new DatePicker(QStringLiteral("cbo"), QStringLiteral("CheckIn"), QStringLiteral("Return"), fraCheckIn);
    cmdCheckIn = MakeButton(fraCheckIn, "cmdCheckIn");

    layOutRows(fraCheckIn,
               {{lblMovieCheckin, cboMovieCheckin},
                {lblBorrowerCheckin, cboBorrowerCheckin},
                {lblConditionCheckin, txtConditionCheckin},
                {lblCheckInDate, dateReturned}},
               cmdCheckIn);
    lblCheckInDate->setBuddy(dateReturned->month());
    return fraCheckIn;
}

QWidget *frmBorrowed::buildMoviesOutPage()
{
    fraMoviesOut = named<QFrame>("fraMoviesOut");
    lv = new QTreeWidget(fraMoviesOut);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setHeaderLabels({QStringLiteral("Movie"), QStringLiteral("Rented To"), QStringLiteral("Date Out"),
                         QStringLiteral("Date Expected")});
    lv->setAccessibleName(QStringLiteral("Movies Out"));
    lv->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The title column takes the spare width. The others keep the widths DisplayBorrowedMovies
    // fits to their contents, which a stretched last column would not.
    lv->header()->setStretchLastSection(false);

    auto *l = new QVBoxLayout(fraMoviesOut);
    const int margin = platform::twipsToPixels(150, fraMoviesOut);
    l->setContentsMargins(margin, margin, margin, margin);
    l->addWidget(lv);
    return fraMoviesOut;
}

QLayout *frmBorrowed::buildButtons()
{
    cmdOK = MakeButton(this, "cmdOK");
    cmdCancel = MakeButton(this, "cmdCancel");
    // LoadCaptions sets no text for this button, so it gets one here.
    cmdCancel->setText(QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(platform::twipsToPixels(75, this));
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    return buttons;
}

void frmBorrowed::connectControls()
{
    // The click is reported before the page changes, so ts_Click finds the flag set. A click on
    // the page already in front leaves it off, since no page change would follow to use it up.
    connect(ts, &QTabWidget::tabBarClicked, this, [this](int index) { m_pageByClick = index != ts->currentIndex(); });
    connect(ts, &QTabWidget::currentChanged, this, [this](int index) { ts_Click(index); });
    // Index -1 passes an empty letter, which empties the movie list. The movie list is off while
    // its entries are replaced.
    connect(cboStartsWith, &QComboBox::currentIndexChanged, this, [this](int index) {
        cboMovie->setEnabled(false);
        FillMovieList(index >= 0 ? cboStartsWith->itemText(index) : QString());
        cboMovie->setEnabled(true);
    });
    // Runs on index -1 too, which clears the borrowers and switches Check In off.
    connect(cboMovieCheckin, &QComboBox::currentIndexChanged, this, [this] { GetBorrower(); });
    connect(txtBorrower, &QLineEdit::textChanged, this, [this] { borrowerChanged(); });
    connect(txtCondition, &QLineEdit::textChanged, this, [this] { borrowerChanged(); });
    connect(cmdCheckOut, &QPushButton::clicked, this, [this] { cmdCheckOut_Click(); });
    connect(cmdCheckIn, &QPushButton::clicked, this, [this] { cmdCheckIn_Click(); });
    // OK and Cancel both just close: loans and returns are written when their own buttons are
    // pressed, so nothing is left to save or to undo.
    connect(cmdOK, &QPushButton::clicked, this, [this] { CloseChildForm(this); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CloseChildForm(this); });
}

frmBorrowed::~frmBorrowed() = default;

// Runs each time the window is opened from the unloaded state, not when a loaded one is raised.
// The loaded mark comes last; closeEvent hands movies back only while it is set.
void frmBorrowed::Form_Load()
{
    SetMinimumWindowSize(this, 8820, 4845);
    SetHelpContext(this, kHelpTopic);
    m_opened.clear();
    LoadCaptions();
    InitForm();
    MarkFormLoaded(this, true);
}

void frmBorrowed::LoadCaptions()
{
    setWindowTitle(FormCaption(4));
    ts->setTabText(PageCheckOut, FormCaption(59));
    ts->setTabText(PageCheckIn, FormCaption(60));
    ts->setTabText(PageMoviesOut, FormCaption(61));
    lblMovieStartsWith->setText(FormCaption(62));
    lblMovie->setText(FormCaption(63));
    lblBorrower->setText(FormCaption(64));
    lblCondition->setText(FormCaption(65));
    lblDateDue->setText(FormCaption(66));
    // The picker is named after its label, so the label's caption has to be set first.
    dateDue->nameAfter(lblDateDue->text());
    lblMovieCheckin->setText(FormCaption(63));
    lblBorrowerCheckin->setText(FormCaption(64));
    lblConditionCheckin->setText(FormCaption(65));
    lblCheckInDate->setText(FormCaption(67));
    dateReturned->nameAfter(lblCheckInDate->text());
    cmdCheckOut->setText(ButtonCaption(14));
    cmdCheckIn->setText(ButtonCaption(15));
    cmdOK->setText(ButtonCaption(0));
    SetupForm(this);
}

// Brings the window to its starting state: lists read from the catalogue, dates on today, text
// boxes empty and Check Out in front.
void frmBorrowed::InitForm()
{
    GetMovieFirstLetter();
    GetBorrowedMovies();
    DisplayBorrowedMovies();
    dateDue->fill();
    dateReturned->fill();
    dateDue->setToday();
    dateReturned->setToday();
    {
        // Clearing the boxes would run borrowerChanged for each of them. It is enough that SetTabs
        // runs it once at the end, whichever branch below is taken.
        const QSignalBlocker quiet(txtBorrower);
        const QSignalBlocker quiet2(txtCondition);
        txtBorrower->clear();
        txtCondition->clear();
    }
    txtConditionCheckin->clear();
    // Setting the index that is current already sends no signal, so on the Check Out page SetTabs
    // has to be called directly.
    if (ts->currentIndex() != PageCheckOut)
        ts->setCurrentIndex(PageCheckOut);  // runs the page switch
    else
        SetTabs();
}

// Must run after each page switch: firstOnPage and focusNextPrevChild walk the m_order list it
// leaves behind, and the default button depends on the page.
void frmBorrowed::SetTabs()
{
    // Only the page in front takes part; the tab order runs tab strip, page, OK, Cancel.
    const int page = ts->currentIndex();
    // Disabling a frame disables the controls in it, while each keeps its own setting for later.
    // The frames come first because setDefaultButton asks isEnabled, which is false for a button
    // in a disabled frame.
    fraCheckOut->setEnabled(page == PageCheckOut);
    fraCheckIn->setEnabled(page == PageCheckIn);
    fraMoviesOut->setEnabled(page == PageMoviesOut);
    // The strip takes the focus through its tab bar: ordering the tab widget itself would put
    // the page after the last control it holds.
    QList<QWidget *> order{ts->tabBar()};
    switch (page) {
    case PageCheckOut:
        order << cboStartsWith << cboMovie << txtBorrower << txtCondition << dateDue->month() << dateDue->day()
              << dateDue->year() << cmdCheckOut;
        borrowerChanged();
        break;
    case PageCheckIn:
        checkInEnabled();
        order << cboMovieCheckin << cboBorrowerCheckin << txtConditionCheckin << dateReturned->month()
              << dateReturned->day() << dateReturned->year() << cmdCheckIn;
        break;
    case PageMoviesOut:
        order << lv;
        break;
    default:
        break;
    }
    order << cmdOK << cmdCancel;
    // Each call links one neighbouring pair. On Movies Out the list is strip, loans, OK, Cancel:
    // four widgets and three links.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    m_order = order;
    // The two loan pages have set the default button on the way; Movies Out has not, and needs
    // this call to make OK the default.
    setDefaultButton();
}

// Starts at 1 to pass over the tab strip. Null when nothing in the order can take the focus, as
// while the window is hidden or before SetTabs has run.
QWidget *frmBorrowed::firstOnPage() const
{
    for (qsizetype i = 1; i < m_order.size(); ++i) {
        QWidget *w = m_order.at(i);
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

bool frmBorrowed::focusNextPrevChild(bool next)
{
    // Round the page in front, either way: the chain Qt keeps for the window also holds the
    // pages behind and leads out of the page after Cancel.
    QWidget *now = QApplication::focusWidget();
    qsizetype at = -1;
    // The focus may sit on a part inside a listed control, so a listed ancestor counts as the
    // place too. If none is found, at stays -1 and Qt's own order is used below.
    for (qsizetype i = 0; now && at < 0 && i < m_order.size(); ++i)
        if (m_order.at(i) == now || m_order.at(i)->isAncestorOf(now))
            at = i;
    const qsizetype n = m_order.size();
    for (qsizetype step = 1; at >= 0 && step < n; ++step) {
        // Adding n before the second remainder keeps the index from going negative. Check Out has
        // 11 stops: back from the strip, (0 - 1) % 11 is -1, plus 11 gives 10, which is Cancel;
        // forward from Cancel, 11 % 11 is 0, the strip.
        QWidget *w = m_order.at(((at + (next ? step : -step)) % n + n) % n);
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

// Check In and Movies Out are read from the catalogue again each time they come to the front.
// Check Out is not: InitForm and the two loan buttons refresh it.
void frmBorrowed::ts_Click(int index)
{
    // By the page's index: captions may be equal or empty in a language file.
    if (index == PageCheckIn)
        GetBorrowedMovies();
    else if (index == PageMoviesOut)
        DisplayBorrowedMovies();
    // Comes before the focus step, which searches the order that SetTabs builds for the new page.
    SetTabs();
    // A page chosen by a click: its first control takes the focus (the one held went with the
    // page left). Chosen by the keys on the strip, the focus stays there.
    if (isVisible() && (std::exchange(m_pageByClick, false) || !ts->tabBar()->hasFocus()))
        focusFirstOnPage();
}

// Selecting the first letter runs FillMovieList through the selection signal, so this one call
// refreshes both lists. A failed read is only logged.
void frmBorrowed::GetMovieFirstLetter()
{
    const auto letters = catalog::ReadLendableFirstLetters(catalogFile());
    if (!letters.ok())
        RecordLog(kForm, QStringLiteral("GetMovieFirstLetter"), letters.error, LogLevel::Error);
    refill(cboStartsWith, letters.value);
    // Without letters no selection event runs, and the movies of the letter shown before would
    // stay in the list.
    if (cboStartsWith->count() > 0)
        selectFirst(cboStartsWith);
    else
        refill(cboMovie, {});
}

void frmBorrowed::FillMovieList(const QString &letter)
{
    cboStartsWith->setEnabled(false);
    // The entries are texts made by LoanEntryText. cmdCheckOut_Click and presetCheckOut get the ID
    // back out of them with ParseLoanEntry, so they must not be reworded here.
    QStringList entries;
    if (!letter.isEmpty()) {
        const auto movies = catalog::ReadLendableMovies(catalogFile(), letter);
        if (!movies.ok())
            RecordLog(kForm, QStringLiteral("FillMovieList"), movies.error, LogLevel::Error);
        entries.reserve(movies.value.size());
        for (const catalog::LendableMovie &m : movies.value)
            entries << catalog::LoanEntryText(m);
    }
    refill(cboMovie, entries);
    selectFirst(cboMovie);
    cboStartsWith->setEnabled(true);
    // Switching the list off above took the focus from it, so it is given back here. Not while
    // another page is in front: a return refreshes this list as well, and the focus must not go to
    // a page behind.
    if (isVisible() && ts->currentIndex() == PageCheckOut)
        cboStartsWith->setFocus();
}

void frmBorrowed::GetBorrowedMovies()
{
    const auto titles = catalog::ReadTitlesOnLoan(catalogFile());
    if (!titles.ok())
        RecordLog(kForm, QStringLiteral("GetBorrowedMovies"), titles.error, LogLevel::Error);
    // Emptied first because GetBorrower runs only when a title gets selected. With no title on
    // loan, the old borrowers would stay.
    refill(cboBorrowerCheckin, {});
    refill(cboMovieCheckin, titles.value);
    selectFirst(cboMovieCheckin);
    // For the same reason the button is set here too: an empty title list runs no event that would
    // switch it off.
    checkInEnabled();
}

// Fills the borrowers of the chosen title and selects the first. With no title chosen the list
// ends up empty and Check In goes off.
void frmBorrowed::GetBorrower()
{
    QStringList borrowers;
    if (cboMovieCheckin->currentIndex() >= 0) {
        const auto read = catalog::ReadBorrowers(catalogFile(), cboMovieCheckin->currentText());
        if (!read.ok())
            RecordLog(kForm, QStringLiteral("GetBorrower"), read.error, LogLevel::Error);
        borrowers = read.value;
    }
    refill(cboBorrowerCheckin, borrowers);
    selectFirst(cboBorrowerCheckin);
    checkInEnabled();
}

void frmBorrowed::DisplayBorrowedMovies()
{
    const auto loans = catalog::ReadLoans(catalogFile());
    if (!loans.ok())
        RecordLog(kForm, QStringLiteral("DisplayBorrowedMovies"), loans.error, LogLevel::Error);
    // This deletes the old rows; the new ones belong to the list once they are added below.
    lv->clear();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(loans.value.size());
    for (const catalog::LoanRecord &l : loans.value)
        rows << new QTreeWidgetItem(QStringList{l.Title, l.LoanedTo.value_or(QString()), shortDate(l.DateOut),
                                                shortDate(l.DateDue)});
    lv->addTopLevelItems(rows);
    // Column 0 is left out because it stretches with the window.
    for (int c = 1; c < lv->columnCount(); ++c)
        lv->resizeColumnToContents(c);
}

void frmBorrowed::borrowerChanged()
{
    // Blanks alone do not count as a borrower. Trimming serves this test only; the request takes
    // the text as typed.
    const bool on = !txtBorrower->text().trimmed().isEmpty();
    cmdCheckOut->setEnabled(on);
    setDefaultButton();
}

// Asked when a loan button is pressed, so the buttons do not show the missing right beforehand. On
// false the user has been told already and the caller just returns.
bool frmBorrowed::mayLend()
{
    if (HasRight(kLevelAddMovie))
        return true;
    platform::MessageBox::show(QStringLiteral("Lending and returning movies needs a higher permission level."),
                               QStringLiteral("Vondrel - Borrowed Movies"), platform::MsgIcon::Exclamation,
                               platform::MsgButtons::Ok, this);
    return false;
}

void frmBorrowed::checkInEnabled()
{
    // A return needs a loan: a title on loan and its borrower.
    const bool on = cboMovieCheckin->currentIndex() >= 0 && cboBorrowerCheckin->currentIndex() >= 0;
    cmdCheckIn->setEnabled(on);
    setDefaultButton();
}

void frmBorrowed::setDefaultButton()
{
    // Enter lends while a borrower is typed and returns while a loan is chosen; else it is OK.
    const int page = ts->currentIndex();
    QPushButton *action = page == PageCheckOut ? cmdCheckOut : page == PageCheckIn ? cmdCheckIn
                                                                                   : nullptr;
    // A switched-off button cannot be the default: with no borrower typed, Check Out is off and OK
    // takes over.
    const bool acts = action && action->isEnabled();
    // Qt lets Enter press a default button by itself only in a dialog. This window is a plain
    // widget, so keyPressEvent reads these marks and does the pressing.
    cmdCheckOut->setDefault(acts && action == cmdCheckOut);
    cmdCheckIn->setDefault(acts && action == cmdCheckIn);
    cmdOK->setDefault(!acts);
}

void frmBorrowed::focusFirstOnPage()
{
    if (QWidget *first = firstOnPage())
        first->setFocus(Qt::OtherFocusReason);
}

// The ID of the first loan with exactly this title, or 0 when there is none; callers take only IDs
// above 0 as known.
qint32 frmBorrowed::loanId(const QString &title) const
{
    const auto loans = catalog::ReadLoans(catalogFile());
    for (const catalog::LoanRecord &l : loans.value)
        if (l.Title == title)
            return l.ID;
    return 0;
}

// The marker for the movie of the latest preset, from its status in the catalogue at this moment.
// Empty when that key was not remembered, has no ID or its movie is not found.
QString frmBorrowed::NodeMarker() const
{
    for (const Opened &o : m_opened)
        if (o.key == m_key && o.id > 0) {
            const auto state = catalog::ReadMovieState(catalogFile(), o.id);
            return state.value.found ? catalog::StatusMarker(state.value.status) : QString();
        }
    return {};
}

void frmBorrowed::cmdCheckOut_Click()
{
    if (!mayLend())
        return;
    catalog::CheckOutRequest r;
    // With no movie chosen the text is empty. ID and title are filled in only if the entry can be
    // parsed; whatever CheckOut objects to comes back as its error.
    if (const auto entry = catalog::ParseLoanEntry(cboMovie->currentIndex() >= 0 ? cboMovie->currentText() : QString())) {
        r.ID = entry->ID;
        r.Title = entry->Title;
    }
    r.Borrower = txtBorrower->text();
    r.Condition = txtCondition->text();
    r.DateOut = QDate::currentDate();
    r.DateDue = dateDue->date();
    const QString error = catalog::CheckOut(catalogFile(), r).error;
    if (!error.isEmpty()) {
        // The user's entries stay as they are, to be corrected and tried again.
        RecordLog(kForm, QStringLiteral("cmdCheckOut"), error, LogLevel::Error);
        platform::MessageBox::show(QStringLiteral("The movie could not be checked out.\n\n") + error,
                                   QStringLiteral("Vondrel - Check Out"), platform::MsgIcon::Exclamation,
                                   platform::MsgButtons::Ok, this);
        return;
    }
    cboMovie->removeItem(cboMovie->currentIndex());
    // Clearing the borrower runs borrowerChanged, which switches Check Out off and makes OK the
    // default.
    txtBorrower->clear();
    txtCondition->clear();
    dateDue->setToday();
    // The letters are read again too, since the movie just lent may have been the last one under
    // its letter.
    GetMovieFirstLetter();
    GetBorrowedMovies();
    MovieCounts(G().CatalogConnectString);
    ViewListingMarkStatus(r.ID, catalog::MovieStatus::Borrowed);
    // The pressed button is off now: the next loan starts at the page's top.
    if (isVisible())
        focusFirstOnPage();
}

void frmBorrowed::cmdCheckIn_Click()
{
    if (!mayLend())
        return;
    Working(true);
    catalog::CheckInRequest r;
    r.Title = cboMovieCheckin->currentIndex() >= 0 ? cboMovieCheckin->currentText() : QString();
    r.Borrower = cboBorrowerCheckin->currentIndex() >= 0 ? cboBorrowerCheckin->currentText() : QString();
    r.ConditionReturned = txtConditionCheckin->text();
    r.DateReturned = dateReturned->date();
    // Looked up before the return is written: afterwards the title may no longer be among the
    // loans, and the listing could not be told which movie came back.
    const qint32 id = loanId(r.Title);
    const auto done = catalog::CheckIn(catalogFile(), r);
    Working(false);
    // Two outcomes stop here. An error leaves the entries for another try; success with a false
    // value means no matching loan record was found, and then only the counts are refreshed.
    if (!done.ok()) {
        RecordLog(kForm, QStringLiteral("cmdCheckIn"), done.error, LogLevel::Error);
        platform::MessageBox::show(QStringLiteral("The movie could not be checked in.\n\n") + done.error,
                                   QStringLiteral("Vondrel - Check In"), platform::MsgIcon::Exclamation,
                                   platform::MsgButtons::Ok, this);
        return;
    }
    if (!done.value) {
        platform::MessageBox::show(QStringLiteral("For some reason... the record isn't found! Unable to proceed with request."),
                                   QStringLiteral("Vondrel - Cannot Find Record"), platform::MsgIcon::Exclamation,
                                   platform::MsgButtons::Ok, this);
        MovieCounts(G().CatalogConnectString);
        return;
    }
    txtConditionCheckin->clear();
    GetMovieFirstLetter();
    // Selects the first loan that is left, if there is one, and with it the first of its
    // borrowers.
    GetBorrowedMovies();
    MovieCounts(G().CatalogConnectString);
    // Back in the library, unless its status was changed meanwhile.
    if (id > 0) {
        const auto state = catalog::ReadMovieState(catalogFile(), id);
        if (state.ok() && state.value.found)
            ViewListingMarkStatus(id, state.value.status);
    }
    if (isVisible())
        focusFirstOnPage();
}

// True only when the entry with this ID ends up selected. After false the letter may have been
// changed already; applyPreset deals with both cases.
bool frmBorrowed::presetCheckOut(qint32 id)
{
    const auto movie = catalog::ReadLendableMovie(catalogFile(), id);
    if (!movie.ok())
        RecordLog(kForm, QStringLiteral("FillMovieList"), movie.error, LogLevel::Error);
    if (!movie.value)
        return false;
    // The letter by the rule the letter list is built with, then the entry by its ID.
    if (!selectEntry(cboStartsWith, catalog::LoanLetter(movie.value->Title)))
        return false;
    // Selecting the letter has filled this list through the signal, or it held that letter's
    // movies already. The search goes by ID because titles can repeat.
    for (int i = 0; i < cboMovie->count(); ++i) {
        const auto entry = catalog::ParseLoanEntry(cboMovie->itemText(i));
        if (entry && entry->ID == id) {
            cboMovie->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void frmBorrowed::applyPreset(const LoanDeskPreset &preset)
{
    // NodeMarker answers for this key, so the latest preset decides which movie it reports on.
    m_key = preset.key;
    m_reloadMovie = preset.reloadMovie;
    qint32 id = preset.movieId;
    // The ID is taken from the first source that gives one: the preset's own ID, then the loan
    // entry text, then the loan with the given title. It stays 0 or below when none does.
    if (id <= 0) {
        if (const auto entry = catalog::ParseLoanEntry(preset.movie))
            id = entry->ID;
        else if (!preset.movieCheckin.isEmpty())
            id = loanId(preset.movieCheckin);
    }
    if (preset.reloadMovie) {
        // One record per key: a second preset for the same key replaces the ID, so at closing each
        // key is handed back once.
        const auto same = std::find_if(m_opened.begin(), m_opened.end(), [&](const Opened &o) { return o.key == preset.key; });
        if (same != m_opened.end())
            same->id = id;
        else
            m_opened.push_back({preset.key, id});
    }
    // The page comes before the selections below: switching to Check In reads the titles again and
    // selects the first, which would undo a choice made earlier. A number outside the pages leaves
    // the page in front as it is.
    if (preset.tab >= PageCheckOut && preset.tab <= PageMoviesOut) {
        if (ts->currentIndex() != preset.tab)
            ts->setCurrentIndex(preset.tab);
        else
            ts_Click(preset.tab);  // selecting the page again fills it again
    }
    // A movie that cannot be lent (out already, no status) leaves its letter chosen and no
    // movie: Enter must not lend another one in its place.
    if (!preset.movie.isEmpty() || !preset.startsWith.isEmpty()) {
        // A preset with only a letter skips presetCheckOut and keeps the first movie of that
        // letter selected.
        const bool chosen = id > 0 && !preset.movie.isEmpty() && presetCheckOut(id);
        if (!chosen && !preset.startsWith.isEmpty())
            selectEntry(cboStartsWith, catalog::LoanLetter(preset.startsWith));
        if (!chosen && !preset.movie.isEmpty())
            cboMovie->setCurrentIndex(-1);
    }
    if (!preset.movieCheckin.isEmpty()) {
        // The loan of the movie's ID, whatever its title looks like in the tree.
        QString title = preset.movieCheckin;
        // Without an ID, or with no loan under it, the preset's own title is searched for and has
        // to match exactly.
        if (id > 0)
            for (const catalog::LoanRecord &l : catalog::ReadLoans(catalogFile()).value)
                if (l.ID == id) {
                    title = l.Title;
                    break;
                }
        // Not on loan (returned meanwhile): no other loan is chosen in its place.
        if (!selectEntry(cboMovieCheckin, title))
            cboMovieCheckin->setCurrentIndex(-1);
    }
}

void frmBorrowed::handBack()
{
    // The list is emptied before the first call goes out, so a call that leads back into this
    // window cannot disturb the loop or hand a movie back twice.
    for (const Opened &o : std::exchange(m_opened, {})) {
        // The node shows what the catalogue holds now, whatever was lent or returned meanwhile.
        catalog::MovieState state;
        if (o.id > 0) {
            const auto read = catalog::ReadMovieState(catalogFile(), o.id);
            if (!read.ok())
                RecordLog(kForm, QStringLiteral("Form_QueryUnload"), read.error, LogLevel::Error);
            state = read.value;
        }
        // A movie the catalogue does not find is handed back without a status.
        const MovieRef movie{o.id, o.key, QString(), state.found ? state.status : std::nullopt};
        if (g_handBack)
            g_handBack(movie);
        else
            ViewListingResetMovieInfo(movie);
    }
}

void frmBorrowed::closeEvent(QCloseEvent *e)
{
    // Only a loaded window has movies to hand back; closing one that is already marked unloaded
    // skips this.
    if (IsFormLoaded(this)) {
        // At shut-down the browser is closing too: nothing to bring back.
        if (G().ProgramStatus < peClosing)
            handBack();
        m_opened.clear();
        m_reloadMovie = false;
    }
    // With the mark gone, the next ShowBorrowed runs Form_Load again even if the same window
    // object is still there.
    MarkFormLoaded(this, false);
    e->accept();
}

void frmBorrowed::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        cmdCancel->click();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter presses the default button of the page: Check Out while a borrower is typed,
        // Check In while a loan is chosen.
        QPushButton *action = ts->currentIndex() == PageCheckOut ? cmdCheckOut
                              : ts->currentIndex() == PageCheckIn ? cmdCheckIn
                                                                  : nullptr;
        // With a borrower typed on the Check Out page, Enter presses Check Out. On Check In with
        // no loan chosen the button is off, so the target is OK and Enter closes the window.
        QPushButton *target = action && action->isDefault() && action->isEnabled() ? action : cmdOK;
        if (target->isDefault() && target->isEnabled()) {
            target->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

// --- the window's members for its callers ------------------------------------------------

void ShowBorrowed()
{
    if (!g_borrowed)
        g_borrowed = new frmBorrowed;
    // A window already open is only raised: its lists and the user's entries stay untouched.
    if (IsFormLoaded(g_borrowed.data())) {
        RaiseChildForm(g_borrowed);
        return;
    }
    // Loaded while still hidden, so the isVisible tests in the fill routines keep them from moving
    // the focus.
    g_borrowed->Form_Load();
    ShowChildForm(g_borrowed);
}

// The preset is laid over a freshly loaded window or over the one in use, so it can replace
// selections the user has made there.
void ShowBorrowedPreset(const LoanDeskPreset &preset)
{
    ShowBorrowed();
    if (g_borrowed)
        g_borrowed->applyPreset(preset);
}

// Because reloadMovie is set, applyPreset remembers the key and the movie is handed back at
// closing. The ID finds the entry; the letter serves if the movie cannot be lent.
LoanDeskPreset CheckOutPreset(const QString &key, qint32 id, const QString &title)
{
    LoanDeskPreset p;
    p.key = key;
    p.reloadMovie = true;
    p.tab = frmBorrowed::PageCheckOut;
    p.startsWith = catalog::LoanLetter(title);
    p.movie = catalog::LoanEntryText({id, title});
    p.movieId = id;
    return p;
}

// Leaves the letter and movie for lending empty, so applyPreset does not touch the Check Out
// selections. The title is the fallback when no loan is found under the ID.
LoanDeskPreset CheckInPreset(const QString &key, qint32 id, const QString &title)
{
    LoanDeskPreset p;
    p.key = key;
    p.reloadMovie = true;
    p.tab = frmBorrowed::PageCheckIn;
    p.movieCheckin = title;
    p.movieId = id;
    return p;
}
