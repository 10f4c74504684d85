/*
 * Builds one-line log entries, appends them to the run log and cuts that log down when it has
 * grown too large. RecordLog gets its entry from LogEntryText, may show it in a message box, then
 * adds a time stamp and writes it to the file and, if asked, to the system's event log.
 * DoLimitLogFile reports its own failures through RecordLog, so they go to the same log path.
 */
#include "core/RunLog.h"

#include "core/Globals.h"
#include "core/TextRoutines.h"
#include "platform/EventLog.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

QString prefixOf(LogLevel level)
{
    switch (level) {
    case LogLevel::Error: return QStringLiteral("ERROR: ");
    case LogLevel::Warning: return QStringLiteral("WARNING: ");
    case LogLevel::Information: return QStringLiteral("INFO: ");
    }
    // Reached only by a value outside the enum, such as one cast from a number.
    return QStringLiteral("UNKNOWN: ");
}

// Texts from outside (a network answer, a file) can be megabytes long; a log line keeps
// their start and says how much was left out, so the log and its viewer stay usable.
constexpr qsizetype kLongestMessage = 4000;

QString cutToSaneLength(QString text)
{
    if (text.size() <= kLongestMessage)
        return text;
    qsizetype keep = kLongestMessage;
    // Characters beyond the basic plane take two units; the cut moves back by one rather than
    // leave half a pair. A text of 4100 units keeps 4000 and reports 100, or keeps 3999 and
    // reports 101 when a pair straddles the cut.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    const qsizetype left = text.size() - keep;
    text.truncate(keep);
    return text + QStringLiteral(" ... [%1 more characters not logged]").arg(left);
}

QString oneLine(QString text)
{
    // "\r\n" stands first in the pattern so that a Windows line end becomes one space, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.replace(breaks, QStringLiteral(" "));
}

} // namespace

QString LogFilePath()
{
    return platform::appPath(QStringLiteral("Log.dat"));
}

QString LogEntryText(const QString &theFormName, const QString &theProcedure, const QString &theText, LogLevel Flags)
{
    QString message;
    if (!theFormName.isEmpty() && !theProcedure.isEmpty())
        message = theFormName + QStringLiteral("::") + theProcedure + QLatin1Char(':') + theText;
    else if (!theFormName.isEmpty())
        message = theFormName + QLatin1Char(':') + theText;
    else if (!theProcedure.isEmpty())
        message = theProcedure + QLatin1Char(':') + theText;
    else
        message = theText;
    // Cutting comes first, so the search for line breaks runs over a bounded text. The form and
    // procedure names count towards the length; the level prefix does not. One entry has to stay
    // one line, because DoLimitLogFile keeps and drops whole lines.
    return prefixOf(Flags) + oneLine(cutToSaneLength(std::move(message)));
}

void RecordLog(const QString &theFormName, const QString &theProcedure, const QString &theText, LogLevel Flags,
               bool StoreToNTLog, bool DisplayMessage)
{
    try {
        const QString entry = LogEntryText(theFormName, theProcedure, theText, Flags);
        // The box comes before the file is written and shows the entry without its time stamp.
        // Warnings and unknown levels share the exclamation icon.
        if (DisplayMessage) {
            const platform::MsgIcon icon = Flags == LogLevel::Error         ? platform::MsgIcon::Critical
                                           : Flags == LogLevel::Information ? platform::MsgIcon::Information
                                                                            : platform::MsgIcon::Exclamation;
            platform::MessageBox::show(entry, QStringLiteral("Vondrel - Logged Incident Report"), icon);
        }
        const QString stamp = QLocale().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy MMMM dd HH:mm"));
        const QString line = stamp + QStringLiteral("  ") + entry;
        platform::appendLine(LogFilePath(), line);
        if (StoreToNTLog)
            platform::writeEventLog(static_cast<qint32>(Flags), line);
    } catch (...) {
        // The log never takes the caller's error handling away.
    }
}

void DoLimitLogFile()
{
    const GlobalState &g = G();
    if (!g.LimitLogFile)
        return;
    const QString path = LogFilePath();
    const QFileInfo fi(path);
    if (!fi.exists()) {
        RecordLog(QString(), QStringLiteral("DoLimitLogFile"), QStringLiteral("The run log could not be found: ") + path, LogLevel::Error);
        return;
    }
    // The setting is in KB: 100 allows 102400 bytes, and a file of exactly that size is left
    // alone. The product is formed in 64 bits so that a large setting does not overflow.
    const qint64 limit = static_cast<qint64>(g.LimitLogFileKB) * 1024;
    if (fi.size() <= limit)
        return;
    QStringList lines;
    if (!platform::readLines(path, lines, platform::Encoding::OfEachLine)) {
        RecordLog(QString(), QStringLiteral("DoLimitLogFile"), QStringLiteral("The run log could not be read: ") + path, LogLevel::Error);
        return;
    }
    if (lines.isEmpty())
        lines << QString();
    const qsizetype n = lines.size();
    QStringList kept;
    // Keeps the newer half, the middle line included: of 10 lines those from index 4 on, of 11
    // those from index 5, six either way. A single line is kept. Halving happens once per call,
    // whatever size remains, and blank lines are dropped along the way.
    for (qsizetype i = (n - 1) / 2; i < n; ++i) {
        const QString t = trimBlanks(lines.at(i));
        if (!t.isEmpty())
            kept << t;
    }
    if (!platform::writeLines(path, kept))
        RecordLog(QString(), QStringLiteral("DoLimitLogFile"), QStringLiteral("The run log could not be written: ") + path, LogLevel::Error);
}
