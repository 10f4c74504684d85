#pragma once
// What the main window's source files share; not for use outside the main window.
#include "core/RunLog.h"
#include "platform/MessageBox.h"

#include <QMdiSubWindow>
#include <QString>
#include <QWidget>

#include <exception>

namespace mdi_detail {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

inline constexpr int kMinWidthTwips = 11850;
inline constexpr int kMinHeightTwips = 9000;
inline const QString kMain = QStringLiteral("Main");

inline MsgAnswer ask(const QString &text, const QString &title, MsgIcon icon, MsgButtons buttons, int defaultButton = 0)
{
    platform::MsgRequest r;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return platform::MessageBox::show(r);
}

// Runs one step of a handler; a failure is logged and the caller goes on.
template <typename F>
bool guarded(const QString &procedure, F &&f)
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        RecordLog(QStringLiteral("MDIMain"), procedure, QString::fromLocal8Bit(e.what()), LogLevel::Error);
    } catch (...) {
        RecordLog(QStringLiteral("MDIMain"), procedure, QStringLiteral("Unknown error"), LogLevel::Error);
    }
    return false;
}

inline QString formNameOf(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
        if (sub->widget())
            return sub->widget()->objectName();
    return w->objectName();
}

} // namespace mdi_detail
