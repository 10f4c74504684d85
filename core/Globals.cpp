/*
 * Holds the process-wide state record and the helpers that read or change it. They reach it
 * through G(), which hands out a reference to the one record, so a change is seen by the next
 * reader. Beside it stands a flag shared by Working and ResetGlobalState, which remembers whether
 * the wait cursor is pushed.
 */
#include "core/Globals.h"

#include "core/Registry.h"
#include "platform/Folders.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool g_cursorPushed = false;
}

GlobalState &G()
{
    static GlobalState state;
    return state;
}

QString AppFolderPath()
{
    return G().AppFolder.isEmpty() ? platform::appFolder() : G().AppFolder;
}

QString ReportsFolderPath()
{
    return ReportsFolderPath(AppFolderPath());
}

QString ReportsFolderPath(const QString &appFolder)
{
    return appFolder + QStringLiteral("/Reports");
}

void ResetGlobalState()
{
    G() = GlobalState{};
    // Qt stacks override cursors, so the one Working pushed must be popped before the flag that
    // records it is cleared.
    if (g_cursorPushed && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    g_cursorPushed = false;
}

static QString captionAt(const QVector<QString> &t, int i)
{
    return (i >= 0 && i < t.size()) ? t.at(i) : QString();
}

QString MenuCaption(int i) { return captionAt(G().MenuCaptions, i); }
QString FormCaption(int i) { return captionAt(G().FormCaptions, i); }
QString ButtonCaption(int i) { return captionAt(G().ButtonCaptions, i); }

void Working(bool fAreWorking)
{
    GlobalState &g = G();
    if (g.ProgramStatus < peClosing)
        g.ProgramStatus = fAreWorking ? peWorking : peReady;
    // The pointer is pushed once and popped once however often this is called.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (fAreWorking && !g_cursorPushed) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        g_cursorPushed = true;
    } else if (!fAreWorking && g_cursorPushed) {
        QGuiApplication::restoreOverrideCursor();
        g_cursorPushed = false;
    }
}

void ReleaseGlobals()
{
    GlobalState &g = G();
    // Entries are emptied but the tables keep their length, so valid indexes now give empty text.
    for (auto *table : {&g.MenuCaptions, &g.FormCaptions, &g.ButtonCaptions})
        for (QString &entry : *table)
            entry.clear();
    g.InstalledLanguages.clear();
    g.HelpFile.clear();
}

qint16 ClampFontSize(qint32 size)
{
    // Clamped before narrowing: 70000 gives 14, whereas cast first it would wrap to 4464.
    return static_cast<qint16>(qBound<qint32>(kFontSizeLow, size, kFontSizeHigh));
}

qint16 ReadFontSizeSetting()
{
    return ClampFontSize(GetRegNumber(QStringLiteral("FontSize"), QString(), 10));
}
