// What the windows below the main window ask of it. They cannot call up into it, so the main
// window registers these when it is made; each one asks for the main window at the time of
// the call, and without one gives what the window would give with none.
#include "main_window/MDIMainDetail.h"

#include "library_browser/BrowserAccess.h"
#include "list_editor/ListEditorAccess.h"
#include "main_window/Forms.h"
#include "main_window/MDIMain.h"
#include "movie_editor/AddMovieAccess.h"

#include <QAction>
#include <QMenu>

namespace {

// The main window's movie popup, its items shown as the movie's status allows.
QMenu *MoviePopupFor(const MovieRef &movie)
{
    MDIMain *mw = MainForm();
    if (!mw || !mw->menuMovieEdit)
        return nullptr;
    const bool borrowed = movie.status == catalog::MovieStatus::Borrowed;
    const bool desired = movie.status == catalog::MovieStatus::Desired;
    const bool ordered = movie.status == catalog::MovieStatus::Ordered;
    const auto show = [mw](const char *name, bool on) {
        if (QAction *a = mw->action(QLatin1String(name)))
            a->setVisible(on);
    };
    show("menuMovieEditBorrowed", !borrowed);
    show("menuMovieEditReturned", borrowed);
    show("menuMovieEditInLibrary", ordered || desired);
    show("menuMovieEditOrdered", desired);
    mw->setPopupMovie(movie);
    return mw->menuMovieEdit;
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
