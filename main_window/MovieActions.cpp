// The movie popup's six actions on the movie the library browser right-clicked last (the
// main window's popup movie).
#include "main_window/MovieActions.h"

#include "catalog/MovieCounts.h"
#include "catalog/MovieStore.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "main_window/MDIMain.h"
#include "main_window/MDIMainDetail.h"

using namespace mdi_detail;
using catalog::MovieStatus;

namespace {

const QString kForm = QStringLiteral("MDIMain");

// In Library and Ordered. The ID is the row (the node's text may be the title trimmed); a
// movie deleted meanwhile is not touched, and the editor opens on it instead.
void setStatus(const MovieRef &movie, MovieStatus status, const QString &procedure)
{
    if (movie.title.isEmpty())
        return;
    const auto set = catalog::SetMovieStatus(G().CatalogConnectString, movie.id, status, std::nullopt);
    if (set.ok()) {
        ViewListingResetMovieInfo(MovieRef{movie.id, movie.key, QString(), status});
    } else {
        RecordLog(kForm, procedure, set.error, LogLevel::Error, false, true);
        AddMovieLoadEntriesFromDB(movie.title, movie.id);
    }
    MovieCounts(G().CatalogConnectString);
}

} // namespace

void MDIMain::menuMovieEditEdit_Click()
{
    const MovieRef movie = m_popupMovie;
    guarded(QStringLiteral("menuMovieEditEdit"), [&] { AddMovieOpenOnMovie(movie); });
}

void MDIMain::menuMovieEditBorrowed_Click()
{
    const LoanDeskPreset preset = CheckOutPreset(m_popupMovie.key, m_popupMovie.id, m_popupMovie.title);
    guarded(QStringLiteral("menuMovieEditBorrowed"), [&] { ShowBorrowedPreset(preset); });
}

void MDIMain::menuMovieEditReturned_Click()
{
    const LoanDeskPreset preset = CheckInPreset(m_popupMovie.key, m_popupMovie.id, m_popupMovie.title);
    guarded(QStringLiteral("menuMovieEditReturned"), [&] { ShowBorrowedPreset(preset); });
}

void MDIMain::menuMovieEditInLibrary_Click()
{
    setStatus(m_popupMovie, MovieStatus::InLibrary, QStringLiteral("menuMovieEditInLibrary"));
}

void MDIMain::menuMovieEditOrdered_Click()
{
    setStatus(m_popupMovie, MovieStatus::Ordered, QStringLiteral("menuMovieEditOrdered"));
}

void MDIMain::menuMovieEditDelete_Click()
{
    const MovieRef movie = m_popupMovie;
    if (ask(QStringLiteral("This will DELETE the movie! Are you sure?"), QStringLiteral("Confirm Movie Delete"),
            MsgIcon::Information, MsgButtons::YesNo, 1) != MsgAnswer::Yes)
        return;
    // The row, its crew and its cast go to the Deleted tables in one transaction.
    const auto deleted = catalog::DeleteMovie(G().CatalogConnectString, movie.id);
    MovieCounts(G().CatalogConnectString);
    if (!deleted.ok()) {
        platform::MessageBox::show(QStringLiteral("An error occured while attempting to delete the movie."),
                                   QStringLiteral("Error Deleting"), MsgIcon::Information);
        RecordLog(kForm, QStringLiteral("menuMovieEditDelete"), deleted.error, LogLevel::Error);
        return;
    }
    platform::MessageBox::show(QStringLiteral("Movie Deleted"), QStringLiteral("Movie Deleted"), MsgIcon::Information);
    ViewListingRemoveMovie(movie.key);
}
