// What the windows below the main window ask of it. They cannot call up into it, so the main
// window registers these when it is made; each one asks for the main window at the time of
// the call, and without one gives what the window would give with none. The system's close
// requests reach it the same way.
#include "main_window/MDIMainDetail.h"

#include "library_browser/BrowserAccess.h"
#include "list_editor/ListEditorAccess.h"
#include "main_window/Forms.h"
#include "main_window/MDIMain.h"
#include "main_window/MainWindowAccess.h"
#include "movie_editor/AddMovieAccess.h"
#include "platform/TerminationSignal.h"

#include <QApplication>
#include <QSessionManager>

#include <utility>

namespace {

// The main window's movie popup, made ready for the movie.
QMenu *MoviePopupFor(const MovieRef &movie)
{
    MDIMain *mw = MainForm();
    return mw ? mw->moviePopup().prepare(movie) : nullptr;
}

} // namespace

bool RunUploadMovies(bool beforeLookup)
{
    MDIMain *main = MainForm();
    return !main || main->UploadMovies(beforeLookup);
}

bool ProgramClosingUnasked()
{
    const MDIMain *m = MainForm();
    return m && m->closingUnasked();
}

// --- signals ------------------------------------------------------------------------

void InstallShutdownSignals()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QObject::connect(platform::TerminationSignal::instance(), &platform::TerminationSignal::terminateRequested, qApp, [] {
        if (MDIMain *m = MainForm())
            m->requestClose(MDIMain::CloseMode::System);
    });
    // The end of the desktop session closes without the question too.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &) {
        if (MDIMain *m = MainForm())
            m->requestClose(MDIMain::CloseMode::System);
    });
}

namespace mdi_detail {

void InstallWindowHandOffs()
{
    SetListEditorHandOffs(ListEditorHandOffs{[] { return ProgramClosingUnasked(); },
                                             [] { AddMovieRefreshCombos(); }});
    SetAddMovieUploadHandOff([] { return RunUploadMovies(true); });
    SetMoviePopupHandOff(MoviePopupFor);
}

} // namespace mdi_detail
