/*
 * Tidies titles and names as typed, and compares names by letters or by sound. A title given to
 * FormatTitle first has its leading article moved to the end; ProperCase then splits the result at
 * blanks and sends each word through ProperCaseWord. The functions share no state but the constant
 * kBlank, and each returns a new value and leaves its argument unchanged.
 */
#include "core/TextRoutines.h"

#include <QStringList>

namespace {

const QChar kBlank = QLatin1Char(' ');

bool isBlankOrEmpty(const QString &s)
{
    for (QChar c : s)
        if (c != kBlank)
            return false;
    return true;
}

bool startsWithNoCase(const QString &s, const char *prefix)
{
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

} // namespace

QString trimBlanks(const QString &s)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    // For a text of blanks alone this loop runs start up to end, so the second loop does nothing
    // and the result is empty.
    while (start < end && s.at(start) == kBlank)
        ++start;
    while (end > start && s.at(end - 1) == kBlank)
        --end;
    return s.mid(start, end - start);
}

qint16 CompareText(const QString &a, const QString &b)
{
    // Exact equality has to be tested first: equal texts would also pass the test without case and
    // come back as 2.
    if (a == b)
        return 1;
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

QString MoveLeadingArticle(const QString &title)
{
    const QString &t = title;
    if (isBlankOrEmpty(t) || t.size() < 3)
        return t;
    QString result = t;
    // The tests look at t, not at result, and the three prefixes exclude each other, so at most
    // one article is moved: "The A Team" gives "A Team, The". The length tests leave a title that
    // is only an article and a blank as it is.
    if (t.size() > 4 && startsWithNoCase(t, "the "))
        result = trimBlanks(t.mid(4)) + QStringLiteral(", The");
    if (t.size() > 3 && startsWithNoCase(t, "an "))
        result = trimBlanks(t.mid(3)) + QStringLiteral(", An");
    if (startsWithNoCase(t, "a "))
        result = trimBlanks(t.mid(2)) + QStringLiteral(", A");
    return result;
}

QString FormatTitle(const QString &title)
{
    return ProperCase(MoveLeadingArticle(title));
}

QString ProperCase(const QString &text)
{
    QString out;
    const QStringList pieces = text.split(kBlank);
    for (const QString &piece : pieces) {
        // A run of blanks splits into empty pieces; skipping them leaves one blank between words.
        if (piece.isEmpty())
            continue;
        out += ProperCaseWord(piece);
        out += kBlank;
    }
    return trimBlanks(out);
}

QString ProperCaseWord(const QString &word)
{
    if (isBlankOrEmpty(word))
        return word;
    // Lower-casing the rest lets the case-sensitive tables below match: "(II)" becomes "(ii)" here
    // and "(II)" again there. A numeral that starts the word already has a capital, so "iii:"
    // becomes "Iii:" and its "ii:" is what gets replaced.
    QString w = word.left(1).toUpper() + word.mid(1).toLower();
    if (w.contains(QLatin1Char('('))) {
        static const char *const parens[][2] = {
            {"(i)", "(I)"}, {"(ii)", "(II)"}, {"(iii)", "(III)"}, {"(iv)", "(IV)"}, {"(v)", "(V)"},
        };
        for (const auto &r : parens)
            w.replace(QLatin1String(r[0]), QLatin1String(r[1]), Qt::CaseSensitive);
    }
    if (w.contains(QLatin1Char(':'))) {
        // Longest patterns first, so that "iii:" is not taken for "ii:" behind an "i".
        static const char *const colons[][2] = {
            {"viii:", "VIII:"}, {"iii:", "III:"}, {"vii:", "VII:"}, {"ii:", "II:"}, {"iv:", "IV:"},
            {"vi:", "VI:"},     {"ix:", "IX:"},   {"i:", "I:"},     {"v:", "V:"},   {"x:", "X:"},
        };
        for (const auto &r : colons)
            w.replace(QLatin1String(r[0]), QLatin1String(r[1]), Qt::CaseSensitive);
    }
    return w;
}

QString CSoundex::Soundex(const QString &text) const
{
    QString s = text.toUpper();
    for (char c = 'A'; c <= 'Z'; ++c) {
        const QString pair(2, QLatin1Char(c));
        // One pass only halves a longer run ("LLLL" to "LL"), so it repeats until no pair is left.
        while (s.contains(pair))
            s.replace(pair, QString(QLatin1Char(c)));
    }
    if (s.isEmpty())
        return QStringLiteral("0000");

    QString rest;
    // The first character is not coded: "Robert" leaves "BRT" here, which turns into "163" behind
    // the "R".
    for (QChar ch : s.mid(1)) {
        if (QStringLiteral("AEIOUHWY0123456789").contains(ch))
            continue;
        rest += ch;
    }
    for (QChar &ch : rest) {
        switch (ch.unicode()) {
        case 'B': case 'F': case 'P': case 'V':
            ch = QLatin1Char('1');
            break;
        case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z':
            ch = QLatin1Char('2');
            break;
        case 'D': case 'T':
            ch = QLatin1Char('3');
            break;
        case 'L':
            ch = QLatin1Char('4');
            break;
        case 'M': case 'N':
            ch = QLatin1Char('5');
            break;
        case 'R':
            ch = QLatin1Char('6');
            break;
        default:
            break;
        }
    }
    QString code = s.left(1) + rest;
    if (code.size() >= 5)
        code.truncate(4);
    // Short codes are filled with zeros: "Anna" shrinks to "ANA", gives "A5" and ends as "A500".
    while (code.size() < 4)
        code += QLatin1Char('0');
    return code;
}
