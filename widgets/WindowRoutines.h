#pragma once
// Routines every window uses: placing a working window inside the main window, sizing
// command buttons to their captions, the user's font, digits-only text boxes, help, the
// minimum sizes of resizable windows and the list of installed fonts.
//
// Child windows: a working window is a plain QWidget (its objectName is the window's
// name, e.g. "frmSearch"). ShowChildForm puts it into a QMdiSubWindow of the main
// window's QMdiArea the first time; from then on the widget is that subwindow's widget
// for the whole run (ChildWindowOf finds it). The subwindow is not deleted when the user
// closes it, only hidden, so the window object and its public members survive closing
// and reopening; a window that deletes itself on close (Qt::WA_DeleteOnClose) takes its
// subwindow along. A child window counts as open while its subwindow is not hidden.
#include "widgets/Export.h"
#include "widgets/OpenWindows.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <qnamespace.h>

class QMdiSubWindow;
class QWidget;

// Shows a working window inside the main window: maximised when another child is
// maximised (or this one was), else at the top-left corner when it is the only child, or
// brought to the front with all children cascaded; a window of a fixed design
// (SetKeepsDesignedSize) is never maximised. The last step of every window's load.
//
// Size: a window opens at the size it was given (or, when it was given none, the size its
// content asks for), never smaller than its content needs and never larger than the main
// window's area; a window that opens large takes most of the area. Each showing keeps the
// window inside the area, at least at its own minimum where that fits.
VN_WIDGETS_EXPORT void ShowChildForm(QWidget *form);
// Brings a working window to the front as it stands, arranging nothing; one that is not a
// child window yet goes where the main window's area puts a new child window.
VN_WIDGETS_EXPORT void RaiseChildForm(QWidget *form);
// Places a dialog (login, tip) over the middle of the main window before it is shown; over
// the middle of the screen without a main window. A maximised main window counts as the
// whole available area of its screen, which it covers as soon as the window manager has
// placed it.
VN_WIDGETS_EXPORT void CentreOnMainWindow(QWidget *dialog);
// Marks a window that is there to read text or a report: it opens large.
VN_WIDGETS_EXPORT void SetOpensLarge(QWidget *form);
// Marks a window of a fixed design (a few controls that stretching would only spread): it
// is never maximised and opens at its own size over a maximised window, which stays so.
VN_WIDGETS_EXPORT void SetKeepsDesignedSize(QWidget *form);
// Shows a window of a fixed design (it is marked so) in the middle of the main window's area,
// in a frame with those flags, made active; a maximised window stays as it is. nullptr
// without a main window, when the form shows on its own.
VN_WIDGETS_EXPORT QMdiSubWindow *ShowCentredChildForm(QWidget *form, Qt::WindowFlags frame);
// The share of the main window's area that such a window takes, in each direction.
constexpr double kLargeWindowShare = 0.85;
// Closes a working window together with its subwindow (the window may refuse); a window
// that is not a child window just closes.
VN_WIDGETS_EXPORT void CloseChildForm(QWidget *form);
// The subwindow that holds the form; nullptr while it is not a child window.
VN_WIDGETS_EXPORT QMdiSubWindow *ChildWindowOf(const QWidget *form);
// True when an open child window is maximised.
VN_WIDGETS_EXPORT bool IsChildMaximized();
// Loaded windows open inside the main window whose name is neither the main window's nor
// the given one.
VN_WIDGETS_EXPORT qint16 CountChildForms(const QString &formName);

enum ChildWindowState : qint32 { kWindowNormal = 0, kWindowMinimized = 1, kWindowMaximized = 2 };
// Gives every open child window that state (the Window menu).
VN_WIDGETS_EXPORT void SetChildWindowState(qint32 state);
// Cascades the open child windows (the Window menu): each one title bar below and right of
// the one under it, inside the area, never larger than it was.
VN_WIDGETS_EXPORT void CascadeChildForms();

// Digits only while typing; pasted text is taken as it comes. Works on any text box.
VN_WIDGETS_EXPORT void SetNumberStyle(QWidget *textBox, bool on);

// ApplyFontSettings, then every QPushButton whose dynamic property "tag" is not
// "NoAutoSize" (any case) is sized to its caption: a preset size by caption, grown to the
// caption's text width and height. A caption of several words that does not fit a width the
// window fixed is broken at the blank nearest its middle (compare captions with
// text().replace('\n', ' ')); every other caption stays on one line.
VN_WIDGETS_EXPORT void SetupForm(QWidget *form);
// The user's FontName and FontSize for the window and its controls, except controls whose
// name contains "Browse" (any case), sliders and web views. For the main window only its
// picture box "pic".
VN_WIDGETS_EXPORT void ApplyFontSettings(QWidget *form);
// The family the FontName setting gives on this desktop: FontName as installed (any case),
// or the desktop's default family when it is not installed (the default "Arial" often is
// not), so that no window mixes a stand-in for the missing font with the default one.
VN_WIDGETS_EXPORT QString UserFontFamily();

// The user guide below the delivered data: an HTML file with one section per topic.
VN_WIDGETS_EXPORT QString HelpFileName();
// The address of a topic's section in the guide (topic 0: the guide's start).
VN_WIDGETS_EXPORT QUrl HelpTopicUrl(const QString &file, qint32 topic);
// Opens the user guide at the topic's section in the user's browser; a file that is
// missing or that nothing opens is logged and reported.
VN_WIDGETS_EXPORT void DisplayHelp(qint32 topic);
// F1 in the window or any of its controls opens that help topic; a window inside another
// one that has a topic of its own answers alone.
VN_WIDGETS_EXPORT void SetHelpContext(QWidget *window, qint32 topic);
// The help topic of each of the program's windows, by window name; 0 (the guide's start)
// for a name not in the table. Every child window (ShowChildForm, RaiseChildForm) and
// every dialog (SetupForm) answers F1 with its topic unless it set one itself.
VN_WIDGETS_EXPORT qint32 HelpContextOf(const QString &formName);
struct HelpContextEntry {
    const char *form;
    qint32 topic;
};
VN_WIDGETS_EXPORT QList<HelpContextEntry> HelpContextTable();

// The smallest size of a resizable window, in twips of its outer window: for a child window
// its frame (also when set before ShowChildForm wraps it: the limit then moves from the
// window to its frame). Each window sets its own where it is built; users cannot drag a
// border below it.
VN_WIDGETS_EXPORT void SetMinimumWindowSize(QWidget *window, double widthTwips, double heightTwips);

// Font list of the options window: FontList becomes one empty entry, then every installed
// font family in the order the system reports them.
VN_WIDGETS_EXPORT void EnumerateFonts();
