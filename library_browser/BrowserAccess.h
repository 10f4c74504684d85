#pragma once
// Opening the library browser, the search, the loan desk and the report windows, and what
// other windows use of them.
#include "catalog/MovieQuery.h"
#include "catalog/MovieRecord.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

void ShowViewListing();         // frmViewListing, the library browser, with the whole collection
void ShowSearch();              // frmSearch
void ShowBorrowed();            // frmBorrowed, the loan desk
void ShowReportView(int code);  // frmReportView with ViewReport = code (0..10)
void ShowReportSettings();      // frmReportSettings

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
// theConditions: rebuilds with the movies a search selected and brings the browser to the
// front. Turned true while the list is read, `stop` ends the read: the browser then lists the
// whole collection.
using SearchStop = std::shared_ptr<std::atomic<bool>>;
void SetViewListingConditions(const catalog::MovieQuery &conditions, const SearchStop &stop = {});
// ResetMovieInfo: refreshes the movie node of the movie's key (and the details pane); the node
// takes the movie's status and, when it has one, its title.
void ViewListingResetMovieInfo(const MovieRef &movie);
// Takes the movie node of that key out of the tree (a deleted movie) without rebuilding the rest.
void ViewListingRemoveMovie(const QString &key);
// The movie's status changed elsewhere (a loan, a return): its node's marker and bold follow,
// so that the popup offers what the catalogue allows. Nothing when the browser is not loaded.
void ViewListingMarkStatus(qint32 id, std::optional<catalog::MovieStatus> status);

// The movie popup is the main window's: it registers, when it is made, the way to make it
// ready for one movie (its items follow the movie's status, its actions act on that movie).
// The popup to show, or nullptr when there is none.
using MoviePopupHandOff = std::function<QMenu *(const MovieRef &movie)>;
void SetMoviePopupHandOff(MoviePopupHandOff popup);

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
