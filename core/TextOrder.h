#pragma once
// The order of titles and names as a person reads them: letters with their accents taken off
// ("Ōkami" beside "okami", "Été" beside "ete"), case ignored, everything else (digits,
// blanks, punctuation) by its code point. Texts that are alike so are then ordered by their
// code points, so only equal texts compare equal and a sort gives one order whatever it
// started from.
//
// The same order serves in SQL, as the collation VN_TEXT_ORDER that every catalogue
// connection has, used only in ORDER BY ("ORDER BY Title COLLATE " VN_TEXT_ORDER): the
// catalogue's own columns keep their declared NOCASE, and no index is made on it, so the
// file stays whole for any SQLite tool.
#include "core/Export.h"

#include <QStringView>

struct sqlite3;

#define VN_TEXT_ORDER "VNTEXT"

// Negative, 0 or positive, like QString::compare.
VN_CORE_EXPORT int CompareText(QStringView a, QStringView b);
// The same order on UTF-8 bytes (a byte that is no UTF-8 counts as U+FFFD, then by its value).
VN_CORE_EXPORT int CompareTextUtf8(const char *a, qsizetype aSize, const char *b, qsizetype bSize);

// The letter a text is filed under in this order, so that a group of texts by their letter
// holds what the order keeps together: the first unit of the key of the text's first
// character that is not a blank (its case and accents taken off, a joined letter taken apart:
// "Ōkami" and "okami" under 'o', "Æon" under 'a', "ıstanbul" under 'i', " Heat" under 'h');
// the first character of a text of blanks alone; 0 for an empty text.
VN_CORE_EXPORT char32_t TextLetter(QStringView text);
// The same on UTF-8 bytes.
VN_CORE_EXPORT char32_t TextLetterUtf8(const char *text, qsizetype size);

// Gives the connection the collation VN_TEXT_ORDER; false when it could not.
VN_CORE_EXPORT bool InstallTextOrder(sqlite3 *db);
