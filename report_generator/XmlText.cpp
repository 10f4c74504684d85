#include "report_generator/XmlText.h"

#include <QLocale>

#include <cmath>

namespace vnpages {

namespace {

constexpr qsizetype kFlushAt = 256 * 1024;

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Names are written as single bytes, so only ASCII and Latin-1 letters are taken.
bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || (u >= 0xC0 && u <= 0xD6) ||
           (u >= 0xD8 && u <= 0xF6) || (u >= 0xF8 && u <= 0xFF);
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return isNameStart(c) || (u >= '0' && u <= '9') || u == '.' || u == 0xB7;
}

// Length of the well-formed reference that starts at text[at] (an "&"), or 0.
qsizetype referenceLength(const QString &text, qsizetype at)
{
    static const char *const named[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    const QStringView rest = QStringView(text).mid(at + 1);
    for (const char *n : named) {
        if (rest.startsWith(QLatin1String(n)))
            return 1 + qsizetype(qstrlen(n));
    }
    if (!rest.startsWith(QLatin1Char('#')))
        return 0;
    const bool hex = rest.size() > 1 && rest.at(1) == QLatin1Char('x');
    qsizetype i = hex ? 2 : 1;
    const qsizetype digitsStart = i;
    while (i < rest.size() && i - digitsStart < 8) {
        const QChar c = rest.at(i);
        const bool digit = hex ? c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                               : (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!digit)
            break;
        ++i;
    }
    if (i == digitsStart || i >= rest.size() || rest.at(i) != QLatin1Char(';'))
        return 0;
    bool ok = false;
    const uint value = rest.mid(digitsStart, i - digitsStart).toUInt(&ok, hex ? 16 : 10);
    if (!ok || !isXmlChar(value))
        return 0;
    return 1 + i + 1;
}

void appendEscaped(QString &out, QChar c)
{
    switch (c.unicode()) {
    case '&': out += QLatin1String("&amp;"); break;
    case '<': out += QLatin1String("&lt;"); break;
    case '>': out += QLatin1String("&gt;"); break;
    default: out += c;
    }
}

} // namespace

QString escapeText(const QString &text)
{
    if (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>')))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text)
        appendEscaped(out, c);
    return out;
}

QString escapeKeepingReferences(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            const qsizetype n = referenceLength(text, i);
            if (n > 0) {
                out += QStringView(text).mid(i, n);
                i += n - 1;
                continue;
            }
        }
        appendEscaped(out, c);
    }
    return out;
}

QString elementName(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-'))
            continue;
        if (isNameChar(c))
            out += c;
    }
    if (out.isEmpty() || !isNameStart(out.at(0)))
        out.prepend(QLatin1Char('_'));
    return out;
}

QString trimBlanks(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && text.at(e - 1) == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

void appendLatin1(QByteArray &out, QStringView text, bool escape)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Most text is plain Latin-1: one byte per character, written in one go.
    {
        const qsizetype start = out.size();
        out.resize(start + n);
        char *p = out.data() + start;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c > 0xFF || (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) ||
                (escape && (c == '&' || c == '<' || c == '>')))
                break;
            *p++ = char(c);
        }
        out.truncate(p - out.constData());
    }
    for (; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (escape && (c == '&' || c == '<' || c == '>')) {
            out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        }
        if (!isXmlChar(c))
            c = 0xFFFD;
        if (c <= 0xFF) {
            out += char(c);
        } else {
            out += "&#";
            out += QByteArray::number(uint(c));
            out += ';';
        }
    }
}

void appendAscii(QByteArray &out, const char *text, qsizetype size, bool escape)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char *ref = nullptr;
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
            ref = "&#65533;";  // not allowed in XML: U+FFFD, as appendLatin1 writes it
        else if (escape && (c == '&' || c == '<' || c == '>'))
            ref = c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
        if (!ref)
            continue;
        out.append(text + from, i - from);
        out.append(ref);
        from = i + 1;
    }
    out.append(text + from, size - from);
}

DocWriter::DocWriter(const QString &path) : m_file(path)
{
    m_file.setDirectWriteFallback(false);
}

bool DocWriter::open()
{
    m_ok = m_file.open(QIODevice::WriteOnly);
    m_buffer.reserve(kFlushAt + 64 * 1024);
    return m_ok;
}

DocWriter &DocWriter::encode(QStringView text, bool escape)
{
    appendLatin1(m_buffer, text, escape);
    return *this;
}

void DocWriter::endLine()
{
    m_buffer += "\r\n";
    if (m_buffer.size() >= kFlushAt)
        flush();
}

bool DocWriter::flush()
{
    if (m_ok && !m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
        m_ok = false;
    m_buffer.resize(0);  // keeps the buffer's room
    return m_ok;
}

QString DocWriter::errorText() const
{
    const QString e = m_file.errorString();
    return QStringLiteral("%1: %2").arg(m_file.fileName(), e.isEmpty() ? QStringLiteral("write failed") : e);
}

bool DocWriter::commit()
{
    if (!m_file.isOpen())
        return false;
    if (!flush()) {
        m_file.cancelWriting();
        m_file.commit();
        return false;
    }
    m_ok = m_file.commit();
    return m_ok;
}

void DocWriter::cancel()
{
    m_buffer.clear();
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit();
    }
    m_ok = false;
}

static const QDate kOleEpoch(1899, 12, 30);

double toOleDate(const QDateTime &localTime)
{
    return double(kOleEpoch.daysTo(localTime.date())) + localTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime fromOleDate(double days)
{
    if (!std::isfinite(days) || days < -657434.0 || days > 2958465.0)
        return {};
    double whole = std::floor(days);
    qint64 ms = qRound64((days - whole) * 86400000.0);
    if (ms >= 86400000) {
        whole += 1;
        ms = 0;
    }
    return QDateTime(kOleEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

StoredDate parseStoredDate(QStringView text)
{
    // Fixed positions: "yyyy-MM-dd" and then " HH:mm:ss" (or with a "T").
    auto number = [&](qsizetype at, qsizetype len, int &v) {
        if (at + len > text.size())
            return false;
        v = 0;
        for (qsizetype i = at; i < at + len; ++i) {
            const char16_t c = text[i].unicode();
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    StoredDate d;
    int y, mo, da, h = 0, mi = 0, se = 0;
    if (text.size() < 10 || !number(0, 4, y) || text[4] != QLatin1Char('-') || !number(5, 2, mo) ||
        text[7] != QLatin1Char('-') || !number(8, 2, da))
        return {QDate(), QTime()};
    if (text.size() > 10) {
        const QChar sep = text[10];
        if ((sep != QLatin1Char(' ') && sep != QLatin1Char('T')) || !number(11, 2, h) || text.size() < 19 ||
            text[13] != QLatin1Char(':') || !number(14, 2, mi) || text[16] != QLatin1Char(':') || !number(17, 2, se))
            return {QDate(), QTime()};
        if (text.size() > 19 && text[19] != QLatin1Char('.'))
            return {QDate(), QTime()};
    }
    d.date = QDate(y, mo, da);
    d.time = QTime(h, mi, se);
    return d;
}

GeneralDate::GeneralDate()
{
    m_date = m_locale.dateFormat(QLocale::ShortFormat);
    if (!m_date.contains(QLatin1String("yyyy")))
        m_date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // The long time form without its time zone ("t" outside quoted text).
    const QString longTime = m_locale.timeFormat(QLocale::LongFormat);
    bool quoted = false;
    for (QChar c : longTime) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            m_time += c;
    }
    m_time = m_time.simplified();
}

QString GeneralDate::dateText(QDate d) const
{
    auto it = m_dates.constFind(d.toJulianDay());
    if (it == m_dates.constEnd())
        it = m_dates.insert(d.toJulianDay(), m_locale.toString(d, m_date));
    return *it;
}

QString GeneralDate::timeText(QTime t) const
{
    auto it = m_times.constFind(t.msecsSinceStartOfDay());
    if (it == m_times.constEnd())
        it = m_times.insert(t.msecsSinceStartOfDay(), m_locale.toString(t, m_time));
    return *it;
}

QString GeneralDate::format(const StoredDate &d) const
{
    const QString date = dateText(d.date);
    if (d.time == QTime(0, 0))
        return date;
    const QString time = timeText(d.time);
    if (d.date == kOleEpoch)
        return time;
    return date + QLatin1Char(' ') + time;
}

} // namespace vnpages
