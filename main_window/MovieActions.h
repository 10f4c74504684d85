#pragma once
// What the movie popup hands its neighbours; the actions themselves are members of MDIMain.
#include "catalog/MovieRecord.h"
#include "main_window/Forms.h"

#include <QString>

// The loan desk preset for checking the movie out: the check-out page, the title's first
// letter and the movie's entry ("007 Title": the ID with at least three digits).
LoanDeskPreset CheckOutPreset(const QString &key, qint32 id, const QString &title);
// The loan desk preset for checking the movie in: the check-in page with its title.
LoanDeskPreset CheckInPreset(const QString &key, const QString &title);

// How the browser shows a movie node after its status changed to `status`.
struct NodeLook {
    bool bold = false;
    QString marker;
};
NodeLook NodeLookFor(catalog::MovieStatus status);
