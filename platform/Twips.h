#pragma once
// Window measures in the original design are twips (1/1440 inch).
#include "platform/Export.h"

class QWidget;

namespace platform {

VN_PLATFORM_EXPORT double logicalDpi(const QWidget *w = nullptr);
VN_PLATFORM_EXPORT int twipsToPixels(double twips, const QWidget *w = nullptr);
VN_PLATFORM_EXPORT double pixelsToTwips(int pixels, const QWidget *w = nullptr);

} // namespace platform
