#pragma once
// The one way the program asks the user something in a message box. Tests install an
// answerer so that no test ever waits on a modal window.
#include "platform/Export.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

namespace platform {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MsgRequest {
    QString title;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0;  // position of the default button among the buttons, from 0
};

class VN_PLATFORM_EXPORT MessageBox {
public:
    using Answerer = std::function<MsgAnswer(const MsgRequest &)>;

    // Title "" shows the product title, as boxes given no title do.
    static MsgAnswer show(const QString &text, const QString &title = QString(), MsgIcon icon = MsgIcon::None,
                          MsgButtons buttons = MsgButtons::Ok, QWidget *parent = nullptr);
    // The same with a request that may name another default button.
    static MsgAnswer show(const MsgRequest &request, QWidget *parent = nullptr);
    static void setAnswerer(Answerer answerer);  // empty = real QMessageBox
    static QString productTitle();
    // Makes the box wide enough for its whole title in a window manager's title bar (bold,
    // between the window's icon and its buttons); Qt only allows for a plain title.
    static void fitTitle(QMessageBox &box);
    // The width in pixels that a title needs there.
    static int titleRoom(const QString &title);
};

// Test helper: answers from a queue (default answer when empty) and keeps every request.
class VN_PLATFORM_EXPORT ScriptedAnswerer {
public:
    ScriptedAnswerer();
    ~ScriptedAnswerer();
    ScriptedAnswerer(const ScriptedAnswerer &) = delete;
    ScriptedAnswerer &operator=(const ScriptedAnswerer &) = delete;

    void push(MsgAnswer a) { m_answers.push_back(a); }
    void setDefault(MsgAnswer a) { m_default = a; }
    const std::vector<MsgRequest> &asked() const { return m_asked; }
    QStringList texts() const;
    void clear() { m_asked.clear(); }

private:
    std::vector<MsgAnswer> m_answers;
    std::vector<MsgRequest> m_asked;
    MsgAnswer m_default = MsgAnswer::Ok;
};

} // namespace platform
