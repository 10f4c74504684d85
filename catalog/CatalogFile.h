#pragma once
// What start-up checks of the catalogue file before anything opens it for writing: that it
// is a catalogue of ours (or missing or empty, so that a new one is made), whole, and
// readable. Reads only; never changes the file, except that a journal an interrupted store
// left beside it is played back, as the first opening for writing would.
#include "catalog/Export.h"

#include <QString>

namespace catalog {

// Empty when the file can be used (or created); otherwise one message for the user that
// names the file, says what is wrong with it and what the user can do.
VN_CATALOG_EXPORT QString CatalogFileProblem(const QString &file);

// Another catalogue only looked at (Open Other DB): empty when the browser can show it, else
// the message for the user. Reads only.
VN_CATALOG_EXPORT QString OtherCatalogProblem(const QString &file);

} // namespace catalog
