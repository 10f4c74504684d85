#pragma once
// The movie popup of the library browser: the menu the main window builds (its items run
// through the main window's commands, so the user's rights apply to them), the movie it acts
// on, and its six actions. They hand the movie on as a MovieRef.
#include "catalog/MovieRecord.h"
#include "main_window/Forms.h"

class QMenu;

class MovieActions {
public:
    void setMenu(QMenu *menu) { m_menu = menu; }
    QMenu *menu() const { return m_menu; }

    // The menu made ready for the movie: its items as the movie's status allows, the movie
    // remembered for the actions. nullptr without a menu.
    QMenu *prepare(const MovieRef &movie);

    // The movie the actions act on: the one last right-clicked in the library browser, which
    // sets it just before it pops the menu up.
    void setMovie(const MovieRef &movie) { m_movie = movie; }
    const MovieRef &movie() const { return m_movie; }

    void menuMovieEditEdit_Click();
    void menuMovieEditBorrowed_Click();
    void menuMovieEditReturned_Click();
    void menuMovieEditOrdered_Click();
    void menuMovieEditInLibrary_Click();
    void menuMovieEditDelete_Click();

private:
    QMenu *m_menu = nullptr;
    MovieRef m_movie;
};
