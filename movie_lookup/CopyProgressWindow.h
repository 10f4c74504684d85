#pragma once
// While one lives, a private copy of another program's file made on the window's thread (Open
// Other DB, the reference lookup) shows how far it has come once it takes longer than a
// moment, in a small window with Cancel that blocks the other windows meanwhile.
#include "core/ForeignFile.h"
#include "movie_lookup/Export.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class frmLookupProgress;

class VN_LOOKUP_EXPORT CopyProgressWindow {
public:
    CopyProgressWindow(const QString &file, QWidget *parent);
    ~CopyProgressWindow();
    CopyProgressWindow(const CopyProgressWindow &) = delete;
    CopyProgressWindow &operator=(const CopyProgressWindow &) = delete;

    // For tests: how long a copy runs before the window shows (a negative value restores the
    // second), and what runs when it shows.
    static void setShowAfterForTests(int milliseconds);
    static void setOnShownForTests(std::function<void(frmLookupProgress *window)> shown);

private:
    bool report(qint64 copied, qint64 total);

    QString m_file;
    QWidget *m_parent;
    QElapsedTimer m_clock;
    std::unique_ptr<frmLookupProgress> m_window;
    ForeignCopyWatch m_watch;
};
