/*
 * Reads the per-status totals of the current catalogue, writes them as one line into the main
 * window's status bar and returns a sum of two of them. On failure it logs the error and leaves
 * the panel's text as it was.
 */
#include "catalog/MovieCounts.h"

#include "catalog/MovieStore.h"
#include "core/Database.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/RunLog.h"

#include <exception>

qint32 MovieCounts()
{
    try {
        // A set CatalogConnectString wins over the default path.
        const QString catalogFile = G().CatalogConnectString.isEmpty() ? CatalogFilePath() : G().CatalogConnectString;
        const catalog::Outcome<catalog::StatusCounts> read = catalog::ReadStatusCounts(catalogFile);
        if (!read.ok()) {
            RecordLog(QString(), QStringLiteral("MovieCounts"), read.error, LogLevel::Error);
            return -1;
        }
        const catalog::StatusCounts &n = read.value;
        // Zero counts are left out: 5 in library, 0 desired and 2 borrowed give "In Library: 5
        // Borrowed: 2", and the function returns 7.
        QString text;
        if (n.InLibrary > 0)
            text += QStringLiteral("In Library: ") + QString::number(n.InLibrary);
        if (n.Desired > 0)
            text += QStringLiteral(" Desired: ") + QString::number(n.Desired);
        if (n.Borrowed > 0)
            text += QStringLiteral(" Borrowed: ") + QString::number(n.Borrowed);
        if (n.Ordered > 0)
            text += QStringLiteral(" Ordered: ") + QString::number(n.Ordered);
        // Written also when empty, so that the counts of a catalogue emptied since do not stay.
        if (MainWindowLink *mw = MainWindow())
            mw->setStatusText(1, text);
        return n.InLibrary + n.Borrowed;
    } catch (const std::exception &e) {
        RecordLog(QString(), QStringLiteral("MovieCounts"), QString::fromLocal8Bit(e.what()), LogLevel::Error);
        return -1;
    }
}
