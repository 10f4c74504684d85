#pragma once
// Text helpers of the report generator: escaping for XML, valid element names, the
// single-byte file encoding and the date forms of the reports and the change stamp.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLocale>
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

// Appends one byte per character up to U+00FF and every other character as "&#N;";
// characters that XML does not allow become U+FFFD. With `escape`, "&", "<" and ">" are
// written as references.
void appendLatin1(QByteArray &out, QStringView text, bool escape);

// What appendLatin1 writes for text whose characters are all below 0x80, from its bytes.
void appendAscii(QByteArray &out, const char *text, qsizetype size, bool escape);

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
        m_buffer.append(data, size);
        return *this;
    }
    DocWriter &raw(const QByteArray &bytes)
    {
        m_buffer.append(bytes);
        return *this;
    }
    // What is not written yet, for appending in the file's form; endLine() writes it out.
    QByteArray &bytes() { return m_buffer; }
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
    QByteArray m_buffer;
    bool m_ok = true;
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

// The regional "general date": date and time, the date alone at midnight, the time alone
// on 30 December 1899. The formats are taken once from the locale.
class GeneralDate {
public:
    GeneralDate();
    QString format(const StoredDate &d) const;

private:
    QString dateText(QDate d) const;
    QString timeText(QTime t) const;

    QLocale m_locale;
    QString m_date;
    QString m_time;
    // The locale's formatting parses its format on every call; the reports ask for the
    // same days and times again and again.
    mutable QHash<qint64, QString> m_dates;
    mutable QHash<int, QString> m_times;
};

} // namespace vnpages
