#pragma once
// Text helpers of the report generator: escaping for XML, valid element names, the
// single-byte file encoding and the date forms of the reports and the change stamp.
#include <QByteArray>
#include <QDateTime>
#include <QSaveFile>
#include <QString>

namespace vnpages {

// "&", "<" and ">" as references.
QString escapeText(const QString &text);
// As escapeText, but a well-formed reference already in the text ("&amp;", "&#39;") is kept.
QString escapeKeepingReferences(const QString &text);
// A valid XML element name made from free text: blanks and hyphens dropped, other
// characters that a name cannot hold dropped, "_" in front when it would not start a name.
QString elementName(const QString &text);
// Leading and trailing blanks removed (only blanks: a tab is text).
QString trimBlanks(const QString &text);

// One byte per character up to U+00FF; every other character as "&#N;". Characters that
// XML does not allow are written as U+FFFD.
QByteArray encodeLatin1(const QString &text);

// A file of CRLF lines that replaces its target only when it was written whole.
class DocWriter {
public:
    explicit DocWriter(const QString &path);
    bool open();
    void line(const QString &text);
    void raw(const QByteArray &bytes);
    bool ok() const { return m_ok; }
    QString errorText() const;
    bool commit();
    void cancel();

private:
    QSaveFile m_file;
    QByteArray m_buffer;
    bool m_ok = true;
    bool flush();
};

// Days since 30 December 1899 00:00 with the time of day as the fraction.
double toOleDate(const QDateTime &localTime);
QDateTime fromOleDate(double days);
// The regional "general date": date and time, the date alone at midnight.
QString generalDate(const QDateTime &localTime);
// A stored date ("yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"); invalid when it is none of these.
QDateTime parseStoredDate(const QString &text);

} // namespace vnpages
