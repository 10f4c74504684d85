#pragma once
// The pictures of the main window's tool bar and side bar, drawn by the program so that
// they look the same on every desktop and icon theme.
#include <QIcon>

enum class VnIcon {
    Library,   // the collection (film strip)
    Search,    // magnifier
    AddMovie,  // disc with a plus
    Borrowed,  // disc handed out
    Options,   // gear
    Security,  // padlock
    Upload,    // arrow up out of a tray
    Web,       // globe
    Open,      // folder
    Exit,      // door with an arrow
};

QIcon MakeIcon(VnIcon which);
