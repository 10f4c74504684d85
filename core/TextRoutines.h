#pragma once
// Normalising titles and names that the user types. A "blank" here is the space
// character only, never a tab or another white-space character.
#include "core/Export.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

// Literal texts written in UTF-8 as a list (8-bit text never turns into a QString by itself).
inline QStringList Utf8List(std::initializer_list<const char *> texts)
{
    QStringList out;
    out.reserve(qsizetype(texts.size()));
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}
inline QStringList Utf8List(const std::vector<const char *> &texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Leading and trailing blanks removed (only blanks: a tab is text).
VN_CORE_EXPORT QString trimBlanks(const QString &s);

// 1 when both texts are equal, 2 when they are equal only without regard to case, 0 otherwise.
// Kept because the design names it; no code of the program calls it (only its tests).
VN_CORE_EXPORT qint16 CompareText(const QString &a, const QString &b);

// "The Matrix" -> "Matrix, The"; also "An " and "A ". Leading blanks are not skipped.
VN_CORE_EXPORT QString MoveLeadingArticle(const QString &title);
// ProperCase(MoveLeadingArticle(title)).
VN_CORE_EXPORT QString FormatTitle(const QString &title);
// Every word through ProperCaseWord, joined by single blanks, no blanks at the ends.
VN_CORE_EXPORT QString ProperCase(const QString &text);
// First character upper case, the rest lower case, then small Roman numerals written
// as "(ii)" or "ii:" are upper-cased wherever they occur in the word.
VN_CORE_EXPORT QString ProperCaseWord(const QString &word);

// Four-character sound code of a name ("Robert" -> "R163"). Kept because the design names it;
// no code of the program calls it (only its tests).
class VN_CORE_EXPORT CSoundex {
public:
    QString Soundex(const QString &text) const;
};
