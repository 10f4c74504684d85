/*
 * Draws one lookup list and turns the user's typing and button presses into changes on m_edits;
 * the code here reads the catalogue only to count an entry's uses before a removal. A change runs
 * from the entry controls through add() or remove() into m_edits, then render() redraws the list
 * from it and edited() tells the outside. verifySelection() is the shared step that keeps the
 * buttons in line with the selection and the entry text, and it also loads an entry for editing.
 * The caption of the Add button is state as well: it decides whether add() inserts or updates.
 */
#include "list_editor/CategoryPage.h"

#include "catalog/ListChanges.h"
#include "catalog/Schema.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "core/TextRoutines.h"
#include "list_editor/ListEditorRoutines.h"
#include "platform/Twips.h"
#include "widgets/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <cmath>

using listeditor::say;
using listeditor::trapped;

namespace {

// inUpdateMode() compares the Add button's text with this string, so the caption is the mode flag.
// Changing the text in one place only, or giving Add this caption for another purpose, changes
// what add() does.
const QString kUpdate = QStringLiteral("&Update");
const QString kAdd = QStringLiteral("&Add");

// verifySelection() reads this text back from the last column to set the Default box, so the word
// for true must stay equal to the one it compares with.
QString flagText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// `index` must be a valid position in ListCategories(), as it is used unchecked here and in
// definition(). The order of the steps matters: layOut() looks at which detail controls
// buildDetailRow() made, and connectControls() needs the controls to exist.
CategoryPage::CategoryPage(int index, QWidget *parent)
    : QFrame(parent), m_index(index), m_edits(ListCategories().at(index).table)
{
    setObjectName(QStringLiteral("fra") + definition().suffix);
    setFrameShape(QFrame::StyledPanel);
    buildControls();
    buildDetailRow();
    layOut();
    connectControls();
}

void CategoryPage::buildControls()
{
    const ListCategory &def = definition();
    const QString s = def.suffix;
    // The sizes are in twips, 1440 to the inch: at 96 dots per inch, 1215 twips come to 81 pixels.
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };
    lbl = MakeLabel(this, QStringLiteral("lbl") + s, def.label);
    lbl->setMinimumWidth(px(1215));
    lbl->installEventFilter(this);
    txt = MakeLine(this, QStringLiteral("txt") + s);
    txt->setMinimumWidth(px(2340));
    // The filter sees the box lose focus, which is when its text is put into proper case.
    txt->installEventFilter(this);
    lbl->setBuddy(txt);
    chkDefault = new QCheckBox(QStringLiteral("Default"), this);
    // The Movie Types box keeps its own spelling; it is found without regard to case.
    chkDefault->setObjectName(s == QLatin1String("MovieTypes") ? QStringLiteral("chkDefaultMovietypes")
                                                               : QStringLiteral("chkDefault") + s);
    chkDefault->setMinimumWidth(px(1515));
    cmdAdd = MakeButton(this, QStringLiteral("cmdAdd") + s, kAdd);
    cmdAdd->setEnabled(false);
    cmdAdd->installEventFilter(this);
    lv = new QTreeWidget(this);
    lv->setObjectName(QStringLiteral("lv") + s);
    // render() and verifySelection() expect two columns (value, default flag) or three (value,
    // detail, default flag); the headers of the category decide which.
    lv->setColumnCount(def.headers.size());
    lv->setHeaderLabels(def.headers);
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setAllColumnsShowFocus(true);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->header()->setStretchLastSection(false);
    lv->setAccessibleName(def.text);
    // The viewport is watched rather than the list, since the column widths are worked out from
    // the viewport's width.
    lv->viewport()->installEventFilter(this);
    cmdEdit = MakeButton(this, QStringLiteral("cmdEdit") + s, QStringLiteral("&Edit"));
    cmdEdit->setEnabled(false);
    cmdRemove = MakeButton(this, QStringLiteral("cmdRemove") + s, QStringLiteral("&Remove"));
    cmdRemove->setEnabled(false);
}

void CategoryPage::layOut()
{
    const auto px = [this](int twips) { return platform::twipsToPixels(twips, this); };
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(px(150), px(150), px(150), px(75));
    grid->setHorizontalSpacing(px(75));
    grid->setVerticalSpacing(px(75));
    grid->addWidget(lbl, 0, 0);
    grid->addWidget(txt, 0, 1);
    grid->addWidget(chkDefault, 0, 2);
    // The list goes directly under the last entry row: row 1 without a detail row, row 2 with one.
    // The Edit and Remove row follows it, and the list's row alone takes spare height.
    int row = 1;
    if (lblDetail) {
        grid->addWidget(lblDetail, 1, 0);
        // The cast gives both branches a common type; a combo box pointer and a line edit pointer
        // do not convert to each other.
        grid->addWidget(cboRegion ? static_cast<QWidget *>(cboRegion) : txtDescription, 1, 1);
        row = 2;
    }
    // Add stands beside the box it takes last.
    grid->addWidget(cmdAdd, txtDescription ? 1 : 0, 3);
    grid->addWidget(lv, row, 0, 1, 4);
    auto *editRow = new QHBoxLayout;
    editRow->setSpacing(px(75));
    editRow->addStretch(1);
    editRow->addWidget(cmdEdit);
    editRow->addWidget(cmdRemove);
    grid->addLayout(editRow, row + 1, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
}

void CategoryPage::connectControls()
{
    // Serves activation without the mouse, such as the keyboard. A mouse press on the enabled
    // button is consumed in eventFilter(), so it does not arrive here a second time.
    connect(cmdAdd, &QPushButton::clicked, this, [this] { trapped(QStringLiteral("cmdAdd_Click"), [this] { add(); }); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] {
        trapped(QStringLiteral("cmdEdit_Click"), [this] { verifySelection(true); });
    });
    connect(cmdRemove, &QPushButton::clicked, this, [this] {
        trapped(QStringLiteral("cmdRemove_Click"), [this] {
            if (verifySelection(false))
                remove();
        });
    });
    // Fires for selection by keyboard and by code too, so setCurrentItem() in addEntry() and
    // clearSelection() in verifySelection() both update the buttons through here.
    connect(lv, &QTreeWidget::itemSelectionChanged, this, [this] {
        trapped(QStringLiteral("lv_Click"), [this] { verifySelection(false); });
    });
    connect(txt, &QLineEdit::textChanged, this, [this] {
        trapped(QStringLiteral("txt_Change"), [this] { verifySelection(false); });
    });
}

void CategoryPage::buildDetailRow()
{
    if (m_index == kCategoryEncoding) {
        lblDetail = MakeLabel(this, "lblRegion", QStringLiteral("Region"));
        cboRegion = MakeCombo(this, "cboRegion");
        cboRegion->setEditable(false);
        lblDetail->setBuddy(cboRegion);
    } else if (m_index == kCategoryGenres) {
        lblDetail = MakeLabel(this, "lblGenresDescriptionsEntry", QStringLiteral("Description"));
        txtDescription = MakeLine(this, "txtGenresDescriptions");
        txtDescription->setMaxLength(TextColumnSize(QStringLiteral("GenreList"), QStringLiteral("Description")));
        lblDetail->setBuddy(txtDescription);
    } else {
        return;
    }
    lblDetail->installEventFilter(this);
}

const ListCategory &CategoryPage::definition() const
{
    return ListCategories().at(m_index);
}

void CategoryPage::loadCaptions()
{
    cmdAdd->setText(ButtonCaption(3));
    cmdEdit->setText(ButtonCaption(4));
    cmdRemove->setText(ButtonCaption(5));
}

void CategoryPage::reset()
{
    // Putting the Add caption back below matters as much as clearing the key, because the caption
    // holds the mode. The region choice is left alone; setRegions() is what returns it to the
    // first region.
    m_editingKey.clear();
    txt->clear();
    chkDefault->setChecked(false);
    cmdAdd->setText(ButtonCaption(3));
    if (txtDescription)
        txtDescription->clear();
}

void CategoryPage::setRegions(const QStringList &regions)
{
    if (!cboRegion || regions.isEmpty())
        return;
    cboRegion->clear();
    cboRegion->addItems(regions);
    cboRegion->setCurrentIndex(0);
}

void CategoryPage::render()
{
    // Clearing and refilling would otherwise run verifySelection() halfway through. The cost is
    // that Edit and Remove are not refreshed by a redraw: remove() calls verifySelection() itself,
    // and addEntry() gets it by selecting a row afterwards.
    const QSignalBlocker quiet(lv);
    // Deletes the row items, so no item pointer taken before a redraw may be used after it.
    lv->clear();
    const bool threeColumns = lv->columnCount() > 2;
    QList<QTreeWidgetItem *> items;
    for (const catalog::LookupEntry &e : m_edits.entries()) {
        QStringList cells{e.Value};
        if (threeColumns)
            cells << e.Detail;
        cells << flagText(e.IsDefault);
        items << new QTreeWidgetItem(cells);
    }
    lv->addTopLevelItems(items);
    sizeColumns();
    // The entry box takes its column's length.
    const ListCategory &def = definition();
    const TableDef *t = CatalogTable(def.table);
    if (t && !t->CreateColumns.isEmpty())
        txt->setMaxLength(TextColumnSize(def.table, t->CreateColumns.first().Name));
}

bool CategoryPage::listIsEmpty() const
{
    // Counts the rows drawn by the last render(), not the entries in m_edits.
    return lv->topLevelItemCount() == 0;
}

void CategoryPage::focusEntry()
{
    txt->setFocus();
}

QList<QWidget *> CategoryPage::tabOrder() const
{
    QList<QWidget *> order{txt, chkDefault};
    if (txtDescription)
        order << txtDescription;
    else if (cboRegion)
        order << cboRegion;
    order << cmdAdd << lv << cmdEdit << cmdRemove;
    return order;
}

void CategoryPage::sizeColumns()
{
    const int width = lv->viewport()->width();
    // Two columns take 48% each and three take 30% each. A viewport 400 pixels wide gives 2 x 192
    // = 384 or 3 x 120 = 360, and the rest stays free because the last section does not stretch.
    const int w = static_cast<int>(std::lround(width * (lv->columnCount() == 2 ? 0.48 : 0.3)));
    for (int i = 0; i < lv->columnCount(); ++i)
        lv->setColumnWidth(i, w);
}

bool CategoryPage::inUpdateMode() const
{
    return cmdAdd->text() == kUpdate;
}

QString CategoryPage::detail() const
{
    // A page has a region box, a description box or neither; with neither the detail is an empty
    // string.
    if (cboRegion)
        return cboRegion->currentText();
    if (txtDescription)
        return txtDescription->text();
    return {};
}

void CategoryPage::resetDetail()
{
    if (cboRegion)
        cboRegion->setCurrentIndex(cboRegion->count() > 0 ? 0 : -1);
    else if (txtDescription)
        txtDescription->clear();
}

void CategoryPage::showDetail(const QString &text)
{
    // A region that is not in the list gives index -1, which leaves the box without a choice;
    // add() then asks for a region before it accepts the entry.
    if (cboRegion)
        cboRegion->setCurrentIndex(cboRegion->findText(text));
    else if (txtDescription)
        txtDescription->setText(text);
}

// --- selecting, adding, updating, removing ----------------------------------------------

bool CategoryPage::verifySelection(bool editMode)
{
    // The list allows a single selection, so the first item is the only one. A row with an empty
    // value counts as not selected.
    const QList<QTreeWidgetItem *> chosen = lv->selectedItems();
    QTreeWidgetItem *item = chosen.isEmpty() ? nullptr : chosen.first();
    const bool selected = item && !item->text(0).isEmpty();

    cmdEdit->setEnabled(selected);
    cmdRemove->setEnabled(selected);
    // Text of blanks alone does not enable Add; add() makes the same test again.
    const bool canAdd = !txt->text().trimmed().isEmpty();
    cmdAdd->setEnabled(canAdd);
    emit addReady(canAdd);

    if (selected && editMode) {
        cmdAdd->setText(kUpdate);
        // Copied first, since the calls below emit signals that run this method again with
        // editMode false. Those inner runs touch only the buttons and addReady, not the values
        // being loaded.
        const QString key = item->text(0);
        const int columns = lv->columnCount();
        txt->setText(key);
        chkDefault->setChecked(item->text(columns - 1) == QLatin1String("True"));
        if (columns > 2)
            showDetail(item->text(1));
        // Remembers the value as listed, so that addOrUpdate() can be told which entry is meant
        // even after the user has retyped it.
        m_editingKey = key;
        // Ends in another run of this method that disables Edit and Remove. The result below is
        // still true, as it was taken before the selection was cleared.
        lv->clearSelection();
    }
    return selected;
}

void CategoryPage::add()
{
    if (txt->text().trimmed().isEmpty()) {
        cmdAdd->setEnabled(false);
        emit addReady(false);
        return;
    }
    if (cboRegion && cboRegion->currentIndex() < 0) {
        say(QStringLiteral("Please choose a region."), QStringLiteral("Vondrel - Region"));
        return;
    }
    if (!addEntry()) {
        say(QStringLiteral("Item already exists!"), QStringLiteral("Vondrel - Already Exists"));
        return;
    }
    emit edited();
}

bool CategoryPage::addEntry()
{
    // The mode and the old key go along with the new values. On a duplicate nothing on the page
    // changes, so the user can correct the text and try again.
    const CategoryEdits::Outcome done =
        m_edits.addOrUpdate(txt->text(), detail(), chkDefault->isChecked(), inUpdateMode(), m_editingKey);
    if (done == CategoryEdits::Outcome::Duplicate)
        return false;
    render();
    // The entry just added or changed is chosen and in sight.
    const QString entry = txt->text().trimmed();
    // render() dropped the selection, so the row is looked up again by its text, without regard to
    // case. Selecting it enables Edit and Remove.
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *item = lv->topLevelItem(i); item->text(0).compare(entry, Qt::CaseInsensitive) == 0) {
            lv->setCurrentItem(item);
            lv->scrollToItem(item);
            break;
        }
    if (done == CategoryEdits::Outcome::Updated)
        cmdAdd->setText(kAdd);
    resetDetail();
    // Must come after the search text was taken above. Clearing the box also disables Add and
    // emits addReady(false) through the textChanged handler.
    txt->clear();
    chkDefault->setChecked(false);
    return true;
}

void CategoryPage::remove()
{
    const QList<QTreeWidgetItem *> chosen = lv->selectedItems();
    if (chosen.isEmpty() || chosen.first()->text(0).isEmpty())
        return;
    // A copy of the text, still valid once render() has deleted the row.
    const QString key = chosen.first()->text(0);
    // Asked before the change is accepted: the catalogue would refuse it at the commit.
    const catalog::Outcome<qint64> uses = catalog::CountEntryUses(G().CatalogConnectString, definition().table, key);
    // A failed count is treated as a refusal: without knowing that the uses are zero, the entry
    // stays.
    if (!uses.ok()) {
        RecordLog(QStringLiteral("frmEditListings"), QStringLiteral("RemoveFromRecordset"), uses.error, LogLevel::Error);
        say(QStringLiteral("\"%1\" could not be checked and stays listed: %2").arg(key, uses.error),
            QStringLiteral("Vondrel - Remove Entry"), platform::MsgIcon::Exclamation);
        return;
    }
    if (uses.value > 0) {
        say(QStringLiteral("\"%1\" is used by %2 movie(s) and cannot be removed.").arg(key, QString::number(uses.value)),
            QStringLiteral("Vondrel - Remove Entry"));
        return;
    }
    if (!m_edits.remove(key))
        return;
    render();
    emit edited();
    // The redraw was silent, so Edit and Remove would stay enabled with nothing selected.
    verifySelection(false);
}

// --- label clicks, Add's mouse press, proper case, column widths -------------------------

bool CategoryPage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Returning false lets the label still receive the press.
        if (listeditor::clickMovesToBuddy(watched))
            return false;
        // Any mouse button on Add adds, once: the press is the click.
        if (watched == cmdAdd && cmdAdd->isEnabled()) {
            // Taking the focus first makes the entry box lose it, so its text is in proper case
            // before add() reads it. Returning true below then keeps the button from handling the
            // press and emitting clicked as well.
            cmdAdd->setFocus(Qt::MouseFocusReason);
            trapped(QStringLiteral("cmdAdd_MouseDown"), [this] { add(); });
            return true;
        }
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only when the focus goes to another control of this window.
        if (watched == txt && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const QString proper = ProperCase(txt->text());
            // Setting equal text would still move the cursor and clear the undo history.
            if (proper != txt->text())
                txt->setText(proper);
        }
        break;
    }
    case QEvent::Resize:
        // The viewport's new width is known once it has been resized.
        if (watched == lv->viewport())
            sizeColumns();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
