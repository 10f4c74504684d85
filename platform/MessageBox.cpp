#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

MessageBox::Answerer &answerer()
{
    static MessageBox::Answerer a;
    return a;
}

MsgAnswer fromQt(int b)
{
    switch (b) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Abort: return MsgAnswer::Abort;
    case QMessageBox::Ignore: return MsgAnswer::Ignore;
    default: return MsgAnswer::Ok;
    }
}

} // namespace

QString MessageBox::productTitle()
{
    return QStringLiteral("Pellandry");
}

void MessageBox::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

MsgAnswer MessageBox::show(const QString &text, const QString &title, MsgIcon icon, MsgButtons buttons, QWidget *parent)
{
    const MsgRequest req{title.isEmpty() ? productTitle() : title, text, icon, buttons};
    if (answerer())
        return answerer()(req);

    QMessageBox::Icon qi = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::Information: qi = QMessageBox::Information; break;
    case MsgIcon::Exclamation: qi = QMessageBox::Warning; break;
    case MsgIcon::Critical: qi = QMessageBox::Critical; break;
    case MsgIcon::Question: qi = QMessageBox::Question; break;
    case MsgIcon::None: break;
    }
    QMessageBox::StandardButtons sb = QMessageBox::Ok;
    switch (buttons) {
    case MsgButtons::Ok: sb = QMessageBox::Ok; break;
    case MsgButtons::OkCancel: sb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MsgButtons::YesNo: sb = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::YesNoCancel: sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MsgButtons::RetryCancel: sb = QMessageBox::Retry | QMessageBox::Cancel; break;
    case MsgButtons::AbortRetryIgnore: sb = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    }
    if (!qApp)
        return MsgAnswer::Cancel;
    QMessageBox box(qi, req.title, req.text, sb, parent ? parent : QApplication::activeWindow());
    return fromQt(box.exec());
}

ScriptedAnswerer::ScriptedAnswerer()
{
    MessageBox::setAnswerer([this](const MsgRequest &r) {
        m_asked.push_back(r);
        if (m_answers.empty())
            return m_default;
        const MsgAnswer a = m_answers.front();
        m_answers.erase(m_answers.begin());
        return a;
    });
}

ScriptedAnswerer::~ScriptedAnswerer()
{
    MessageBox::setAnswerer({});
}

QStringList ScriptedAnswerer::texts() const
{
    QStringList out;
    for (const auto &r : m_asked)
        out << r.text;
    return out;
}

} // namespace platform
