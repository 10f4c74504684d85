// The upload of the user's movies to the online movie data service.
#include "main_window/MovieUpload.h"

#include "main_window/ShutDown.h"

#include "catalog/Uploads.h"
#include "core/Globals.h"
#include "core/RunLog.h"
#include "main_window/frmUploadProgress.h"
#include "movie_lookup/CSearch.h"
#include "movie_lookup/LookupHttp.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>

#include <exception>
#include <utility>

namespace {

// Marks are written once this many movies were sent, or once this long has passed.
constexpr int kMarkBatch = 100;
constexpr qint64 kMarkEveryMs = 2000;

MovieData toMovieData(const catalog::UploadMovie &m)
{
    MovieData d;
    d.CloseCaptioning = m.CloseCaptioning;
    d.InColor = m.Color;
    d.SubTitles = m.SubTitles;
    d.theFormat = m.Format;
    d.theGenre = m.Genre;
    d.theLanguage = m.Language;
    d.theLayers = m.Layer;
    d.thePlot = m.Plot;
    d.thePresentation = m.Presentation;
    d.theRating = m.Rating;
    d.theRunningTime = m.RunningTime;
    d.theSides = m.Side;
    d.theSounds = m.SoundCert;
    d.theStudio = m.Studio;
    d.theTitle = m.Title;
    d.theUPC = m.UPC;
    d.theYearReleased = m.YearReleased;
    for (const catalog::CastEntry &c : m.Cast)
        d.theActors.append(PositionBreakdown{c.Actor, c.Character});
    for (const catalog::CrewEntry &c : m.Crew)
        d.thePeople.append(PositionBreakdown{c.Name, c.Position});
    // No cast or crew: one entry with empty texts, which stands for none.
    if (d.theActors.isEmpty())
        d.theActors.append(PositionBreakdown{});
    if (d.thePeople.isEmpty())
        d.thePeople.append(PositionBreakdown{});
    return d;
}

void closeProgress(QPointer<frmUploadProgress> &progress)
{
    if (!progress)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(progress->parentWidget()))
        sub->close();  // the area deletes its subwindows on close
    else
        progress->close();
    if (progress)
        progress->deleteLater();
}

}  // namespace

bool MovieUpload::run(bool beforeLookup)
{
    // Events run during the upload: a second start (menu, side bar, the editor's lookup)
    // returns at once.
    if (m_running || !G().LoggedIn)
        return true;
    m_running = true;
    // A close request waits for the upload instead of shutting down beneath it.
    bool working = G().ProgramStatus == peReady;
    if (working)
        Working(true);
    QPointer<frmUploadProgress> progress;
    const auto finish = [&] {
        closeProgress(progress);
        if (std::exchange(working, false))
            Working(false);
    };
    const auto done = qScopeGuard([&] {
        finish();
        m_running = false;
    });

    const QString catalogFile = G().CatalogConnectString;
    QString failure;
    bool loggedOut = false;
    bool cancelled = false;
    bool serviceDown = false;
    int total = 0;
    int sent = 0;
    QString sendError;  // why the last failed send failed
    QVector<catalog::UploadMark> marks;
    QElapsedTimer sinceMark;
    sinceMark.start();
    const auto writeMarks = [&] {
        if (marks.isEmpty())
            return;
        const catalog::Outcome<qint32> marked = catalog::MarkUploaded(catalogFile, marks);
        marks.clear();
        sinceMark.restart();
        if (!marked.ok() && failure.isEmpty())
            failure = marked.error;
    };
    try {
        catalog::PendingUploads pending(catalogFile);
        failure = pending.error();
        if (failure.isEmpty() && pending.count() > 0) {
            CSearch search;
            total = pending.count();
            progress = new frmUploadProgress;
            QObject::connect(progress, &frmUploadProgress::cancelRequested, progress, [&search, &cancelled] {
                cancelled = true;
                search.Cancel();
            });
            // The search goes with this block; a late press must not reach it.
            const auto unhook = qScopeGuard([&progress] {
                if (progress)
                    QObject::disconnect(progress, &frmUploadProgress::cancelRequested, nullptr, nullptr);
            });
            progress->start(total);
            LookupHttp::Outcome addressOutcome;
            QString addressWhy;
            const QString address = LookupHttp::serviceAddress(&addressOutcome, &addressWhy);
            platform::EventPump pumpEvents;
            catalog::UploadMovie movie;
            int number = 0;
            while (failure.isEmpty() && !cancelled && pending.next(movie)) {
                if (progress)
                    progress->Sending(movie.Title, ++number, address);
                // A send that failed leaves its movie for the next upload.
                if (search.SendData(toMovieData(movie))) {
                    ++sent;
                    marks << catalog::UploadMark{movie.ID, movie.Modified};
                } else {
                    const CSearch::SendFailure &why = search.LastSendFailure();
                    // Ended by Cancel or by a close of the program: said as a cancel.
                    if (why.cancelled) {
                        cancelled = true;
                        break;
                    }
                    sendError = why.why;
                    // Without a service every later send would wait and fail alike.
                    if (why.serviceDown) {
                        serviceDown = true;
                        break;
                    }
                }
                if (progress)
                    progress->IncreaseValue();
                if (marks.size() >= kMarkBatch || sinceMark.elapsed() >= kMarkEveryMs)
                    writeMarks();
                pumpEvents();
                if (!G().LoggedIn) {
                    loggedOut = true;
                    break;
                }
            }
            if (failure.isEmpty())
                failure = pending.error();
        }
    } catch (const std::exception &e) {
        if (failure.isEmpty())
            failure = QString::fromLocal8Bit(e.what());
    }
    // What was sent is marked whatever ended the run.
    writeMarks();
    finish();
    const QString notSent = QStringLiteral("%1 of %2 movies").arg(total - sent).arg(total);
    const bool lookupStops = cancelled || serviceDown;
    // Said to the user only: the log keeps the upload's own line.
    const QString noLookup = beforeLookup && lookupStops ? QStringLiteral("\r\nThe online lookup was not run.") : QString();
    if (!failure.isEmpty()) {
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("UploadMovies"), failure, LogLevel::Error, false, true);
    } else if (loggedOut) {
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("UploadMovies"),
                  QStringLiteral("The upload stopped: the user logged out."), LogLevel::Warning);
    } else if (cancelled) {
        const QString text = QStringLiteral("The upload was cancelled: %1 were not sent. They will be sent "
                                            "with the next upload.")
                                 .arg(notSent);
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("UploadMovies"), text, LogLevel::Information);
        // Cancelled by a close of the program: the quit question says it, one box and not two.
        if (m_shutDown.closePending())
            m_shutDown.setQuitNotice(text + noLookup);
        else
            platform::MessageBox::show(text + noLookup, QStringLiteral("Vondrel - Upload"), platform::MsgIcon::Information);
    } else if (sent < total) {
        const QString text = QStringLiteral("%1 could not be sent: %2\r\nThey will be sent with the next upload.")
                                 .arg(notSent, sendError);
        RecordLog(QStringLiteral("MDIMain"), QStringLiteral("UploadMovies"), text, LogLevel::Warning);
        platform::MessageBox::show(text + noLookup, QStringLiteral("Vondrel - Upload"), platform::MsgIcon::Exclamation);
    } else {
        platform::MessageBox::show(QStringLiteral("Done With the upload!"));
    }
    return !lookupStops;
}
