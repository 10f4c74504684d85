#pragma once
// The upload of the user's movies to the online movie data service, owned by the main window:
// the progress window while it runs, and what it tells the user (or the quit question, when a
// close of the program cancelled it).
class ShutDown;

class MovieUpload {
public:
    explicit MovieUpload(ShutDown &shutDown)
        : m_shutDown(shutDown)
    {
    }

    // Sends every movie not yet uploaded. False when the user cancelled it or no service could
    // be reached: a lookup run after it would only wait and fail alike. `beforeLookup`: its
    // messages say that the lookup is not run then.
    bool run(bool beforeLookup = false);

private:
    ShutDown &m_shutDown;
    bool m_running = false;
};
