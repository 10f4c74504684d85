#pragma once
// Text helpers of the report generator: escaping for XML, valid element names, the
// single-byte file encoding and the date forms of the reports and the change stamp.
#include "report_generator/Export.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

namespace vnpages {

// "&", "<" and ">" as references.
QString escapeText(const QString &text);
// As escapeText, but a well-formed reference already in the text ("&amp;", "&#39;") is kept.
QString escapeKeepingReferences(const QString &text);
// A valid XML element name made from free text: blanks and hyphens dropped, other
// characters that a name cannot hold dropped, "_" in front when it would not start a name.
QString elementName(const QString &text);

// Appends one byte per character up to U+00FF and every other character as "&#N;";
// characters that XML does not allow become U+FFFD. With `escape`, "&", "<" and ">" are
// written as references.
// Exported for the test that checks the reports' fast path against it.
VN_PAGES_EXPORT void appendLatin1(std::string &out, QStringView text, bool escape);
// The same for text in UTF-8. False, with nothing appended, when the bytes are not
// well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool appendUtf8(std::string &out, const char *text, qsizetype size, bool escape);
// Well-formed UTF-8 as the UTF-16 that SQLite makes of it (U+FFFE and U+FFFF become U+FFFD);
// false when the bytes are not well-formed.
bool utf8ToUtf16(const char *text, qsizetype size, std::u16string &out);

// A file of CRLF lines that replaces its target only when it was written whole.
// Text goes straight into the file's single-byte form (see appendLatin1).
class DocWriter {
public:
    explicit DocWriter(const QString &path);
    bool open();
    DocWriter &put(QStringView text) { return encode(text, false); }
    // Bytes already in the file's form.
    DocWriter &raw(const char *data, qsizetype size)
    {
        m_buffer.append(data, size_t(size));
        return *this;
    }
    DocWriter &raw(const std::string &bytes)
    {
        m_buffer.append(bytes);
        return *this;
    }
    // What is not written yet, for appending in the file's form; endLine() writes it out.
    std::string &bytes() { return m_buffer; }
    // "&", "<" and ">" as references.
    DocWriter &putEscaped(QStringView text) { return encode(text, true); }
    void endLine();
    void line(QStringView text)
    {
        put(text);
        endLine();
    }
    bool ok() const { return m_ok; }
    QString errorText() const;
    bool commit();
    void cancel();

private:
    DocWriter &encode(QStringView text, bool escape);
    bool flush();
    QSaveFile m_file;
    std::string m_buffer;
    bool m_ok = true;
    int m_errno = 0;  // the system's error of a failed write
    QString m_refused;  // why the file could not be opened
};

// Days since 30 December 1899 00:00 with the time of day as the fraction.
double toOleDate(const QDateTime &localTime);
QDateTime fromOleDate(double days);

// A date as the catalogue stores it: "yyyy-MM-dd", optionally followed by " HH:mm:ss".
struct StoredDate {
    QDate date;
    QTime time{0, 0};
    bool valid() const { return date.isValid() && time.isValid(); }
};
StoredDate parseStoredDate(QStringView text);
StoredDate parseStoredDate(const char *utf8, qsizetype size);

// The regional "general date": date and time, the date alone at midnight, the time alone
// on 30 December 1899. The formats are taken once from the locale.
class GeneralDate {
public:
    GeneralDate();
    QString format(const StoredDate &d) const;
    // What appendLatin1 writes for format(d).
    void append(std::string &out, const StoredDate &d, bool escape) const;

private:
    QString dateText(QDate d) const;
    QString timeText(QTime t) const;
    bool parseTimeFormat();
    QString fastTime(QTime t) const;

    struct TimePart {
        char field = 0;  // 0 literal text, H h m s, A (AM/PM) or a (am/pm)
        int width = 1;
        QString literal;
    };

    QLocale m_locale;
    QString m_date;
    QString m_time;
    std::vector<TimePart> m_timeParts;
    bool m_timeFast = false;
    // The locale's formatting parses its format on every call; the reports ask for the
    // same days and times again and again.
    mutable QHash<qint64, QString> m_dates;
    mutable QHash<int, QString> m_times;
    mutable std::unordered_map<qint64, std::string> m_dateBytes[2];  // without, with escaping
    mutable std::unordered_map<int, std::string> m_timeBytes[2];
};

} // namespace vnpages
