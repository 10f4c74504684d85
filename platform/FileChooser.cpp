/*
 * Asks for a file through Qt's dialog, or through an answerer when one is installed;
 * ScriptedFileChooser installs one for its lifetime.
 */
#include "platform/FileChooser.h"

#include <QFileDialog>

namespace platform {
namespace {

FileChooser::Answerer &answerer()
{
    static FileChooser::Answerer a;
    return a;
}

} // namespace

void FileChooser::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

QString FileChooser::openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    if (answerer())
        return answerer()(FileRequest{caption, folder, filter});
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

ScriptedFileChooser::ScriptedFileChooser()
{
    // The lambda holds this, so it must not stay installed longer than the object lives; the
    // destructor removes it.
    FileChooser::setAnswerer([this](const FileRequest &r) {
        m_asked.push_back(r);
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    });
}

ScriptedFileChooser::~ScriptedFileChooser()
{
    // Brings back the real dialog, not an answerer installed earlier.
    FileChooser::setAnswerer({});
}

} // namespace platform
