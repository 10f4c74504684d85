/*
 * Shows a side bar of captioned groups, held as pages of a QToolBox, with a column of icon buttons
 * in each. A group has to be added before its items, since addItem ignores an unknown group.
 * m_groupKeys holds the keys in page order, so a tool box index is also an index into it, while
 * m_groups and m_items are looked up by key. Clicks go out as groupChosen and itemClicked;
 * m_building holds groupChosen back while the code itself changes the pages.
 */
#include "main_window/SideBar.h"

#include <QScrollArea>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button rules match the property sideItem, which addItem sets, so other tool buttons inside
// the bar are not styled by them.
const char *const kStyle = R"(
SideBar { background: #3a4454; }
QToolBox { background: #3a4454; }
QToolBox::tab {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f3f5f8, stop:1 #cfd6e0);
    border: 1px solid #27303c;
    border-radius: 2px;
    color: #1d2633;
    min-height: 22px;
}
QToolBox::tab:selected {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dce6f3);
}
QScrollArea, QScrollArea > QWidget > QWidget { background: #3a4454; border: none; }
QToolButton[sideItem="true"] {
    color: #f1f4f8;
    background: transparent;
    border: 1px solid transparent;
    border-radius: 5px;
    padding: 4px 2px;
}
QToolButton[sideItem="true"]:hover { background: rgba(255, 255, 255, 28); border-color: rgba(255, 255, 255, 60); }
QToolButton[sideItem="true"]:pressed { background: rgba(0, 0, 0, 60); }
QToolButton[sideItem="true"]:disabled { color: #8793a3; }
)";

} // namespace

SideBar::SideBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vblb"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(kStyle));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    m_box = new QToolBox(this);
    lay->addWidget(m_box);
    // The tool box also reports changes made by code, and index -1 once it is empty; the flag and
    // the range check filter these out.
    connect(m_box, &QToolBox::currentChanged, this, [this](int i) {
        if (!m_building && i >= 0 && i < m_groupKeys.size())
            emit groupChosen(m_groupKeys.at(i));
    });
    setFixedWidth(144);
}

void SideBar::clear()
{
    m_building = true;
    // removeItem() does not delete the page, so that is done here; the page's buttons are its
    // children and go with it. The maps are cleared afterwards so that no key leads to a deleted
    // widget.
    while (m_box->count() > 0) {
        QWidget *page = m_box->widget(0);
        m_box->removeItem(0);
        delete page;
    }
    m_groupKeys.clear();
    m_groups.clear();
    m_items.clear();
    m_building = false;
}

void SideBar::addGroup(const QString &key, const QString &caption)
{
    if (m_groups.contains(key))
        return;
    Group g;
    g.page = new QWidget;
    g.page->setObjectName(QStringLiteral("group_") + key);
    g.layout = new QVBoxLayout(g.page);
    g.layout->setContentsMargins(2, 6, 2, 6);
    g.layout->setSpacing(6);
    g.layout->addStretch(1);
    // The first page added becomes current at once, which would otherwise go out as a choice of
    // the user.
    m_building = true;
    m_box->addItem(g.page, caption);
    m_building = false;
    // The tool box holds the page in a scroll area, a place the focus could rest that a
    // screen reader has no name for; the group's button and its items take the focus.
    for (QWidget *w = g.page->parentWidget(); w && w != m_box; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w))
            scroll->setFocusPolicy(Qt::NoFocus);
    // Appended in the same order as the pages; groupCaption and setCurrentGroup rely on both
    // indexes agreeing.
    m_groupKeys << key;
    m_groups.insert(key, g);
}

void SideBar::addItem(const QString &groupKey, const QString &key, const QString &caption, const QIcon &icon)
{
    // Item keys are unique across the whole bar, not per group: a key already used in another
    // group is dropped.
    auto it = m_groups.find(groupKey);
    if (it == m_groups.end() || m_items.contains(key))
        return;
    auto *b = new QToolButton(it->page);
    b->setObjectName(QStringLiteral("side") + key);
    b->setProperty("sideItem", true);
    b->setText(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(b, &QToolButton::clicked, this, [this, key] { emit itemClicked(key); });
    // Before the stretch that keeps the items at the top.
    it->layout->insertWidget(it->layout->count() - 1, b);
    it->items << key;
    m_items.insert(key, b);
}

QString SideBar::groupCaption(const QString &key) const
{
    const qsizetype i = m_groupKeys.indexOf(key);
    return i < 0 ? QString() : m_box->itemText(int(i));
}

QStringList SideBar::itemKeys(const QString &groupKey) const
{
    // An empty key asks for the items of every group in page order; an unknown key gives an empty
    // list.
    if (!groupKey.isEmpty())
        return m_groups.value(groupKey).items;
    QStringList all;
    for (const QString &g : m_groupKeys)
        all << m_groups.value(g).items;
    return all;
}

QString SideBar::currentGroup() const
{
    const int i = m_box->currentIndex();
    return (i >= 0 && i < m_groupKeys.size()) ? m_groupKeys.at(i) : QString();
}

void SideBar::setCurrentGroup(const QString &key)
{
    const qsizetype i = m_groupKeys.indexOf(key);
    if (i < 0)
        return;
    // Selecting a group from code emits no groupChosen, so a caller that needs its effect has to
    // bring it about itself.
    m_building = true;
    m_box->setCurrentIndex(int(i));
    m_building = false;
}
