#pragma once
// The run log "Log.dat" in the application folder.
#include "core/Export.h"

#include <QString>

// The level of a line, with the numbers the log has always used ("ERROR: ", "WARNING: ",
// "INFO: "); any other number is written as "UNKNOWN: ".
enum class LogLevel : qint32 { Error = 1, Warning = 2, Information = 4 };

// Appends one line: "YYYY MMMM DD HH:MM", two blanks, the level prefix and the message.
// Never throws; a message with line breaks is written on one line, and a message longer
// than 4000 characters is cut there with a note of how much was left out.
// StoreToNTLog keeps the name the design gives the option, from the system log it was made
// for; here it sends the line to syslog as well (platform::writeEventLog, under "Vondrel").
VN_CORE_EXPORT void RecordLog(const QString &theFormName, const QString &theProcedure, const QString &theText,
                              LogLevel Flags, bool StoreToNTLog = false, bool DisplayMessage = false);

// The line RecordLog would write, without the time stamp (prefix + message).
VN_CORE_EXPORT QString LogEntryText(const QString &theFormName, const QString &theProcedure, const QString &theText,
                                    LogLevel Flags);

// Halves the log when it is longer than LimitLogFileKB kilobytes and LimitLogFile is on.
VN_CORE_EXPORT void DoLimitLogFile();

VN_CORE_EXPORT QString LogFilePath();
