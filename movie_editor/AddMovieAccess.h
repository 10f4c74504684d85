#pragma once
// Opening the record editor (frmAddMovie) and what other windows use of it.
#include <QString>
#include <functional>

struct MovieRef;

void ShowAddMovie();
// Shows the editor on that movie of the library tree; closing it hands the movie's node back
// to the browser (frmAddMovie::OpenOnMovie).
void AddMovieOpenOnMovie(const MovieRef &movie);
void AddMovieLoadEntriesFromDB(const QString &title, qint32 id);  // LoadEntriesFromDB (shows the editor)
void AddMovieRefreshCombos();                                     // RefreshCombos, only while it is loaded

// The main window's upload, which the online lookup runs first; the lookup goes on only when
// it gives true (not cancelled, a service reached). The main window registers it when it is
// made; without one the lookup goes on without uploading.
void SetAddMovieUploadHandOff(std::function<bool()> upload);
