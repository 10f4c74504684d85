#pragma once
// Caption tables loaded from the language files in "lang".
#include "core/Export.h"

#include <QString>
#include <QVector>

// Loads menus, forms and buttons of CurrentLanguage over the delivered English captions (so
// that an entry the language's file lacks is never blank), then the language list.
VN_CORE_EXPORT void LoadLanguage();
// False when the file does not exist or cannot be read; the table keeps what it held.
VN_CORE_EXPORT bool LoadLanguageFile(const QString &sectionName, QVector<QString> &table);
// Fills InstalledLanguages and the main window's language menu.
VN_CORE_EXPORT void LoadLanguageList();
// True when the code names a language that is delivered or of the user's own: a plain name
// (no path) with a folder of that name under "lang".
VN_CORE_EXPORT bool IsKnownLanguage(const QString &code);
// Longest caption and language-list line kept; longer lines are cut there.
inline constexpr qsizetype kLongestCaption = 256;
// A line starting with "//" becomes empty; otherwise everything from the first "//" on goes.
VN_CORE_EXPORT void StripComment(QString &text);
