#pragma once
// Caption tables loaded from the language files in "lang".
#include "core/Export.h"

#include <QString>
#include <QVector>

// Loads menus, forms and buttons of CurrentLanguage, then the language list.
VN_CORE_EXPORT void LoadLanguage();
// False when the file does not exist or cannot be read; the table keeps what it held.
VN_CORE_EXPORT bool LoadLanguageFile(const QString &sectionName, QVector<QString> &table);
// Fills InstalledLanguages and the main window's language menu.
VN_CORE_EXPORT void LoadLanguageList();
// A line starting with "//" becomes empty; otherwise everything from the first "//" on goes.
VN_CORE_EXPORT void StripComment(QString &text);
