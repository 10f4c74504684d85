// The movie popup's six actions on the movie the library browser right-clicked last.
#include "main_window/MovieActions.h"

#include "catalog/MovieCounts.h"
#include "catalog/MovieStore.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "main_window/MDIMainDetail.h"

#include <QAction>
#include <QMenu>

using namespace mdi_detail;
using catalog::MovieStatus;

namespace {

const QString kForm = QStringLiteral("MDIMain");

// In Library and Ordered. The ID is the row (the node's text may be the title trimmed); a
// movie deleted meanwhile is not touched, and the editor opens on it instead.
void setStatus(const MovieRef &movie, MovieStatus status, const QString &procedure)
{
    // A movie without a title is ignored: no write, no refresh and no log entry.
    if (movie.title.isEmpty())
        return;
    const auto set = catalog::SetMovieStatus(G().CatalogConnectString, movie.id, status, std::nullopt);
    if (set.ok()) {
        // The reference is built anew because the one passed in still holds the old status.
        ViewListingResetMovieInfo(MovieRef{movie.id, movie.key, QString(), status});
    } else {
        RecordLog(kForm, procedure, set.error, LogLevel::Error, false, true);
        AddMovieLoadEntriesFromDB(movie.title, movie.id);
    }
    // Runs after a failed write too, since the failure may mean that the movie has been deleted
    // meanwhile.
    MovieCounts(G().CatalogConnectString);
}

} // namespace

// Sets which items show for the movie's status. A borrowed movie gets Returned; an ordered one
// Borrowed and InLibrary; a desired one Borrowed, InLibrary and Ordered; any other status Borrowed
// alone. Items not named here, such as Edit and Delete, keep their visibility.
QMenu *MovieActions::prepare(const MovieRef &movie)
{
    if (!m_menu)
        return nullptr;
    const bool borrowed = movie.status == MovieStatus::Borrowed;
    const bool desired = movie.status == MovieStatus::Desired;
    const bool ordered = movie.status == MovieStatus::Ordered;
    // Items are found by object name, so the names must match those given where the menu is built;
    // a name that matches nothing is passed over silently.
    const auto show = [this](const char *name, bool on) {
        for (QAction *a : m_menu->actions())
            if (a->objectName() == QLatin1String(name))
                a->setVisible(on);
    };
    show("menuMovieEditBorrowed", !borrowed);
    show("menuMovieEditReturned", borrowed);
    show("menuMovieEditInLibrary", ordered || desired);
    show("menuMovieEditOrdered", desired);
    // Reached with a menu only: without one the movie remembered earlier stays in place.
    m_movie = movie;
    return m_menu;
}

void MovieActions::menuMovieEditEdit_Click()
{
    // The copy keeps the movie fixed while the editor opens, even if setMovie or prepare replaces
    // m_movie meanwhile.
    const MovieRef movie = m_movie;
    guarded(QStringLiteral("menuMovieEditEdit"), [&] { AddMovieOpenOnMovie(movie); });
}

void MovieActions::menuMovieEditBorrowed_Click()
{
    // The preset is built before guarded is entered, so the call inside works on its own values
    // and not on m_movie. The Returned action does the same with CheckInPreset.
    const LoanDeskPreset preset = CheckOutPreset(m_movie.key, m_movie.id, m_movie.title);
    guarded(QStringLiteral("menuMovieEditBorrowed"), [&] { ShowBorrowedPreset(preset); });
}

void MovieActions::menuMovieEditReturned_Click()
{
    const LoanDeskPreset preset = CheckInPreset(m_movie.key, m_movie.id, m_movie.title);
    guarded(QStringLiteral("menuMovieEditReturned"), [&] { ShowBorrowedPreset(preset); });
}

void MovieActions::menuMovieEditInLibrary_Click()
{
    setStatus(m_movie, MovieStatus::InLibrary, QStringLiteral("menuMovieEditInLibrary"));
}

void MovieActions::menuMovieEditOrdered_Click()
{
    setStatus(m_movie, MovieStatus::Ordered, QStringLiteral("menuMovieEditOrdered"));
}

void MovieActions::menuMovieEditDelete_Click()
{
    // Copied before the question is asked, so that the id deleted and the key taken off the
    // listing belong to the same movie even if m_movie changes while the question is open.
    const MovieRef movie = m_movie;
    if (ask(QStringLiteral("This will DELETE the movie! Are you sure?"), QStringLiteral("Confirm Movie Delete"),
            MsgIcon::Information, MsgButtons::YesNo, 1) != MsgAnswer::Yes)
        return;
    // The row, its crew and its cast go to the Deleted tables in one transaction.
    const auto deleted = catalog::DeleteMovie(G().CatalogConnectString, movie.id);
    // Called before the result is looked at, so it runs whether or not the delete worked.
    MovieCounts(G().CatalogConnectString);
    if (!deleted.ok()) {
        platform::MessageBox::show(QStringLiteral("An error occured while attempting to delete the movie."),
                                   QStringLiteral("Error Deleting"), MsgIcon::Information);
        RecordLog(kForm, QStringLiteral("menuMovieEditDelete"), deleted.error, LogLevel::Error);
        return;
    }
    platform::MessageBox::show(QStringLiteral("Movie Deleted"), QStringLiteral("Movie Deleted"), MsgIcon::Information);
    // Reached after a successful delete only; on an error the listing keeps its entry. The listing
    // goes by the key, the catalogue by the id.
    ViewListingRemoveMovie(movie.key);
}
