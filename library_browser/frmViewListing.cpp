#include "library_browser/frmViewListing.h"

#include "catalog/MovieList.h"
#include "catalog/MovieStore.h"
#include "core/Database.h"
#include "core/ForeignFile.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "library_browser/BrowserAccess.h"
#include "library_browser/Figures.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/WebView.h"
#include "report_generator/CXMLReport.h"
#include "widgets/OpenWindows.h"
#include "widgets/WindowRoutines.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeView>

#include <utility>

using catalog::MovieRecord;
using catalog::Outcome;

namespace {

const QString kForm = QStringLiteral("frmViewListing");
const QString kBlank = QStringLiteral("about:blank");

QPointer<frmViewListing> g_viewListing;

frmViewListing *instance()
{
    if (!g_viewListing)
        g_viewListing = new frmViewListing;
    return g_viewListing;
}

// A member called while the window is not loaded loads (and shows) it first.
frmViewListing *loadedInstance()
{
    frmViewListing *f = instance();
    if (!IsFormLoaded(f))
        f->Form_Load();
    return f;
}

QString reportFile()
{
    return ReportsFolderPath() + QStringLiteral("/report.xml");
}

MoviePopupHandOff &popupHandOff()
{
    static MoviePopupHandOff popup;
    return popup;
}

QMenu *MoviePopup(const MovieRef &movie)
{
    return popupHandOff() ? popupHandOff()(movie) : nullptr;
}

} // namespace

frmViewListing::frmViewListing(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    m_model = new MovieTreeModel(this);
    tv = new QTreeView(this);
    tv->setObjectName(QStringLiteral("tv"));
    tv->setAccessibleName(QStringLiteral("Movies"));
    tv->setHeaderHidden(true);
    tv->setUniformRowHeights(true);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setSelectionMode(QAbstractItemView::SingleSelection);
    tv->setContextMenuPolicy(Qt::PreventContextMenu);
    tv->setModel(m_model);

    html = new platform::WebView(this);
    html->setObjectName(QStringLiteral("html"));
    html->setAccessibleName(QStringLiteral("Movie details"));

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(px(75), px(75), px(75), px(75));
    lay->setSpacing(px(75));
    lay->addWidget(tv, 1);
    lay->addWidget(html, 1);
    resize(px(8625), px(6135));
    // The collection and a movie's details side by side want room: the designed size was
    // made for an 800x600 screen.
    SetOpensLarge(this);

    connect(tv, &QTreeView::clicked, this, [this] { tv_Click(); });
    connect(tv, &QTreeView::activated, this, [this] { tv_Click(); });
    for (QObject *o : {static_cast<QObject *>(tv), static_cast<QObject *>(tv->viewport()), static_cast<QObject *>(html),
                       static_cast<QObject *>(html->viewport())})
        o->installEventFilter(this);
}

frmViewListing::~frmViewListing() = default;

void frmViewListing::Form_Load()
{
    Form_Load(catalog::MovieQuery());
}

void frmViewListing::Form_Load(const catalog::MovieQuery &conditions, const SearchStop &stop)
{
    SetMinimumWindowSize(this, 8625, 6135);
    SetHelpContext(this, 1002);
    m_connection = G().CatalogConnectString;
    m_conditions = conditions;
    m_stop = stop;
    setWindowTitle(FormCaption(16));
    SetupForm(this);
    // Loaded before the tree fills: a call that comes in meanwhile finds the window.
    MarkFormLoaded(this, true);
    LoadMovieList();
    blankPane();
    ShowChildForm(this);
}

void frmViewListing::setTheConnection(const QString &connection)
{
    m_connection = connection;
    LoadMovieList();
}

void frmViewListing::setTheConditions(const catalog::MovieQuery &conditions, const SearchStop &stop)
{
    m_conditions = conditions;
    m_stop = stop;
    LoadMovieList();
}

void frmViewListing::Reload()
{
    LoadMovieList();
}

void frmViewListing::LoadMovieList()
{
    // Asked for while one runs (its events let other windows act): run once it is done.
    if (m_loading) {
        m_rebuildPending = true;
        return;
    }
    m_loading = true;
    // A long list or a search through every cast row takes a moment: the pointer says so
    // (and is itself again before any message).
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    do {
        m_rebuildPending = false;
        m_model->clear();
        m_pump.restart();
        if (gui)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const SearchStop stop = std::exchange(m_stop, {});
        const Outcome<catalog::MovieList> read =
            catalog::ReadMovieList(m_connection, m_conditions, [this] { m_pump(); }, stop.get());
        // Stopped by the user: nothing half read is listed; the whole collection is, as
        // after opening the browser.
        const bool stopped = !read.ok() && stop && stop->load();
        if (stopped && !m_rebuildPending) {
            m_conditions = catalog::MovieQuery();
            m_rebuildPending = true;
        }
        if (!m_rebuildPending) {
            // A window closed meanwhile keeps no tree (closing clears the model, which drops a
            // tree still being built).
            if (IsFormLoaded(this))
                m_model->setList(read.value, [this] { m_pump(); });
        }
        if (!m_rebuildPending) {
            // Input waits for the tree's making or its first showing, not for both.
            QCoreApplication::processEvents();
            m_pump.restart();
            if (m_model->rowCount() > 0)
                tv->expand(m_model->index(0, 0));
        }
        if (gui)
            QGuiApplication::restoreOverrideCursor();
        if (m_rebuildPending)
            continue;  // what was read is out of date already
        showListTitle(read.ok());
        // The pane shows the highlighted movie, or nothing: a movie it showed that the new
        // list still holds is highlighted there again.
        if (m_lastShownId != 0) {
            const QModelIndex shown =
                m_lastShownConnection == m_connection ? m_model->indexOfMovie(m_lastShownId) : QModelIndex();
            if (shown.isValid()) {
                tv->setCurrentIndex(shown);
                tv->scrollTo(shown);
            } else {
                blankPane();
            }
        }
        if (!read.ok()) {
            RecordLog(kForm, QStringLiteral("LoadMovieList"), read.error, LogLevel::Error);
            platform::MessageBox::show(QStringLiteral("Error: ") + read.error, QStringLiteral("Vondrel - Error"),
                                       platform::MsgIcon::Exclamation, platform::MsgButtons::Ok, this);
        }
    } while (m_rebuildPending);
    m_loading = false;
}

std::optional<MovieRecord> frmViewListing::LoadMovieDetails(const QModelIndex &movie)
{
    const Outcome<std::optional<MovieRecord>> read = catalog::LoadMovie(m_connection, m_model->movieId(movie));
    if (!read.ok()) {
        RecordLog(kForm, QStringLiteral("LoadMovieList"), read.error, LogLevel::Error);
        return std::nullopt;
    }
    if (read.value) {
        m_model->addDetails(movie, *read.value);
        m_model->setBold(movie, catalog::StatusShownBold(read.value->Status));
    }
    return read.value;
}

Outcome<void> frmViewListing::ShowMovieReport(const QModelIndex &movie, bool force, const std::optional<MovieRecord> &known)
{
    const QString text = m_model->text(movie);
    const qint32 id = m_model->movieId(movie);
    if (!force && text == m_lastShownTitle && id == m_lastShownId)
        return {};
    blankPane();

    std::optional<MovieRecord> record = known;
    if (!record) {
        const Outcome<std::optional<MovieRecord>> read = catalog::LoadMovie(m_connection, id);
        if (!read.ok())
            return {read.error};
        record = read.value;
    }
    if (!record)
        return {};  // gone since the tree was built: the pane stays empty
    const MovieRecord &m = *record;

    CXMLReport r(AppFolderPath());
    if (!r.WriteMovieDetails(m, G().BuyLinkTemplate)) {
        // Whatever the folder still holds is another movie's page.
        html->setPlainText(QStringLiteral("The details of \"%1\" cannot be shown: the page could not be written in \"%2\".")
                               .arg(m.Title.value_or(text), QDir::toNativeSeparators(ReportsFolderPath())));
        return {};
    }
    html->navigate(reportFile());
    m_lastShownTitle = text;
    m_lastShownId = id;
    m_lastShownConnection = m_connection;
    return {};
}

void frmViewListing::blankPane()
{
    html->navigate(kBlank);
    // Asked for again, the movie shown last is shown again.
    m_lastShownTitle.clear();
    m_lastShownId = 0;
    m_lastShownConnection.clear();
}

bool frmViewListing::showsSearchResult() const
{
    return !m_conditions.isEveryMovie();
}

void frmViewListing::showListTitle(bool read)
{
    QString title = FormCaption(16);
    if (showsSearchResult()) {
        // A search the catalogue refused found nothing: it was never read.
        const qint32 n = m_model->movieCount();
        const QString found =
            !read ? QStringLiteral("Search Failed")
                  : QStringLiteral("Search Result (%1 %2)").arg(FigureText(n), n == 1 ? QStringLiteral("movie") : QStringLiteral("movies"));
        title = title.isEmpty() ? found : title + QStringLiteral(" - ") + found;
    }
    setWindowTitle(title);
}

void frmViewListing::tv_Click()
{
    const QModelIndex node = tv->currentIndex();
    if (m_model->rowCount() == 0 || !node.isValid() || m_model->kind(node) != MovieTreeModel::Kind::Movie)
        return;
    Outcome<void> shown;
    if (!m_model->isLoaded(node)) {
        m_id = m_model->movieId(node);
        const std::optional<MovieRecord> record = LoadMovieDetails(node);
        tv->expand(node);
        // Loaded even when the load failed: it is not tried again by clicking.
        m_model->setLoaded(node, true);
        shown = ShowMovieReport(node, false, record);
    } else {
        shown = ShowMovieReport(node);
    }
    if (!shown.ok())
        RecordLog(kForm, QStringLiteral("tv_Click"), shown.error, LogLevel::Error);
}

void frmViewListing::tv_MouseUp(Qt::MouseButton button, const QPoint &globalPos)
{
    // The popup acts on the catalogue itself, for users who may change it.
    if (m_connection != G().CatalogConnectString || G().PermissionLevel <= 1 || button != Qt::RightButton)
        return;
    // The loaded movie node at or up to three levels above the selected node.
    QModelIndex movie;
    QModelIndex n = tv->currentIndex();
    for (int level = 0; level < 4 && n.isValid(); ++level, n = n.parent()) {
        if (m_model->isLoaded(n)) {
            movie = n;
            break;
        }
    }
    m_title = movie.isValid() ? m_model->text(movie) : QString();
    if (!movie.isValid())
        return;
    m_id = m_model->movieId(movie);
    if (m_title.isEmpty() || m_id <= 0)
        return;

    // The movie node's key, whichever node below it was clicked: the refresh after the
    // popup's action finds the movie by it.
    QMenu *menu = MoviePopup(MovieRef{m_id, m_model->key(movie), m_title, m_model->status(movie)});
    if (!menu)
        return;
    if (popupMenu)
        popupMenu(menu, globalPos);
    else
        menu->popup(globalPos);
}

void frmViewListing::ResetMovieInfo(const MovieRef &movie)
{
    const QModelIndex node = m_model->movieOf(m_model->indexOfKey(movie.key));
    if (!node.isValid()) {
        Reload();
        return;
    }
    m_id = m_model->movieId(node);
    m_model->removeDetails(node);
    m_model->setLoaded(node, true);
    m_model->setStatus(node, movie.status);
    if (!movie.title.isEmpty())
        m_model->setText(node, movie.title);
    const std::optional<MovieRecord> record = LoadMovieDetails(node);
    tv->setCurrentIndex(node);
    // Always shown again: the record changed. Should it not read back, the whole tree is
    // built again from the catalogue.
    if (!ShowMovieReport(node, true, record).ok())
        Reload();
}

void frmViewListing::RemoveMovie(const QString &Key)
{
    const QModelIndex node = m_model->movieOf(m_model->indexOfKey(Key));
    if (!node.isValid()) {
        Reload();
        return;
    }
    if (m_model->movieId(node) == m_lastShownId)
        blankPane();
    m_model->removeMovie(node);
    // The movie highlighted in its place is shown, as a click on it would show it.
    const QModelIndex now = tv->currentIndex();
    if (now.isValid() && m_model->kind(now) == MovieTreeModel::Kind::Movie)
        tv_Click();
}

void frmViewListing::MarkMovieStatus(qint32 id, std::optional<catalog::MovieStatus> status)
{
    if (m_connection != G().CatalogConnectString)
        return;
    const QModelIndex node = m_model->indexOfMovie(id);
    if (!node.isValid())
        return;
    m_model->setStatus(node, status);
    // Its details below the node read the new status too.
    if (!m_model->isLoaded(node))
        return;
    const Outcome<std::optional<MovieRecord>> read = catalog::LoadMovie(m_connection, id);
    if (!read.ok())
        RecordLog(kForm, QStringLiteral("MarkMovieStatus"), read.error, LogLevel::Error);
    else if (read.value)
        m_model->updateColumnDetails(node, *read.value);
}

void frmViewListing::closeEvent(QCloseEvent *e)
{
    m_conditions = catalog::MovieQuery();
    MarkFormLoaded(this, false);
    // The next load builds the tree again; its memory is not kept meanwhile.
    m_model->clear();
    // Another catalogue opened for viewing is let go with the window that shows it.
    ReleaseForeignSnapshot();
    e->accept();
}

bool frmViewListing::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            CloseChildForm(this);
            return true;
        }
        // The keyboard's way to the popup: the menu key or Shift+F10 on the tree.
        if (watched == tv && (k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier))) {
            const QRect r = tv->visualRect(tv->currentIndex());
            tv_MouseUp(Qt::RightButton, tv->viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint()));
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == tv->viewport()) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton) {
            const QModelIndex at = tv->indexAt(me->position().toPoint());
            if (at.isValid())
                tv->setCurrentIndex(at);
            tv_MouseUp(Qt::RightButton, me->globalPosition().toPoint());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmViewListing::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        CloseChildForm(this);
        return;
    }
    QWidget::keyPressEvent(e);
}

// --- the members other windows use ------------------------------------------------------

frmViewListing *ViewListingForm()
{
    return instance();
}

void ShowViewListing()
{
    frmViewListing *f = instance();
    if (!IsFormLoaded(f)) {
        f->Form_Load();
        return;
    }
    // The whole collection again, after a search.
    if (f->showsSearchResult())
        f->setTheConditions(catalog::MovieQuery());
    RaiseChildForm(f);
}

void SetViewListingConnection(const QString &connectString)
{
    loadedInstance()->setTheConnection(connectString);
}

void SetViewListingConditions(const catalog::MovieQuery &conditions, const SearchStop &stop)
{
    frmViewListing *f = instance();
    // Opened for these conditions: the tree is built and painted once, not first with every
    // movie.
    if (!IsFormLoaded(f)) {
        f->Form_Load(conditions, stop);
        return;
    }
    f->setTheConditions(conditions, stop);
    RaiseChildForm(f);
}

void ViewListingResetMovieInfo(const MovieRef &movie)
{
    // A closed browser builds its whole tree when it opens anyway; building it here would
    // make every store wait as long as the collection is large.
    if (frmViewListing *f = instance(); IsFormLoaded(f))
        f->ResetMovieInfo(movie);
}

void ViewListingRemoveMovie(const QString &key)
{
    // A closed browser builds its whole tree when it opens anyway.
    if (frmViewListing *f = instance(); IsFormLoaded(f))
        f->RemoveMovie(key);
}

void SetMoviePopupHandOff(MoviePopupHandOff popup)
{
    popupHandOff() = std::move(popup);
}

void ViewListingMarkStatus(qint32 id, std::optional<catalog::MovieStatus> status)
{
    if (frmViewListing *f = instance(); IsFormLoaded(f))
        f->MarkMovieStatus(id, status);
}
