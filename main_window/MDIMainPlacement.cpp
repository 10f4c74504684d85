/*
 * Keeps the main window's state and geometry in the settings, measured in twips, and arranges and
 * lists the MDI child windows. savePlacement writes the five values that restorePlacement reads
 * back under the same names, with state 0 for normal, 1 for minimised and 2 for maximised.
 * placeFirstTime reads no settings and takes its geometry from the screen through
 * FirstStartGeometry. The child window methods start from the current subwindow list of m_mdi and
 * skip hidden windows.
 */
#include "main_window/MDIMain.h"

#include "main_window/MDIMainDetail.h"
#include "core/Registry.h"
#include "platform/Twips.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>

using namespace mdi_detail;

// --- placement ----------------------------------------------------------------------

void MDIMain::restorePlacement()
{
    // Without a stored State the default 2 maximises the window, and the stored position and size
    // are then not read.
    const qint32 state = GetRegNumber(QStringLiteral("State"), kMain, 2);
    if (state == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    // A stored "minimised" opens normal.
    setWindowState(Qt::WindowNoState);
    const int top = platform::twipsToPixels(GetRegNumber(QStringLiteral("Top"), kMain, 0), this);
    const int left = platform::twipsToPixels(GetRegNumber(QStringLiteral("Left"), kMain, 0), this);
    const int width = platform::twipsToPixels(GetRegNumber(QStringLiteral("Width"), kMain, kMinWidthTwips), this);
    const int height = platform::twipsToPixels(GetRegNumber(QStringLiteral("Height"), kMain, kMinHeightTwips), this);
    // Never out of reach: a place that no screen shows (a monitor since removed, a
    // broken setting) moves to the top-left corner of the nearest screen.
    QRect titleBar(left, top, qMax(width, minimumWidth()), 30);
    // The test takes a strip 30 pixels high at the window's top, not the whole window: if the
    // lower part alone is on a screen, there is no title bar to drag it by.
    bool reachable = false;
    for (QScreen *s : QGuiApplication::screens())
        reachable = reachable || s->availableGeometry().intersects(titleBar);
    QPoint at(left, top);
    if (!reachable)
        if (QScreen *s = QGuiApplication::primaryScreen())
            at = s->availableGeometry().topLeft();
    move(at);
    resize(qMax(width, minimumWidth()), qMax(height, minimumHeight()));
}

QRect FirstStartGeometry(const QRect &available, const QSize &minimum)
{
    // Nine tenths of the area: a restored window still shows the desktop around it.
    QSize size(available.width() * 9 / 10, available.height() * 9 / 10);
    // The order matters: where the minimum and the screen conflict, the screen wins. With 1000 x
    // 700 available, nine tenths is 900 x 630; a minimum width of 950 raises 900 to 950, but one
    // of 1200 is cut back to 1000.
    size = size.expandedTo(minimum).boundedTo(available.size());
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    return r;
}

void MDIMain::placeFirstTime()
{
    // The designed size was made for a small screen of its time; with nothing to restore
    // the window takes the screen it opens on.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s)
        setGeometry(FirstStartGeometry(s->availableGeometry(), minimumSize()));
    // Maximised after the geometry is set, so that the geometry stays as the size the window
    // returns to when restored.
    setWindowState(Qt::WindowMaximized);
}

void MDIMain::savePlacement()
{
    // Minimised is tested first because Qt can report a window as minimised and maximised at once;
    // such a window is stored as 1.
    const qint32 state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    const auto twips = [this](int px) { return qint32(qRound(platform::pixelsToTwips(px, this))); };
    SaveRegSetting(QStringLiteral("State"), kMain, state, QString(), SettingKind::Number);
    // x() and y() include the window frame while width() and height() leave it out. That matches
    // move() and resize() in restorePlacement; setGeometry() there would shift the window by its
    // frame.
    SaveRegSetting(QStringLiteral("Top"), kMain, twips(y()), QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Left"), kMain, twips(x()), QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Width"), kMain, twips(width()), QString(), SettingKind::Number);
    SaveRegSetting(QStringLiteral("Height"), kMain, twips(height()), QString(), SettingKind::Number);
}

// --- window arrangement ----------------------------------------------------------------

void MDIMain::tileChildren(Qt::Orientation o)
{
    QList<QMdiSubWindow *> wins;
    for (QMdiSubWindow *sub : m_mdi->subWindowList())
        if (sub->isVisible() && !sub->isMinimized())
            wins << sub;
    if (wins.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(wins.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = wins.at(i);
        if (sub->isMaximized())
            sub->showNormal();
        if (o == Qt::Horizontal) {
            // One above the other, each the full width.
            const int h = area.height() / n;
            // The last window takes what the division leaves over: a height of 500 for three
            // windows gives 166, 166 and 168.
            sub->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            sub->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

void MDIMain::fillWindowList()
{
    // Each entry's handler holds a plain pointer to its subwindow, so the list has to be filled
    // again once a subwindow is gone.
    menuWindowList->clear();
    int n = 0;
    QMdiSubWindow *active = m_mdi->activeSubWindow();
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (!sub->isVisible())
            continue;
        ++n;
        QString title = sub->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The title goes in last, so a "%1" inside it is not taken for a place marker. The
        // ampersand makes the number's first digit the access key, so entries 1 and 10 share one.
        QAction *a = menuWindowList->addAction(QStringLiteral("&%1 %2").arg(n).arg(title));
        a->setCheckable(true);
        a->setChecked(sub == active);
        connect(a, &QAction::triggered, this, [this, sub] {
            if (sub->isMinimized())
                sub->showNormal();
            m_mdi->setActiveSubWindow(sub);
        });
    }
    if (n == 0)
        menuWindowList->addAction(QStringLiteral("(none)"))->setEnabled(false);
}
