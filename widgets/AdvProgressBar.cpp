/*
 * Draws a horizontal bar, solid or in rising shades of blue, and can keep it lying over one panel
 * of a status bar. Painting turns the stored value into a last pixel column; the gradient takes
 * its colours from the same counting that answers gradientLevelAt. Placement is separate: choosing
 * a panel index finds the panel, watches it through an event filter and copies its geometry
 * whenever it moves or resizes. The panel is looked up only when the index is set, so the bar
 * should already be in its window by then.
 */
#include "widgets/AdvProgressBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace {

// C++ division rounds towards zero, but the counts below need rounding down: -1 / 100 must give
// -1, or a scale starting at 0 would not count 0 itself.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Grid points m, m+5, m+10 ... up to bound (hundredths of the scale, inclusive) that are
// whole numbers or odd numbers plus one half.
int levelBetween(qint64 m, qint64 bound)
{
    // Steps of 5 from a start that is not a multiple of 5 never meet a whole or a half, so the
    // count is 0.
    if (bound < m || ((m % 5) + 5) % 5 != 0)
        return 0;
    // Counts multiples of 100 from m to bound, then the points 150, 350, 550 and so on. From 0 to
    // 250 that is 0, 100 and 200 plus 150, so the level is 4.
    const qint64 wholes = floorDiv(bound, 100) - floorDiv(m - 1, 100);
    const qint64 halves = floorDiv(bound - 150, 200) - floorDiv(m - 1 - 150, 200);
    return static_cast<int>(std::min<qint64>(255, wholes + halves));
}

qint64 hundredthsDown(double x)
{
    // The small addition makes up for binary rounding: 0.29 * 100 comes out just under 29 and
    // would otherwise drop to 28.
    return static_cast<qint64>(std::floor(x * 100.0 + 1e-6));
}

} // namespace

AdvProgressBar::AdvProgressBar(QWidget *parent)
    : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

AdvProgressBar::~AdvProgressBar() = default;

void AdvProgressBar::setValue(float value)
{
    m_value = value;
    update();
}

void AdvProgressBar::setMin(float min)
{
    m_min = min;
    update();
}

void AdvProgressBar::setMax(float max)
{
    m_max = max;
    update();
}

void AdvProgressBar::setGradient(bool on)
{
    m_gradient = on;
}

void AdvProgressBar::setMyParent(QWidget *parent)
{
    m_myParent = parent;
    // setParent hides a widget, so its state is noted first and restored afterwards.
    const bool shown = !isHidden();
    setParent(parent);
    if (shown)
        show();
}

int AdvProgressBar::gradientLevelAt(double x) const
{
    const qint64 m = static_cast<qint64>(std::llround(double(m_min) * 100.0));
    return levelBetween(m, hundredthsDown(x));
}

void AdvProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(backgroundRole()));
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    // The scale runs from Min to Max across the control.
    double range = double(m_max) - double(m_min);
    if (range <= 0)
        range = 1;
    const double perColumn = range / w;
    const double value = m_value;
    if (value < m_min)
        return;
    // A column is drawn when its left edge is not beyond the value.
    const int last = std::min(w - 1, static_cast<int>(std::floor((value - m_min) / perColumn + 1e-9)));
    if (!m_gradient) {
        p.fillRect(QRect(0, 0, last + 1, h), palette().color(foregroundRole()));
        return;
    }
    // One line per pixel column, in the colour of the last grid step that falls into it.
    const qint64 m = static_cast<qint64>(std::llround(double(m_min) * 100.0));
    const qint64 valueBound = hundredthsDown(value);
    for (int c = 0; c <= last; ++c) {
        const double columnEnd = m_min + (c + 1) * perColumn;
        // A column's right edge belongs to the next column: one ending at 1.00 counts only up to
        // 99 hundredths. The value's own bound keeps the last column from taking a later colour.
        const qint64 columnBound = static_cast<qint64>(std::ceil(columnEnd * 100.0 - 1e-6)) - 1;
        const int level = levelBetween(m, std::min(valueBound, columnBound));
        p.setPen(QColor(0, 0, level));
        p.drawLine(c, 0, c, h - 1);
    }
}

void AdvProgressBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
    QWidget::mouseReleaseEvent(event);
}

QWidget *AdvProgressBar::panelWidget() const
{
    QStatusBar *sb = qobject_cast<QStatusBar *>(parentWidget());
    if (!sb || sb->objectName() != QLatin1String("sb"))
        sb = window()->findChild<QStatusBar *>(QStringLiteral("sb"));
    if (!sb || m_panelIndex < 1)
        return nullptr;
    int n = 0;
    // Size grips and progress bars are not counted, so index 1 is the first other widget.
    for (QObject *o : sb->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w == this || qobject_cast<QSizeGrip *>(w) || qobject_cast<AdvProgressBar *>(w))
            continue;
        if (++n == m_panelIndex)
            return w;
    }
    return nullptr;
}

void AdvProgressBar::setStatusBarPanelIndex(qint32 index)
{
    m_panelIndex = index;
    // The old panel is let go first, so that only the current one can move the bar.
    if (m_panel)
        m_panel->removeEventFilter(this);
    m_panel = panelWidget();
    if (m_panel)
        m_panel->installEventFilter(this);
    fitToPanel();
}

void AdvProgressBar::fitToPanel()
{
    QWidget *panel = m_panel;
    QWidget *host = parentWidget();
    // mapTo needs the host to be an ancestor of the panel; otherwise the bar stays where it is.
    if (!panel || !host || !host->isAncestorOf(panel))
        return;
    setGeometry(QRect(panel->mapTo(host, QPoint(0, 0)), panel->size()));
    raise();
}

bool AdvProgressBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fitToPanel();
    return QWidget::eventFilter(watched, event);
}
