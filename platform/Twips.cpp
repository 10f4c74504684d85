/*
 * Converts between twips and pixels at the DPI of the widget, else of the primary screen, else 96.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace platform {

double logicalDpi(const QWidget *w)
{
    if (w)
        return w->logicalDpiX();
    if (auto *s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchX();
    return 96.0;
}

int twipsToPixels(double twips, const QWidget *w)
{
    // Rounds to the nearest pixel: 100 twips at 96 dpi are 6.67, so 7.
    return static_cast<int>(std::lround(twips * logicalDpi(w) / 1440.0));
}

double pixelsToTwips(int pixels, const QWidget *w)
{
    return pixels * 1440.0 / logicalDpi(w);
}

} // namespace platform
