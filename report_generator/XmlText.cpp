/*
 * Turns text and dates into the single-byte XML of the reports and writes it to disk. UTF-16 and
 * UTF-8 input both end in appendCodePointAsLatin1, which writes code points up to 0xFF as one byte
 * and higher ones as numeric references. DocWriter gathers such bytes in a buffer, flushes it at
 * line ends and replaces the target at commit; after a failed write it drops further text and
 * commit reports the failure. The date functions parse stored dates and convert day numbers, and
 * GeneralDate formats dates by the locale, caching the results.
 */
#include "report_generator/XmlText.h"

#include "core/OwnFiles.h"
#include "platform/SafeFile.h"

#include <cerrno>

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace vnpages {

namespace {

// Tested at line ends, so the buffer can exceed it by the length of a line; open() reserves extra
// room for that.
constexpr qsizetype kFlushAt = 256 * 1024;

// Leaves out most control characters, the surrogates, and 0xFFFE and 0xFFFF, which XML 1.0 does
// not allow even as references.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Names are written as single bytes, so only ASCII and Latin-1 letters are taken.
bool isNameStart(QChar c)
{
    // The gaps at 0xD7 and 0xF7 are the multiplication and division signs, which are not letters.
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
    // At most eight digits are read, so a hexadecimal value still fits 32 bits. For "&#233;" i
    // stops at 4 on the semicolon and the result is 1 + 4 + 1 = 6, the whole reference with its
    // "&".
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
    // A reference to a character XML forbids, such as "&#0;", counts as malformed, so the caller
    // escapes its "&".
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

// Escapes a bare "&" but leaves references that are already well formed: "a &amp; b & c" becomes
// "a &amp; b &amp; c", where escapeText would escape the first one again.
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
                // One less than the length, because the loop adds the last step.
                i += n - 1;
                continue;
            }
        }
        appendEscaped(out, c);
    }
    return out;
}

// Drops what cannot stand in a name and puts "_" before a result that is empty or starts with a
// non-letter: "Sci-Fi 2" gives "SciFi2", "1st" gives "_1st" and "" gives "_". Different texts can
// give the same name.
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

namespace {

void appendCodePointAsLatin1(std::string &out, char32_t c, bool escape)
{
    if (escape && (c == '&' || c == '<' || c == '>')) {
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
        return;
    }
    // The replacement character lies above 0xFF, so a forbidden code point comes out as
    // "&#65533;".
    if (!isXmlChar(c))
        c = 0xFFFD;
    if (c <= 0xFF) {
        out += char(c);
    } else {
        char ref[16];
        // References are written whether or not escape is set, since one byte cannot hold these
        // code points: U+20AC becomes "&#8364;". The longest, "&#1114111;", fits the 16 bytes.
        out.append(ref, size_t(std::snprintf(ref, sizeof ref, "&#%u;", unsigned(c))));
    }
}

// Plain ASCII needs no reference: one byte each.
inline bool plainAscii(unsigned c, bool escape)
{
    return c < 0x80 && (c >= 0x20 || c == 0x9 || c == 0xA || c == 0xD) && !(escape && (c == '&' || c == '<' || c == '>'));
}

// The code point of the well-formed sequence at text[*i], advancing *i; -1 when malformed.
long nextUtf8(const unsigned char *t, qsizetype n, qsizetype *i)
{
    // C3 A9 gives 3 from the lead byte, then (3 << 6) | 0x29 = 0xE9. Lead bytes C0 and C1 are
    // refused because they could only begin overlong forms. On -1 the index stays where it was.
    const unsigned b = t[*i];
    int more;
    long c;
    if (b < 0x80) {
        ++*i;
        return long(b);
    } else if (b >= 0xC2 && b <= 0xDF) {
        more = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3, c = b & 0x07;
    } else {
        return -1;
    }
    if (*i + more >= n)
        return -1;
    for (int k = 1; k <= more; ++k) {
        const unsigned x = t[*i + k];
        if ((x & 0xC0) != 0x80)
            return -1;
        c = (c << 6) | long(x & 0x3F);
    }
    // Refuses what the lead byte alone cannot show: overlong forms such as E0 80 80, encoded
    // surrogates, and values past 0x10FFFF.
    if ((more == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)))
        return -1;
    *i += more + 1;
    return c;
}

} // namespace

void appendLatin1(std::string &out, QStringView text, bool escape)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (plainAscii(c, escape)) {
            out += char(c);
            continue;
        }
        // A pair is joined into one code point, so it gives a single reference. A surrogate
        // without its partner goes on alone and becomes the replacement character.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        }
        appendCodePointAsLatin1(out, c, escape);
    }
}

bool appendUtf8(std::string &out, const char *text, qsizetype size, bool escape)
{
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    const size_t start = out.size();
    qsizetype i = 0;
    while (i < size) {
        // Plain stretches are copied in one piece; only the character that ends a run is decoded.
        // It may be an ASCII "&" that needs escaping.
        qsizetype run = i;
        while (run < size && plainAscii(t[run], escape))
            ++run;
        out.append(text + i, size_t(run - i));
        i = run;
        if (i >= size)
            break;
        const long c = nextUtf8(t, size, &i);
        if (c < 0) {
            // Takes back what this call appended, so on false the caller finds out as it was.
            out.resize(start);
            return false;
        }
        appendCodePointAsLatin1(out, char32_t(c), escape);
    }
    return true;
}

// On false out holds the part decoded before the malformed sequence, unlike appendUtf8, which
// restores its output. Code points from 0x10000 up become two units: U+1F600 gives D83D DE00.
bool utf8ToUtf16(const char *text, qsizetype size, std::u16string &out)
{
    out.clear();
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    for (qsizetype i = 0; i < size;) {
        const long c = nextUtf8(t, size, &i);
        if (c < 0)
            return false;
        if (c >= 0x10000) {
            out += QChar::highSurrogate(char32_t(c));
            out += QChar::lowSurrogate(char32_t(c));
        } else {
            out += (c == 0xFFFE || c == 0xFFFF) ? u'\xFFFD' : char16_t(c);
        }
    }
    return true;
}

DocWriter::DocWriter(const QString &path) : m_file(path)
{
    // Without the fallback, opening fails when no temporary file can be made beside the target,
    // instead of writing straight over the old file.
    m_file.setDirectWriteFallback(false);
}

bool DocWriter::open()
{
    // Never into what a link in the reports' folder points at.
    m_ok = OpenOwnSaveFile(m_file, &m_refused);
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
    // A short write counts as a failure. From then on m_ok is false, so later calls skip the write
    // but still empty the buffer, and memory does not grow while the caller carries on.
    if (m_ok && !m_buffer.empty() && m_file.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size())) {
        m_errno = errno;  // the writer's own words may say nothing of a full disk
        m_ok = false;
    }
    m_buffer.clear();  // keeps the buffer's room
    return m_ok;
}

QString DocWriter::errorText() const
{
    if (!m_file.isOpen() && !m_refused.isEmpty())
        return m_refused;
    return platform::writeFailureText(m_file.fileName(), m_errno, m_file.errorString());
}

bool DocWriter::commit()
{
    if (!m_file.isOpen())
        return false;
    if (!flush()) {
        // After cancelWriting, commit() discards the temporary file and leaves the target as it
        // was.
        m_file.cancelWriting();
        m_file.commit();
        return false;
    }
    // Cleared so that a leftover error number is not taken for the reason of a failed commit; an
    // error kept from an earlier write has precedence.
    errno = 0;
    m_ok = m_file.commit();
    if (!m_ok && !m_errno)
        m_errno = errno;
    return m_ok;
}

// Drops the buffered text and the temporary file. The file is closed afterwards, so a later
// commit() returns false.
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

// Whole days since 1899-12-30 plus the time as a fraction of a day: noon on 1900-01-01 is 2.5.
double toOleDate(const QDateTime &localTime)
{
    return double(kOleEpoch.daysTo(localTime.date())) + localTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime fromOleDate(double days)
{
    // NaN, infinities and numbers outside the limits give an invalid QDateTime.
    if (!std::isfinite(days) || days < -657434.0 || days > 2958465.0)
        return {};
    double whole = std::floor(days);
    qint64 ms = qRound64((days - whole) * 86400000.0);
    // Rounding can reach a full day, which QTime cannot hold: 2.999999999 gives 86400000 ms and
    // becomes midnight of day 3.
    if (ms >= 86400000) {
        whole += 1;
        ms = 0;
    }
    return QDateTime(kOleEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

namespace {

// Fixed positions: "yyyy-MM-dd" and then " HH:mm:ss" (or with a "T"); ch(i) is the
// character at i.
template <typename CharAt>
StoredDate parseDate(qsizetype size, CharAt ch)
{
    auto number = [&](qsizetype at, qsizetype len, int &v) {
        if (at + len > size)
            return false;
        v = 0;
        for (qsizetype i = at; i < at + len; ++i) {
            const char16_t c = ch(i);
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    StoredDate d;
    int y, mo, da, h = 0, mi = 0, se = 0;
    // The size is tested first, so the fixed positions after it can be read. A date alone gets the
    // time 00:00:00.
    if (size < 10 || !number(0, 4, y) || ch(4) != '-' || !number(5, 2, mo) || ch(7) != '-' || !number(8, 2, da))
        return {QDate(), QTime()};
    if (size > 10) {
        const char16_t sep = ch(10);
        // Once there is more than a date, all three time fields are required. number() and the
        // test for 19 come before the characters they guard are read.
        if ((sep != ' ' && sep != 'T') || !number(11, 2, h) || size < 19 || ch(13) != ':' || !number(14, 2, mi) ||
            ch(16) != ':' || !number(17, 2, se))
            return {QDate(), QTime()};
        // Text after a "." is neither read nor checked: "2004-05-06T07:08:09.5" gives 07:08:09.
        if (size > 19 && ch(19) != '.')
            return {QDate(), QTime()};
    }
    // A date with good digits that does not exist, such as 2023-02-30, comes out as an invalid
    // QDate.
    d.date = QDate(y, mo, da);
    d.time = QTime(h, mi, se);
    return d;
}

} // namespace

StoredDate parseStoredDate(QStringView text)
{
    return parseDate(text.size(), [&](qsizetype i) { return text[i].unicode(); });
}

StoredDate parseStoredDate(const char *utf8, qsizetype size)
{
    return parseDate(size, [&](qsizetype i) { return char16_t(static_cast<unsigned char>(utf8[i])); });
}

GeneralDate::GeneralDate()
{
    m_date = m_locale.dateFormat(QLocale::ShortFormat);
    // Tested first because replacing "yy" inside "yyyy" would double it.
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
    // Removes the blank left by the zone: "HH:mm:ss t" becomes "HH:mm:ss".
    m_time = m_time.simplified();
    // Needs the finished m_time, so it comes last.
    m_timeFast = parseTimeFormat();
}

// The time format as parts when it holds only hours, minutes, seconds, AM/PM and literal
// text, and the parts give what the locale gives; then a time costs a few appends instead
// of the locale parsing its format again.
bool GeneralDate::parseTimeFormat()
{
    const QString f = m_time;
    // An hour written "h" runs to 12 only when the format has an AM/PM mark. A letter a in quoted
    // text sets this too; the comparison with the locale below turns the parts down if that gives
    // a different time.
    bool twelve = false;
    for (QChar c : f)
        twelve = twelve || c == QLatin1Char('A') || c == QLatin1Char('a');
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i);
        qsizetype run = 1;
        while (i + run < f.size() && f.at(i + run) == c)
            ++run;
        TimePart part;
        if (c == QLatin1Char('\'')) {
            const qsizetype end = f.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return false;
            // Two quotes in a row stand for one quote character; otherwise the text between the
            // quotes is taken as it is.
            part.literal = end == i + 1 ? QStringLiteral("'") : f.mid(i + 1, end - i - 1);
            i = end + 1;
            m_timeParts.push_back(part);
            continue;
        }
        if (c == QLatin1Char('h') || c == QLatin1Char('H') || c == QLatin1Char('m') || c == QLatin1Char('s')) {
            if (run > 2)
                return false;
            part.field = c == QLatin1Char('m') ? 'm' : c == QLatin1Char('s') ? 's' : (c == QLatin1Char('h') && twelve) ? 'h' : 'H';
            part.width = int(run);
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // "AP" and "ap" are one mark of two letters, while a single "A" or "a" is a mark by
            // itself.
            const bool pair = i + 1 < f.size() && f.at(i + 1) == (c == QLatin1Char('A') ? QLatin1Char('P') : QLatin1Char('p'));
            if (run > 1)
                return false;
            part.field = c == QLatin1Char('A') ? 'A' : 'a';
            run = pair ? 2 : 1;
        } else if (c.isLetter()) {
            return false;
        } else {
            part.literal = QString(run, c);
        }
        i += run;
        m_timeParts.push_back(part);
    }
    // Tries each hour at 0:00, 1:01 and 10:58 past it, covering one and two digits and both halves
    // of the day. One difference and times go through the locale instead.
    for (int h = 0; h < 24; ++h)
        for (int ms : {0, 61000, 599000 + 59000})
            if (fastTime(QTime(h, 0).addMSecs(ms)) != m_locale.toString(QTime(h, 0).addMSecs(ms), m_time))
                return false;
    return true;
}

QString GeneralDate::fastTime(QTime t) const
{
    QString out;
    for (const TimePart &p : m_timeParts) {
        int v = -1;
        switch (p.field) {
        case 0: out += p.literal; continue;
        case 'H': v = t.hour(); break;
        // Hours 0 and 12 show as 12, and 13 shows as 1.
        case 'h': v = t.hour() % 12 == 0 ? 12 : t.hour() % 12; break;
        case 'm': v = t.minute(); break;
        case 's': v = t.second(); break;
        case 'A': out += t.hour() < 12 ? m_locale.amText().toUpper() : m_locale.pmText().toUpper(); continue;
        case 'a': out += t.hour() < 12 ? m_locale.amText().toLower() : m_locale.pmText().toLower(); continue;
        }
        if (p.width == 2 && v < 10)
            out += QLatin1Char('0');
        out += QString::number(v);
    }
    return out;
}

QString GeneralDate::dateText(QDate d) const
{
    // The cache is filled from const methods here, in timeText and in append, so one GeneralDate
    // must not be used by two threads at once without a lock.
    auto it = m_dates.constFind(d.toJulianDay());
    if (it == m_dates.constEnd())
        it = m_dates.insert(d.toJulianDay(), m_locale.toString(d, m_date));
    return *it;
}

QString GeneralDate::timeText(QTime t) const
{
    if (m_timeFast)
        return fastTime(t);
    auto it = m_times.constFind(t.msecsSinceStartOfDay());
    if (it == m_times.constEnd())
        it = m_times.insert(t.msecsSinceStartOfDay(), m_locale.toString(t, m_time));
    return *it;
}

void GeneralDate::append(std::string &out, const StoredDate &d, bool escape) const
{
    // Finds the finished bytes under the key, or makes them by calling text() once and keeps them.
    // Dates and times are cached apart, since the same date comes with many times.
    const auto part = [&](auto &cache, auto key, auto text) -> const std::string & {
        auto it = cache.find(key);
        if (it == cache.end()) {
            std::string bytes;
            appendLatin1(bytes, text(), escape);
            it = cache.emplace(key, std::move(bytes)).first;
        }
        return it->second;
    };
    // Escaped and unescaped bytes can differ, so each has its own caches.
    auto &dates = escape ? m_dateBytes[1] : m_dateBytes[0];
    auto &times = escape ? m_timeBytes[1] : m_timeBytes[0];
    const bool midnight = d.time == QTime(0, 0);
    // Midnight shows the date alone, and the date 1899-12-30 with another time shows the time
    // alone; the rest show both. 2004-05-06 00:00 gives a date, 1899-12-30 14:30 a time. format()
    // follows the same rule and the two must stay in step.
    if (midnight || d.date != kOleEpoch)
        out += part(dates, d.date.toJulianDay(), [&] { return dateText(d.date); });
    if (midnight)
        return;
    if (d.date != kOleEpoch)
        out += ' ';
    out += part(times, d.time.msecsSinceStartOfDay(), [&] { return timeText(d.time); });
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
