/*
 * Lets the user build a movie search from criteria grouped by category, then hands the resulting
 * query to the movie browser. The category list switches a stack of pages; their handlers pass
 * entries, selections or a time range to m_criteria, whose change handler refreshes the summary
 * page and restarts a delay timer. When the timer fires, a pool thread counts the matches and
 * posts its result to the window's thread, where estimateEnded puts the figure in the title.
 * Counts and searches are ended through shared stop flags, and code that resumes after events have
 * run first checks that the window still exists.
 */
#include "library_browser/frmSearch.h"

#include "catalog/LookupLists.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "library_browser/BrowserAccess.h"
#include "widgets/Controls.h"
#include "widgets/SingleForm.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "widgets/WindowRoutines.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <QMutex>
#include <QWaitCondition>

#include <cmath>

using catalog::SearchKey;

namespace {

const QString kForm = QStringLiteral("frmSearch");
constexpr qint32 kHelpTopic = 1011;
// The caption of a page is this number plus the page's index, so the first page takes 97 and the
// third 99. Inserting or reordering pages therefore shifts which captions they get.
constexpr int kFirstCategoryCaption = 97;
constexpr int kTitleCaption = 12;
constexpr int kAddCaption = 3;
constexpr int kRemoveCaption = 5;
// The left column: 15 % of the inner width, never narrower than this (twips).
constexpr double kCategoryShare = 0.15;
// The minimum wins until the window is 11600 twips wide (1740 / 0.15). At the initial 6795 twips
// the share would be about 1019, so 1740 is used; at 12000 it is 1800.
constexpr double kCategoryMinTwips = 1740;

// Becomes null by itself when the window is deleted on closing, so ShowSearch never passes on a
// dangling pointer.
QPointer<frmSearch> g_search;

// Text boxes and lists of a page show the window background while they can be used and
// the button face while they cannot.
void setFieldColour(QWidget *w, bool enabled)
{
    // The colour is read from the application's palette, not from the widget's own, so switching a
    // field off and on again brings the normal background back.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button));
    w->setPalette(pal);
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// Builds the widgets first, connects them next and loads last. The radio buttons checked while the
// pages are built reach no handler, whereas the row selected by Form_Load does reach
// lstCategory_Click and brings up the first page.
frmSearch::frmSearch(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    // Closing deletes the window, so code that lets events run, or that is called back later, must
    // hold it through a QPointer and test that first.
    setAttribute(Qt::WA_DeleteOnClose, true);
    const auto px = [this](double twips) { return platform::twipsToPixels(twips, this); };

    lblCategory = MakeLabel(this, "lblCategory", QStringLiteral("Category:"));
    lstCategory = new QListWidget(this);
    lstCategory->setObjectName(QStringLiteral("lstCategory"));
    lstCategory->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCategory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    NameByLabel(lblCategory, lstCategory);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    // The index in m_names must equal the numeric value of the SearchKey, because namePage looks
    // entries up that way. It is not the page order: writers are entry 5 and titles entry 6, yet
    // titles come first among the pages.
    buildNamePage(m_names[0], SearchKey::ActorActress, QStringLiteral("&All Actors/Actresses"),
                  QStringLiteral("&Specified Actor/Actoress"), QStringLiteral("lblActorActressName"), QStringLiteral("Name"),
                  QStringLiteral("Actors and actresses searched for"));
    buildNamePage(m_names[1], SearchKey::Characters, QStringLiteral("&All Characters"),
                  QStringLiteral("&Specified Characters"), QStringLiteral("lblCharactersName"), QStringLiteral("Name"),
                  QStringLiteral("Characters searched for"));
    buildNamePage(m_names[2], SearchKey::Directors, QStringLiteral("&All Directors"), QStringLiteral("&Specified Directors"),
                  QStringLiteral("lblDirectors"), QStringLiteral("Name"), QStringLiteral("Directors searched for"));
    buildNamePage(m_names[3], SearchKey::ExecProducers, QStringLiteral("&All Executive Producers"),
                  QStringLiteral("&Specified Executive Producers"), QStringLiteral("lblExecProducers"),
                  QStringLiteral("Name"), QStringLiteral("Executive producers searched for"));
    buildNamePage(m_names[4], SearchKey::Producers, QStringLiteral("&All Producers"), QStringLiteral("&Specified Producers"),
                  QStringLiteral("lblProducers"), QStringLiteral("Name"), QStringLiteral("Producers searched for"));
    buildNamePage(m_names[5], SearchKey::Writers, QStringLiteral("&All Writers"), QStringLiteral("&Specified Writers"),
                  QStringLiteral("lblWriters"), QStringLiteral("Name"), QStringLiteral("Writers searched for"));
    buildNamePage(m_names[6], SearchKey::Titles, QStringLiteral("&All Titles"), QStringLiteral("&Specified Titles"),
                  QStringLiteral("lblTitles"), QStringLiteral("Title (words in)"),
                  QStringLiteral("Title words searched for"));

    // Genres and studios: the rows of their lookup lists, any number chosen.
    const auto choiceList = [&](QGroupBox *fra, const QString &name, const QString &accessible) {
        auto *lst = new QListWidget(fra);
        lst->setObjectName(name);
        lst->setAccessibleName(accessible);
        lst->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Disabled to match the "All" button, which buildChoicePage leaves checked;
        // optSpecifiedChoice_Click enables the list.
        lst->setEnabled(false);
        // The cast relies on buildChoicePage giving the group box a QVBoxLayout; another layout
        // class there would break this and the similar casts.
        static_cast<QVBoxLayout *>(fra->layout())->addWidget(lst, 1);
        return lst;
    };
    fraGenres = buildChoicePage(QStringLiteral("Genres"), QStringLiteral("&All Genres"), QStringLiteral("&Specified Genres"),
                                optAllGenres, optSpecifiedGenres);
    lstGenres = choiceList(fraGenres, QStringLiteral("lstGenres"), QStringLiteral("Genres"));
    fraStudios = buildChoicePage(QStringLiteral("Studios"), QStringLiteral("&All Studios"),
                                 QStringLiteral("&Specified Studios"), optAllStudios, optSpecifiedStudios);
    lstStudios = choiceList(fraStudios, QStringLiteral("lstStudios"), QStringLiteral("Studios"));

    // Running time: a range of H:MM texts, chosen or typed.
    fraRunningTime = buildChoicePage(QStringLiteral("RunningTimes"), QStringLiteral("&All Running Times"),
                                     QStringLiteral("&Specified Running Times"), optAllRunningTimes,
                                     optSpecifiedRunningTimes);
    // Replaces the name fraRunningTimes that buildChoicePage derived from the key; the two radio
    // buttons keep the plural form.
    fraRunningTime->setObjectName(QStringLiteral("fraRunningTime"));
    const auto timeBox = [&](const QString &name, const QString &accessible) {
        auto *cbo = MakeCombo(fraRunningTime, name);
        cbo->setEditable(true);
        // A typed time serves as the box's text without being added to the choices when Enter is
        // pressed.
        cbo->setInsertPolicy(QComboBox::NoInsert);
        cbo->setAccessibleName(accessible);
        cbo->setFixedWidth(px(1140));
        cbo->setEnabled(false);
        return cbo;
    };
    cboStartRunningTimes = timeBox(QStringLiteral("cboStartRunningTimes"), QStringLiteral("Shortest running time"));
    cboEndRunningTimes = timeBox(QStringLiteral("cboEndRunningTimes"), QStringLiteral("Longest running time"));
    lblTo = MakeLabel(fraRunningTime, "lblTo", QStringLiteral("to"));
    lblTo->setEnabled(false);
    {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(px(225), px(75), 0, 0);
        row->setSpacing(px(150));
        row->addWidget(cboStartRunningTimes);
        row->addWidget(lblTo);
        row->addWidget(cboEndRunningTimes);
        row->addStretch(1);
        auto *l = static_cast<QVBoxLayout *>(fraRunningTime->layout());
        l->addLayout(row);
        l->addStretch(1);
    }

    // The summary of every criterion.
    fraSearchParameters = new QGroupBox(this);
    fraSearchParameters->setObjectName(QStringLiteral("fraSearchParameters"));
    lblParameters = MakeLabel(fraSearchParameters, "lblParameters");
    lblParameters->setWordWrap(true);
    lblParameters->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Text that looks like markup is shown literally instead of being interpreted as formatting.
    lblParameters->setTextFormat(Qt::PlainText);
    lblParameters->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        auto *l = new QVBoxLayout(fraSearchParameters);
        l->setContentsMargins(px(225), px(150), px(225), px(150));
        l->addWidget(lblParameters, 1);
    }

    // The stack index has to equal the Page value, since lstCategory_Click and currentPage convert
    // directly between the two. insertWidget appends when the index is past the end, so the pages
    // must go in by ascending index.
    pages->insertWidget(PageActorActress, m_names[0].fra);
    pages->insertWidget(PageCharacters, m_names[1].fra);
    pages->insertWidget(PageDirectors, m_names[2].fra);
    pages->insertWidget(PageExecProducers, m_names[3].fra);
    pages->insertWidget(PageGenres, fraGenres);
    pages->insertWidget(PageProducers, m_names[4].fra);
    pages->insertWidget(PageRunningTime, fraRunningTime);
    pages->insertWidget(PageStudios, fraStudios);
    pages->insertWidget(PageTitles, m_names[6].fra);
    pages->insertWidget(PageWriters, m_names[5].fra);
    pages->insertWidget(PageSearchParameters, fraSearchParameters);

    cmdSearch = MakeButton(this, "cmdSearch", QStringLiteral("&Search"));
    // Shown while a search runs: a search through long texts can take a while.
    cmdStop = MakeButton(this, "cmdStop", QStringLiteral("S&top"));
    cmdStop->hide();
    cmdCancel = MakeButton(this, "cmdCancel", QStringLiteral("Cancel"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(px(75), px(75), px(150), px(150));
    grid->setHorizontalSpacing(px(75));
    grid->setVerticalSpacing(px(75));
    grid->addWidget(lblCategory, 0, 0);
    // The list spans rows 1 and 2 while the pages span rows 0 and 1, which leaves row 2 of the
    // right column for the buttons.
    grid->addWidget(lstCategory, 1, 0, 2, 1);
    grid->addWidget(pages, 0, 1, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(px(75));
    buttons->addStretch(1);
    buttons->addWidget(cmdSearch);
    buttons->addWidget(cmdStop);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    resize(px(6795), px(5265));

    m_estimateTimer = new QTimer(this);
    m_estimateTimer->setObjectName(QStringLiteral("tmrEstimate"));
    m_estimateTimer->setSingleShot(true);
    m_estimateTimer->setInterval(kEstimateDelayMs);
    connect(m_estimateTimer, &QTimer::timeout, this, [this] { ShowMatchEstimateNow(); });
    // The summary follows at once, but the count waits for the timer because it costs a database
    // read. The handler is set before Form_Load, and ShowMatchEstimate ignores calls made during
    // loading.
    m_criteria.setChangeHandler([this] {
        ShowSearchParameters();
        ShowMatchEstimate();
    });

    for (NamePage &p : m_names) {
        // Points into m_names, a member that lives as long as the window. The window is also the
        // context of these connections, so none of them fires with a dangling page.
        NamePage *page = &p;
        // Choosing one radio button toggles two, the one going on and the one going off. Testing
        // `on` makes a change run just the handler of the button chosen.
        connect(p.optAll, &QRadioButton::toggled, this, [this, page](bool on) { if (on) optAll_Click(*page); });
        connect(p.optSpecified, &QRadioButton::toggled, this, [this, page](bool on) { if (on) optSpecified_Click(*page); });
        connect(p.cmdAdd, &QPushButton::clicked, this, [this, page] { cmdAdd_Click(*page); });
        connect(p.cmdRemove, &QPushButton::clicked, this, [this, page] { cmdRemove_Click(*page); });
        connect(p.lst, &QListWidget::itemSelectionChanged, this, [this, page] { lst_Click(*page); });
        connect(p.txt, &QLineEdit::textChanged, this, [this, page] { txt_Change(*page); });
    }
    connect(optAllGenres, &QRadioButton::toggled, this, [this](bool on) { if (on) optAllChoice_Click(SearchKey::Genres); });
    connect(optSpecifiedGenres, &QRadioButton::toggled, this,
            [this](bool on) { if (on) optSpecifiedChoice_Click(SearchKey::Genres); });
    connect(lstGenres, &QListWidget::itemSelectionChanged, this, [this] { lstChoice_Click(SearchKey::Genres); });
    connect(optAllStudios, &QRadioButton::toggled, this, [this](bool on) { if (on) optAllChoice_Click(SearchKey::Studios); });
    connect(optSpecifiedStudios, &QRadioButton::toggled, this,
            [this](bool on) { if (on) optSpecifiedChoice_Click(SearchKey::Studios); });
    connect(lstStudios, &QListWidget::itemSelectionChanged, this, [this] { lstChoice_Click(SearchKey::Studios); });
    connect(optAllRunningTimes, &QRadioButton::toggled, this, [this](bool on) { if (on) optAllRunningTimes_Click(); });
    connect(optSpecifiedRunningTimes, &QRadioButton::toggled, this,
            [this](bool on) { if (on) optSpecifiedRunningTimes_Click(); });
    // The condition follows the boxes' texts as shown, chosen or typed.
    connect(cboStartRunningTimes, &QComboBox::currentTextChanged, this, [this] { cboRunningTimes_Change(); });
    connect(cboEndRunningTimes, &QComboBox::currentTextChanged, this, [this] { cboRunningTimes_Change(); });
    connect(lstCategory, &QListWidget::currentRowChanged, this, [this] { lstCategory_Click(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { CloseChildForm(this); });

    // Must stay after the connections: selecting the first category in LoadSearchLists works
    // through the currentRowChanged signal.
    Form_Load();
}

// Makes the group box with its "All" and "Specified" buttons and hands the buttons back through
// the reference parameters. Sharing one parent makes the two exclude each other without affecting
// other pages. The caller adds its own controls to the vertical layout left on the box.
QGroupBox *frmSearch::buildChoicePage(const QString &key, const QString &allCaption, const QString &specifiedCaption,
                                      QRadioButton *&optAll, QRadioButton *&optSpecified)
{
    const auto px = [this](double twips) { return platform::twipsToPixels(twips, this); };
    auto *fra = new QGroupBox(this);
    fra->setObjectName(QStringLiteral("fra") + key);
    optAll = new QRadioButton(allCaption, fra);
    optAll->setObjectName(QStringLiteral("optAll") + key);
    optAll->setChecked(true);
    optSpecified = new QRadioButton(specifiedCaption, fra);
    optSpecified->setObjectName(QStringLiteral("optSpecified") + key);
    auto *l = new QVBoxLayout(fra);
    l->setContentsMargins(px(225), px(150), px(225), px(150));
    l->setSpacing(px(75));
    l->addWidget(optAll);
    l->addWidget(optSpecified);
    l->addSpacing(px(150));
    return fra;
}

// Fills one NamePage on top of buildChoicePage. Object names are a prefix plus the category's key
// text, so a changed key renames the controls too. The entry controls are not yet in their "All"
// state here; LoadSearchLists sets that through EnableSpecified.
void frmSearch::buildNamePage(NamePage &p, SearchKey key, const QString &allCaption, const QString &specifiedCaption,
                              const QString &labelName, const QString &labelCaption, const QString &listName)
{
    const auto px = [this](double twips) { return platform::twipsToPixels(twips, this); };
    const QString k = QLatin1String(catalog::SearchCategoryOf(key).key);
    p.key = key;
    p.fra = buildChoicePage(k, allCaption, specifiedCaption, p.optAll, p.optSpecified);
    p.lbl = MakeLabel(p.fra, labelName, labelCaption);
    p.txt = MakeLine(p.fra, QStringLiteral("txt") + k);
    p.lbl->setBuddy(p.txt);
    p.cmdAdd = MakeButton(p.fra, QStringLiteral("cmdAdd") + k, QStringLiteral("&add"));
    p.lst = new QListWidget(p.fra);
    p.lst->setObjectName(QStringLiteral("lst") + k);
    p.lst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p.lst->setAccessibleName(listName);
    p.cmdRemove = MakeButton(p.fra, QStringLiteral("cmdRemove") + k, QStringLiteral("&remove"));
    p.cmdAdd->setEnabled(false);
    p.cmdRemove->setEnabled(false);

    auto *entry = new QGridLayout;
    entry->setContentsMargins(px(225), 0, 0, 0);
    entry->setHorizontalSpacing(px(75));
    entry->setVerticalSpacing(px(75));
    entry->addWidget(p.lbl, 0, 0);
    entry->addWidget(p.txt, 0, 1);
    entry->addWidget(p.cmdAdd, 0, 2);
    entry->addWidget(p.lst, 1, 0, 1, 3);
    entry->addWidget(p.cmdRemove, 2, 2, Qt::AlignRight);
    entry->setColumnStretch(1, 1);
    entry->setRowStretch(1, 1);
    static_cast<QVBoxLayout *>(p.fra->layout())->addLayout(entry, 1);
}

// Valid just for the seven keys passed to buildNamePage; genres, studios and running times have no
// NamePage.
frmSearch::NamePage &frmSearch::namePage(SearchKey key)
{
    return m_names.at(static_cast<int>(key));  // the typed categories come first, in key order
}

frmSearch::Page frmSearch::currentPage() const
{
    return static_cast<Page>(pages->currentIndex());
}

// A count on a worker thread: its own read-only connection, the figure handed back to the
// window's thread. One runs at a time: a change stops the count under way (the engine gives
// up within a thousand steps) and its own count starts once that one has ended.
struct frmSearch::EstimateRun {
    QMutex lock;
    QWaitCondition finished;
    bool done = false;   // the worker is through (under the lock)
    bool ended = false;  // the window has taken its end
    bool cut = false;    // stopped before its figure was had (under the lock)
    // Written by the worker under the lock before done is set. The window reads it without the
    // lock, but not until it has seen done or received the call queued after the write.
    qint32 n = 0;
    // The window's m_estimateGeneration when this count started; a difference at the end means the
    // criteria have moved on and the figure is stale.
    quint64 generation = 0;
    // Set by the window and polled by the worker. The run is held through shared_ptr on both
    // sides, so the flag outlives whichever lets go first.
    const SearchStop stop = std::make_shared<std::atomic<bool>>(false);
};

namespace {

std::function<void(const std::atomic<bool> &)> &estimateProbe()
{
    static std::function<void(const std::atomic<bool> &)> probe;
    return probe;
}

}  // namespace

// startEstimate copies the probe when a count starts, so a new one takes effect with the next
// count, not the one under way. An empty function means no probe.
void frmSearch::setEstimateProbe(std::function<void(const std::atomic<bool> &)> probe)
{
    estimateProbe() = std::move(probe);
}

// Asks the count to stop but does not wait for it. The worker owns its share of the run and
// reaches the window through a QPointer, so it may finish after the window is gone.
frmSearch::~frmSearch()
{
    if (m_estimate)
        m_estimate->stop->store(true);
}

// True in three cases: the delay is still running, a count waits for a stopped one to end, or a
// count's end has not yet been taken by estimateEnded.
bool frmSearch::estimatePending() const
{
    return m_estimateTimer->isActive() || m_estimateWaits || (m_estimate && !m_estimate->ended);
}

// Brings the estimate to its end before returning, blocking the window's thread meanwhile. It
// skips the remaining delay and then takes the result itself instead of waiting for the queued
// call, which later finds the run ended and does nothing.
void frmSearch::runPendingEstimate()
{
    if (m_estimateTimer->isActive()) {
        m_estimateTimer->stop();
        ShowMatchEstimateNow();
    }
    // m_estimate is read afresh on each pass because estimateEnded may start a follow-up count.
    // The loop ends when the newest run has ended, or at once if there has been none.
    while (const std::shared_ptr<EstimateRun> run = m_estimate) {
        if (run->ended)
            break;
        {
            QMutexLocker l(&run->lock);
            // Testing done under the lock covers both a worker that finished before the wait began
            // and a wake-up without cause.
            while (!run->done)
                run->finished.wait(&run->lock);
        }
        estimateEnded(run);
    }
}

// --- load --------------------------------------------------------------------------------

void frmSearch::Form_Load()
{
    // Filling the running time boxes emits change signals. While this is set they build no
    // criterion, and ShowMatchEstimate starts no timer.
    m_loading = true;
    SetMinimumWindowSize(this, 9375, 5925);
    SetHelpContext(this, kHelpTopic);
    LoadSearchLists();
    LoadCaptions();
    m_loading = false;
    MarkFormLoaded(this, true);
}

void frmSearch::LoadSearchLists()
{
    FillListFromTable(QStringLiteral("GenreList"), lstGenres);
    FillListFromTable(QStringLiteral("StudioList"), lstStudios);

    // Puts the typed pages in their "All" state: entry controls off, Add and Remove disabled.
    for (NamePage &p : m_names)
        EnableSpecified(p, false, true);

    lstCategory->clear();
    for (int page = 0; page < PageCount; ++page) {
        auto *item = new QListWidgetItem(FormCaption(kFirstCategoryCaption + page), lstCategory);
        // Stored with the row so that lstCategory_Click need not rely on captions.
        item->setData(Qt::UserRole, page);
    }
    lstCategory->setCurrentRow(0);

    const catalog::Outcome<QStringList> times = catalog::ReadRunningTimeChoices(G().CatalogConnectString);
    // A failed read is logged and loading goes on with what the result holds; the window still
    // opens.
    if (!times.ok())
        RecordLog(kForm, QStringLiteral("LoadSearchLists"), times.error, LogLevel::Error);
    cboStartRunningTimes->clear();
    cboEndRunningTimes->clear();
    cboStartRunningTimes->addItems(times.value);
    cboEndRunningTimes->addItems(times.value);
    // The range first runs from the first choice to the last: with three choices the boxes get
    // indexes 0 and 2. Without choices both are left with nothing selected.
    if (!times.value.isEmpty()) {
        cboStartRunningTimes->setCurrentIndex(0);
        cboEndRunningTimes->setCurrentIndex(cboEndRunningTimes->count() - 1);
    } else {
        cboStartRunningTimes->setCurrentIndex(-1);
        cboEndRunningTimes->setCurrentIndex(-1);
    }

    // Comes after the filling above, so the window starts without criteria whatever the setup
    // steps passed on. The summary is then drawn explicitly.
    m_criteria.Clear();
    ShowSearchParameters();
}

void frmSearch::LoadCaptions()
{
    // The window opens with its figure (no criterion: a count of the movies, quickly had).
    ShowMatchEstimateNow();
    // Waits for the count so that the title is complete before loading ends. ShowMatchEstimateNow
    // is used above because the delayed form does nothing while m_loading is set.
    runPendingEstimate();
    for (NamePage &p : m_names) {
        p.cmdAdd->setText(ButtonCaption(kAddCaption));
        p.cmdRemove->setText(ButtonCaption(kRemoveCaption));
    }
    SetupForm(this);
    setDefaultButton(cmdSearch);
    // Qt sends no resize event while the size stays the same. Calling the handler directly fits
    // the category column to the captions now in the list.
    QResizeEvent again(size(), size());
    resizeEvent(&again);
}

// Appends the table's values without clearing the list first, so a second call on the same list
// would double its rows. On a failed read the error is logged and nothing is added.
void frmSearch::FillListFromTable(const QString &table, QListWidget *list)
{
    const catalog::Outcome<QVector<catalog::LookupEntry>> rows = catalog::ReadLookupList(G().CatalogConnectString, table);
    if (!rows.ok()) {
        RecordLog(kForm, QStringLiteral("FillListFromTable"), rows.error, LogLevel::Error);
        return;
    }
    for (const catalog::LookupEntry &e : rows.value)
        list->addItem(e.Value);
}

// --- the pages ---------------------------------------------------------------------------

void frmSearch::EnableSpecified(NamePage &p, bool enable, bool rebuildSQL)
{
    // The list and text box are switched first because the tests below for Remove and, in
    // txt_Change, for Add depend on whether they are enabled.
    p.lst->setEnabled(enable);
    p.txt->setEnabled(enable);
    p.lbl->setEnabled(enable);
    setFieldColour(p.lst, enable);
    setFieldColour(p.txt, enable);
    p.cmdRemove->setEnabled(enable && !p.lst->selectedItems().isEmpty());
    txt_Change(p);
    if (rebuildSQL)
        m_criteria.BuildSearchSQL();
}

// Adds the text unless the list holds it already, ignoring case. With "Drama" listed, "drama" is
// refused, but "drama " with a trailing blank counts as different. A refused text stays in the
// box, selected for retyping, and the result is false. Blank text is not tested here; cmdAdd_Click
// keeps it out through the button's state.
bool frmSearch::AddListItem(QLineEdit *txt, QListWidget *lst)
{
    const QString text = txt->text();
    for (int i = 0; i < lst->count(); ++i) {
        if (lst->item(i)->text().toLower() == text.toLower()) {
            platform::MessageBox::show(QStringLiteral("Name already exists!"), QStringLiteral("Vondrel - Name already exists"),
                                       platform::MsgIcon::Information, platform::MsgButtons::Ok, this);
            txt->setFocus();
            txt->selectAll();
            return false;
        }
    }
    // Kept as typed, blanks around it included.
    lst->addItem(text);
    txt->clear();
    return true;
}

// Goes from the last row up, since taking a row out shifts those below it. With rows 1 and 3 of
// five selected, row 3 goes first and row 1 keeps its number; the loop then stops at row 0 because
// nothing is selected any more. takeItem gives up ownership, hence the delete.
void frmSearch::RemoveListItem(QListWidget *lst, QPushButton *cmdRemove)
{
    cmdRemove->setEnabled(false);
    for (int row = lst->count() - 1; row >= 0; --row) {
        if (lst->selectedItems().isEmpty())
            break;
        if (lst->item(row)->isSelected())
            delete lst->takeItem(row);
    }
}

QStringList frmSearch::entriesOf(const QListWidget *lst, bool selectedOnly) const
{
    QStringList out;
    for (int i = 0; i < lst->count(); ++i)
        if (!selectedOnly || lst->item(i)->isSelected())
            out << lst->item(i)->text();
    return out;
}

// Drops the criterion but leaves the typed entries in the list, so optSpecified_Click can restore
// it from them. The category is cleared before EnableSpecified, which rebuilds the statement.
void frmSearch::optAll_Click(NamePage &p)
{
    m_criteria.ClearCategory(p.key);
    EnableSpecified(p, false, true);
    ShowMatchEstimate();
}

// The criterion takes in the whole list, not the selected rows: on these pages selection just
// marks entries for removal.
void frmSearch::optSpecified_Click(NamePage &p)
{
    m_criteria.BuildListCriteria(p.key, entriesOf(p.lst, false));
    EnableSpecified(p, true, true);
    lst_Click(p);
    ShowMatchEstimate();
}

void frmSearch::cmdAdd_Click(NamePage &p)
{
    // Add is enabled only while the box is usable and its text is not blank, so this test keeps
    // empty entries out even when the slot is called directly.
    if (!p.cmdAdd->isEnabled())
        return;
    // On success the box is cleared, which through txt_Change disables Add and ends its role as
    // default button, so a second Enter adds nothing. After a refused duplicate the criterion is
    // rebuilt from an unchanged list.
    AddListItem(p.txt, p.lst);
    p.txt->setFocus();
    m_criteria.BuildListCriteria(p.key, entriesOf(p.lst, false));
}

void frmSearch::cmdRemove_Click(NamePage &p)
{
    RemoveListItem(p.lst, p.cmdRemove);
    m_criteria.BuildListCriteria(p.key, entriesOf(p.lst, false));
}

void frmSearch::lst_Click(NamePage &p)
{
    p.cmdRemove->setEnabled(p.lst->isEnabled() && !p.lst->selectedItems().isEmpty());
}

void frmSearch::txt_Change(NamePage &p)
{
    // Enter adds the typed entry while there is one.
    const bool canAdd = p.txt->isEnabled() && !isBlank(p.txt->text());
    p.cmdAdd->setEnabled(canAdd);
    if (canAdd)
        setDefaultButton(p.cmdAdd);
    else if (m_default == p.cmdAdd)
        setDefaultButton(nullptr);
}

// The rows stay selected while the list is disabled, so returning to "Specified" brings the same
// choice back.
void frmSearch::optAllChoice_Click(SearchKey key)
{
    m_criteria.ClearCategory(key);
    m_criteria.BuildSearchSQL();
    (key == SearchKey::Genres ? lstGenres : lstStudios)->setEnabled(false);
}

// Calls lstChoice_Click itself because rows selected earlier emit no new signal when the list is
// enabled.
void frmSearch::optSpecifiedChoice_Click(SearchKey key)
{
    (key == SearchKey::Genres ? lstGenres : lstStudios)->setEnabled(true);
    lstChoice_Click(key);
    ShowMatchEstimate();
}

// Here the selected rows are the criterion, unlike the typed pages where the whole list is. A
// selection change while "All" is chosen is ignored, so it cannot bring a cleared criterion back.
void frmSearch::lstChoice_Click(SearchKey key)
{
    const bool genres = key == SearchKey::Genres;
    if (!(genres ? optSpecifiedGenres : optSpecifiedStudios)->isChecked())
        return;
    m_criteria.BuildListCriteria(key, entriesOf(genres ? lstGenres : lstStudios, true));
}

void frmSearch::optAllRunningTimes_Click()
{
    m_criteria.ClearCategory(SearchKey::RunningTimes);
    m_criteria.BuildSearchSQL();
    cboStartRunningTimes->setEnabled(false);
    cboEndRunningTimes->setEnabled(false);
}

void frmSearch::optSpecifiedRunningTimes_Click()
{
    cboStartRunningTimes->setEnabled(true);
    cboEndRunningTimes->setEnabled(true);
    // Enabling the boxes changes no text and so emits no signal; the condition for the times
    // already shown has to be built here.
    cboRunningTimes_Change();
}

// Runs on each keystroke in either box, so half-typed text such as "1:" is passed on as it stands.
// Changes made while loading or while "All" is chosen are ignored.
void frmSearch::cboRunningTimes_Change()
{
    if (m_loading || !optSpecifiedRunningTimes->isChecked())
        return;
    m_criteria.BuildRunningTimeCriteria(cboStartRunningTimes->currentText(), cboEndRunningTimes->currentText());
}

void frmSearch::lstCategory_Click()
{
    // There is no current item while the list is empty, for instance when LoadSearchLists clears
    // it.
    const QListWidgetItem *item = lstCategory->currentItem();
    if (!item)
        return;
    // The item carries its page, so equal or empty captions still reach their own page.
    bool ok = false;
    const int page = item->data(Qt::UserRole).toInt(&ok);
    if (!ok || page < 0 || page >= PageCount)
        return;
    pages->setCurrentIndex(page);
    if (page == PageRunningTime) {
        // Both boxes show the beginning of their text.
        for (QComboBox *cbo : {cboStartRunningTimes, cboEndRunningTimes})
            if (QLineEdit *edit = cbo->lineEdit())
                edit->setCursorPosition(0);
    }
}

// --- statement, summary and estimate -----------------------------------------------------

void frmSearch::ShowSearchParameters()
{
    QString text = m_criteria.ShowSearchParameters();
    // Carriage returns are dropped so that the label breaks its lines on line feeds alone.
    lblParameters->setText(text.remove(QLatin1Char('\r')));
}

// Starting a running single-shot timer begins its delay again. Changes at 0, 100 and 200 ms, each
// falling within the delay, give one count, kEstimateDelayMs after the last.
void frmSearch::ShowMatchEstimate()
{
    // Counted once the user pauses: a burst of changes costs one count.
    if (!m_loading)
        m_estimateTimer->start();
}

void frmSearch::ShowMatchEstimateNow()
{
    // Counted off the window's thread, so typing never waits for it; the title keeps the
    // last figure until the new one is ready, and a figure overtaken by a later change is
    // never shown.
    ++m_estimateGeneration;
    // The new count is not started beside the old one; estimateEnded starts it. Changes arriving
    // meanwhile merge: if generation 4 is running and two changes raise the number to 6, its end
    // starts a single count carrying generation 6.
    if (m_estimate && !m_estimate->ended) {
        m_estimate->stop->store(true);
        m_estimateWaits = true;
        return;
    }
    startEstimate();
}

// Call it only when no count is under way, since it replaces m_estimate. The query, file and probe
// are copied here on the window's thread, so the worker reads none of the window's members.
void frmSearch::startEstimate()
{
    m_estimateWaits = false;
    auto run = std::make_shared<EstimateRun>();
    run->generation = m_estimateGeneration;
    m_estimate = run;
    const catalog::MovieQuery query = m_criteria.Query();
    const QString file = G().CatalogConnectString;
    const QPointer<frmSearch> self(this);
    const std::function<void(const std::atomic<bool> &)> probe = estimateProbe();
    QThreadPool::globalInstance()->start([run, query, file, self, probe] {
        if (probe)
            probe(*run->stop);
        const qint32 n = catalog::CountMatchesOf(file, query, run->stop.get());
        {
            QMutexLocker l(&run->lock);
            run->n = n;
            // Read after the count, so a stop that came too late to interrupt it still marks the
            // figure as unwanted.
            run->cut = run->stop->load();
            run->done = true;
        }
        run->finished.wakeAll();
        // The call is queued to the application object rather than the window, which may be gone
        // by now. The QPointer is tested when the call runs on the thread that also deletes the
        // window, so the window cannot vanish between test and use.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [self, run] {
                    if (self)
                        self->estimateEnded(run);
                },
                Qt::QueuedConnection);
    });
}

// Can be reached twice for one run, from the queued call and from runPendingEstimate; the first to
// arrive takes the result and the other returns here.
void frmSearch::estimateEnded(const std::shared_ptr<EstimateRun> &run)
{
    if (run != m_estimate || run->ended)
        return;  // taken already, or overtaken
    // Set before startEstimate below, which replaces m_estimate and expects the previous run to be
    // over.
    run->ended = true;
    if (m_estimateWaits) {
        startEstimate();
        return;
    }
    // The generation test is needed besides cut: stopEstimate may have cancelled a waiting newer
    // count, leaving an older run to end with no successor. The title then keeps its previous
    // figure.
    if (run->cut || run->generation != m_estimateGeneration)
        return;
    setWindowTitle(FormCaption(kTitleCaption) + QStringLiteral(" Will Return Approximately (") + QString::number(run->n) +
                   QStringLiteral(") Records"));
}

// Clearing m_estimateWaits matters as much as the flag: otherwise the end of the stopped run would
// start the next count. Does not wait for the worker.
void frmSearch::stopEstimate()
{
    m_estimateTimer->stop();
    m_estimateWaits = false;
    if (m_estimate)
        m_estimate->stop->store(true);
}

void frmSearch::cmdSearch_Click()
{
    // The browser loads when needed and lists what the search selects; one already open
    // comes to the front with the result. It reads on this thread, letting events run, so
    // Stop can end the read; Stop shows before the read begins.
    const SearchStop stop = std::make_shared<std::atomic<bool>>(false);
    // From here searchRunning is true and Escape means Stop. The local copy keeps the flag alive
    // through the read even if the window is deleted meanwhile.
    m_stop = stop;
    // Events run during the read, so without this a second click or Enter could start another
    // search inside the first.
    cmdSearch->setEnabled(false);
    cmdStop->show();
    const QPointer<frmSearch> self(this);
    // Lets the Stop button be painted before the read occupies the thread. User input is held
    // back, so no click is handled halfway through this setup.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!self)
        return;
    SetViewListingConditions(m_criteria.Query(), stop);
    if (!self)
        return;  // closed meanwhile
    m_stop.reset();
    cmdStop->hide();
    cmdSearch->setEnabled(true);
}

// Only raises the flag; the buttons change back in cmdSearch_Click once the read returns. The
// estimate is stopped as well, both a running count and one still waiting.
void frmSearch::cmdStop_Click()
{
    if (m_stop)
        m_stop->store(true);
    stopEstimate();
}

bool frmSearch::searchRunning() const
{
    return m_stop != nullptr;
}

// --- window ------------------------------------------------------------------------------

void frmSearch::setDefaultButton(QPushButton *button)
{
    // Keeps at most one button marked as default; nullptr leaves none. The window is a plain
    // QWidget, where Qt does not press a default button on Enter, so keyPressEvent uses m_default
    // for that.
    if (m_default && m_default != button)
        m_default->setDefault(false);
    m_default = button;
    if (m_default)
        m_default->setDefault(true);
}

void frmSearch::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        (searchRunning() ? cmdStop : cmdCancel)->click();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // A focused button takes precedence over the default one, so Enter on Cancel closes the
        // window even while Search is the default.
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        QPushButton *target = focused ? focused : m_default.data();
        // The default may be the Add button of a page no longer on top. It is then not visible,
        // and Enter goes to the base class instead of adding an entry out of sight.
        if (target && target->isEnabled() && target->isVisible()) {
            target->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void frmSearch::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const double innerTwips = platform::pixelsToTwips(width(), this);
    const double column = qMax(std::round(innerTwips * kCategoryShare), kCategoryMinTwips);
    // Never so narrow that a category's name is cut off in the user's font.
    const int fit = lstCategory->sizeHintForColumn(0) + 2 * lstCategory->frameWidth() + 8;
    const int px = qMax(platform::twipsToPixels(column, this), fit);
    // Setting the width only when it differs spares a new layout pass on each resize event; below
    // the 11600 twip threshold the column usually keeps its width.
    if (lstCategory->width() != px) {
        lstCategory->setFixedWidth(px);
        lblCategory->setFixedWidth(px);
    }
}

void frmSearch::closeEvent(QCloseEvent *e)
{
    // The window is about to be deleted, so neither the timer nor a waiting count may start new
    // work.
    stopEstimate();
    MarkFormLoaded(this, false);
    e->accept();
}

void ShowSearch()
{
    ShowSingleForm(g_search);
}
