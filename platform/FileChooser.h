#pragma once
// The one way the program asks the user for a file. The program shows the desktop's file
// dialog; tests install an answerer that gets what was asked and gives the chosen path.
#include "platform/Export.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace platform {

struct FileRequest {
    QString caption;
    QString folder;  // where the dialog starts
    QString filter;  // e.g. "Datafiles (*.mdb)"
};

class VN_PLATFORM_EXPORT FileChooser {
public:
    // Returns the chosen path, or the empty text when the user cancelled.
    using Answerer = std::function<QString(const FileRequest &)>;

    // An existing file to open; empty when cancelled.
    static QString openFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    static void setAnswerer(Answerer answerer);  // empty = the real dialog
};

// Test helper: answers from a queue (cancel when empty) and keeps every request.
class VN_PLATFORM_EXPORT ScriptedFileChooser {
public:
    ScriptedFileChooser();
    ~ScriptedFileChooser();
    ScriptedFileChooser(const ScriptedFileChooser &) = delete;
    ScriptedFileChooser &operator=(const ScriptedFileChooser &) = delete;

    void push(const QString &path) { m_answers << path; }
    const std::vector<FileRequest> &asked() const { return m_asked; }

private:
    QStringList m_answers;
    std::vector<FileRequest> m_asked;
};

} // namespace platform
