#pragma once
// Opening the program's windows. Each window is one global instance, created on first use
// and kept for the whole run unless it is unloaded when it closes. Each window's own file
// implements its functions here.
#include "catalog/MovieRecord.h"
#include "core/Globals.h"
#include "widgets/WindowRoutines.h"

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>

void ShowAddMovie();            // frmAddMovie, the movie record editor
void ShowViewListing();         // frmViewListing, the library browser
void ShowSearch();              // frmSearch
void ShowBorrowed();            // frmBorrowed, the loan desk
void ShowReportView(int code);  // frmReportView with ViewReport = code (0..10)
void ShowReportSettings();      // frmReportSettings
bool ShowLoginModal();          // frmLogin; true when a user logged in
void ShowSecurity();            // frmSecurity
void ShowOptions();             // frmOptions
void ShowDirectSQL();           // frmDirectSQL
void ShowAboutModal();          // frmAbout
void ShowIssues();              // frmIssues, the known issues
void ShowDesiredChanges();      // frmDesiredChanges
void ShowTipModal();            // frmTip
void ShowViewRunLog();          // frmViewRunLog

// Members of those windows that other windows use.

// A movie as one window hands it to another: its row, the library tree's node that shows it,
// its title (as the node shows it, or, handed back, the one it is to show; empty: the node
// keeps its text) and its status in the catalogue.
struct MovieRef {
    qint32 id = 0;
    QString key;
    QString title;
    std::optional<catalog::MovieStatus> status;
};

// frmViewListing, the library browser. Each shows the browser first when it is not loaded.
void SetViewListingConnection(const QString &connectString);  // theConnection: rebuilds from that file
// theConditions: rebuilds with them; `values` are bound to the statement's placeholders.
void SetViewListingConditions(const QString &conditions, const QVariantList &values = {});
void ViewListingReload();                                     // Reload
// ResetMovieInfo: refreshes the movie node of the movie's key (and the details pane); the node
// takes the movie's status and, when it has one, its title.
void ViewListingResetMovieInfo(const MovieRef &movie);
// Takes the movie node of that key out of the tree (a deleted movie) without rebuilding the rest.
void ViewListingRemoveMovie(const QString &key);
// The movie's status changed elsewhere (a loan, a return): its node's marker and bold follow,
// so that the popup offers what the catalogue allows. Nothing when the browser is not loaded.
void ViewListingMarkStatus(qint32 id, std::optional<catalog::MovieStatus> status);

// frmAddMovie, the record editor.
void SetAddMovieKey(const QString &key);                     // Key
void SetAddMovieReloadTreeViewOnExit(bool on);               // ReloadTreeViewOnExit
void AddMovieLoadEntriesFromDB(const QString &title, qint32 id);  // LoadEntriesFromDB (shows the editor)
void AddMovieRefreshCombos();                                // RefreshCombos, only while it is loaded

// MDIMain::UploadMovies: sends every movie not yet uploaded (the record editor's online
// lookup runs it first).
void RunUploadMovies();

// MDIMain: true while the system shuts the program down (SIGTERM, end of the session); windows
// then close without asking anything, and what they have not saved is lost.
bool ProgramClosingUnasked();

// frmBorrowed, the loan desk: what its callers preset before the user goes on.
struct LoanDeskPreset {
    QString key;              // Key
    bool reloadMovie = false;  // ReloadMovie
    int tab = 0;              // 0 check-out, 1 check-in, 2 movies out; any other: left as it is
    QString startsWith;       // cboStartsWith, empty: left as it is
    QString movie;            // cboMovie, empty: left as it is
    QString movieCheckin;     // cboMovieCheckin, empty: left as it is
    qint32 movieId = 0;       // the movie the preset is for; when set, it is chosen by this ID
};
void ShowBorrowedPreset(const LoanDeskPreset &preset);  // shows the loan desk, then presets it
// The preset for lending that movie: the check-out page, its letter and its entry.
LoanDeskPreset CheckOutPreset(const QString &key, qint32 id, const QString &title);
// The preset for its return: the check-in page with its title.
LoanDeskPreset CheckInPreset(const QString &key, qint32 id, const QString &title);
void ClearRunLogDisplay();                                     // empties frmViewRunLog's text box

// Opens a window that is unloaded when it closes: the loaded one comes to the front as it
// stands, else a new one loads and is placed.
template <typename Form>
void ShowSingleForm(QPointer<Form> &instance)
{
    if (IsFormLoaded(instance))
        RaiseChildForm(instance);
    else
        ShowChildForm(instance = new Form);
}
