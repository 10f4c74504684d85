#pragma once
#include <QString>

// Shows the lookup list editor (modeless, inside the main window).
void ShowListEditor();
// DefaultItem: selects the category of that text (letter case ignored).
void SetListEditorDefaultItem(const QString &category);
// RefreshAddMovie: a close that is not cancelled refreshes the record editor's lists.
void SetListEditorRefreshAddMovie(bool on);
