/*
 * Runs a dialog in Qt's modal loop, or, when a callback is installed in the one shared slot, shows
 * it and lets the callback work it.
 */
#include "platform/ModalDialog.h"

#include <QDialog>

namespace platform {
namespace {

ModalDialog::Answerer &answerer()
{
    static ModalDialog::Answerer a;
    return a;
}

} // namespace

void ModalDialog::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

int ModalDialog::exec(QDialog &dialog)
{
    if (!answerer())
        return dialog.exec();
    // Copied: the answerer may install another one while it runs.
    const Answerer answer = answerer();
    dialog.show();
    const int result = answer(dialog);
    // An answerer that clicked a button has closed the dialog already; that result stands and the
    // returned one is dropped.
    if (dialog.isVisible())
        dialog.done(result);
    return dialog.result();
}

ScriptedDialogs::ScriptedDialogs()
{
    ModalDialog::setAnswerer([this](QDialog &d) {
        m_asked.push_back(DialogRequest{d.objectName(), d.windowTitle()});
        if (m_answers.empty())
            return int(QDialog::Rejected);
        // Taken off the queue before it runs, so a dialog opened from within gets the next answer.
        const ModalDialog::Answerer a = std::move(m_answers.front());
        m_answers.erase(m_answers.begin());
        return a(d);
    });
}

ScriptedDialogs::~ScriptedDialogs()
{
    ModalDialog::setAnswerer({});
}

} // namespace platform
