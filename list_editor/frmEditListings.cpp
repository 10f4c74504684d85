#include "list_editor/frmEditListings.h"

#include "catalog/ListChanges.h"
#include "catalog/Schema.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "core/TextRoutines.h"
#include "list_editor/ListEditorAccess.h"
#include "main_window/Forms.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "widgets/WindowRoutines.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace {

const QString kForm = QStringLiteral("frmEditListings");
const QString kUpdate = QStringLiteral("&Update");
const QString kAdd = QStringLiteral("&Add");
const QString kOwnerTitle = QStringLiteral("Vondrel - Enter Owner");

QPointer<frmEditListings> g_form;

platform::MsgAnswer say(const QString &text, const QString &title,
                        platform::MsgIcon icon = platform::MsgIcon::Information,
                        platform::MsgButtons buttons = platform::MsgButtons::Ok)
{
    return platform::MessageBox::show(text, title, icon, buttons);
}

// Runs a handler; a failure is logged with its name and the window stays open.
template <typename F>
void trapped(const QString &procedure, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        RecordLog(kForm, procedure, QString::fromLocal8Bit(e.what()), 1);
    } catch (...) {
        RecordLog(kForm, procedure, QStringLiteral("Unknown error"), 1);
    }
}

QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// The owner rule holds while the user works; logout (which clears LoggedIn before it closes
// the windows) and shut-down pass over it.
bool ownerRuleApplies()
{
    return G().ProgramStatus < peClosing && G().LoggedIn;
}

} // namespace

std::function<void()> &frmEditListings::refreshCombos()
{
    static std::function<void()> f = [] { AddMovieRefreshCombos(); };
    return f;
}

frmEditListings *ListEditorForm()
{
    return IsFormLoaded(g_form.data()) ? g_form.data() : nullptr;
}

frmEditListings::frmEditListings(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(kForm);
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };

    lblCategory = new QLabel(QStringLiteral("Category:"), this);
    lblCategory->setObjectName(QStringLiteral("lblCategory"));
    lstCategory = new QListWidget(this);
    lstCategory->setObjectName(QStringLiteral("lstCategory"));
    lstCategory->setFixedWidth(px(1515));
    lblCategory->setBuddy(lstCategory);
    lblCategory->installEventFilter(this);

    m_frames = new QStackedWidget(this);
    m_frames->setObjectName(QStringLiteral("frames"));

    lblRegion = new QLabel(QStringLiteral("Region"));
    lblRegion->setObjectName(QStringLiteral("lblRegion"));
    cboRegion = new QComboBox;
    cboRegion->setObjectName(QStringLiteral("cboRegion"));
    cboRegion->setEditable(false);
    lblRegion->setBuddy(cboRegion);
    lblRegion->installEventFilter(this);
    lblGenresDescriptionsEntry = new QLabel(QStringLiteral("Description"));
    lblGenresDescriptionsEntry->setObjectName(QStringLiteral("lblGenresDescriptionsEntry"));
    txtGenresDescriptions = new QLineEdit;
    txtGenresDescriptions->setObjectName(QStringLiteral("txtGenresDescriptions"));
    txtGenresDescriptions->setMaxLength(TextColumnSize(QStringLiteral("GenreList"), QStringLiteral("Description")));
    lblGenresDescriptionsEntry->setBuddy(txtGenresDescriptions);
    lblGenresDescriptionsEntry->installEventFilter(this);

    m_categories.resize(ListCategories().size());
    for (int i = 0; i < ListCategories().size(); ++i)
        buildCategory(i);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdApply->setEnabled(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton *b : {cmdOK, cmdApply, cmdCancel})
        b->setMinimumSize(px(1215), px(540));
    setDefaultButton(cmdOK, true);

    auto *left = new QVBoxLayout;
    left->setSpacing(px(75));
    left->addWidget(lblCategory);
    left->addWidget(lstCategory, 1);
    auto *top = new QHBoxLayout;
    top->setSpacing(px(75));
    top->addLayout(left);
    top->addWidget(m_frames, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(px(75));
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(px(75), px(75), px(150), px(75));
    lay->setSpacing(px(75));
    lay->addLayout(top, 1);
    lay->addLayout(buttons);

    connect(lstCategory, &QListWidget::currentRowChanged, this, [this] { lstCategory_Click(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { trapped(QStringLiteral("cmdApply_Click"), [this] { cmdApply_Click(); }); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { trapped(QStringLiteral("cmdOK_Click"), [this] { cmdOK_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { trapped(QStringLiteral("cmdCancel_Click"), [this] { cmdCancel_Click(); }); });

    resize(px(9420), px(5550));
}

frmEditListings::~frmEditListings() = default;

void frmEditListings::buildCategory(int index)
{
    const ListCategory &def = ListCategories().at(index);
    const QString s = def.suffix;
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };
    Category &c = m_categories[index];
    c.edits = CategoryEdits(def.table);

    c.fra = new QFrame;
    c.fra->setObjectName(QStringLiteral("fra") + s);
    c.fra->setFrameShape(QFrame::StyledPanel);
    c.lbl = new QLabel(def.label, c.fra);
    c.lbl->setObjectName(QStringLiteral("lbl") + s);
    c.lbl->setMinimumWidth(px(1215));
    c.lbl->installEventFilter(this);
    c.txt = new QLineEdit(c.fra);
    c.txt->setObjectName(QStringLiteral("txt") + s);
    c.txt->setMinimumWidth(px(2340));
    c.txt->installEventFilter(this);
    c.lbl->setBuddy(c.txt);
    c.chkDefault = new QCheckBox(QStringLiteral("Default"), c.fra);
    // The Movie Types box keeps its own spelling; it is found without regard to case.
    c.chkDefault->setObjectName(s == QLatin1String("MovieTypes") ? QStringLiteral("chkDefaultMovietypes")
                                                                 : QStringLiteral("chkDefault") + s);
    c.chkDefault->setMinimumWidth(px(1515));
    c.cmdAdd = new QPushButton(kAdd, c.fra);
    c.cmdAdd->setObjectName(QStringLiteral("cmdAdd") + s);
    c.cmdAdd->setEnabled(false);
    c.cmdAdd->installEventFilter(this);
    c.lv = new QTreeWidget(c.fra);
    c.lv->setObjectName(QStringLiteral("lv") + s);
    c.lv->setColumnCount(def.headers.size());
    c.lv->setHeaderLabels(def.headers);
    c.lv->setRootIsDecorated(false);
    c.lv->setUniformRowHeights(true);
    c.lv->setAllColumnsShowFocus(true);
    c.lv->setSelectionMode(QAbstractItemView::SingleSelection);
    c.lv->header()->setStretchLastSection(false);
    c.lv->setAccessibleName(def.text);
    c.lv->viewport()->installEventFilter(this);
    c.cmdEdit = new QPushButton(QStringLiteral("&Edit"), c.fra);
    c.cmdEdit->setObjectName(QStringLiteral("cmdEdit") + s);
    c.cmdEdit->setEnabled(false);
    c.cmdRemove = new QPushButton(QStringLiteral("&Remove"), c.fra);
    c.cmdRemove->setObjectName(QStringLiteral("cmdRemove") + s);
    c.cmdRemove->setEnabled(false);

    auto *grid = new QGridLayout(c.fra);
    grid->setContentsMargins(px(150), px(150), px(150), px(75));
    grid->setHorizontalSpacing(px(75));
    grid->setVerticalSpacing(px(75));
    grid->addWidget(c.lbl, 0, 0);
    grid->addWidget(c.txt, 0, 1);
    grid->addWidget(c.chkDefault, 0, 2);
    int row = 1;
    if (index == kCategoryEncoding) {
        lblRegion->setParent(c.fra);
        cboRegion->setParent(c.fra);
        grid->addWidget(lblRegion, 1, 0);
        grid->addWidget(cboRegion, 1, 1);
        grid->addWidget(c.cmdAdd, 0, 3);
        row = 2;
    } else if (index == kCategoryGenres) {
        lblGenresDescriptionsEntry->setParent(c.fra);
        txtGenresDescriptions->setParent(c.fra);
        grid->addWidget(lblGenresDescriptionsEntry, 1, 0);
        grid->addWidget(txtGenresDescriptions, 1, 1);
        grid->addWidget(c.cmdAdd, 1, 3);
        row = 2;
    } else {
        grid->addWidget(c.cmdAdd, 0, 3);
    }
    grid->addWidget(c.lv, row, 0, 1, 4);
    auto *editRow = new QHBoxLayout;
    editRow->setSpacing(px(75));
    editRow->addStretch(1);
    editRow->addWidget(c.cmdEdit);
    editRow->addWidget(c.cmdRemove);
    grid->addLayout(editRow, row + 1, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    m_frames->addWidget(c.fra);

    connect(c.cmdAdd, &QPushButton::clicked, this, [this, index] {
        trapped(QStringLiteral("cmdAdd_Click"), [this, index] { cmdAdd_Click(index); });
    });
    connect(c.cmdEdit, &QPushButton::clicked, this, [this, index] {
        trapped(QStringLiteral("cmdEdit_Click"), [this, index] { cmdEdit_Click(index); });
    });
    connect(c.cmdRemove, &QPushButton::clicked, this, [this, index] {
        trapped(QStringLiteral("cmdRemove_Click"), [this, index] { cmdRemove_Click(index); });
    });
    connect(c.lv, &QTreeWidget::itemSelectionChanged, this, [this, index] {
        trapped(QStringLiteral("lv_Click"), [this, index] { VerifyListViewSelection(index, false); });
    });
    connect(c.txt, &QLineEdit::textChanged, this, [this, index] {
        trapped(QStringLiteral("txt_Change"), [this, index] { VerifyListViewSelection(index, false); });
    });
}

// --- load -------------------------------------------------------------------------------

void frmEditListings::Form_Load()
{
    const QString proc = QStringLiteral("Form_Load");
    RegisterMinimumSize(kSlotEditListings, this);
    Working(true);
    const auto ready = qScopeGuard([] { Working(false); });
    trapped(proc, [this] {
        ListsChanged = false;
        m_default = nullptr;
        setDefaultButton(cmdOK, true);
        OpenListRecordsets();
        LoadListings();
        ListsChanged = false;
        UpdateApplyButton();
    });
    MarkFormLoaded(this, true);
    g_form = this;
    ShowChildForm(this);
    // After "Please enter one now." the typing goes into the owner box.
    if (m_categories[kCategoryOwners].lv->topLevelItemCount() == 0 && lstCategory->currentRow() == kCategoryOwners)
        m_categories[kCategoryOwners].txt->setFocus();
}

bool frmEditListings::OpenListRecordsets()
{
    QStringList failures;
    for (int i = 0; i < m_categories.size(); ++i) {
        const ListCategory &def = ListCategories().at(i);
        const catalog::Outcome<QVector<catalog::LookupEntry>> read = catalog::ReadLookupList(G().CatalogConnectString, def.table);
        if (!read.ok())
            failures << read.error;
        m_categories[i].edits.load(read.value);
    }
    if (failures.isEmpty())
        return true;
    RecordLog(kForm, QStringLiteral("OpenListRecordsets"), failures.join(QStringLiteral(" / ")), 1, false, true);
    return false;
}

void frmEditListings::LoadListings()
{
    LoadCaptions();
    for (int i = 0; i < m_categories.size(); ++i)
        FillListView(i);

    const catalog::Outcome<QVector<catalog::LookupEntry>> regions =
        catalog::ReadLookupList(G().CatalogConnectString, QStringLiteral("EncodingList"));
    if (!regions.ok())
        RecordLog(kForm, QStringLiteral("LoadListings"), regions.error, 1);
    if (!regions.value.isEmpty()) {
        cboRegion->clear();
        for (const catalog::LookupEntry &r : regions.value)
            cboRegion->addItem(r.Value);
        cboRegion->setCurrentIndex(0);
    }

    const QSignalBlocker quiet(lstCategory);
    lstCategory->clear();
    for (const ListCategory &def : ListCategories())
        lstCategory->addItem(def.text);
    EditingKey = QVector<QString>(m_categories.size());
    for (Category &c : m_categories) {
        c.txt->clear();
        c.chkDefault->setChecked(false);
        c.cmdAdd->setText(ButtonCaption(3));
    }
    txtGenresDescriptions->clear();

    if (m_categories[kCategoryOwners].lv->topLevelItemCount() == 0) {
        selectCategory(kCategoryOwners);
        say(QStringLiteral("At least one (1) name is required as an owner. Please enter one now."), kOwnerTitle);
        m_categories[kCategoryOwners].txt->setFocus();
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
    for (Category &c : m_categories) {
        c.cmdAdd->setText(ButtonCaption(3));
        c.cmdEdit->setText(ButtonCaption(4));
        c.cmdRemove->setText(ButtonCaption(5));
    }
    SetupForm(this);
}

void frmEditListings::FillListView(int index)
{
    Category &c = m_categories[index];
    const QSignalBlocker quiet(c.lv);
    c.lv->clear();
    const bool threeColumns = c.lv->columnCount() > 2;
    QList<QTreeWidgetItem *> items;
    for (const catalog::LookupEntry &e : c.edits.entries()) {
        QStringList cells{e.Value};
        if (threeColumns)
            cells << e.Detail;
        cells << flagText(e.IsDefault);
        items << new QTreeWidgetItem(cells);
    }
    c.lv->addTopLevelItems(items);
    SizeListViewColumns(c.lv);
    // Every box takes its column's length.
    const ListCategory &def = ListCategories().at(index);
    const TableDef *t = CatalogTable(def.table);
    if (t && !t->CreateColumns.isEmpty())
        c.txt->setMaxLength(TextColumnSize(def.table, t->CreateColumns.first().Name));
}

void frmEditListings::SizeListViewColumns(QTreeWidget *lv)
{
    const int width = lv->viewport()->width();
    const int w = static_cast<int>(std::lround(width * (lv->columnCount() == 2 ? 0.48 : 0.3)));
    for (int i = 0; i < lv->columnCount(); ++i)
        lv->setColumnWidth(i, w);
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
        if (index < 0 || index >= m_categories.size())
            return;
        m_frames->setCurrentWidget(m_categories[index].fra);
        SetCategoryTabOrder(index);
    });
}

void frmEditListings::SetCategoryTabOrder(int index)
{
    for (int i = 0; i < m_categories.size(); ++i)
        m_categories[i].fra->setEnabled(i == index);
    const Category &c = m_categories[index];
    QList<QWidget *> order{lstCategory, c.txt, c.chkDefault};
    if (index == kCategoryGenres)
        order << txtGenresDescriptions;
    else if (index == kCategoryEncoding)
        order << cboRegion;
    order << c.cmdAdd << c.lv << c.cmdEdit << c.cmdRemove << cmdOK << cmdApply << cmdCancel;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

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
    setDefaultButton(cmdApply, ListsChanged);
}

bool frmEditListings::inUpdateMode(int index) const
{
    return m_categories.at(index).cmdAdd->text() == kUpdate;
}

bool frmEditListings::VerifyListViewSelection(int index, bool editMode)
{
    Category &c = m_categories[index];
    const QList<QTreeWidgetItem *> chosen = c.lv->selectedItems();
    QTreeWidgetItem *item = chosen.isEmpty() ? nullptr : chosen.first();
    const bool selected = item && !item->text(0).isEmpty();

    c.cmdEdit->setEnabled(selected);
    c.cmdRemove->setEnabled(selected);
    const bool canAdd = !c.txt->text().trimmed().isEmpty();
    c.cmdAdd->setEnabled(canAdd);
    setDefaultButton(c.cmdAdd, canAdd);
    cmdApply->setEnabled(!canAdd && ListsChanged);

    if (selected && editMode) {
        c.cmdAdd->setText(kUpdate);
        const QString key = item->text(0);
        const int columns = c.lv->columnCount();
        c.txt->setText(key);
        c.chkDefault->setChecked(item->text(columns - 1) == QLatin1String("True"));
        if (columns > 2) {
            if (index == kCategoryEncoding)
                cboRegion->setCurrentIndex(cboRegion->findText(item->text(1)));
            else
                txtGenresDescriptions->setText(item->text(1));
        }
        EditingKey[index] = key;
        c.lv->clearSelection();
    }
    return selected;
}

// --- adding, updating, removing ---------------------------------------------------------

bool frmEditListings::AddListViewItem(int index)
{
    Category &c = m_categories[index];
    QString detail;
    if (index == kCategoryEncoding)
        detail = cboRegion->currentText();
    else if (index == kCategoryGenres)
        detail = txtGenresDescriptions->text();
    const bool wasUpdate = inUpdateMode(index);
    const CategoryEdits::Outcome done = c.edits.addOrUpdate(c.txt->text(), detail, c.chkDefault->isChecked(), wasUpdate,
                                                            EditingKey.value(index));
    if (done == CategoryEdits::Outcome::Duplicate)
        return false;
    FillListView(index);
    if (done == CategoryEdits::Outcome::Updated)
        c.cmdAdd->setText(kAdd);
    if (index == kCategoryEncoding)
        cboRegion->setCurrentIndex(cboRegion->count() > 0 ? 0 : -1);
    else if (index == kCategoryGenres)
        txtGenresDescriptions->clear();
    ListsChanged = true;
    c.txt->clear();
    c.chkDefault->setChecked(false);
    return true;
}

void frmEditListings::RemoveListViewItem(int index)
{
    Category &c = m_categories[index];
    const QList<QTreeWidgetItem *> chosen = c.lv->selectedItems();
    if (chosen.isEmpty() || chosen.first()->text(0).isEmpty())
        return;
    const QString key = chosen.first()->text(0);
    // Asked before the change is accepted: the catalogue would refuse it at the commit.
    const catalog::Outcome<qint64> uses =
        catalog::CountEntryUses(G().CatalogConnectString, ListCategories().at(index).table, key);
    if (!uses.ok()) {
        RecordLog(kForm, QStringLiteral("RemoveFromRecordset"), uses.error, 1);
        say(QStringLiteral("\"%1\" could not be checked and stays listed: %2").arg(key, uses.error),
            QStringLiteral("Vondrel - Remove Entry"), platform::MsgIcon::Exclamation);
        return;
    }
    if (uses.value > 0) {
        say(QStringLiteral("\"%1\" is used by %2 movie(s) and cannot be removed.").arg(key).arg(uses.value),
            QStringLiteral("Vondrel - Remove Entry"));
        return;
    }
    if (!c.edits.remove(key))
        return;
    FillListView(index);
    ListsChanged = true;
    UpdateApplyButton();
    VerifyListViewSelection(index, false);
}

void frmEditListings::cmdAdd_Click(int index)
{
    Category &c = m_categories[index];
    if (c.txt->text().trimmed().isEmpty()) {
        c.cmdAdd->setEnabled(false);
        setDefaultButton(c.cmdAdd, false);
        return;
    }
    if (index == kCategoryEncoding && cboRegion->currentIndex() < 0) {
        say(QStringLiteral("Please choose a region."), QStringLiteral("Vondrel - Region"));
        return;
    }
    if (!AddListViewItem(index)) {
        say(QStringLiteral("Item already exists!"), QStringLiteral("Vondrel - Already Exists"));
        return;
    }
    UpdateApplyButton();
}

void frmEditListings::cmdEdit_Click(int index)
{
    VerifyListViewSelection(index, true);
}

void frmEditListings::cmdRemove_Click(int index)
{
    if (VerifyListViewSelection(index, false))
        RemoveListViewItem(index);
}

// --- Apply, OK, Cancel, close -----------------------------------------------------------

QVector<catalog::ListChange> frmEditListings::pendingChanges() const
{
    QVector<catalog::ListChange> all;
    for (const Category &c : m_categories)
        all << c.edits.changes();
    return all;
}

void frmEditListings::showOwnerRule()
{
    say(catalog::NoOwnerLeftText(), kOwnerTitle);
    selectCategory(kCategoryOwners);
    m_categories[kCategoryOwners].txt->setFocus();
}

bool frmEditListings::commitChanges(const QString &procedure)
{
    const QVector<catalog::ListChange> changes = pendingChanges();
    // The owner rule holds for what is written: a set that would empty the owner list
    // writes nothing at all.
    const bool ownersTouched = std::any_of(changes.begin(), changes.end(), [](const catalog::ListChange &c) {
        return c.table == ListCategories().at(kCategoryOwners).table;
    });
    if (ownersTouched && m_categories[kCategoryOwners].edits.entries().isEmpty()) {
        showOwnerRule();
        return false;
    }
    int failedAt = -1;
    const QString error = catalog::WriteListChanges(G().CatalogConnectString, changes, &failedAt);
    if (!error.isEmpty()) {
        RecordLog(kForm, procedure, error, 1);
        if (failedAt >= 0)
            dropRefusedChange(failedAt, error);
        else
            say(QStringLiteral("The changes could not be saved and are still listed: ") + error,
                QStringLiteral("Vondrel - Save Changes"), platform::MsgIcon::Exclamation);
        return false;
    }
    for (Category &c : m_categories)
        c.edits.changesWritten();
    ListsChanged = false;
    return true;
}

void frmEditListings::dropRefusedChange(int failedAt, const QString &error)
{
    // Find the category and the change within it.
    int index = 0;
    for (; index < m_categories.size(); ++index) {
        const int n = m_categories[index].edits.changes().size();
        if (failedAt < n)
            break;
        failedAt -= n;
    }
    if (index >= m_categories.size())
        return;
    Category &c = m_categories[index];
    const ListCategory &def = ListCategories().at(index);
    const catalog::ListChange change = c.edits.changes().at(failedAt);
    QString what, why = error;
    switch (change.kind) {
    case catalog::ListChange::Kind::Add: what = QStringLiteral("added to"); break;
    case catalog::ListChange::Kind::Update:
    case catalog::ListChange::Kind::SetDefault: what = QStringLiteral("changed in"); break;
    case catalog::ListChange::Kind::Remove: {
        what = QStringLiteral("removed from");
        const catalog::Outcome<qint64> uses = catalog::CountEntryUses(G().CatalogConnectString, def.table, change.key);
        if (uses.ok() && uses.value > 0)
            why = QStringLiteral("it is used by %1 movie(s) now.").arg(uses.value);
        break;
    }
    }
    const catalog::Outcome<QVector<catalog::LookupEntry>> stored = catalog::ReadLookupList(G().CatalogConnectString, def.table);
    if (!stored.ok()) {
        RecordLog(kForm, QStringLiteral("dropRefusedChange"), stored.error, 1);
        say(QStringLiteral("The changes could not be saved and are still listed: ") + error,
            QStringLiteral("Vondrel - Save Changes"), platform::MsgIcon::Exclamation);
        return;
    }
    c.edits.dropChange(failedAt, stored.value);
    FillListView(index);
    ListsChanged = !pendingChanges().isEmpty();
    UpdateApplyButton();
    selectCategory(index);
    say(QStringLiteral("\"%1\" cannot be %2 %3: %4\n\nThat change was dropped and the list shows the entry as the "
                       "catalogue holds it. Your other changes are kept; save them again.")
            .arg(change.key, what, def.text, why),
        QStringLiteral("Vondrel - Save Changes"), platform::MsgIcon::Exclamation);
}

qint64 frmEditListings::storedOwnerCount() const
{
    const auto read = catalog::ReadLookupList(G().CatalogConnectString, ListCategories().at(kCategoryOwners).table);
    // A list that cannot be read is not taken for an empty one.
    return read.ok() ? read.value.size() : 1;
}

void frmEditListings::discardChanges()
{
    for (Category &c : m_categories)
        c.edits.changesWritten();
    ListsChanged = false;
}

void frmEditListings::cmdApply_Click()
{
    if (commitChanges(QStringLiteral("cmdApply_Click")))
        UpdateApplyButton();
}

void frmEditListings::cmdOK_Click()
{
    if (!commitChanges(QStringLiteral("cmdOK_Click")))
        return;
    UpdateApplyButton();
    CloseChildForm(this);
}

void frmEditListings::cmdCancel_Click()
{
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
    if (!IsFormLoaded(this)) {
        e->accept();
        return;
    }
    // A shut-down the system asks for waits for no answer: unsaved changes are lost.
    if (!ProgramClosingUnasked()) {
        if (ownerRuleApplies() && m_categories[kCategoryOwners].lv->topLevelItemCount() == 0) {
            showOwnerRule();
            e->ignore();
            return;
        }
        if (ListsChanged) {
            const bool save = say(QStringLiteral("Save Changes?"), QStringLiteral("Vondrel - Save Changes"),
                                  platform::MsgIcon::Information, platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes;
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
    discardChanges();
    UpdateApplyButton();
    ReleaseMinimumSize(kSlotEditListings);
    MarkFormLoaded(this, false);
    e->accept();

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

int frmEditListings::indexOfControl(const QObject *control) const
{
    for (int i = 0; i < m_categories.size(); ++i) {
        const Category &c = m_categories.at(i);
        if (control == c.lbl || control == c.txt || control == c.cmdAdd || control == c.lv)
            return i;
    }
    return -1;
}

bool frmEditListings::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            // A click on a label moves to its box, as the key of its caption does.
            if (label->buddy() && label->buddy()->isEnabled())
                label->buddy()->setFocus(Qt::MouseFocusReason);
            return false;
        }
        if (auto *button = qobject_cast<QPushButton *>(watched); button && button->isEnabled()) {
            // Any mouse button on Add adds, once: the press is the click.
            const int index = indexOfControl(watched);
            if (index >= 0) {
                button->setFocus(Qt::MouseFocusReason);
                trapped(QStringLiteral("cmdAdd_MouseDown"), [this, index] { cmdAdd_Click(index); });
                return true;
            }
        }
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        auto *box = qobject_cast<QLineEdit *>(watched);
        const int index = indexOfControl(watched);
        // Only when the focus goes to another control of this window.
        if (box && index >= 0 && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const QString proper = ProperCase(box->text());
            if (proper != box->text())
                box->setText(proper);
        }
        break;
    }
    case QEvent::Resize:
        // The viewport's new width is known once it has been resized.
        if (auto *lv = qobject_cast<QTreeWidget *>(watched->parent()); lv && lv->viewport() == watched)
            SizeListViewColumns(lv);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
