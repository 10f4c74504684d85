#pragma once
// Opening the program's windows. Each window is one global instance, created on first use
// and kept for the whole run unless it is unloaded when it closes. Each window folder
// declares its own in its access header; the main window's own are here.
#include "catalog/MovieRecord.h"
#include "core/Globals.h"
#include "library_browser/BrowserAccess.h"
#include "list_editor/ListEditorAccess.h"
#include "movie_editor/AddMovieAccess.h"
#include "widgets/SingleForm.h"
#include "widgets/WindowRoutines.h"

#include <QString>
#include <QVariantList>
#include <optional>

bool ShowLoginModal();          // frmLogin; true when a user logged in
void ShowSecurity();            // frmSecurity
void ShowOptions();             // frmOptions
void ShowDirectSQL();           // frmDirectSQL
void ShowAboutModal();          // frmAbout
void ShowIssues();              // frmIssues, the known issues
void ShowDesiredChanges();      // frmDesiredChanges
void ShowTipModal();            // frmTip
void ShowViewRunLog();          // frmViewRunLog

// "Desired.txt" and "KnownIssues.txt" hold a line per entry, a few kilobytes: a larger file
// is read only this far (and the desired changes window then leaves it as it is).
inline constexpr qint64 kLargestEntryFile = 1024 * 1024;
inline constexpr qsizetype kLongestEntryLine = 10000;
// The limits in words, for the message that says a file was read only in part.
QString EntryFileLimitText();

// MDIMain::UploadMovies: sends every movie not yet uploaded (the record editor's online
// lookup runs it first, and goes on only on true).
bool RunUploadMovies(bool beforeLookup = false);

// MDIMain: true while the system shuts the program down (SIGTERM, end of the session); windows
// then close without asking anything, and what they have not saved is lost.
bool ProgramClosingUnasked();

void ClearRunLogDisplay();                                     // empties frmViewRunLog's text box
