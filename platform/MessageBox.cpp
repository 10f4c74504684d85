/*
 * Shows a modal message box and returns the pressed button as a MsgAnswer, or lets an installed
 * answerer reply in its place. Both show overloads end in the one taking a MsgRequest, which fills
 * in an empty title before anything else, so an answerer sees the same title as a user. A real box
 * is then built from the icon and button set, given its default button, widened to fit its title
 * and run. ScriptedAnswerer occupies the answerer slot while it lives, recording requests and
 * replying from a queue.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>

#include <algorithm>

namespace platform {
namespace {

MessageBox::Answerer &answerer()
{
    static MessageBox::Answerer a;
    return a;
}

MsgAnswer fromQt(int b)
{
    switch (b) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Abort: return MsgAnswer::Abort;
    case QMessageBox::Ignore: return MsgAnswer::Ignore;
    default: return MsgAnswer::Ok;
    }
}

// The order in which the buttons of a set are named: Yes, No, Cancel; Ok, Cancel ...
int buttonOrder(QMessageBox::StandardButton b)
{
    // Ranks need to differ only within one button set. Retry and Cancel have 1 and 2, yet after
    // sorting they stand at positions 0 and 1.
    switch (b) {
    case QMessageBox::Ok: return 0;
    case QMessageBox::Yes: return 0;
    case QMessageBox::Abort: return 0;
    case QMessageBox::Retry: return 1;
    case QMessageBox::No: return 1;
    case QMessageBox::Ignore: return 2;
    case QMessageBox::Cancel: return 2;
    default: return 3;
    }
}

} // namespace

int MessageBox::titleRoom(const QString &title)
{
    // The window manager draws the real title, so Qt's title bar font in bold serves as an
    // estimate. A title 200 pixels wide in a font 16 high gives 200 + 8 * 16 = 328.
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The title is centred between the icon on one side and three buttons on the other,
    // so room for the buttons is needed on both sides.
    return fm.horizontalAdvance(title) + 8 * fm.height();
}

void MessageBox::fitTitle(QMessageBox &box)
{
    // Relies on QMessageBox laying itself out in a grid; with another layout the box keeps its own
    // width.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // The box sizes itself to its layout's minimum when shown: a row that is only this wide
    // carries the title's width into it.
    const int room = titleRoom(box.windowTitle());
    // The spacer takes a new row below the last and spans all columns, so no single column is
    // stretched and the existing contents stay where they are.
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  std::max(1, grid->columnCount()));
}

QString MessageBox::productTitle()
{
    return QStringLiteral("Pellandry");
}

void MessageBox::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

MsgAnswer MessageBox::show(const QString &text, const QString &title, MsgIcon icon, MsgButtons buttons, QWidget *parent)
{
    return show(MsgRequest{title, text, icon, buttons}, parent);
}

MsgAnswer MessageBox::show(const MsgRequest &request, QWidget *parent)
{
    MsgRequest req = request;
    if (req.title.isEmpty())
        req.title = productTitle();
    // Comes before the check for an application object, so scripted answers work without one.
    if (answerer())
        return answerer()(req);

    QMessageBox::Icon qi = QMessageBox::NoIcon;
    switch (req.icon) {
    case MsgIcon::Information: qi = QMessageBox::Information; break;
    case MsgIcon::Exclamation: qi = QMessageBox::Warning; break;
    case MsgIcon::Critical: qi = QMessageBox::Critical; break;
    case MsgIcon::Question: qi = QMessageBox::Question; break;
    case MsgIcon::None: break;
    }
    QMessageBox::StandardButtons sb = QMessageBox::Ok;
    switch (req.buttons) {
    case MsgButtons::Ok: sb = QMessageBox::Ok; break;
    case MsgButtons::OkCancel: sb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MsgButtons::YesNo: sb = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::YesNoCancel: sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MsgButtons::RetryCancel: sb = QMessageBox::Retry | QMessageBox::Cancel; break;
    case MsgButtons::AbortRetryIgnore: sb = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    }
    // No widget can exist without an application object. The answer is Cancel even for sets that
    // have no Cancel button.
    if (!qApp)
        return MsgAnswer::Cancel;
    QMessageBox box(qi, req.title, req.text, sb, parent ? parent : QApplication::activeWindow());
    // defaultButton counts from 0 in the caller's order: 1 in a Yes, No, Cancel set is No. For 0,
    // or a position past the last button, Qt picks the default itself.
    if (req.defaultButton > 0) {
        // Buttons in the order the caller names them (Yes before No and so on).
        QList<QPushButton *> ordered;
        // Each standard button is a single bit, so doubling b visits them all; button() gives null
        // for those not in this box.
        for (int b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
            if (auto *p = qobject_cast<QPushButton *>(box.button(QMessageBox::StandardButton(b))))
                ordered << p;
        std::sort(ordered.begin(), ordered.end(), [&box](QPushButton *a, QPushButton *b) {
            return buttonOrder(box.standardButton(a)) < buttonOrder(box.standardButton(b));
        });
        if (req.defaultButton < ordered.size())
            box.setDefaultButton(ordered.at(req.defaultButton));
    }
    // Must come before exec(), as the box takes its size from the layout when it is shown.
    fitTitle(box);
    return fromQt(box.exec());
}

ScriptedAnswerer::ScriptedAnswerer()
{
    // The lambda works on this object's queue and log, so the destructor has to uninstall it.
    MessageBox::setAnswerer([this](const MsgRequest &r) {
        m_asked.push_back(r);
        // An empty queue gives the default answer each time, so a test need only queue the answers
        // that differ.
        if (m_answers.empty())
            return m_default;
        const MsgAnswer a = m_answers.front();
        m_answers.erase(m_answers.begin());
        return a;
    });
}

ScriptedAnswerer::~ScriptedAnswerer()
{
    // Empties the shared slot, so real boxes return even if another answerer was installed before
    // this one.
    MessageBox::setAnswerer({});
}

QStringList ScriptedAnswerer::texts() const
{
    QStringList out;
    // Texts come out in the order the boxes were asked for.
    for (const auto &r : m_asked)
        out << r.text;
    return out;
}

} // namespace platform
