#pragma once
// Keys of the working windows inside the main window, as on a desktop:
// - Access keys (Alt+letter). The main window's menu bar and a child window live in one
//   top-level window, so Qt sees two shortcuts for Alt+T ("&Tools" and "&Title") and the menu
//   bar wins. While the focus is in a child window, the keys that window shows go to its
//   controls; a key it does not show still opens the menu. A key neither uses does nothing
//   (it types no letter into the box).
// - Ctrl+F4 closes the child window with the focus (Qt binds it only on Windows and macOS).
// - Esc on an open drop-down list closes only the list, never the window around it.
#include "widgets/Export.h"

#include <QKeySequence>
#include <QList>

class QObject;
class QWidget;

// Every access key the form shows, with its control (in the form's child order); for a tab
// strip, the tab. A key shown by one control acts on it (a label's key goes to its box); a key
// shown by several moves the focus from one to the next, acting on none.
struct ShownAccessKey {
    QKeySequence key;
    QWidget *control = nullptr;
    int tab = -1;
};
VN_WIDGETS_EXPORT QList<ShownAccessKey> ShownAccessKeys(QWidget *form);
// Installs all of this for the whole program (once; later calls do nothing).
VN_WIDGETS_EXPORT void RouteChildWindowKeys();
