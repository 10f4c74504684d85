/*
 * Places working windows in the main window's MDI area, closes them again and puts the user's font
 * on them. A form embedded here has a QMdiSubWindow as its parent widget, and showChild and
 * closeChild look at that parent to tell an embedded form from a top-level one. The dynamic
 * property vnLoaded marks a loaded window; it is only read here, by isLoaded and by the walk over
 * all widgets that renews fonts.
 */
#include "main_window/AdminWindowHelpers.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QWidget>

namespace admin {

void showChild(QWidget *form, bool atOrigin)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!sub) {
        MainWindowLink *mw = MainWindow();
        QMdiArea *area = mw ? mw->mdiArea() : nullptr;
        if (!area) {
            form->show();
            form->raise();
            return;
        }
        // Both facts are taken before addSubWindow, because afterwards the new frame would be in
        // the list too.
        const bool first = area->subWindowList().isEmpty();
        bool anyMaximized = false;
        for (QMdiSubWindow *other : area->subWindowList())
            anyMaximized = anyMaximized || other->isMaximized();
        // A size set explicitly is kept. Otherwise the hint is raised to the minimum: a hint of
        // 300 by 200 with a minimum of 400 by 150 gives 400 by 200.
        const QSize inner = form->testAttribute(Qt::WA_Resized) ? form->size()
                                                                : form->sizeHint().expandedTo(form->minimumSize());
        sub = area->addSubWindow(form);
        // Closing the frame deletes it together with the form inside it, so callers must not keep
        // using a form pointer after that.
        sub->setAttribute(Qt::WA_DeleteOnClose, true);
        // The frame adds the same margins to any inner size.
        sub->resize(inner + (sub->sizeHint() - form->sizeHint()));
        if (atOrigin && anyMaximized) {
            sub->showMaximized();
        } else if (atOrigin && first) {
            sub->move(0, 0);
        } else if (atOrigin) {
            sub->show();
            area->cascadeSubWindows();
        }
    }
    sub->show();
    form->show();
    sub->raise();
    if (QMdiArea *area = sub->mdiArea(); area && area->subWindowList().contains(sub))
        area->setActiveSubWindow(sub);
}

bool isLoaded(const QWidget *form)
{
    return form && form->property("vnLoaded").toBool();
}

void closeChild(QWidget *form)
{
    if (!form)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        sub->close();
    else
        form->close();
}

void applyFont(QWidget *form)
{
    if (!form)
        return;
    const GlobalState &g = G();
    if (form->objectName() == QLatin1String("MDIMain")) {
        // On the main window only the side picture box follows the user's font.
        if (auto *pic = form->findChild<QWidget *>(QStringLiteral("pic"))) {
            QFont f = pic->font();
            f.setFamily(g.FontName);
            if (g.FontSize > 0)
                f.setPointSize(g.FontSize);
            pic->setFont(f);
        }
        // Returning here keeps the walk below from reaching the child windows embedded in the main
        // window.
        return;
    }
    QFont f = form->font();
    f.setFamily(g.FontName);
    // Qt takes only positive point sizes, so zero or less leaves the present size alone.
    if (g.FontSize > 0)
        f.setPointSize(g.FontSize);
    form->setFont(f);
    const auto children = form->findChildren<QWidget *>();
    for (QWidget *c : children) {
        // These controls get no font of their own here, though they may still inherit the form's.
        if (c->objectName().contains(QLatin1String("Browse"), Qt::CaseInsensitive))
            continue;
        QFont cf = c->font();
        cf.setFamily(g.FontName);
        if (g.FontSize > 0)
            cf.setPointSize(g.FontSize);
        c->setFont(cf);
    }
}

void applyFontToLoadedWindows()
{
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        if (w->property("vnLoaded").toBool())
            applyFont(w);
}

void setMinimumTwips(QWidget *form, int widthTwips, int heightTwips)
{
    form->setMinimumSize(platform::twipsToPixels(widthTwips, form), platform::twipsToPixels(heightTwips, form));
}

void installHelpKey(QWidget *form, int topic)
{
    form->setProperty("vnHelpTopic", topic);
    auto *sc = new QShortcut(QKeySequence(Qt::Key_F1), form);
    sc->setContext(Qt::WidgetWithChildrenShortcut);
    // The shared help routine opens the topic once it is on main.
    QObject::connect(sc, &QShortcut::activated, form, [] {});
}

QStringList fontFamilies()
{
    return QFontDatabase::families();
}

} // namespace admin
