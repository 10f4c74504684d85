#pragma once
// What the list editor's window and its category pages share: the handler guard and the
// message box.
#include "platform/MessageBox.h"

#include <QString>
#include <functional>

class QObject;

namespace listeditor {

// Runs a handler; a failure is logged with its name and the window stays open.
void trapped(const QString &procedure, const std::function<void()> &handler);

platform::MsgAnswer say(const QString &text, const QString &title,
                        platform::MsgIcon icon = platform::MsgIcon::Information,
                        platform::MsgButtons buttons = platform::MsgButtons::Ok);

// A click on a label moves to its box, as the key of its caption does; false for anything
// but a label.
bool clickMovesToBuddy(QObject *watched);

} // namespace listeditor
