/*
 * Keeps one splash window for the whole run and moves it along with a 750 ms timer that load()
 * starts and closeEvent() stops. Closing only hides the window, as it is not set to delete itself,
 * so Splash() keeps returning the same object and load() can show it again. The tick count is not
 * reset, so a window shown again after its second tick closes at the next one, after 750 ms
 * instead of 1500.
 */
#include "app/frmSplash.h"

#include "core/Globals.h"
#include "widgets/Controls.h"
#include "widgets/OpenWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
frmSplash *g_splash = nullptr;
}

frmSplash *Splash()
{
    if (!g_splash)
        g_splash = new frmSplash;
    return g_splash;
}

bool SplashExists()
{
    // Tells whether the window was ever created, not whether it is visible; it stays true after
    // closing.
    return g_splash != nullptr;
}

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *title = new QLabel(QStringLiteral("Vondrel"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    lblStatus = MakeLabel(this, "lblStatus");
    lblStatus->setAlignment(Qt::AlignCenter);
    lblCredit = MakeLabel(this, "lblCredit", QStringLiteral("Built with Qt"));
    lblCredit->setAlignment(Qt::AlignCenter);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 24, 24, 16);
    lay->addWidget(title);
    lay->addSpacing(12);
    lay->addWidget(lblStatus);
    lay->addStretch();
    lay->addWidget(lblCredit);
    setStyleSheet(QStringLiteral("frmSplash { background: #2b3440; } QLabel { color: #eeeeee; }"));
    resize(380, 200);
    tmr.setInterval(750);
    connect(&tmr, &QTimer::timeout, this, &frmSplash::tick);
}

void frmSplash::load()
{
    setWindowTitle(FormCaption(14));
    MarkFormLoaded(this, true);
    // The first tick took the topmost flag away, so a new showing sets it again. This comes before
    // show() because changing the flag hides the window.
    if (!isVisible()) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    }
    // Start-up work keeps the event loop from running, so the window is given the chance to paint
    // here.
    QCoreApplication::processEvents();
    tmr.start();
}

void frmSplash::setStatus(const QString &text)
{
    lblStatus->setText(text);
}

QString frmSplash::status() const
{
    return lblStatus->text();
}

void frmSplash::tick()
{
    ++m_ticks;
    if (m_ticks == 1) {
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();  // changing the flags hides the window
    } else {
        close();
    }
}

void frmSplash::closeEvent(QCloseEvent *e)
{
    // Without this the timer would go on ticking for a closed window.
    tmr.stop();
    MarkFormLoaded(this, false);
    e->accept();
}
