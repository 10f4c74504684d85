#pragma once
#include <QString>
#include <functional>

// Shows the lookup list editor (modeless, inside the main window).
void ShowListEditor();
// DefaultItem: selects the category of that text (letter case ignored).
void SetListEditorDefaultItem(const QString &category);
// RefreshAddMovie: a close that is not cancelled refreshes the record editor's lists.
void SetListEditorRefreshAddMovie(bool on);

// What the list editor asks of the windows above it. The main window registers them when it
// is made; without them a close asks as usual and refreshes nothing.
struct ListEditorHandOffs {
    std::function<bool()> closingUnasked;       // the system shuts the program down: ask nothing
    std::function<void()> refreshRecordEditor;  // the record editor's lists (RefreshAddMovie)
};
void SetListEditorHandOffs(ListEditorHandOffs handOffs);
