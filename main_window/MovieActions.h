#pragma once
// What the movie popup hands its neighbours; the actions themselves are members of MDIMain.
#include "catalog/MovieRecord.h"
#include "main_window/Forms.h"

#include <QString>

// How the browser shows a movie node after its status changed to `status`.
struct NodeLook {
    bool bold = false;
    QString marker;
};
NodeLook NodeLookFor(catalog::MovieStatus status);
