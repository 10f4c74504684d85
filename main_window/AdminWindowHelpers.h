#pragma once
// Small window services the administration and help windows share.
// Stand-in: these forward to the shared window routines (core/WindowRoutines.h) once they
// exist; until then they do the least each window needs.
#include <QStringList>

class QWidget;

namespace admin {

// Shows a working window inside the main window's area (a top-level window when there is
// no main window). atOrigin: the first child window opens at the area's top-left corner;
// otherwise the area places it where it places any new child window.
void showChild(QWidget *form, bool atOrigin = true);
// True for a window that is loaded and not closing (a closed one waits for deletion).
bool isLoaded(const QWidget *form);
// Closes a working window (its child frame too) through its own close handling.
void closeChild(QWidget *form);
// The user's font (FontName, FontSize) on a window and its controls.
void applyFont(QWidget *form);
// The user's font on every loaded window.
void applyFontToLoadedWindows();
// A window's minimum size, given in twips.
void setMinimumTwips(QWidget *form, int widthTwips, int heightTwips);
// F1 in the window opens that help topic.
void installHelpKey(QWidget *form, int topic);
// The installed font families, in the order the system reports them.
QStringList fontFamilies();

} // namespace admin
