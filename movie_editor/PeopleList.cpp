/*
 * Keeps a page's entries in the tree widget itself, two text columns a row, so no second copy has
 * to be kept in step. Typed text drives Add, and a click on a row drives Edit and Delete. Edit
 * works in two presses: the first loads the selected row into the boxes and remembers it in
 * m_underEdit, the second writes the boxes back to that row. Adding, emptying the list or deleting
 * the row under edit ends the update. Callers fill and read the rows through append(), name(),
 * other() and setOther().
 */
#include "movie_editor/PeopleList.h"

#include "core/Globals.h"
#include "core/TextRoutines.h"
#include "movie_editor/EditorControls.h"
#include "platform/MessageBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using platform::MessageBox;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace editor {

// The setup is copied because loadCaptions() needs its caption entries after construction.
PeopleList::PeopleList(const Setup &setup, QWidget *parent) : QWidget(parent), m_setup(setup)
{
    setObjectName(QLatin1String(setup.page));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QLatin1String(setup.list));
    m_list->setHeaderLabels({setup.nameHeader, setup.otherHeader});
    m_list->setAccessibleName(setup.accessibleName);
    m_nameLabel = MakeLabel(this, setup.nameLabel);
    m_name = MakeLine(this, setup.nameBox);
    m_otherLabel = MakeLabel(this, setup.otherLabel);
    // Exactly one of m_choice and m_otherLine is made and the other stays null; the methods below
    // tell the two kinds of page apart by testing m_otherLine.
    QWidget *other;
    if (setup.otherIsChoice)
        other = m_choice = MakeEditorCombo(this, setup.otherBox);
    else
        other = m_otherLine = MakeLine(this, setup.otherBox);
    m_delete = MakeEditorButton(this, setup.del);
    m_edit = MakeEditorButton(this, setup.edit);
    m_add = MakeEditorButton(this, setup.add);

    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_list, 1);
    auto *boxes = new QGridLayout;
    boxes->addWidget(m_nameLabel, 0, 0);
    boxes->addWidget(m_name, 0, 1);
    boxes->addWidget(m_otherLabel, 1, 0);
    boxes->addWidget(other, 1, 1);
    boxes->setColumnStretch(1, 1);
    v->addLayout(boxes);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_delete);
    row->addWidget(m_edit);
    row->addWidget(m_add);
    v->addLayout(row);
    m_nameLabel->setBuddy(m_name);
    m_otherLabel->setBuddy(other);

    connect(m_add, &QPushButton::clicked, this, &PeopleList::add);
    connect(m_edit, &QPushButton::clicked, this, &PeopleList::edit);
    connect(m_delete, &QPushButton::clicked, this, &PeopleList::remove);
    // A click counts also on the entry already selected (after an Update or an Add).
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &PeopleList::clicked);
    connect(m_list, &QTreeWidget::itemClicked, this, &PeopleList::clicked);
    if (setup.editOnDoubleClick)
        connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { edit(); });
    connect(m_name, &QLineEdit::textChanged, this, &PeopleList::typing);
    // Enter in the entry boxes adds, as the page's default button.
    const auto enter = [this] {
        // add() does not look at the boxes itself, so the button's state, kept by typing(), is
        // what stops Enter on empty ones.
        if (m_add->isEnabled())
            add();
    };
    connect(m_name, &QLineEdit::returnPressed, this, enter);
    if (m_otherLine) {
        connect(m_otherLine, &QLineEdit::textChanged, this, &PeopleList::typing);
        connect(m_otherLine, &QLineEdit::returnPressed, this, enter);
    }
    else {
        // A combo box has no returnPressed signal, so eventFilter() picks the key up.
        m_choice->installEventFilter(this);
    }
}

bool PeopleList::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && watched == m_choice) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // With the drop-down open, Enter must reach the combo to take the highlighted entry, so it
        // passes through.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_choice->view()->isVisible()) {
            if (m_add->isEnabled())
                add();
            // The key is consumed even while Add is disabled, so it goes no further to the combo
            // or its parents.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void PeopleList::typing()
{
    // A cast entry may name only the character; a crew entry needs its name.
    const bool something =
        !m_name->text().trimmed().isEmpty() || (m_otherLine && !m_otherLine->text().trimmed().isEmpty());
    // Clearing a box runs this too: once add() has emptied them, Add is off until something is
    // typed.
    m_add->setEnabled(something);
}

QString PeopleList::otherText() const
{
    return (m_otherLine ? m_otherLine->text() : m_choice->currentText()).trimmed();
}

void PeopleList::loadCaptions()
{
    m_nameLabel->setText(FormCaption(m_setup.nameCaption));
    m_otherLabel->setText(FormCaption(m_setup.otherCaption));
    m_add->setText(ButtonCaption(3));
    m_edit->setText(ButtonCaption(4));
    m_delete->setText(ButtonCaption(5));
}

void PeopleList::setLengths(int name, int other)
{
    if (name > 0)
        m_name->setMaxLength(name);
    if (other > 0 && m_otherLine)
        m_otherLine->setMaxLength(other);
}

void PeopleList::setUpdate(bool on)
{
    m_update = on;
    m_edit->setText(ButtonCaption(on ? 8 : 4));
    // The row is forgotten together with the mode, so no pointer to a deleted item outlives the
    // update.
    if (!on)
        m_underEdit = nullptr;
}

void PeopleList::clearEntries()
{
    // Clearing deletes the items, so an update that may point at one of them is ended right after.
    // Text in the entry boxes stays.
    m_list->clear();
    setUpdate(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void PeopleList::append(const QString &name, const QString &other)
{
    // Naming the list as parent puts the item at its end and makes the list its owner.
    auto *item = new QTreeWidgetItem(m_list);
    item->setText(0, name);
    item->setText(1, other);
}

int PeopleList::count() const
{
    return m_list->topLevelItemCount();
}

QString PeopleList::name(int row) const
{
    // The row must lie between 0 and count() - 1; topLevelItem() returns null outside that range.
    return m_list->topLevelItem(row)->text(0);
}

QString PeopleList::other(int row) const
{
    return m_list->topLevelItem(row)->text(1);
}

void PeopleList::setOther(int row, const QString &text)
{
    m_list->topLevelItem(row)->setText(1, text);
}

QString PeopleList::proposeName(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    const QString proposal = ProperCase(trimmed);
    // The question comes up only when ProperCase changes something; every answer but Yes keeps the
    // trimmed text as typed.
    if (proposal == trimmed)
        return trimmed;
    return MessageBox::show(NameQuestion(proposal, "name"), QStringLiteral("Vondrel - Confirm Name"),
                            MsgIcon::Information, MsgButtons::YesNo, this) == MsgAnswer::Yes
               ? proposal
               : trimmed;
}

void PeopleList::add()
{
    const QString name = proposeName(m_name->text());
    // During an update this still appends a new row and leaves the row under edit unchanged;
    // setUpdate(false) below then drops that update.
    append(name, otherText());
    m_name->clear();
    if (m_otherLine)
        m_otherLine->clear();
    else if (m_choice->count() > 0)
        m_choice->setCurrentIndex(0);
    m_name->setFocus();
    setUpdate(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void PeopleList::edit()
{
    if (m_list->topLevelItemCount() == 0) {
        m_delete->setEnabled(false);
        return;
    }
    if (!m_update) {
        QTreeWidgetItem *item = m_list->currentItem();
        if (item && item->isSelected()) {
            m_name->setText(item->text(0));
            if (m_otherLine) {
                m_otherLine->setText(item->text(1));
            }
            else {
                // A position the list lacks (from a lookup) is offered as it is, so that an
                // Update keeps it; the store adds it to the list.
                int i = ExactIndex(m_choice, item->text(1));
                if (i < 0 && !item->text(1).trimmed().isEmpty()) {
                    m_choice->addItem(item->text(1).trimmed());
                    i = m_choice->count() - 1;
                }
                if (i >= 0)
                    m_choice->setCurrentIndex(i);
            }
            setUpdate(true);
            m_underEdit = item;
        }
    }
    else {
        // The index is found by comparing pointers and is -1 for a row no longer in the list, in
        // which case nothing is written. The new name is trimmed but not put through
        // proposeName().
        if (m_underEdit && m_list->indexOfTopLevelItem(m_underEdit) >= 0) {
            m_underEdit->setText(0, m_name->text().trimmed());
            m_underEdit->setText(1, otherText());
        }
        m_name->clear();
        if (m_otherLine) {
            m_otherLine->clear();
        }
        else if (const int writer = ExactIndex(m_choice, QStringLiteral("Writer")); writer >= 0) {
            m_choice->setCurrentIndex(writer);
        }
        setUpdate(false);
        m_edit->setEnabled(false);
    }
    // Delete goes off after either press; clicked() turns it on again at the next click on a named
    // row.
    m_delete->setEnabled(false);
}

void PeopleList::remove()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected() || item->text(0).isEmpty()) {
        m_delete->setEnabled(false);
        return;
    }
    // This must come before the delete, or m_underEdit would point at freed memory.
    if (item == m_underEdit)
        setUpdate(false);
    // Deleting the item also takes it out of the tree, so count() is already one lower when
    // entryDeleted goes out.
    delete item;
    emit entryDeleted();
}

void PeopleList::clicked()
{
    const auto selected = m_list->selectedItems();
    if (m_list->topLevelItemCount() == 0 || selected.isEmpty())
        return;
    const bool named = !selected.first()->text(0).isEmpty();
    m_edit->setEnabled(named);
    m_delete->setEnabled(named);
}

QList<QLabel *> PeopleList::labels() const
{
    return {m_nameLabel, m_otherLabel};
}

QList<QPushButton *> PeopleList::buttons() const
{
    return {m_delete, m_edit, m_add};
}

QList<QWidget *> PeopleList::keyboardOrder() const
{
    // The cast gives both branches the common type QWidget*, which the two unrelated control
    // classes lack.
    QWidget *other = m_otherLine ? static_cast<QWidget *>(m_otherLine) : m_choice;
    return {m_list, m_name, other, m_delete, m_edit, m_add};
}

QList<QWidget *> PeopleList::captioned() const
{
    return {m_nameLabel, m_otherLabel, m_delete, m_edit, m_add};
}

} // namespace editor
