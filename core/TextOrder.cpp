#include "core/TextOrder.h"

#include <QList>
#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A text is compared by its key: each character in turn taken apart (compatibility
// decomposition), its case folded and its accents (combining marks) dropped. The key of a
// text is the keys of its characters one after the other, so a common start of two texts
// never needs a key.

// Letters with a stroke, and joined letters, that no decomposition takes apart: keyed as the
// letters a reader sees in them.
struct Special {
    char32_t letter;
    const char *key;
};
constexpr Special kSpecials[] = {
    {U'\u00DF', "ss"},  // ß
    {U'\u00E6', "ae"},  // æ
    {U'\u00F8', "o"},   // ø
    {U'\u0111', "d"},   // đ
    {U'\u0127', "h"},   // ħ
    {U'\u0131', "i"},   // ı (dotless)
    {U'\u0142', "l"},   // ł
    {U'\u0153', "oe"},  // œ
    {U'\u0167', "t"},   // ŧ
};

const Special *specialOf(char32_t c)
{
    for (const Special &s : kSpecials)
        if (s.letter == c)
            return &s;
    return nullptr;
}

bool isAccent(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// Whether a character's key is anything but itself (cheap: the character tables only).
bool hasOwnKey(char32_t c)
{
    return QChar::decompositionTag(c) != QChar::NoDecomposition || QChar::toCaseFolded(c) != c || isAccent(c) ||
           specialOf(c);
}

void appendKey(char32_t c, std::u32string &out)
{
    const QString folded = QString::fromUcs4(&c, 1)
                               .normalized(QString::NormalizationForm_KD)
                               .toCaseFolded()
                               .normalized(QString::NormalizationForm_KD);
    for (const char32_t d : folded.toUcs4()) {
        if (isAccent(d))
            continue;
        if (const Special *s = specialOf(d))
            out.append(s->key, s->key + std::strlen(s->key));
        else
            out.push_back(d);
    }
}

// The keys of the basic plane beyond ASCII, made once: where each one lies in `units`, or
// kItself for a character that is its own key. Hangul syllables and the common CJK
// ideographs are their own keys in any case: that skips most of the plane.
class KeyTable {
public:
    static constexpr quint32 kItself = 0xFFFFFFFF;
    static constexpr int kLengthBits = 5;

    KeyTable()
        : m_at(0x10000, kItself)
    {
        std::u32string key;
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xD800 && c <= 0xDFFF))
                continue;
            if (!hasOwnKey(c))
                continue;
            key.clear();
            appendKey(c, key);
            const size_t length = std::min<size_t>(key.size(), (1u << kLengthBits) - 1);
            m_at[c] = quint32(m_units.size() << kLengthBits | length);
            m_units.append(key, 0, length);
        }
    }

    // The key of a character of the basic plane: false when it is its own.
    bool keyOf(char32_t c, const char32_t **begin, const char32_t **end) const
    {
        const quint32 at = m_at[c];
        if (at == kItself)
            return false;
        *begin = m_units.data() + (at >> kLengthBits);
        *end = *begin + (at & ((1u << kLengthBits) - 1));
        return true;
    }

private:
    std::vector<quint32> m_at;
    std::u32string m_units;
};

const KeyTable &keyTable()
{
    static const KeyTable table;
    return table;
}

char32_t asciiKey(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The key of a text, one unit at a time; `next(c)` gives the text's next character and
// false at its end.
template <typename Next>
class KeyReader {
public:
    explicit KeyReader(Next next)
        : m_next(next)
    {
    }

    // The next unit of the key, or -1 past its end.
    qint64 next()
    {
        while (m_at == m_end) {
            char32_t c = 0;
            if (!m_next(c))
                return -1;
            if (c < 0x80)
                return asciiKey(c);
            if (c > 0xFFFF) {
                m_beyond.clear();
                appendKey(c, m_beyond);
                m_at = m_beyond.data();
                m_end = m_at + m_beyond.size();
            } else if (!keyTable().keyOf(c, &m_at, &m_end)) {
                return c;
            }
        }
        return *m_at++;
    }

private:
    Next m_next;
    const char32_t *m_at = nullptr;
    const char32_t *m_end = nullptr;
    std::u32string m_beyond;  // the key of a character beyond the basic plane
};

template <typename NextA, typename NextB>
int compareKeys(NextA a, NextB b)
{
    KeyReader<NextA> x(a);
    KeyReader<NextB> y(b);
    for (;;) {
        const qint64 u = x.next();
        const qint64 v = y.next();
        if (u != v)
            return u < v ? -1 : 1;
        if (u < 0)
            return 0;
    }
}

// The characters of UTF-16 text from a place on; a surrogate without its partner is itself.
auto utf16From(QStringView s, qsizetype i)
{
    return [s, i](char32_t &c) mutable {
        if (i >= s.size())
            return false;
        const char16_t u = s[i++].unicode();
        c = u;
        if (QChar::isHighSurrogate(u) && i < s.size() && QChar::isLowSurrogate(s[i].unicode()))
            c = QChar::surrogateToUcs4(u, s[i++].unicode());
        return true;
    };
}

// The characters of UTF-8 text from a place on.
auto utf8From(const unsigned char *p, const unsigned char *end)
{
    return [p, end](char32_t &c) mutable {
        if (p >= end)
            return false;
        const unsigned char lead = *p++;
        c = lead;
        if (lead < 0x80)
            return true;
        int extra = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, least = 0x10000;
        c = U'\uFFFD';
        if (extra == 0 || end - p < extra)
            return true;
        char32_t code = lead & (0x3F >> extra);
        for (int k = 0; k < extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return true;
            code = code << 6 | (p[k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return true;
        p += extra;
        c = code;
        return true;
    };
}

// UTF-16 units in code point order: surrogates (beyond U+FFFF) after U+E000..U+FFFF.
char16_t codePointRank(char16_t c)
{
    if (c >= 0xD800)
        return c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000);
    return c;
}

int bySize(qsizetype a, qsizetype b)
{
    return a == b ? 0 : (a < b ? -1 : 1);
}

// The start two texts share, unit by unit (equal, or ASCII letters of either case), needs no
// keys. Returns the order when that start decides it; otherwise 0, with `from` the place from
// which the keys of both rests decide it, or -1 when the keys are equal. A character begins
// at `from` in both: it lies after an ASCII unit, and a sequence of units of one character
// never takes in an ASCII unit.
template <typename Unit>
int compareStart(const Unit *x, qsizetype xSize, const Unit *y, qsizetype ySize, qsizetype *from)
{
    const qsizetype n = std::min(xSize, ySize);
    qsizetype boundary = 0;
    qsizetype i = 0;
    for (; i < n; ++i) {
        const Unit u = x[i];
        const Unit v = y[i];
        if (u != v) {
            if ((u | v) >= 0x80)
                break;
            if (asciiKey(u) != asciiKey(v))
                return asciiKey(u) < asciiKey(v) ? -1 : 1;
        }
        if (u < 0x80)
            boundary = i + 1;
    }
    *from = boundary;
    if (i == n) {
        if (xSize == ySize) {
            *from = -1;
        } else if ((xSize > ySize ? x[n] : y[n]) < 0x80) {
            // The longer goes on with an ASCII character: a unit of the key of its own.
            *from = -1;
            return bySize(xSize, ySize);
        }
    }
    return 0;
}

// The first unit of a text's key that is not a blank (see TextLetter).
template <typename Next>
char32_t letterOf(Next next)
{
    char32_t c = 0;
    char32_t firstBlank = 0;
    std::u32string beyond;
    while (next(c)) {
        const char32_t *at = &c;
        const char32_t *end = at + 1;
        if (c < 0x80) {
            c = asciiKey(c);
        } else if (c > 0xFFFF) {
            beyond.clear();
            appendKey(c, beyond);
            at = beyond.data();
            end = at + beyond.size();
        } else {
            keyTable().keyOf(c, &at, &end);
        }
        // A blank, or a key of blanks (a no-break space), names no letter; nor does an
        // accent on its own, whose key is empty.
        for (; at != end; ++at)
            if (!QChar::isSpace(*at))
                return *at;
        if (firstBlank == 0 && QChar::isSpace(c))
            firstBlank = c;
    }
    return firstBlank;
}

int collate(void *, int aSize, const void *a, int bSize, const void *b)
{
    return CompareTextUtf8(static_cast<const char *>(a), aSize, static_cast<const char *>(b), bSize);
}

}  // namespace

int CompareText(QStringView a, QStringView b)
{
    qsizetype from = -1;
    int order = compareStart(a.utf16(), a.size(), b.utf16(), b.size(), &from);
    if (order == 0 && from >= 0)
        order = compareKeys(utf16From(a, from), utf16From(b, from));
    if (order != 0)
        return order;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return codePointRank(x) < codePointRank(y) ? -1 : 1;
    }
    return bySize(a.size(), b.size());
}

int CompareTextUtf8(const char *a, qsizetype aSize, const char *b, qsizetype bSize)
{
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    qsizetype from = -1;
    int order = compareStart(x, aSize, y, bSize, &from);
    if (order == 0 && from >= 0)
        order = compareKeys(utf8From(x + from, x + aSize), utf8From(y + from, y + bSize));
    if (order != 0)
        return order;
    // UTF-8 in byte order is in code point order.
    const qsizetype n = std::min(aSize, bSize);
    const int bytes = n > 0 ? std::memcmp(a, b, size_t(n)) : 0;
    return bytes != 0 ? (bytes < 0 ? -1 : 1) : bySize(aSize, bSize);
}

char32_t TextLetter(QStringView text)
{
    return letterOf(utf16From(text, 0));
}

char32_t TextLetterUtf8(const char *text, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    return letterOf(utf8From(p, p + size));
}

bool InstallTextOrder(sqlite3 *db)
{
    return db && sqlite3_create_collation_v2(db, VN_TEXT_ORDER, SQLITE_UTF8, nullptr, collate, nullptr) == SQLITE_OK;
}
