/*
 * Shows two progress bars in a small tool window and keeps the program responsive while it is up.
 * The program drives the bars through the range and value setters. Showing the window marks it as
 * loaded, sets the main window's property and starts a timer whose ticks run waiting events. An
 * accepted close hides the window and then undoes both marks.
 */
#include "widgets/frmProgressVN.h"

#include "core/Globals.h"
#include "widgets/MainFrame.h"
#include "widgets/OpenWindows.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QProgressBar>

#include <cmath>

namespace {

// Does nothing when there is no main window, so the progress window also works alone.
void setProgressShowing(bool on)
{
    if (QMainWindow *w = MainWindowWidget())
        w->setProperty("ProgressShowing", on);
}

} // namespace

frmProgressVN::frmProgressVN(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmProgressVN"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Both bars are children of this window, which deletes them.
    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb2 = new QProgressBar(this);
    pb2->setObjectName(QStringLiteral("pb2"));
    for (QProgressBar *pb : {pb1, pb2}) {
        pb->setRange(0, 100);
        pb->setValue(0);
        pb->setTextVisible(false);
    }
    tmr.setObjectName(QStringLiteral("tmr"));
    tmr.setInterval(500);
    connect(&tmr, &QTimer::timeout, this, &frmProgressVN::tick);
    resize(320, 90);
}

frmProgressVN::~frmProgressVN() = default;

qint16 frmProgressVN::Progress1Min() const { return static_cast<qint16>(pb1->minimum()); }
void frmProgressVN::setProgress1Min(qint16 v) { pb1->setMinimum(v); }
qint16 frmProgressVN::Progress1Max() const { return static_cast<qint16>(pb1->maximum()); }
void frmProgressVN::setProgress1Max(qint16 v) { pb1->setMaximum(v); }
qint16 frmProgressVN::Progress1Value() const { return static_cast<qint16>(pb1->value()); }
void frmProgressVN::setProgress1Value(qint16 v) { pb1->setValue(v); }
qint16 frmProgressVN::Progress2Min() const { return static_cast<qint16>(pb2->minimum()); }
void frmProgressVN::setProgress2Min(qint16 v) { pb2->setMinimum(v); }
qint16 frmProgressVN::Progress2Max() const { return static_cast<qint16>(pb2->maximum()); }
// A range of 0 to 0 would turn the bar into Qt's busy indicator. A maximum below the current value
// resets the bar: with minimum 0 and value 80, a new maximum of 50 leaves the value at -1, so set
// the range before the value.
void frmProgressVN::setProgress2Max(qint16 v) { pb2->setMaximum(v < 1 ? 1 : v); }
qint16 frmProgressVN::Progress2Value() const { return static_cast<qint16>(pb2->value()); }

void frmProgressVN::setProgress2Value(qint16 v)
{
    if (v <= pb2->maximum())
        pb2->setValue(v);
}

void frmProgressVN::tick()
{
    QCoreApplication::processEvents();
}

void frmProgressVN::setTopmost(bool on)
{
    // Changing the flag hides the window, so an unchanged flag returns early to avoid flicker and
    // a second showEvent.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);  // hides the window
    if (shown)
        show();
}

void frmProgressVN::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    MarkFormLoaded(this, true);
    setProgressShowing(true);
    if (!tmr.isActive())
        tmr.start();
}

void frmProgressVN::unload()
{
    // close() runs closeEvent before it returns, so the flag covers just this one close.
    m_closing = true;
    close();
    m_closing = false;
}

void frmProgressVN::closeEvent(QCloseEvent *event)
{
    tmr.stop();
    // Closes from the program, the session's end or the main window go through; the
    // window's own close box is refused (the window only leaves the topmost band).
    if (m_closing || !event->spontaneous() || QCoreApplication::closingDown()) {
        setTopmost(false);
        hide();
        QCoreApplication::processEvents();
        // Both marks are cleared last because setTopmost can show the window again, and showEvent
        // would set them anew.
        setProgressShowing(false);
        MarkFormLoaded(this, false);
        event->accept();
        return;
    }
    setTopmost(false);
    event->ignore();
}

void frmProgressVN::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const double clientWidth = platform::pixelsToTwips(width(), this);
    const double clientHeight = platform::pixelsToTwips(height(), this);
    // Works in twips with margins of 75. At 15 twips a pixel, a height of 90 pixels is 1350 twips:
    // each bar gets 600 - 75 = 525 (35 pixels), and the second starts at 675 (45 pixels).
    const double barHeight = std::floor((clientHeight - 150) / 2) - 75;
    const double barWidth = clientWidth - 150;
    auto px = [this](double twips) { return platform::twipsToPixels(twips, this); };
    // In a very small window the computed sizes turn negative, so they stop at 0.
    pb1->setGeometry(px(75), px(75), std::max(0, px(barWidth)), std::max(0, px(barHeight)));
    pb2->setGeometry(px(75), px(75 + barHeight + 75), std::max(0, px(barWidth)), std::max(0, px(barHeight)));
}
