#pragma once
// The one way the program runs a dialog modally. Tests install an answerer that works the
// dialog (types, clicks) while it is shown without a modal loop, so no test ever waits on it.
#include "platform/Export.h"

#include <QString>
#include <functional>
#include <vector>

class QDialog;

namespace platform {

struct DialogRequest {
    QString name;   // the dialog's object name, e.g. "frmLogin"
    QString title;  // its window title when it was shown
};

class VN_PLATFORM_EXPORT ModalDialog {
public:
    // Gets the shown dialog and returns the result with which to close it if it is still
    // open afterwards (QDialog::Rejected stands for closing it by its title bar).
    using Answerer = std::function<int(QDialog &)>;

    // Shows the dialog modally and returns its result (QDialog::exec); with an answerer the
    // dialog is shown, answered and closed, and its result returned.
    static int exec(QDialog &dialog);
    static void setAnswerer(Answerer answerer);  // empty = the real modal loop
};

// Test helper: answers dialogs from a queue (an empty queue closes them by the title bar)
// and keeps what was shown.
class VN_PLATFORM_EXPORT ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void push(ModalDialog::Answerer a) { m_answers.push_back(std::move(a)); }
    const std::vector<DialogRequest> &asked() const { return m_asked; }
    void clear() { m_asked.clear(); }

private:
    std::vector<ModalDialog::Answerer> m_answers;
    std::vector<DialogRequest> m_asked;
};

} // namespace platform
