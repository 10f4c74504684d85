// The movie popup's six actions on the movie the library browser right-clicked last
// (Title, ID and Key of the main window).
#include "main_window/MovieActions.h"

#include "catalog/MovieCounts.h"
#include "catalog/MovieStore.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "main_window/MDIMain.h"
#include "main_window/MDIMainDetail.h"

using namespace mdi_detail;
using catalog::MovieStatus;

NodeLook NodeLookFor(MovieStatus status)
{
    return NodeLook{catalog::StatusShownBold(status), catalog::StatusMarker(status)};
}

namespace {

const QString kForm = QStringLiteral("MDIMain");

// In Library and Ordered. The ID is the row (the node's text may be the title trimmed); a
// movie deleted meanwhile is not touched, and the editor opens on it instead.
void setStatus(const QString &title, qint32 id, const QString &key, MovieStatus status, const QString &procedure)
{
    if (title.isEmpty())
        return;
    const QString error = catalog::SetMovieStatus(G().CatalogConnectString, id, status, std::nullopt);
    if (error.isEmpty()) {
        const NodeLook look = NodeLookFor(status);
        ViewListingResetMovieInfo(key, look.bold, QString(), look.marker);
    } else {
        RecordLog(kForm, procedure, error, LogLevel::Error, false, true);
        AddMovieLoadEntriesFromDB(title, id);
    }
    MovieCounts();
}

} // namespace

void MDIMain::menuMovieEditEdit_Click()
{
    const QString title = Title, key = Key;
    const qint32 id = ID;
    guarded(QStringLiteral("menuMovieEditEdit"), [&] {
        ShowAddMovie();
        SetAddMovieKey(key);
        SetAddMovieReloadTreeViewOnExit(true);
        AddMovieLoadEntriesFromDB(title, id);
    });
}

void MDIMain::menuMovieEditBorrowed_Click()
{
    const LoanDeskPreset preset = CheckOutPreset(Key, ID, Title);
    guarded(QStringLiteral("menuMovieEditBorrowed"), [&] { ShowBorrowedPreset(preset); });
}

void MDIMain::menuMovieEditReturned_Click()
{
    const LoanDeskPreset preset = CheckInPreset(Key, ID, Title);
    guarded(QStringLiteral("menuMovieEditReturned"), [&] { ShowBorrowedPreset(preset); });
}

void MDIMain::menuMovieEditInLibrary_Click()
{
    setStatus(Title, ID, Key, MovieStatus::InLibrary, QStringLiteral("menuMovieEditInLibrary"));
}

void MDIMain::menuMovieEditOrdered_Click()
{
    setStatus(Title, ID, Key, MovieStatus::Ordered, QStringLiteral("menuMovieEditOrdered"));
}

void MDIMain::menuMovieEditDelete_Click()
{
    const QString key = Key;
    const qint32 id = ID;
    if (ask(QStringLiteral("This will DELETE the movie! Are you sure?"), QStringLiteral("Confirm Movie Delete"),
            MsgIcon::Information, MsgButtons::YesNo, 1) != MsgAnswer::Yes)
        return;
    // The row, its crew and its cast go to the Deleted tables in one transaction.
    const QString error = catalog::DeleteMovie(G().CatalogConnectString, id);
    MovieCounts();
    if (!error.isEmpty()) {
        platform::MessageBox::show(QStringLiteral("An error occured while attempting to delete the movie."),
                                   QStringLiteral("Error Deleting"), MsgIcon::Information);
        RecordLog(kForm, QStringLiteral("menuMovieEditDelete"), error, LogLevel::Error);
        return;
    }
    platform::MessageBox::show(QStringLiteral("Movie Deleted"), QStringLiteral("Movie Deleted"), MsgIcon::Information);
    ViewListingRemoveMovie(key);
}
