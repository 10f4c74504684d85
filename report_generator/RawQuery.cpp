/*
 * Renders one column of the current row, either as bytes appended to a report's text or as UTF-16
 * that replaces the caller's string. Both ways branch on the value's kind and try a direct
 * conversion of stored text first, falling back on SQLite's own UTF-16 when that fails.
 * Floating-point numbers go through one helper in both, so they read alike.
 */
#include "report_generator/RawQuery.h"

#include <QLocale>

namespace vnpages {

namespace {

QString shortestNumber(double d)
{
    // Gives the fewest digits that still read back as the same double, so 0.1 stays "0.1".
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void RawQuery::append(std::string &out, int column, bool escape, Type known) const
{
    switch (known) {
    case Null:
        return;
    case Integer: {
        const qint64 v = integer(column);
        // Negated as unsigned, because the lowest qint64 has no positive counterpart to hold its
        // magnitude.
        unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        char digits[24];
        char *p = digits + sizeof digits;
        // Digits are filled in from the buffer's end; the body runs at least once, so that zero
        // gives "0".
        do {
            *--p = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0)
            *--p = '-';
        out.append(p, size_t(digits + sizeof digits - p));
        return;
    }
    case Float:
        appendLatin1(out, shortestNumber(real(column)), escape);
        return;
    case Blob: {
        int size = 0;
        const char *b = bytes(column, Blob, &size);
        appendLatin1(out, QString::fromUtf8(b, size), escape);
        return;
    }
    default: {
        int size = 0;
        const char *t = bytes(column, known, &size);
        if (appendUtf8(out, t, size, escape))
            return;
        // Bytes that are not well-formed, as SQLite turns them into UTF-16 for the Qt layer.
        appendLatin1(out, utf16(column), escape);
        return;
    }
    }
}

void RawQuery::text16(int column, std::u16string &out) const
{
    out.clear();
    switch (type(column)) {
    case Null:
        return;
    case Text: {
        int size = 0;
        const char *t = bytes(column, Text, &size);
        if (utf8ToUtf16(t, size, out))
            return;
        const QStringView w = utf16(column);
        // Replaces whatever the failed conversion left in out.
        out.assign(w.utf16(), size_t(w.size()));
        return;
    }
    default: {
        const QVariant v = value(column);
        const QString s = v.typeId() == QMetaType::Double ? shortestNumber(v.toDouble())
                          : v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                                 : v.toString();
        out.assign(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
        return;
    }
    }
}

} // namespace vnpages
