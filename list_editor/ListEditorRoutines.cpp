/*
 * Gives the list editor's handlers a common exception guard, a message box call and the focus move
 * for label clicks.
 */
#include "list_editor/ListEditorRoutines.h"

#include "core/RunLog.h"

#include <QLabel>

#include <exception>

namespace listeditor {

void trapped(const QString &procedure, const std::function<void()> &handler)
{
    const QString form = QStringLiteral("frmEditListings");
    try {
        // Exceptions must not travel into Qt's event loop, so both catches end them here; what the
        // handler did before failing stays done.
        handler();
    } catch (const std::exception &e) {
        RecordLog(form, procedure, QString::fromLocal8Bit(e.what()), LogLevel::Error);
    } catch (...) {
        RecordLog(form, procedure, QStringLiteral("Unknown error"), LogLevel::Error);
    }
}

platform::MsgAnswer say(const QString &text, const QString &title, platform::MsgIcon icon, platform::MsgButtons buttons)
{
    return platform::MessageBox::show(text, title, icon, buttons);
}

bool clickMovesToBuddy(QObject *watched)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label)
        return false;
    // A label with no buddy or a disabled one moves nothing, yet still counts as a label.
    if (label->buddy() && label->buddy()->isEnabled())
        label->buddy()->setFocus(Qt::MouseFocusReason);
    return true;
}

} // namespace listeditor
