#include "platform/Application.h"

#include <QGuiApplication>

namespace platform {

void nameApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("Vondrel"));
}

} // namespace platform
