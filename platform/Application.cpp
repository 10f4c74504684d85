#include "platform/Application.h"

#include <QGuiApplication>

namespace platform {

void nameApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Vondrel"));
    // Ties the windows to the installed menu entry "vondrel.desktop" and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("vondrel"));
}

} // namespace platform
