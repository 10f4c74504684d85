#include "widgets/WindowRoutines.h"

#include "core/Globals.h"
#include "core/RunLog.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "widgets/MainFrame.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"

#include <QDir>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// --- child windows ---------------------------------------------------------------------

QMdiArea *mainArea()
{
    return MainWindowArea();
}

QList<QMdiSubWindow *> openChildren()
{
    QList<QMdiSubWindow *> out;
    if (QMdiArea *area = mainArea()) {
        const auto subs = area->subWindowList();
        for (QMdiSubWindow *s : subs)
            if (!s->isHidden())
                out << s;
    }
    return out;
}

QString childName(const QMdiSubWindow *sub)
{
    const QWidget *w = sub->widget();
    return w ? w->objectName() : sub->objectName();
}

// Same as a drawing lock on the main window: nothing repaints until it goes.
class UpdateLock {
public:
    explicit UpdateLock(QWidget *w)
        : m_w(w)
    {
        if (m_w)
            m_w->setUpdatesEnabled(false);
    }
    ~UpdateLock()
    {
        if (m_w)
            m_w->setUpdatesEnabled(true);
    }
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

private:
    QPointer<QWidget> m_w;
};

// --- minimum sizes ---------------------------------------------------------------------

// The window's own limit in twips, kept on the window so that its frame can take it over.
const char *const kMinimumTwips = "vnMinimumTwips";

bool hasMinimum(const QWidget *form)
{
    return form && form->property(kMinimumTwips).isValid();
}

void applyMinimum(QWidget *w)
{
    const QSizeF twips = w->property(kMinimumTwips).toSizeF();
    QWidget *outer = ChildWindowOf(w);
    if (!outer)
        outer = w;
    outer->setMinimumSize(platform::twipsToPixels(twips.width(), outer), platform::twipsToPixels(twips.height(), outer));
}

// --- child windows, continued ----------------------------------------------------------

const char *const kOpensLarge = "vnOpensLarge";
const char *const kKeepsDesignedSize = "vnKeepsDesignedSize";

bool keepsDesignedSize(const QWidget *form)
{
    return form && form->property(kKeepsDesignedSize).toBool();
}

// While a window of a fixed design is shown and made active, the area maximises neither it
// (as it would when another window is maximised) nor restores that other window.
class KeepMaximisedAsTheyAre {
public:
    explicit KeepMaximisedAsTheyAre(const QWidget *form)
        : m_area(keepsDesignedSize(form) ? mainArea() : nullptr)
    {
        if (!m_area)
            return;
        m_was = m_area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    }
    ~KeepMaximisedAsTheyAre()
    {
        if (m_area)
            m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, m_was);
    }
    KeepMaximisedAsTheyAre(const KeepMaximisedAsTheyAre &) = delete;
    KeepMaximisedAsTheyAre &operator=(const KeepMaximisedAsTheyAre &) = delete;

private:
    QPointer<QMdiArea> m_area;
    bool m_was = false;
};

// When the area maximises a window of a fixed design anyway (it does so to a window made
// active while another one is maximised), it goes back to its size.
void backFromMaximised(QMdiSubWindow *sub)
{
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [sub](Qt::WindowStates, Qt::WindowStates now) {
                         if (now & Qt::WindowMaximized)
                             QMetaObject::invokeMethod(sub, [sub] { sub->showNormal(); }, Qt::QueuedConnection);
                     });
}

// A window of a fixed design has no maximise button and keeps its size.
void keepOutOfMaximised(QMdiSubWindow *sub)
{
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    backFromMaximised(sub);
}

// The focus into a child window: to the control that had it when the focus last left the
// window, else to the control Qt gave it, else to its first control that takes the focus by
// Tab. The area's own choice on activation (the form's focus child) may be another control
// than the user left it in, the details pane of the library instead of its tree.
void focusInto(QMdiSubWindow *sub, QWidget *last)
{
    QWidget *form = sub->widget();
    if (!form)
        return;
    const auto takes = [form](const QWidget *w) { return w && form->isAncestorOf(w) && w->isVisible() && w->isEnabled(); };
    QWidget *now = QApplication::focusWidget();
    QWidget *to = takes(last) ? last : nullptr;
    if (!to && now && sub->isAncestorOf(now))
        return;
    if (!to && takes(form->focusWidget()))
        to = form->focusWidget();
    int guard = 0;
    for (QWidget *w = form->nextInFocusChain(); !to && w && w != form && ++guard < 10000; w = w->nextInFocusChain())
        if (takes(w) && (w->focusPolicy() & Qt::TabFocus))
            to = w;
    if (!to)
        to = form;
    if (to != now)
        to->setFocus(Qt::ActiveWindowFocusReason);
}

// The child window of a control; a popup (a combo box's list) belongs to the window of the
// control that opened it.
QMdiSubWindow *childWindowAround(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

// Each child window's control that had the focus when the user last pressed a key or a
// mouse button in the program while the focus was there. Qt now and then moves the focus of
// a window being covered by itself (in the library, from the tree to the details pane), which
// is no place the user left it in.
class LastFocus : public QObject {
public:
    explicit LastFocus(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }
    QWidget *of(const QMdiSubWindow *sub) const { return m_last.value(sub); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress)
            remember(QApplication::focusWidget());
        return false;
    }

private:
    void remember(QWidget *focus)
    {
        QMdiSubWindow *sub = childWindowAround(focus);
        if (!sub || !sub->widget() || focus == sub->widget() || !sub->widget()->isAncestorOf(focus))
            return;
        if (!m_last.contains(sub))
            connect(sub, &QObject::destroyed, this, [this, sub] { m_last.remove(sub); });
        m_last[sub] = focus;
    }
    QHash<const QObject *, QPointer<QWidget>> m_last;
};

// After a child window closed (however: Ctrl+F4, its close box, its own button), the one
// that was below it becomes the active one and takes the focus, as the user saw the stack:
// the area would pick one by its own order, or leave the focus nowhere.
class ActivateNextOnClose : public QObject {
public:
    explicit ActivateNextOnClose(QObject *parent)
        : QObject(parent), m_lastFocus(new LastFocus(this))
    {
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *sub = qobject_cast<QMdiSubWindow *>(o);
        if (!sub || !sub->mdiArea())
            return false;
        // Taken at the close, before the area raises a window of its own choice; a close the
        // window refuses hides nothing.
        if (e->type() == QEvent::Close)
            m_closing[sub] = stackOf(sub->mdiArea(), sub);
        // Hidden itself (a close), not with the main window.
        if (e->type() == QEvent::Hide && sub->isHidden()) {
            const QList<QPointer<QMdiSubWindow>> stack = m_closing.contains(sub) ? m_closing.take(sub) : stackOf(sub->mdiArea(), sub);
            QPointer<QMdiArea> area = sub->mdiArea();
            const QPointer<QWidget> focus = QApplication::focusWidget();
            if (!stack.isEmpty())
                QMetaObject::invokeMethod(
                    area, [this, area, stack, focus] { activateNext(area, stack, focus); }, Qt::QueuedConnection);
        }
        if (e->type() == QEvent::Show)
            m_closing.remove(sub);
        return false;
    }

private:
    // The other open child windows, the top one last.
    static QList<QPointer<QMdiSubWindow>> stackOf(QMdiArea *area, const QMdiSubWindow *closing)
    {
        QList<QPointer<QMdiSubWindow>> out;
        for (QMdiSubWindow *s : area->subWindowList(QMdiArea::StackingOrder))
            if (s != closing && !s->isHidden())
                out << s;
        return out;
    }
    // `atClose` had the focus when the window closed.
    void activateNext(QMdiArea *area, const QList<QPointer<QMdiSubWindow>> &stack, const QPointer<QWidget> &atClose)
    {
        if (!area || !area->window()->isActiveWindow())
            return;
        // A window opened by the close itself keeps the front.
        QMdiSubWindow *active = area->activeSubWindow();
        if (active && !active->isHidden() && !stack.contains(QPointer<QMdiSubWindow>(active)))
            return;
        QMdiSubWindow *next = nullptr;
        for (auto it = stack.rbegin(); it != stack.rend() && !next; ++it)
            if (*it && !(*it)->isHidden() && !(*it)->isMinimized())
                next = *it;
        if (!next)
            return;
        // A window that put the focus into itself since the close keeps it there (the editor
        // back in the field whose list was being edited).
        QWidget *now = QApplication::focusWidget();
        const bool placed = now && now != atClose && next->isAncestorOf(now);
        if (active != next)
            area->setActiveSubWindow(next);
        if (!placed)
            focusInto(next, m_lastFocus->of(next));
    }

    LastFocus *m_lastFocus;
    QHash<QObject *, QList<QPointer<QMdiSubWindow>>> m_closing;
};

void watchClose(QMdiSubWindow *sub)
{
    static QPointer<ActivateNextOnClose> watcher;
    if (!watcher)
        watcher = new ActivateNextOnClose(qApp);
    sub->installEventFilter(watcher);
}

// The room a child window has: the visible part of the main window's area. Empty while the
// area is not shown (a tool, or a test without a shown main window): nothing is fitted then.
QSize roomOf(const QMdiArea *area)
{
    if (!area || !area->isVisible())
        return {};
    return area->viewport()->size();
}

// Keeps a normal child window inside the area: never larger than the room, at least its
// own minimum where that fits, and moved back in where it sticks out.
void fitIntoArea(QMdiSubWindow *sub)
{
    if (sub->isMaximized() || sub->isMinimized())
        return;
    const QSize room = roomOf(sub->mdiArea());
    if (room.isEmpty())
        return;
    // The full limit again (the area may have grown since it was lowered), then lowered
    // where the area is smaller: the user must be able to see the whole window.
    if (hasMinimum(sub->widget()))
        applyMinimum(sub->widget());
    if (sub->minimumWidth() > room.width() || sub->minimumHeight() > room.height())
        sub->setMinimumSize(sub->minimumSize().boundedTo(room));
    const QSize size = sub->size().boundedTo(room).expandedTo(sub->minimumSize());
    if (size != sub->size())
        sub->resize(size);
    const QPoint at(std::clamp(sub->x(), 0, std::max(0, room.width() - size.width())),
                    std::clamp(sub->y(), 0, std::max(0, room.height() - size.height())));
    if (at != sub->pos())
        sub->move(at);
}

// Steps the open, not minimised children down and to the right by one title bar each,
// bottom of the stack first. Each keeps its own size where that fits from its step to the
// area's far corner and is made smaller where it does not (QMdiArea's own cascade sizes them
// by their size hints, which may be taller than the area); one that cannot shrink that far
// moves back in.
void cascade(QMdiArea *area)
{
    const QSize room = roomOf(area);
    const auto subs = area->subWindowList(QMdiArea::StackingOrder);
    int step = 0;
    for (QMdiSubWindow *s : subs) {
        if (s->isHidden() || s->isMinimized())
            continue;
        if (s->isMaximized())
            s->showNormal();
        const int offset = s->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, s);
        s->move(step, step);
        if (!room.isEmpty()) {
            const QSize least = s->minimumSize().boundedTo(room);
            const QSize size = s->size().boundedTo(room - QSize(step, step)).expandedTo(least);
            if (size != s->size())
                s->resize(size);
            fitIntoArea(s);
        }
        step += offset;
    }
}

// The client size a window asks for when it first opens: the size it was given, or the one
// its content asks for; never below what its content needs; most of the room for a window
// that opens large.
QSize firstSize(const QWidget *form, bool sized, const QSize &room)
{
    QSize want = sized ? form->size() : form->sizeHint();
    if (!want.isValid())
        want = form->size();
    want = want.expandedTo(form->minimumSizeHint());
    if (form->property(kOpensLarge).toBool() && !room.isEmpty())
        want = want.expandedTo(QSize(int(room.width() * kLargeWindowShare), int(room.height() * kLargeWindowShare)));
    return want;
}

void ensureHelpKey(QWidget *form);

// Shows the form in its subwindow, made the first time; nullptr without a main window (a
// tool or a test), when the form is shown as an ordinary window instead.
QMdiSubWindow *showInFrame(QWidget *form)
{
    ensureHelpKey(form);
    QMdiArea *area = mainArea();
    if (!area) {
        form->show();
        form->raise();
        return nullptr;
    }
    QMdiSubWindow *sub = ChildWindowOf(form);
    if (!sub) {
        const QSize want = firstSize(form, form->testAttribute(Qt::WA_Resized), roomOf(area));
        const bool limited = hasMinimum(form);
        // A limit set before it had a frame: the frame takes it over, or the form would
        // stick out of a frame at its limit.
        if (limited)
            form->setMinimumSize(0, 0);
        sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose, form->testAttribute(Qt::WA_DeleteOnClose));
        sub->setObjectName(form->objectName() + QStringLiteral("_child"));
        if (keepsDesignedSize(form))
            keepOutOfMaximised(sub);
        watchClose(sub);
        // The form's size is its client area; the frame comes around it.
        sub->resize(want);
        if (sub->layout())
            sub->layout()->activate();
        sub->resize(want + (want - form->size()));
        if (limited)
            applyMinimum(form);
    }
    form->show();
    return sub;
}

// --- help ------------------------------------------------------------------------------

class HelpKey : public QObject {
public:
    explicit HelpKey(QObject *window)
        : QObject(window)
    {
        setObjectName(QStringLiteral("vnHelpKey"));
    }
    qint32 topic = 0;

protected:
    // Keys the controls leave alone pass up through their windows; the first window with
    // a topic keeps F1, so an outer window never opens its topic as well.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_F1 && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                DisplayHelp(topic);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

HelpKey *helpKeyOf(QWidget *window)
{
    return window->findChild<HelpKey *>(QStringLiteral("vnHelpKey"), Qt::FindDirectChildrenOnly);
}

// The window's own topic stays; one without gets the topic of the table. A child window
// the table does not know leaves F1 to the main window; a dialog, which has nobody to leave
// it to, opens the guide's start.
void ensureHelpKey(QWidget *form)
{
    if (!form || helpKeyOf(form))
        return;
    const qint32 topic = HelpContextOf(form->objectName());
    if (topic != 0 || qobject_cast<QDialog *>(form))
        SetHelpContext(form, topic);
}

// --- digits-only text boxes --------------------------------------------------------------

class DigitsOnlyFilter : public QObject {
public:
    explicit DigitsOnlyFilter(QObject *parent)
        : QObject(parent)
    {
        setObjectName(QStringLiteral("vnNumberStyle"));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            // Shortcuts (paste among them) pass; only typed characters are checked.
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;
            for (QChar c : k->text())
                if (c.isPrint() && (c < QLatin1Char('0') || c > QLatin1Char('9')))
                    return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// --- fonts -----------------------------------------------------------------------------

bool isMainWindow(const QWidget *form)
{
    if (form->objectName() == QLatin1String("MDIMain"))
        return true;
    return form == ExistingMainWindowWidget();
}

bool keepsOwnFont(const QWidget *w)
{
    return w->objectName().contains(QLatin1String("browse"), Qt::CaseInsensitive) || qobject_cast<const QSlider *>(w) ||
           w->inherits("WebView") || w->inherits("QWebEngineView");
}

QFont withUserFont(QFont f)
{
    const GlobalState &g = G();
    f.setFamily(UserFontFamily());
    f.setPointSize(ClampFontSize(g.FontSize));
    return f;
}

bool hasExcludedAncestor(const QWidget *w, const QWidget *form)
{
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (keepsOwnFont(p))
            return true;
    return false;
}

// The blank nearest the middle of the caption becomes a line break.
QString breakInTwo(const QString &caption)
{
    const qsizetype mid = caption.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - mid) < std::abs(best - mid)))
            best = i;
    if (best < 0)
        return caption;
    QString out = caption;
    out[best] = QLatin1Char('\n');
    return out;
}

} // namespace

// --- child windows ---------------------------------------------------------------------

QMdiSubWindow *ChildWindowOf(const QWidget *form)
{
    if (!form)
        return nullptr;
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    return (sub && sub->widget() == form) ? sub : nullptr;
}

bool IsChildMaximized()
{
    const auto subs = openChildren();
    for (QMdiSubWindow *s : subs)
        if (s->isMaximized() && childName(s) != QLatin1String("MDIMain"))
            return true;
    return false;
}

qint16 CountChildForms(const QString &formName)
{
    qint16 n = 0;
    const auto forms = LoadedForms();
    for (QWidget *w : forms) {
        const QMdiSubWindow *sub = ChildWindowOf(w);
        const QString name = w->objectName();
        if (sub && !sub->isHidden() && name != QLatin1String("MDIMain") && name != formName)
            ++n;
    }
    return n;
}

void ShowChildForm(QWidget *form)
{
    if (!form)
        return;
    // Showing it is the last step of its load.
    if (!IsFormLoaded(form))
        MarkFormLoaded(form, true);
    const bool overMaximised = keepsDesignedSize(form) && IsChildMaximized();
    const KeepMaximisedAsTheyAre keep(form);
    QMdiSubWindow *sub = showInFrame(form);
    if (!sub)
        return;
    QMdiArea *area = sub->mdiArea();
    if (keepsDesignedSize(form) && (overMaximised || sub->isMaximized())) {
        // Over the maximised window, which stays as it is, at its own size.
        UpdateLock lock(MainWindowWidget());
        sub->showNormal();
        sub->move(0, 0);
        sub->raise();
        area->setActiveSubWindow(sub);
        fitIntoArea(sub);
        return;
    }
    if (IsChildMaximized() || sub->isMaximized()) {
        sub->showMaximized();
        sub->raise();
        area->setActiveSubWindow(sub);
        return;
    }
    UpdateLock lock(MainWindowWidget());
    if (CountChildForms(form->objectName()) != 0) {
        sub->show();
        sub->raise();
        area->setActiveSubWindow(sub);
        cascade(area);
    } else {
        sub->move(0, 0);
        sub->show();
        area->setActiveSubWindow(sub);
    }
    fitIntoArea(sub);
}

void CentreOnMainWindow(QWidget *dialog)
{
    if (!dialog)
        return;
    QWidget *main = ExistingMainWindowWidget();
    QScreen *screen = main ? main->screen() : dialog->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect over = available;
    if (main && main->isVisible() && !main->isMinimized() && !main->isMaximized() && !main->isFullScreen())
        over = main->frameGeometry();
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize();
    QRect r(QPoint(0, 0), dialog->size());
    r.moveCenter(over.center());
    // Wholly on the screen, the title bar first.
    r.moveLeft(std::max(available.left(), std::min(r.left(), available.right() + 1 - r.width())));
    r.moveTop(std::max(available.top(), std::min(r.top(), available.bottom() + 1 - r.height())));
    dialog->move(r.topLeft());
}

void SetOpensLarge(QWidget *form)
{
    if (form)
        form->setProperty(kOpensLarge, true);
}

void SetKeepsDesignedSize(QWidget *form)
{
    if (form)
        form->setProperty(kKeepsDesignedSize, true);
}

QMdiSubWindow *ShowCentredChildForm(QWidget *form, Qt::WindowFlags frame)
{
    if (!form)
        return nullptr;
    SetKeepsDesignedSize(form);
    QMdiArea *area = mainArea();
    if (!area) {
        form->show();
        return nullptr;
    }
    const KeepMaximisedAsTheyAre keep(form);
    QMdiSubWindow *sub = ChildWindowOf(form);
    if (!sub) {
        sub = area->addSubWindow(form, frame);
        sub->setObjectName(form->objectName() + QStringLiteral("_child"));
        backFromMaximised(sub);
        watchClose(sub);
    }
    sub->adjustSize();
    sub->move(std::max(0, (area->width() - sub->width()) / 2), std::max(0, (area->height() - sub->height()) / 2));
    area->setActiveSubWindow(sub);
    sub->show();
    sub->raise();
    fitIntoArea(sub);
    return sub;
}

void RaiseChildForm(QWidget *form)
{
    if (!form)
        return;
    const KeepMaximisedAsTheyAre keep(form);
    if (QMdiSubWindow *sub = showInFrame(form)) {
        sub->show();
        fitIntoArea(sub);
        sub->raise();
        sub->mdiArea()->setActiveSubWindow(sub);
    }
}

void CloseChildForm(QWidget *form)
{
    if (QMdiSubWindow *sub = ChildWindowOf(form))
        sub->close();  // closes the form first
    else if (form)
        form->close();
}

void CascadeChildForms()
{
    QMdiArea *area = mainArea();
    if (!area)
        return;
    UpdateLock lock(MainWindowWidget());
    cascade(area);
}

void SetChildWindowState(qint32 state)
{
    if (CountChildForms(QString()) < 1)
        return;
    UpdateLock lock(MainWindowWidget());
    const auto subs = openChildren();
    for (QMdiSubWindow *s : subs) {
        if (childName(s) == QLatin1String("MDIMain"))
            continue;
        switch (state) {
        case kWindowNormal:
            s->showNormal();
            break;
        case kWindowMinimized:
            s->showMinimized();
            break;
        case kWindowMaximized:
            s->showMaximized();
            break;
        default:
            break;
        }
    }
}

// --- text boxes, buttons, fonts --------------------------------------------------------

void SetNumberStyle(QWidget *textBox, bool on)
{
    if (!textBox)
        return;
    auto *existing = textBox->findChild<DigitsOnlyFilter *>(QStringLiteral("vnNumberStyle"), Qt::FindDirectChildrenOnly);
    if (on && !existing)
        textBox->installEventFilter(new DigitsOnlyFilter(textBox));
    else if (!on && existing)
        delete existing;  // removes itself as filter
    textBox->update();
}

QString UserFontFamily()
{
    const QString wanted = G().FontName;
    if (!wanted.isEmpty()) {
        const QStringList installed = QFontDatabase::families();
        for (const QString &family : installed)
            if (family.compare(wanted, Qt::CaseInsensitive) == 0)
                return family;
    }
    // The family the default font really draws with ("Sans Serif" is only an alias).
    return QFontInfo(QGuiApplication::font()).family();
}

void ApplyFontSettings(QWidget *form)
{
    if (!form)
        return;
    if (isMainWindow(form)) {
        if (auto *pic = form->findChild<QWidget *>(QStringLiteral("pic")))
            pic->setFont(withUserFont(pic->font()));
        return;
    }
    const auto children = form->findChildren<QWidget *>();
    // Controls that keep their font hold on to it before the window's font changes.
    for (QWidget *w : children) {
        if (keepsOwnFont(w)) {
            QFont f = w->font();
            // Marked as the widget's own, so that it no longer follows the window.
            f.setFamily(f.family());
            if (f.pointSizeF() > 0)
                f.setPointSizeF(f.pointSizeF());
            else
                f.setPixelSize(f.pixelSize());
            w->setFont(f);
        }
    }
    form->setFont(withUserFont(form->font()));
    for (QWidget *w : children) {
        if (keepsOwnFont(w))
            continue;
        const bool named = !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
        // Others inherit the window's font; those with a font of their own, or inside a
        // control that keeps its font, are set one by one.
        if (w->testAttribute(Qt::WA_SetFont) || (named && hasExcludedAncestor(w, form)))
            w->setFont(withUserFont(w->font()));
    }
}

void SetupForm(QWidget *form)
{
    if (!form)
        return;
    ensureHelpKey(form);
    ApplyFontSettings(form);
    const QFontMetrics fm(form->font());
    const auto buttons = form->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->property("tag").toString().toLower() == QLatin1String("noautosize"))
            continue;
        QString caption = b->text();
        caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const double textWidth = platform::pixelsToTwips(fm.horizontalAdvance(caption), b);
        const double textHeight = platform::pixelsToTwips(fm.height(), b);
        // A long caption of several words takes two lines only where the window fixed the
        // button's width too narrow for one; a button the layout sizes has room for one line,
        // and a caption broken in two there only looks cut.
        const bool narrowFixed = b->maximumWidth() < fm.horizontalAdvance(caption);
        const int lines = (caption.contains(QLatin1Char(' ')) && textWidth >= 1200 && narrowFixed) ? 2 : 1;
        // Whole twips, a half to the even neighbour.
        const double neededWidth = std::nearbyint(textWidth / lines);
        const double neededHeight = std::nearbyint(lines * textHeight);

        double width = 1200, height = 375;
        if (caption == ButtonCaption(6)) {
            width = 360;
            height = 243.75;
        } else if (caption == ButtonCaption(3) || caption == ButtonCaption(5) || caption == ButtonCaption(4)) {
            width = 900;
            height = 281.25;
        }
        width = std::max(width, neededWidth);
        height = std::max(height, neededHeight);

        const QString shown = lines == 2 ? breakInTwo(caption) : caption;
        if (shown != b->text())
            b->setText(shown);
        int px = platform::twipsToPixels(width, b);
        if (lines == 2) {
            // Both lines must fit, whichever is the longer.
            for (const QString &line : shown.split(QLatin1Char('\n')))
                px = std::max(px, fm.horizontalAdvance(line));
        }
        const QSize size(px, platform::twipsToPixels(height, b));
        b->setMinimumSize(size);
        b->resize(size);
    }
}

QString HelpFileName()
{
    return QStringLiteral("help/index.html");
}

QUrl HelpTopicUrl(const QString &file, qint32 topic)
{
    QUrl url = QUrl::fromLocalFile(file);
    // Topic 0 is the guide's start; every other topic is the section of that number.
    if (topic != 0)
        url.setFragment(QStringLiteral("topic-%1").arg(topic));
    return url;
}

void DisplayHelp(qint32 topic)
{
    QString file = G().HelpFile;
    if (file.isEmpty())
        file = platform::deliveredPath(HelpFileName());
    const auto fail = [](const QString &why, const QString &forUser) {
        RecordLog(QString(), QStringLiteral("DisplayHelp"), why, LogLevel::Error);
        platform::MessageBox::show(QStringLiteral("Error opening help file...\n\n") + forUser,
                                   QStringLiteral("Vondrel - Help Error"), platform::MsgIcon::Exclamation);
    };
    if (!QFileInfo(file).isFile()) {
        const QString why = QStringLiteral("The help file \"%1\" does not exist.").arg(QDir::toNativeSeparators(file));
        fail(why, why);
        return;
    }
    const QUrl url = HelpTopicUrl(file, topic);
    platform::OpenUrl(url, [fail, file, url] {
        fail(QStringLiteral("No program opens the help file \"%1\".").arg(QDir::toNativeSeparators(file)),
             QStringLiteral("No web browser opened the help file. To read it, open this page in your web browser "
                            "by hand:\n\n%1")
                 .arg(platform::AddressForUser(url)));
    });
}

void SetHelpContext(QWidget *window, qint32 topic)
{
    if (!window)
        return;
    HelpKey *key = helpKeyOf(window);
    if (!key) {
        key = new HelpKey(window);
        window->installEventFilter(key);
    }
    key->topic = topic;
}

QList<HelpContextEntry> HelpContextTable()
{
    return {
        {"MDIMain", 1000},           {"frmAddMovie", 1001},       {"frmViewListing", 1002},
        {"frmBorrowed", 1003},       {"frmDesiredChanges", 1004}, {"frmDirectSQL", 1005},
        {"frmEditListings", 1006},   {"frmIssues", 1007},         {"frmLogin", 1008},
        {"frmOptions", 1009},        {"frmReportSettings", 1010}, {"frmReportView", 1010},
        {"frmSearch", 1011},         {"frmSecurity", 1012},       {"frmViewRunLog", 1013},
        {"frmTip", 1014},
    };
}

qint32 HelpContextOf(const QString &formName)
{
    const auto table = HelpContextTable();
    for (const HelpContextEntry &e : table)
        if (formName == QLatin1String(e.form))
            return e.topic;
    return 0;
}

// --- minimum sizes ---------------------------------------------------------------------

void SetMinimumWindowSize(QWidget *window, double widthTwips, double heightTwips)
{
    if (!window)
        return;
    window->setProperty(kMinimumTwips, QSizeF(widthTwips, heightTwips));
    applyMinimum(window);
}

// --- font list -------------------------------------------------------------------------

void EnumerateFonts()
{
    // Kept as the system reports them: no sorting, duplicates stay.
    const QStringList families = QFontDatabase::families();
    G().FontList = families.isEmpty() ? QStringList{QString()} : families;
}
