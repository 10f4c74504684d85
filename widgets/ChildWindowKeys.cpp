#include "widgets/ChildWindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

namespace {

QMdiSubWindow *subWindowAround(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
        // A popup (a combo box's list) belongs to the window of the control that opened it.
        if (w->isWindow() && !(w->windowType() == Qt::Popup))
            return nullptr;
    }
    return nullptr;
}

bool seen(const QWidget *w)
{
    return w->isVisible() && w->isEnabled();
}

using Shown = ShownAccessKey;

QList<Shown> collect(QWidget *form)
{
    QList<Shown> out;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!seen(w))
            continue;
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->buddy() && seen(l->buddy()) && l->textFormat() != Qt::RichText)
                if (const QKeySequence k = QKeySequence::mnemonic(l->text()); !k.isEmpty())
                    out.append({k, l});
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (const QKeySequence k = QKeySequence::mnemonic(b->text()); !k.isEmpty())
                out.append({k, b});
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (const QKeySequence k = QKeySequence::mnemonic(g->title()); !k.isEmpty())
                out.append({k, g});
        } else if (auto *t = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabEnabled(i) && t->isTabVisible(i))
                    if (const QKeySequence k = QKeySequence::mnemonic(t->tabText(i)); !k.isEmpty())
                        out.append({k, t, i});
        }
    }
    return out;
}

QList<Shown> find(QWidget *focus, const QKeySequence &key)
{
    QList<Shown> found;
    QMdiSubWindow *sub = subWindowAround(focus);
    if (!sub || !sub->widget())
        return found;
    for (const Shown &s : collect(sub->widget()))
        if (s.key == key)
            found.append(s);
    return found;
}

// Where a control's key puts the focus.
QWidget *focusOf(const Shown &s)
{
    if (auto *l = qobject_cast<QLabel *>(s.control))
        return l->buddy();
    return s.control;
}

void activate(const Shown &s)
{
    if (auto *l = qobject_cast<QLabel *>(s.control)) {
        l->buddy()->setFocus(Qt::ShortcutFocusReason);
    } else if (auto *t = qobject_cast<QTabBar *>(s.control)) {
        t->setCurrentIndex(s.tab);
    } else if (auto *p = qobject_cast<QPushButton *>(s.control)) {
        // A command button acts where the focus is: the box being typed in is checked by the
        // command itself, as with a click.
        p->animateClick();
    } else if (auto *b = qobject_cast<QAbstractButton *>(s.control)) {
        b->setFocus(Qt::ShortcutFocusReason);
        b->animateClick();
    } else if (auto *g = qobject_cast<QGroupBox *>(s.control)) {
        if (g->isCheckable()) {
            g->setChecked(!g->isChecked());
            g->setFocus(Qt::ShortcutFocusReason);
        } else {
            // The first control inside the group that takes the focus.
            for (QWidget *c : g->findChildren<QWidget *>())
                if (seen(c) && (c->focusPolicy() & Qt::TabFocus)) {
                    c->setFocus(Qt::ShortcutFocusReason);
                    break;
                }
        }
    }
}

// A key shown by several controls moves the focus from one to the next and acts on none.
void cycle(const QList<Shown> &all, QWidget *focus)
{
    int at = -1;
    for (int i = 0; i < all.size() && at < 0; ++i)
        if (QWidget *f = focusOf(all.at(i)); f && (f == focus || f->isAncestorOf(focus)))
            at = i;
    const Shown &next = all.at((at + 1) % all.size());
    if (auto *t = qobject_cast<QTabBar *>(next.control)) {
        t->setCurrentIndex(next.tab);
        t->setFocus(Qt::ShortcutFocusReason);
    } else if (QWidget *f = focusOf(next)) {
        f->setFocus(Qt::ShortcutFocusReason);
    }
}

QKeySequence altKey(const QKeyEvent *k)
{
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::AltModifier)
        return {};
    const int key = k->key();
    if (!((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
        return {};
    return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
}

bool typesUnderAlt(const QKeyEvent *k)
{
    const Qt::KeyboardModifiers mods = k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::AltModifier && !k->text().isEmpty() && k->text().front().isPrint();
}

class Router : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        // Esc on an open drop-down list closes the list. The list closes itself while the key
        // is offered to the shortcuts, without taking it, so a window's Esc shortcut would
        // close the window too.
        if (e->type() == QEvent::ShortcutOverride && k->key() == Qt::Key_Escape && QApplication::activePopupWidget()) {
            e->accept();
            return false;
        }
        if (k->key() == Qt::Key_F4 && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            QMdiSubWindow *sub = w == QApplication::focusWidget() ? subWindowAround(w) : nullptr;
            if (!sub || QApplication::activePopupWidget())
                return false;
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept();
                return true;
            }
            sub->close();
            return true;
        }
        if (w != QApplication::focusWidget())
            return false;
        const QKeySequence key = altKey(k);
        const QList<Shown> found = key.isEmpty() ? QList<Shown>() : find(w, key);
        if (found.isEmpty()) {
            // An Alt key that no control and no menu took types nothing: on X11 it carries its
            // letter, which would land in the box being typed in.
            return e->type() == QEvent::KeyPress && typesUnderAlt(k) && subWindowAround(w);
        }
        if (e->type() == QEvent::ShortcutOverride) {
            // Taken from the shortcuts: the key comes back as a key press, handled below.
            e->accept();
            return true;
        }
        if (auto *popup = QApplication::activePopupWidget())
            popup->close();
        if (found.size() == 1)
            activate(found.first());
        else
            cycle(found, w);
        return true;
    }
};

} // namespace

QList<ShownAccessKey> ShownAccessKeys(QWidget *form)
{
    return collect(form);
}

void RouteChildWindowKeys()
{
    static QPointer<Router> router;
    if (router || !qApp)
        return;
    router = new Router;
    router->setParent(qApp);
    qApp->installEventFilter(router);
}
