/*
 * Runs the list editor window: one page per category in a stack, with the category list choosing
 * the page on show. Form_Load reads the catalogue into the pages; from then on each page collects
 * its own changes, and its edited signal sets ListsChanged, which drives the Apply button and the
 * question on closing. Apply, OK and a "Yes" on closing go through commitChanges, which joins the
 * pages' changes in page order and writes them together. A refused change is traced back to its
 * page by that same order. The window object can be loaded again after a close.
 */
#include "list_editor/frmEditListings.h"

#include "catalog/ListChanges.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "list_editor/CategoryPage.h"
#include "list_editor/ListEditorAccess.h"
#include "list_editor/ListEditorRoutines.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "widgets/Controls.h"
#include "widgets/WindowRoutines.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using listeditor::say;
using listeditor::trapped;

namespace {

const QString kForm = QStringLiteral("frmEditListings");
const QString kOwnerTitle = QStringLiteral("Vondrel - Enter Owner");

// The owner rule holds while the user works; logout (which clears LoggedIn before it closes
// the windows) and shut-down pass over it.
bool ownerRuleApplies()
{
    // Statuses are compared by order: anything below peClosing counts as running.
    return G().ProgramStatus < peClosing && G().LoggedIn;
}

} // namespace

std::function<void()> &frmEditListings::refreshCombos()
{
    // Returned by reference, so the whole function can be replaced. The default looks up the
    // hand-off at each call, so one registered later is still found.
    static std::function<void()> f = [] {
        if (handOffs().refreshRecordEditor)
            handOffs().refreshRecordEditor();
    };
    return f;
}

ListEditorHandOffs &frmEditListings::handOffs()
{
    // Static to the function, so the hand-offs can be registered before a window exists.
    static ListEditorHandOffs h;
    return h;
}

frmEditListings::frmEditListings(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    // Sizes are given in twips, 1440 to the inch: at 96 dpi, 75 twips come to 5 pixels.
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    auto *top = new QHBoxLayout;
    top->setSpacing(px(75));
    top->addLayout(buildCategoryList());
    top->addWidget(buildPages(), 1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(px(75), px(75), px(150), px(75));
    lay->setSpacing(px(75));
    lay->addLayout(top, 1);
    lay->addLayout(buildButtons());
    // Comes last because it connects the list and the buttons that the builders above create.
    connectControls();

    resize(px(9420), px(5550));
}

frmEditListings::~frmEditListings() = default;

QLayout *frmEditListings::buildCategoryList()
{
    lblCategory = MakeLabel(this, "lblCategory", QStringLiteral("Category:"));
    lstCategory = new QListWidget(this);
    lstCategory->setObjectName(QStringLiteral("lstCategory"));
    lstCategory->setFixedWidth(platform::twipsToPixels(1515, this));
    NameByLabel(lblCategory, lstCategory);
    // Lets eventFilter see mouse presses on the label, which moves the focus to its buddy.
    lblCategory->installEventFilter(this);

    auto *left = new QVBoxLayout;
    left->setSpacing(platform::twipsToPixels(75, this));
    left->addWidget(lblCategory);
    left->addWidget(lstCategory, 1);
    return left;
}

QWidget *frmEditListings::buildPages()
{
    m_frames = new QStackedWidget(this);
    m_frames->setObjectName(QStringLiteral("frames"));
    // Pages are made in the order of ListCategories(), so a list row, an index into m_pages and
    // the kCategory constants all mean the same category. owners() relies on this.
    for (int i = 0; i < ListCategories().size(); ++i) {
        auto *page = new CategoryPage(i);
        m_frames->addWidget(page);
        m_pages << page;
        connect(page, &CategoryPage::edited, this, [this] {
            ListsChanged = true;
            UpdateApplyButton();
        });
        connect(page, &CategoryPage::addReady, this, [this, page](bool ready) {
            // While a page has an entry ready to add, Enter belongs to its add button and Apply is
            // disabled. Once it is no longer ready, Apply is enabled again if changes are pending.
            setDefaultButton(page->addButton(), ready);
            cmdApply->setEnabled(!ready && ListsChanged);
        });
    }
    return m_frames;
}

QLayout *frmEditListings::buildButtons()
{
    cmdOK = MakeButton(this, "cmdOK", QStringLiteral("OK"));
    cmdApply = MakeButton(this, "cmdApply", QStringLiteral("&Apply"));
    cmdApply->setEnabled(false);
    cmdCancel = MakeButton(this, "cmdCancel", QStringLiteral("Cancel"));
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };
    for (QPushButton *b : {cmdOK, cmdApply, cmdCancel})
        b->setMinimumSize(px(1215), px(540));
    setDefaultButton(cmdOK, true);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(px(75));
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    return buttons;
}

void frmEditListings::connectControls()
{
    // No guard is needed here: lstCategory_Click brings its own, since selectCategory calls it
    // directly too.
    connect(lstCategory, &QListWidget::currentRowChanged, this, [this] { lstCategory_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { trapped(QStringLiteral("cmdApply_Click"), [this] { cmdApply_Click(); }); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { trapped(QStringLiteral("cmdOK_Click"), [this] { cmdOK_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { trapped(QStringLiteral("cmdCancel_Click"), [this] { cmdCancel_Click(); }); });
}

// --- load -------------------------------------------------------------------------------

void frmEditListings::Form_Load()
{
    const QString proc = QStringLiteral("Form_Load");
    SetMinimumWindowSize(this, 9420, 5550);
    Working(true);
    // Ends the busy state however the function is left, after the window has been shown.
    const auto ready = qScopeGuard([] { Working(false); });
    trapped(proc, [this] {
        ListsChanged = false;
        m_default = nullptr;
        setDefaultButton(cmdOK, true);
        OpenListRecordsets();
        LoadListings();
        // Cleared a second time, since a page's edited signal during the filling would set it;
        // loading is not a change by the user.
        ListsChanged = false;
        UpdateApplyButton();
    });
    // Outside the guard on purpose of effect: after a failed load the window is still marked as
    // loaded and shown.
    MarkFormLoaded(this, true);
    ShowChildForm(this);
    // After "Please enter one now." the typing goes into the owner box.
    if (owners()->listIsEmpty() && lstCategory->currentRow() == kCategoryOwners)
        owners()->focusEntry();
}

bool frmEditListings::OpenListRecordsets()
{
    // One list that fails does not stop the others; the messages are gathered into a single log
    // entry.
    QStringList failures;
    for (CategoryPage *page : std::as_const(m_pages)) {
        const catalog::Outcome<QVector<catalog::LookupEntry>> read =
            catalog::ReadLookupList(G().CatalogConnectString, page->definition().table);
        if (!read.ok())
            failures << read.error;
        page->edits().load(read.value);
    }
    if (failures.isEmpty())
        return true;
    RecordLog(kForm, QStringLiteral("OpenListRecordsets"), failures.join(QStringLiteral(" / ")), LogLevel::Error, false, true);
    return false;
}

void frmEditListings::LoadListings()
{
    LoadCaptions();
    for (CategoryPage *page : std::as_const(m_pages))
        page->render();

    // The regions come from a table of their own, not one of the categories: the Encoding category
    // edits EncodingCountryList and only offers these names.
    const catalog::Outcome<QVector<catalog::LookupEntry>> regions =
        catalog::ReadLookupList(G().CatalogConnectString, QStringLiteral("EncodingList"));
    if (!regions.ok())
        RecordLog(kForm, QStringLiteral("LoadListings"), regions.error, LogLevel::Error);
    QStringList regionNames;
    for (const catalog::LookupEntry &r : regions.value)
        regionNames << r.Value;
    m_pages.at(kCategoryEncoding)->setRegions(regionNames);

    // Clearing and filling the list would otherwise fire currentRowChanged and switch pages half
    // way. The block lasts to the end of the function, so the selections below depend on
    // selectCategory calling lstCategory_Click itself.
    const QSignalBlocker quiet(lstCategory);
    lstCategory->clear();
    for (const ListCategory &def : ListCategories())
        lstCategory->addItem(def.text);
    for (CategoryPage *page : std::as_const(m_pages))
        page->reset();

    // An empty owner list opens on the owners page with a request for a name; otherwise the first
    // category is shown.
    if (owners()->listIsEmpty()) {
        selectCategory(kCategoryOwners);
        say(QStringLiteral("At least one (1) name is required as an owner. Please enter one now."), kOwnerTitle);
        owners()->focusEntry();
    } else {
        selectCategory(0);
    }
}

void frmEditListings::LoadCaptions()
{
    setWindowTitle(FormCaption(7));
    cmdOK->setText(ButtonCaption(0));
    cmdApply->setText(ButtonCaption(1));
    cmdCancel->setText(ButtonCaption(2));
    for (CategoryPage *page : std::as_const(m_pages))
        page->loadCaptions();
    SetupForm(this);
}

// --- categories, tab order, buttons ---------------------------------------------------

void frmEditListings::selectCategory(int index)
{
    lstCategory->setCurrentRow(index);
    lstCategory_Click();  // also when the row was current already
}

void frmEditListings::lstCategory_Click()
{
    trapped(QStringLiteral("lstCategory_Click"), [this] {
        const int index = lstCategory->currentRow();
        // The row is -1 while nothing is selected.
        if (index < 0 || index >= m_pages.size())
            return;
        m_frames->setCurrentWidget(m_pages.at(index));
        SetCategoryTabOrder(index);
    });
}

void frmEditListings::SetCategoryTabOrder(int index)
{
    // Only the page on show stays enabled, so the focus cannot reach controls on hidden pages.
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->setEnabled(i == index);
    const QList<QWidget *> order = QList<QWidget *>{lstCategory} + m_pages.at(index)->tabOrder() +
                                   QList<QWidget *>{cmdOK, cmdApply, cmdCancel};
    // setTabOrder puts the second widget right after the first, so the pairs must be linked from
    // front to back: list, page controls, OK, Apply, Cancel.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

// m_default holds the one button marked as default. Turning a button on takes the mark from the
// previous one; turning off a button that is not m_default leaves m_default alone.
void frmEditListings::setDefaultButton(QPushButton *button, bool on)
{
    if (on) {
        if (m_default && m_default != button)
            m_default->setDefault(false);
        m_default = button;
        button->setDefault(true);
    } else {
        button->setDefault(false);
        if (m_default == button)
            m_default = nullptr;
    }
}

QPushButton *frmEditListings::defaultButton() const
{
    // A focused button wins over the marked one: with the focus on Cancel, Enter cancels even
    // while Apply is the default.
    if (auto *focused = qobject_cast<QPushButton *>(focusWidget()); focused && focused->isEnabled() && focused->isVisible())
        return focused;
    if (m_default && m_default->isEnabled() && m_default->isVisible())
        return m_default;
    // With no other default, Enter confirms the window, as OK is its designed default.
    return cmdOK->isEnabled() ? cmdOK : nullptr;
}

void frmEditListings::UpdateApplyButton()
{
    cmdApply->setEnabled(ListsChanged);
    // With changes pending Enter applies them; without, Apply gives up the mark.
    setDefaultButton(cmdApply, ListsChanged);
}

// --- Apply, OK, Cancel, close -----------------------------------------------------------

QVector<catalog::ListChange> frmEditListings::pendingChanges() const
{
    QVector<catalog::ListChange> all;
    // The order matters: dropRefusedChange counts through the pages in the same order to find a
    // change by its index.
    for (const CategoryPage *page : m_pages)
        all << page->edits().changes();
    return all;
}

void frmEditListings::showOwnerRule()
{
    say(catalog::NoOwnerLeftText(), kOwnerTitle);
    selectCategory(kCategoryOwners);
    owners()->focusEntry();
}

bool frmEditListings::commitChanges(const QString &procedure)
{
    const QVector<catalog::ListChange> changes = pendingChanges();
    // The owner rule holds for what is written: a set that would empty the owner list
    // writes nothing at all.
    const bool ownersTouched = std::any_of(changes.begin(), changes.end(), [this](const catalog::ListChange &c) {
        return c.table == owners()->definition().table;
    });
    // entries() already includes the pending changes, so this tests the list as it would be after
    // writing. If no owner change is pending, the other categories can be saved regardless.
    if (ownersTouched && owners()->edits().entries().isEmpty()) {
        showOwnerRule();
        return false;
    }
    // Stays -1 unless the write names one change as the cause; then there is nothing to drop and
    // only the message is shown.
    int failedAt = -1;
    const QString error = catalog::WriteListChanges(G().CatalogConnectString, changes, &failedAt).error;
    if (!error.isEmpty()) {
        RecordLog(kForm, procedure, error, LogLevel::Error);
        if (failedAt >= 0)
            dropRefusedChange(failedAt, error);
        else
            say(QStringLiteral("The changes could not be saved and are still listed: ") + error,
                QStringLiteral("Vondrel - Save Changes"), platform::MsgIcon::Exclamation);
        return false;
    }
    // Only the logs are emptied; the entries already show what was written.
    for (CategoryPage *page : std::as_const(m_pages))
        page->edits().changesWritten();
    ListsChanged = false;
    return true;
}

void frmEditListings::dropRefusedChange(int failedAt, const QString &error)
{
    // Find the category and the change within it.
    int index = 0;
    // Turns the index in the joined list into a page and an index within it. With 2 changes on the
    // first page, 0 on the second and 3 on the third, failedAt 3 becomes 1 on the third page.
    for (; index < m_pages.size(); ++index) {
        const int n = m_pages.at(index)->edits().changes().size();
        if (failedAt < n)
            break;
        failedAt -= n;
    }
    if (index >= m_pages.size())
        return;
    CategoryPage *page = m_pages.at(index);
    const ListCategory &def = page->definition();
    // Copied, because dropChange replaces the page's log while the message below still needs the
    // key.
    const catalog::ListChange change = page->edits().changes().at(failedAt);
    QString what, why = error;
    switch (change.kind) {
    case catalog::ListChange::Kind::Add: what = QStringLiteral("added to"); break;
    case catalog::ListChange::Kind::Update:
    case catalog::ListChange::Kind::SetDefault: what = QStringLiteral("changed in"); break;
    case catalog::ListChange::Kind::Remove: {
        what = QStringLiteral("removed from");
        const catalog::Outcome<qint64> uses = catalog::CountEntryUses(G().CatalogConnectString, def.table, change.key);
        // A count above zero gives a clearer reason than the catalogue's error, which otherwise
        // stands.
        if (uses.ok() && uses.value > 0)
            why = QStringLiteral("it is used by %1 movie(s) now.").arg(uses.value);
        break;
    }
    }
    // Read before anything is dropped: without the stored entries the list cannot be rebuilt, so
    // on failure every change stays pending.
    const catalog::Outcome<QVector<catalog::LookupEntry>> stored = catalog::ReadLookupList(G().CatalogConnectString, def.table);
    if (!stored.ok()) {
        RecordLog(kForm, QStringLiteral("dropRefusedChange"), stored.error, LogLevel::Error);
        say(QStringLiteral("The changes could not be saved and are still listed: ") + error,
            QStringLiteral("Vondrel - Save Changes"), platform::MsgIcon::Exclamation);
        return;
    }
    // An add refused because the entry is there now: another window (the record editor's
    // lookup) added it meanwhile.
    if (change.kind == catalog::ListChange::Kind::Add &&
        std::any_of(stored.value.begin(), stored.value.end(), [&change](const catalog::LookupEntry &e) {
            return e.Value.compare(change.key.trimmed(), Qt::CaseInsensitive) == 0;
        }))
        why = QStringLiteral("it is already listed; another window added it meanwhile.");
    page->edits().dropChange(failedAt, stored.value);
    page->render();
    // Worked out anew, because the dropped change may have been the only one.
    ListsChanged = !pendingChanges().isEmpty();
    UpdateApplyButton();
    // The category is brought to the front before the message, so the user sees the list it speaks
    // of.
    selectCategory(index);
    say(QStringLiteral("\"%1\" cannot be %2 %3: %4\n\nThat change was dropped and the list shows the entry as the "
                       "catalogue holds it. Your other changes are kept; save them again.")
            .arg(change.key, what, def.text, why),
        QStringLiteral("Vondrel - Save Changes"), platform::MsgIcon::Exclamation);
}

// Asks the catalogue rather than the page, whose entries include the changes about to be
// discarded.
qint64 frmEditListings::storedOwnerCount() const
{
    const auto read = catalog::ReadLookupList(G().CatalogConnectString, owners()->definition().table);
    // A list that cannot be read is not taken for an empty one.
    return read.ok() ? read.value.size() : 1;
}

void frmEditListings::discardChanges()
{
    // The pages' entries keep the discarded edits until the next Form_Load reads them again.
    for (CategoryPage *page : std::as_const(m_pages))
        page->edits().changesWritten();
    ListsChanged = false;
}

void frmEditListings::cmdApply_Click()
{
    // After a failure the button is left alone here: either the changes are all still pending, or
    // dropRefusedChange has updated it.
    if (commitChanges(QStringLiteral("cmdApply_Click")))
        UpdateApplyButton();
}

void frmEditListings::cmdOK_Click()
{
    if (!commitChanges(QStringLiteral("cmdOK_Click")))
        return;
    // ListsChanged is false by now, so the close that follows does not ask about saving.
    UpdateApplyButton();
    CloseChildForm(this);
}

void frmEditListings::cmdCancel_Click()
{
    // Discards nothing itself; closeEvent asks about pending changes, as for any other close.
    CloseChildForm(this);
}

void frmEditListings::setDefaultItem(const QString &category)
{
    trapped(QStringLiteral("DefaultItem"), [&] {
        for (int i = 0; i < ListCategories().size(); ++i)
            if (ListCategories().at(i).text.compare(category, Qt::CaseInsensitive) == 0) {
                selectCategory(i);
                return;
            }
    });
}

QString frmEditListings::DefaultItem() const
{
    const QListWidgetItem *item = lstCategory->currentItem();
    return item ? item->text() : QString();
}

void frmEditListings::closeEvent(QCloseEvent *e)
{
    // A window that is not loaded has nothing to ask or hand back, so a repeated close goes
    // straight through.
    if (!IsFormLoaded(this)) {
        e->accept();
        return;
    }
    // A shut-down the system asks for waits for no answer: unsaved changes are lost.
    if (!(handOffs().closingUnasked && handOffs().closingUnasked())) {
        // Tested before the save question, since a list shown without owners could not be saved if
        // its owner changes were pending.
        if (ownerRuleApplies() && owners()->listIsEmpty()) {
            showOwnerRule();
            e->ignore();
            return;
        }
        if (ListsChanged) {
            const bool save = say(QStringLiteral("Save Changes?"), QStringLiteral("Vondrel - Save Changes"),
                                  platform::MsgIcon::Information, platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes;
            // A failed save during the program's end does not stop the close; the changes are then
            // discarded below.
            if (save && !commitChanges(QStringLiteral("Form_QueryUnload")) && G().ProgramStatus < peClosing) {
                // Kept open so that nothing is lost; the program's end cannot wait for it.
                e->ignore();
                return;
            }
            // Discarded: what stays is what the catalogue holds, and that needs an owner too.
            if (!save && ownerRuleApplies() && storedOwnerCount() == 0) {
                showOwnerRule();
                e->ignore();
                return;
            }
        }
    }
    // From here the close is certain. The refused closes returned earlier, so they keep both the
    // pending changes and RefreshAddMovie.
    discardChanges();
    UpdateApplyButton();
    MarkFormLoaded(this, false);
    e->accept();

    // Reset before the refresh runs, so one request serves one close, even if the conditions below
    // skip the refresh.
    const bool handBack = std::exchange(RefreshAddMovie, false);
    if (handBack && G().ProgramStatus < peClosing && G().LoggedIn && IsFormLoaded(QStringLiteral("frmAddMovie")))
        trapped(QStringLiteral("Form_QueryUnload"), [] {
            if (refreshCombos())
                refreshCombos()();
        });
}

// --- keys, label clicks, focus, sizes ---------------------------------------------------

void frmEditListings::keyPressEvent(QKeyEvent *e)
{
    // Enter on the number pad carries KeypadModifier, so that one is let through; with Shift, Ctrl
    // or Alt the key goes to the base class.
    if (e->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QPushButton *b = defaultButton())
            b->click();
        e->accept();
        return;
    case Qt::Key_Escape:
        cmdCancel->click();
        e->accept();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

bool frmEditListings::eventFilter(QObject *watched, QEvent *event)
{
    // The press is not consumed: the label still receives it after the focus has moved.
    if (event->type() == QEvent::MouseButtonPress)
        listeditor::clickMovesToBuddy(watched);
    return QWidget::eventFilter(watched, event);
}
