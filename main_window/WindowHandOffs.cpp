// What the windows below the main window ask of it. They cannot call up into it, so the main
// window registers these when it is made; each one asks for the main window at the time of
// the call, and without one gives what the window would give with none.
#include "main_window/MDIMainDetail.h"

#include "library_browser/BrowserAccess.h"
#include "list_editor/ListEditorAccess.h"
#include "main_window/Forms.h"
#include "main_window/MDIMain.h"
#include "movie_editor/AddMovieAccess.h"


namespace {

// The main window's movie popup, made ready for the movie.
QMenu *MoviePopupFor(const MovieRef &movie)
{
    MDIMain *mw = MainForm();
    return mw ? mw->moviePopup().prepare(movie) : nullptr;
}

} // namespace

namespace mdi_detail {

void InstallWindowHandOffs()
{
    SetListEditorHandOffs(ListEditorHandOffs{[] { return ProgramClosingUnasked(); },
                                             [] { AddMovieRefreshCombos(); }});
    SetAddMovieUploadHandOff([] { return RunUploadMovies(true); });
    SetMoviePopupHandOff(MoviePopupFor);
}

} // namespace mdi_detail
