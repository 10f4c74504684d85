#include "movie_editor/frmAddMovie.h"

#include "catalog/Schema.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "core/TextRoutines.h"
#include "list_editor/ListEditorAccess.h"
#include "movie_editor/EditorRules.h"
#include "movie_editor/PeopleList.h"
#include "movie_lookup/CSearch.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "widgets/WindowRoutines.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <utility>

using editor::CommandRow;
using editor::kEditorName;
using editor::kStatusInLibrary;
using editor::Field;
using editor::FieldRow;
using editor::FieldTable;
using platform::MessageBox;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

const QString kStoreEntry = QStringLiteral("&Store Entry");
const QString kStoreEdited = QStringLiteral("&Store Edited");
constexpr int kHelpTopic = 1001;
// The status list, by position.
const char *const kStatusNames[] = {"Desired", "Ordered", "Borrowed", "In Library"};

const editor::PeopleList::Setup kCastSetup{.page = "fraActorActress",
                                           .list = "lv",
                                           .nameLabel = "lblActorName",
                                           .nameBox = "txtActorName",
                                           .otherLabel = "lblCharacterName",
                                           .otherBox = "txtCharacterPlayed",
                                           .del = "cmdDelete",
                                           .edit = "cmdEdit",
                                           .add = "cmdAdd",
                                           .nameHeader = QStringLiteral("Actor Name"),
                                           .otherHeader = QStringLiteral("Character Played"),
                                           .accessibleName = QStringLiteral("Cast"),
                                           .nameCaption = 46,
                                           .otherCaption = 47,
                                           .otherIsChoice = false,
                                           .editOnDoubleClick = true};
const editor::PeopleList::Setup kCrewSetup{.page = "fraOffScene",
                                           .list = "lvDirProdWrit",
                                           .nameLabel = "lblName",
                                           .nameBox = "txtName",
                                           .otherLabel = "lblJobFunction",
                                           .otherBox = "cboJobFunction",
                                           .del = "cmdDeleteDirProdWrit",
                                           .edit = "cmdEditDirProdWrit",
                                           .add = "cmdAddDirProdWrit",
                                           .nameHeader = QStringLiteral("Name"),
                                           .otherHeader = QStringLiteral("Job Title"),
                                           .accessibleName = QStringLiteral("Crew"),
                                           .nameCaption = 48,
                                           .otherCaption = 49,
                                           .otherIsChoice = true,
                                           .editOnDoubleClick = false};

QString currentYear()
{
    return QString::number(QDate::currentDate().year());
}

// One caption of the window whose access key may have to move.
struct CaptionSlot {
    std::function<QString()> get;
    std::function<void(const QString &)> set;
};

// Gives each caption a key no earlier caption holds: a caption keeps its own key when it
// is free, else takes the first free letter of its text, else has none (Tab still reaches
// its control). The visible text never changes.
void uniqueAccessKeys(const QVector<CaptionSlot> &captionSlots, QSet<QChar> &used)
{
    QVector<int> moved;
    for (int n = 0; n < captionSlots.size(); ++n) {
        const QChar k = editor::AccessKey(captionSlots[n].get());
        if (k.isNull())
            continue;
        if (used.contains(k))
            moved << n;
        else
            used.insert(k);
    }
    for (int n : moved) {
        QString text = captionSlots[n].get();
        // The caption without its key, "&&" kept.
        QString plain;
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('&') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                plain += QStringLiteral("&&");
                ++i;
            } else if (text.at(i) != QLatin1Char('&')) {
                plain += text.at(i);
            }
        }
        text = plain;
        for (int i = 0; i < plain.size(); ++i) {
            if (plain.at(i) == QLatin1Char('&')) {
                ++i;
                continue;
            }
            if (plain.at(i).isLetterOrNumber() && !used.contains(plain.at(i).toLower())) {
                used.insert(plain.at(i).toLower());
                text = plain.left(i) + QLatin1Char('&') + plain.mid(i);
                break;
            }
        }
        captionSlots[n].set(text);
    }
}

std::function<bool()> &UploadHandOff()
{
    static std::function<bool()> upload;
    return upload;
}

} // namespace

// --- construction --------------------------------------------------------------------------

frmAddMovie::frmAddMovie(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kEditorName);
    // A lookup object serves one call and is released.
    searchLocal = [](const QString &title, const QString &upc) { return CSearch(AppFolderPath() + QStringLiteral("/lvndb.mdb")).SearchLocal(title, upc); };
    retrieveData = [](const QString &title, const QString &upc) { return CSearch().RetrieveData(title, upc); };
    uploadMovies = [] { return !UploadHandOff() || UploadHandOff()(); };
    openMovieSite = [](MovieSiteQuery &q) { OpenMovieSite(q); };
    openWebPage = [](const QString &address) { OpenWebPage(address); };
    loanDesk = [](const LoanDeskPreset &p) { ShowBorrowedPreset(p); };
    resetMovieInfo = [](const MovieRef &movie) { ViewListingResetMovieInfo(movie); };
    editList = [](const QString &category) {
        ShowListEditor();
        SetListEditorDefaultItem(category);
        SetListEditorRefreshAddMovie(true);
    };
    LookupResult = MovieData::blank();
    buildControls();
    m_statusWatch = new QTimer(this);
    m_statusWatch->setObjectName(QStringLiteral("statusWatch"));
    m_statusWatch->setInterval(500);
    connect(m_statusWatch, &QTimer::timeout, this, &frmAddMovie::FollowStoredStatus);
    SetHelpContext(this, kHelpTopic);
}

frmAddMovie::~frmAddMovie() = default;

void frmAddMovie::buildControls()
{
    ts = new QTabWidget(this);
    ts->setObjectName(QStringLiteral("ts"));
    auto *fraInfo = new QWidget;
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    m_cast = new editor::PeopleList(kCastSetup);
    m_crew = new editor::PeopleList(kCrewSetup);
    auto *fraExtendedInfo = new QWidget;
    fraExtendedInfo->setObjectName(QStringLiteral("fraExtendedInfo"));
    // The pages scroll inside the window when it is smaller than they want, so Store and
    // Cancel stay in sight on a small screen.
    for (QWidget *page : {fraInfo, static_cast<QWidget *>(m_cast), static_cast<QWidget *>(m_crew), fraExtendedInfo})
        ts->addTab(editor::ScrollingPage(page), QString());
    m_fields = editor::BuildFieldPages(fraInfo, fraExtendedInfo);
    cboJobFunction = m_crew->choices();
    auto *bottom = new QHBoxLayout;
    m_commands = editor::BuildCommandRow(this, bottom);
    m_commands.cmdStore->setText(kStoreEntry);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->addWidget(ts, 1);
    outer->addLayout(bottom);

    // A click on these labels puts the focus into their box; leaving these boxes checks them.
    for (const FieldRow &r : FieldTable()) {
        if (r.flags & editor::field::ClickFocus)
            m_fields.label(r.field)->installEventFilter(this);
        if (r.flags & editor::field::Checked)
            m_fields.box(r.field)->installEventFilter(this);
    }
    for (QLabel *l : m_cast->labels())
        l->installEventFilter(this);

    // Keyboard order, page by page: one chain of the pages one after the other (Tab skips the
    // hidden ones), then the tab strip, the lookup buttons, Store and Cancel; from Cancel it
    // wraps to the page shown.
    m_pageOrders = {m_fields.keyboardOrder(editor::Page::Movie), m_cast->keyboardOrder(), m_crew->keyboardOrder(),
                    m_fields.keyboardOrder(editor::Page::Purchase)};
    QList<QWidget *> chain;
    for (const QList<QWidget *> &page : m_pageOrders)
        chain << page;
    const CommandRow &c = m_commands;
    chain << ts->tabBar() << c.cmdIMDb << c.cmdSearchOnline << c.cmdSearchLocal << c.cmdStore << c.cmdCancel;
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));

    connectControls();
    resize(platform::twipsToPixels(10365, this), platform::twipsToPixels(7650, this));
}

void frmAddMovie::connectControls()
{
    connect(m_fields.line(Field::Title), &QLineEdit::textChanged, this, &frmAddMovie::txtTitle_Change);
    connect(m_fields.line(Field::UPC), &QLineEdit::textChanged, this, &frmAddMovie::txtUPC_Change);
    for (Field f : {Field::Genre, Field::MovieType, Field::Studio})
        connect(m_fields.combo(f), &QComboBox::currentIndexChanged, this, [this] { AI_Rating(); });
    connect(m_crew, &editor::PeopleList::entryDeleted, this, &frmAddMovie::RefreshJobs);
    connect(ts, &QTabWidget::currentChanged, this, &frmAddMovie::pageShown);
    // Esc cancels (with a drop-down list open it closes only the list: see RouteChildWindowKeys).
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &frmAddMovie::closeForm);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    for (const FieldRow &r : FieldTable()) {
        QPushButton *b = m_fields.button(r.field);
        if (r.job == editor::ButtonJob::OpenPage)
            connect(b, &QPushButton::clicked, this, &frmAddMovie::cmdGotoWebsite_Click);
        else if (r.job == editor::ButtonJob::ChoosePicture)
            connect(b, &QPushButton::clicked, this, [this, box = m_fields.line(r.field)] { BrowseForImage(box); });
        if (r.job != editor::ButtonJob::EditList)
            continue;
        const QString category = QLatin1String(r.category);
        connect(b, &QPushButton::clicked, this, [this, category, combo = m_fields.combo(r.field)] {
            editList(category);
            // When the list editor closes, the focus comes back to the field.
            QWidget *lists = LoadedForm(QStringLiteral("frmEditListings"));
            QMdiSubWindow *sub = lists && lists->isVisible() ? ChildWindowOf(lists) : nullptr;
            if (!sub) {
                combo->setFocus(Qt::OtherFocusReason);
                return;
            }
            m_listReturn = combo;
            m_listWindow = sub;
            sub->installEventFilter(this);
        });
    }
    const CommandRow &c = m_commands;
    // Store and Cancel act on the press of any mouse button and take no focus from a click,
    // so the title box's check never runs between the press and the store. The keyboard
    // (Space, the access key) reaches them through clicked.
    for (QPushButton *b : {c.cmdStore, c.cmdCancel}) {
        b->setFocusPolicy(Qt::TabFocus);
        b->installEventFilter(this);
    }
    connect(c.cmdStore, &QPushButton::clicked, this, &frmAddMovie::cmdStore_Press);
    connect(c.cmdCancel, &QPushButton::clicked, this, &frmAddMovie::closeForm);
    connect(c.cmdSearchLocal, &QPushButton::clicked, this, &frmAddMovie::cmdSearchLocal_Press);
    connect(c.cmdSearchOnline, &QPushButton::clicked, this, &frmAddMovie::cmdSearchOnline_Press);
    connect(c.cmdIMDb, &QPushButton::clicked, this, &frmAddMovie::cmdIMDb_Press);
}

// --- load, captions, rights ------------------------------------------------------------------

void frmAddMovie::Form_Load()
{
    m_closing = false;
    try {
        LoadCaptions();
        blankControls();
        for (const FieldRow &r : FieldTable())
            if (r.kind == editor::Kind::Check)
                m_fields.check(r.field)->setChecked(true);
        InitForm();
        SetFieldLengths();
        setEditMode(false);
        LastPictureFolder = GetPicturesFolder();
        MarkFormLoaded(this, true);
        QTimer::singleShot(0, m_fields.line(Field::Title), [t = QPointer<QLineEdit>(m_fields.line(Field::Title))] {
            if (t && t->isVisible())
                t->setFocus();
        });
    } catch (const std::exception &e) {
        RecordLog(kEditorName, QStringLiteral("Form_Load"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
    }
}

void frmAddMovie::LoadCaptions()
{
    setWindowTitle(FormCaption(2));
    m_commands.cmdCancel->setText(ButtonCaption(2));
    m_commands.cmdBorrowed->setText(ButtonCaption(9));
    m_commands.cmdStore->setText(ButtonCaption(10));
    m_commands.cmdSearchOnline->setText(ButtonCaption(12));
    m_commands.cmdSearchLocal->setText(ButtonCaption(13));
    for (int i = 0; i < 4; ++i)
        ts->setTabText(i, FormCaption(18 + i));
    m_fields.loadCaptions();
    m_cast->loadCaptions();
    m_crew->loadCaptions();
    applyRights();
    SetupForm(this);
    // After the sizing, which reads the designed captions.
    makeAccessKeysUnique();
    // The small "..." buttons keep their width beside the lists they edit.
    const int small = QFontMetrics(font()).horizontalAdvance(QStringLiteral("...")) + platform::twipsToPixels(240, this);
    for (const FieldRow &r : FieldTable())
        if (QPushButton *b = m_fields.button(r.field); b && r.job != editor::ButtonJob::OpenPage)
            b->setFixedWidth(std::max(b->minimumWidth(), small));
}

void frmAddMovie::makeAccessKeysUnique()
{
    const auto slot = [](QWidget *w) {
        if (auto *l = qobject_cast<QLabel *>(w))
            return CaptionSlot{[l] { return l->text(); }, [l](const QString &t) { l->setText(t); }};
        auto *b = qobject_cast<QAbstractButton *>(w);
        return CaptionSlot{[b] { return b->text(); }, [b](const QString &t) { b->setText(t); }};
    };
    // What is always on show first, Store before all; then each page on its own.
    const CommandRow &c = m_commands;
    QVector<CaptionSlot> always{slot(c.cmdStore), slot(c.cmdCancel), slot(c.cmdIMDb), slot(c.cmdSearchOnline),
                                slot(c.cmdSearchLocal)};
    for (int i = 0; i < ts->count(); ++i)
        always << CaptionSlot{[this, i] { return ts->tabText(i); }, [this, i](const QString &t) { ts->setTabText(i, t); }};
    QSet<QChar> shown;
    uniqueAccessKeys(always, shown);
    const QList<QList<QWidget *>> pages = {m_fields.captioned(editor::Page::Movie), m_cast->captioned(),
                                           m_crew->captioned(), m_fields.captioned(editor::Page::Purchase)};
    for (const QList<QWidget *> &page : pages) {
        QVector<CaptionSlot> captionSlots;
        for (QWidget *w : page)
            captionSlots << slot(w);
        QSet<QChar> used = shown;
        uniqueAccessKeys(captionSlots, used);
    }
}

void frmAddMovie::applyRights()
{
    // List editing and cover pictures need the level that may change the defaults. The
    // cast and crew Edit buttons share the prefix; a click on an entry enables them again.
    const bool allowed = G().PermissionLevel >= kLevelUpdateDefaults;
    for (QPushButton *b : findChildren<QPushButton *>()) {
        const QString n = b->objectName();
        if (n.startsWith(QLatin1String("cmdBrowse")) || n.startsWith(QLatin1String("cmdEdit")))
            b->setEnabled(allowed && n != QLatin1String("cmdEdit") && n != QLatin1String("cmdEditDirProdWrit"));
    }
}

void frmAddMovie::setEditMode(bool on)
{
    m_editMode = on;
    // A movie is watched from its load on, a new one never.
    if (!on)
        m_statusWatch->stop();
    m_commands.cmdStore->setText(on ? kStoreEdited : kStoreEntry);
}

void frmAddMovie::blankControls()
{
    m_importedTitle.clear();
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        // A combo's own line edit is not one of the window's boxes.
        if (!qobject_cast<QComboBox *>(e->parentWidget()))
            e->clear();
    }
    for (const FieldRow &r : FieldTable())
        if (r.kind == editor::Kind::Plain)
            m_fields.plain(r.field)->clear();
    for (QComboBox *c : findChildren<QComboBox *>())
        c->setCurrentIndex(c == m_fields.combo(Field::Status) ? kStatusInLibrary : (c->count() > 0 ? 0 : -1));
    for (editor::PeopleList *people : {m_cast, m_crew}) {
        people->clearEntries();
        for (QPushButton *b : people->buttons())
            b->setEnabled(false);
    }
}

void frmAddMovie::InitForm()
{
    RefreshCombos();
    m_fields.combo(Field::Status)->clear();
    for (const char *s : kStatusNames)
        m_fields.combo(Field::Status)->addItem(QLatin1String(s));
    m_fields.combo(Field::Status)->setCurrentIndex(kStatusInLibrary);
    m_fields.line(Field::YearReleased)->setText(currentYear());
    for (const FieldRow &r : FieldTable())
        if (r.flags & editor::field::Number)
            SetNumberStyle(m_fields.box(r.field), true);
    m_fields.line(Field::Hours)->setText(QStringLiteral("0"));
    m_fields.line(Field::Minutes)->setText(QStringLiteral("00"));
    txtMinutes_Validate();
    ResetJobs();
    ts->setCurrentIndex(0);
    // The title may already have been empty, so its change handling would not run.
    txtTitle_Change();
}

void frmAddMovie::ClearForm()
{
    blankControls();
    RefreshCombos();
    m_fields.line(Field::YearReleased)->setText(currentYear());
    ts->setCurrentIndex(0);
    txtTitle_Change();
}

void frmAddMovie::SetFieldLengths()
{
    const auto size = [](const char *table, const char *column) {
        return TextColumnSize(QLatin1String(table), QLatin1String(column));
    };
    for (const FieldRow &r : FieldTable()) {
        if (!(r.flags & editor::field::Limited))
            continue;
        const int n = size("Vondrel", r.columnName);
        if (r.kind == editor::Kind::Plain)
            editor::LimitPlainText(m_fields.plain(r.field), n > 0 && n < 32768 ? n : 32768);
        else if (n > 0)
            m_fields.line(r.field)->setMaxLength(n);
    }
    m_cast->setLengths(size("ActorCharacterList", "ActorName"), size("ActorCharacterList", "CharacterName"));
    m_crew->setLengths(size("PeopleList", "Name"), 0);
}

// --- field rules ---------------------------------------------------------------------------

void frmAddMovie::txtTitle_Change()
{
    m_commands.cmdStore->setEnabled(!m_fields.line(Field::Title)->text().trimmed().isEmpty());
    updateLookupButtons();
}

void frmAddMovie::txtUPC_Change()
{
    updateLookupButtons();
}

void frmAddMovie::updateLookupButtons()
{
    const bool something =
        !m_fields.line(Field::Title)->text().isEmpty() || !m_fields.line(Field::UPC)->text().isEmpty();
    const bool reference = QFileInfo::exists(QDir(G().AppFolder).filePath(QStringLiteral("lvndb.mdb")));
    m_commands.cmdSearchLocal->setEnabled(something && reference);
    m_commands.cmdSearchOnline->setEnabled(something);
}

void frmAddMovie::txtTitle_Validate()
{
    const QString typed = m_fields.line(Field::Title)->text();
    if (typed.trimmed() == LoadedTitle || (!m_importedTitle.isEmpty() && typed.trimmed() == m_importedTitle))
        return;
    const QString proposal = FormatTitle(typed);
    if (proposal == typed)
        return;
    // The box would cut a proposal it cannot hold ("..., The" is one longer than "The ...").
    const int room = m_fields.line(Field::Title)->maxLength();
    if (const QString why = editor::ProposalTooLong(proposal, room); !why.isEmpty()) {
        MessageBox::show(why, QStringLiteral("Vondrel - Title Change"), MsgIcon::Information, MsgButtons::Ok, this);
        return;
    }
    if (MessageBox::show(editor::NameQuestion(proposal, "title"), QStringLiteral("Vondrel - Title Change"),
                         MsgIcon::Information, MsgButtons::YesNo, this) == MsgAnswer::Yes)
        m_fields.line(Field::Title)->setText(proposal);
}

bool frmAddMovie::txtYearReleased_Validate()
{
    const std::optional<QString> year = editor::NormalizeYear(m_fields.line(Field::YearReleased)->text());
    if (!year) {
        m_fields.line(Field::YearReleased)->setText(currentYear());
        return true;
    }
    m_fields.line(Field::YearReleased)->setText(*year);
    QString question, fallback;
    if (*year < QLatin1String("1900")) {
        question = QStringLiteral("You entered a year less than 1900... are you sure?");
        fallback = QStringLiteral("1900");
    } else if (*year > currentYear()) {
        question = QStringLiteral("You entered a year in the future... are you sure?");
        fallback = currentYear();
    } else {
        return true;
    }
    platform::MsgRequest r;
    r.title = QStringLiteral("Vondrel - Confirm Date");
    r.text = question;
    r.icon = MsgIcon::Information;
    r.buttons = MsgButtons::YesNo;
    r.defaultButton = 1;
    if (MessageBox::show(r, this) == MsgAnswer::Yes)
        return true;
    m_fields.line(Field::YearReleased)->setText(fallback);
    m_fields.line(Field::YearReleased)->selectAll();
    return false;
}

void frmAddMovie::txtHours_LostFocus()
{
    QLineEdit *hours = m_fields.line(Field::Hours), *minutes = m_fields.line(Field::Minutes);
    const editor::RunningTimeParts p = editor::ComposeRunningTime(hours->text(), minutes->text());
    if (hours->text().trimmed().isEmpty() || hours->text() != p.Hours)
        hours->setText(p.Hours);
    m_fields.line(Field::RunningTime)->setText(p.Text);
}

void frmAddMovie::txtMinutes_Validate()
{
    QLineEdit *hours = m_fields.line(Field::Hours), *minutes = m_fields.line(Field::Minutes);
    const editor::RunningTimeParts p = editor::ComposeRunningTime(hours->text(), minutes->text());
    hours->setText(p.Hours);
    minutes->setText(p.Minutes);
    m_fields.line(Field::RunningTime)->setText(p.Text);
}

QWidget *frmAddMovie::firstOnPage() const
{
    const int page = ts->currentIndex();
    if (page < 0 || page >= m_pageOrders.size())
        return nullptr;
    for (QWidget *w : m_pageOrders.at(page))
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

void frmAddMovie::pageShown()
{
    // A page keeps the field it was left in (from the last editor too), where the page's
    // next showing would put the focus: none is kept, so every showing starts at the top.
    for (int i = 0; i < ts->count(); ++i)
        if (QWidget *kept = i == ts->currentIndex() ? nullptr : ts->widget(i)->focusWidget(); kept && !kept->hasFocus())
            kept->clearFocus();
    QWidget *now = QApplication::focusWidget();
    if (!now || !isAncestorOf(now))
        return;
    // The arrow keys on the tab strip leave the focus there; the page's access key does not.
    if (now == ts->tabBar() && !(QApplication::keyboardModifiers() & Qt::AltModifier))
        return;
    if (QWidget *first = firstOnPage(); first && first != now)
        first->setFocus(Qt::ShortcutFocusReason);
}

bool frmAddMovie::focusNextPrevChild(bool next)
{
    // The chain is circular over the page on show: Cancel -> its first control and back.
    QWidget *first = firstOnPage();
    QWidget *now = focusWidget();
    if (next && now == m_commands.cmdCancel && first) {
        first->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!next && first && now == first) {
        m_commands.cmdCancel->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

bool frmAddMovie::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_listWindow && e->type() == QEvent::Hide) {
        m_listWindow->removeEventFilter(this);
        m_listWindow = nullptr;
        QTimer::singleShot(0, this, [this] {
            QComboBox *combo = std::exchange(m_listReturn, nullptr);
            if (!combo || !isVisible() || !combo->isVisible() || !combo->isEnabled())
                return;
            if (QMdiSubWindow *sub = ChildWindowOf(this); sub && sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
            combo->setFocus(Qt::OtherFocusReason);
        });
        return false;
    }
    if (e->type() == QEvent::MouseButtonPress && (watched == m_commands.cmdStore || watched == m_commands.cmdCancel)) {
        // The press itself acts; the button never goes down, so no click follows it.
        if (static_cast<QWidget *>(watched)->isEnabled()) {
            if (watched == m_commands.cmdStore)
                cmdStore_Press();
            else
                closeForm();
        }
        return true;
    }
    if (e->type() == QEvent::MouseButtonDblClick && (watched == m_commands.cmdStore || watched == m_commands.cmdCancel))
        return true;
    if (e->type() == QEvent::MouseButtonPress) {
        if (auto *l = qobject_cast<QLabel *>(watched)) {
            // Label shortcuts: a click gives the focus to the label's box.
            QWidget *box = l->buddy();
            if (box && box->isEnabled() && box->isVisible())
                box->setFocus(Qt::MouseFocusReason);
            return false;
        }
    }
    if (e->type() == QEvent::FocusIn &&
        (watched == m_fields.box(Field::Hours) || watched == m_fields.box(Field::Minutes))) {
        auto *box = static_cast<QLineEdit *>(watched);
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
        return false;
    }
    // Nothing is checked on the way out of the window.
    if (e->type() == QEvent::FocusOut && !m_validating && !m_closing) {
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        // Leaving the window (a message box, another program) is no leaving of the box.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // A press on something that takes no focus (Store, Cancel, a blank spot) hands the
        // focus to the window's frame on a desktop: the box is not left. Store checks it as
        // part of the store, Cancel not at all; the box gets its focus back.
        QWidget *now = QApplication::focusWidget();
        if (reason == Qt::MouseFocusReason && now && (now == this || now->isAncestorOf(this))) {
            QTimer::singleShot(0, static_cast<QWidget *>(watched), [this, box = static_cast<QWidget *>(watched)] {
                if (!m_closing && isVisible() && box->isVisible() && box->isEnabled())
                    box->setFocus(Qt::OtherFocusReason);
            });
            return false;
        }
        if (!leaveField(watched))
            QTimer::singleShot(0, m_fields.line(Field::YearReleased), [box = m_fields.line(Field::YearReleased)] {
                box->setFocus();
                box->selectAll();
            });
    }
    return QWidget::eventFilter(watched, e);
}

bool frmAddMovie::leaveField(QObject *box)
{
    if (m_validating)
        return true;
    m_validating = true;
    bool leave = true;
    if (box == m_fields.line(Field::Title))
        txtTitle_Validate();
    else if (box == m_fields.line(Field::YearReleased))
        leave = txtYearReleased_Validate();
    else if (box == m_fields.line(Field::Hours))
        txtHours_LostFocus();
    else if (box == m_fields.line(Field::Minutes))
        txtMinutes_Validate();
    m_validating = false;
    return leave;
}

// --- cast and crew -------------------------------------------------------------------------

bool frmAddMovie::castUpdating() const
{
    return m_cast->updating();
}

bool frmAddMovie::crewUpdating() const
{
    return m_crew->updating();
}

void frmAddMovie::cmdAdd_Click()
{
    m_cast->add();
}

void frmAddMovie::cmdAddDirProdWrit_Click()
{
    m_crew->add();
}

void frmAddMovie::cmdEdit_Click()
{
    m_cast->edit();
}

void frmAddMovie::cmdEditDirProdWrit_Click()
{
    m_crew->edit();
}

void frmAddMovie::cmdDelete_Click()
{
    m_cast->remove();
}

void frmAddMovie::cmdDeleteDirProdWrit_Click()
{
    m_crew->remove();
}

void frmAddMovie::lv_Click()
{
    m_cast->clicked();
}

void frmAddMovie::lvDirProdWrit_Click()
{
    m_crew->clicked();
}

// --- close ---------------------------------------------------------------------------------

void frmAddMovie::closeForm()
{
    m_closing = true;
    if (QMdiSubWindow *sub = ChildWindowOf(this))
        sub->close();
    else
        close();
}

void frmAddMovie::closeEvent(QCloseEvent *e)
{
    // The hand-back belongs to the edit that asked for it: the stored title and status.
    if (ReloadTreeViewOnExit) {
        ReloadTreeViewOnExit = false;
        if (G().ProgramStatus < peClosing) {
            hide();
            resetMovieInfo(MovieRef{m_movieID, Key, m_storedTitle.trimmed(), m_storedStatus});
        }
    }
    m_closing = true;
    m_statusWatch->stop();
    MarkFormLoaded(this, false);
    e->accept();
}

void frmAddMovie::fitIntoClientArea()
{
    QMdiSubWindow *sub = ChildWindowOf(this);
    if (!sub || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized())
        return;
    const QSize room = sub->mdiArea()->viewport()->size();
    // The designed size is a least size, never more than the main window's client area.
    sub->setMinimumSize(sub->minimumSize().boundedTo(room));
    const QSize frame = sub->size() - size();
    const QSize wanted = (sizeHint() + frame).expandedTo(sub->minimumSize());
    sub->resize(wanted.boundedTo(room));
    // Wholly inside the client area.
    QPoint at = sub->pos();
    at.setX(std::max(0, std::min(at.x(), room.width() - sub->width())));
    at.setY(std::max(0, std::min(at.y(), room.height() - sub->height())));
    sub->move(at);
}

// --- the facade other windows call -----------------------------------------------------------

frmAddMovie *AddMovieForm()
{
    static QPointer<frmAddMovie> form;
    if (!form)
        form = new frmAddMovie;
    return form;
}

void ShowAddMovie()
{
    frmAddMovie *form = AddMovieForm();
    if (IsFormLoaded(form)) {
        RaiseChildForm(form);
        return;
    }
    form->Form_Load();
    ShowChildForm(form);
    SetMinimumWindowSize(form, 10365, 7650);
    form->fitIntoClientArea();
}

void AddMovieOpenOnMovie(const MovieRef &movie)
{
    // Shown first: a first showing loads the window, which blanks it.
    ShowAddMovie();
    AddMovieForm()->OpenOnMovie(movie);
}

void AddMovieLoadEntriesFromDB(const QString &title, qint32 id)
{
    ShowAddMovie();
    AddMovieForm()->LoadEntriesFromDB(title, id);
}

void SetAddMovieUploadHandOff(std::function<bool()> upload)
{
    UploadHandOff() = std::move(upload);
}

void AddMovieRefreshCombos()
{
    frmAddMovie *form = AddMovieForm();
    if (IsFormLoaded(form))
        form->RefreshCombos(true);
}
