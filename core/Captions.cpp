/*
 * Fills the global caption tables and the list of installed languages from text files under
 * "lang". LoadLanguage drives it: for menus, forms and buttons it first writes the delivered
 * English captions into the table and then lays the current language's file over them, and it ends
 * with the language list. Captions are matched by position, not by a key, so the line order in a
 * file must agree with the table's indexes.
 */
#include "core/Captions.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/RunLog.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Caption and list files are a few kilobytes.
constexpr qint64 kLargestLanguageFile = 1024 * 1024;

// Accepts "en" or "pt_BR" but not an empty name, "en.old" or "../en": dots and slashes are outside
// the set, so a code cannot lead out of its folder when it is put into a path.
bool plainLanguageName(const QString &code)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    return name.match(code).hasMatch();
}

bool readLanguageLines(const QString &path, QStringList &lines)
{
    bool cut = false;
    if (!platform::readLines(path, lines, kLongestCaption, kLargestLanguageFile, &cut))
        return false;
    if (cut)
        RecordLog(QString(), QStringLiteral("LoadLanguageFile"),
                  path + QStringLiteral(": lines longer than %1 characters were cut.").arg(kLongestCaption), LogLevel::Warning);
    return true;
}

// Fills the table from the file; with `warn` a line beyond the table is logged.
void readCaptions(const QStringList &lines, const QString &path, QVector<QString> &table, bool warn)
{
    // next moves only when a caption is stored, so comment and empty lines take no slot: "File",
    // "// x", "Edit" fill table[0] and table[1]. The table never grows; its size is set by the
    // caller.
    int next = 0;
    for (QString line : lines) {
        StripComment(line);
        if (line.isEmpty())
            continue;
        if (next < table.size())
            table[next++] = line;
        else if (warn)
            RecordLog(QString(), QStringLiteral("LoadLanguageFile"), path + QStringLiteral(" more information than expected."), LogLevel::Warning);
    }
}

// The English captions delivered with the program, under every language.
void loadDeliveredEnglish(const QString &sectionName, QVector<QString> &table)
{
    const QString path = platform::shareFolder() + QStringLiteral("/lang/en/") + sectionName + QStringLiteral(".en");
    QStringList lines;
    if (QFileInfo(path).isFile() && readLanguageLines(path, lines))
        readCaptions(lines, path, table, false);
}

} // namespace

bool IsKnownLanguage(const QString &code)
{
    if (!plainLanguageName(code))
        return false;
    const QString folder = QStringLiteral("lang/") + code;
    return QFileInfo(platform::appPath(folder)).isDir() || QFileInfo(platform::shareFolder() + QLatin1Char('/') + folder).isDir();
}

void StripComment(QString &text)
{
    // Blanks before the marker stay: "Save // x" becomes "Save " with its trailing space.
    const qsizetype at = text.indexOf(QStringLiteral("//"));
    if (at >= 0)
        text.truncate(at);
}

bool LoadLanguageFile(const QString &sectionName, QVector<QString> &table)
{
    const QString code = G().CurrentLanguage;
    if (!plainLanguageName(code))
        return false;  // never a path out of "lang"
    const QString path = platform::deliveredPath(QStringLiteral("lang/") + code + QLatin1Char('/') + sectionName +
                                                 QLatin1Char('.') + code);
    if (!QFileInfo::exists(path))
        return false;
    QStringList lines;
    if (!readLanguageLines(path, lines))
        return false;
    readCaptions(lines, path, table, true);
    return true;
}

void LoadLanguageList()
{
    GlobalState &g = G();
    // The list starts with one blank entry, so it is not empty even when the file is missing or
    // unreadable; the first accepted line overwrites that entry.
    g.InstalledLanguages = {LanguageEntry{}};
    const QString path = platform::deliveredPath(QStringLiteral("lang/languagelist.dat"));
    if (!QFileInfo::exists(path))
        return;
    QStringList lines;
    if (!readLanguageLines(path, lines))
        return;
    int index = 0;
    for (QString line : lines) {
        StripComment(line);
        if (line.isEmpty())
            continue;
        // Only the first tab splits the line; a later one stays in the second part.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            // A broken line must not end the start-up.
            RecordLog(QString(), QStringLiteral("LoadLanguageList"),
                      path + QStringLiteral(": line without a tab skipped: ") + line, LogLevel::Warning);
            continue;
        }
        LanguageEntry entry{line.left(tab), line.mid(tab + 1)};
        // At index 0 the blank entry is reused; at index 1 the size is still 1, so one more is
        // appended.
        if (index >= g.InstalledLanguages.size())
            g.InstalledLanguages.append(LanguageEntry{});
        g.InstalledLanguages[index] = entry;

        // Without a main window the list is still filled; only the menu is left out.
        if (MainWindowLink *mw = MainWindow())
            mw->setLanguageItem(index, entry.Name, entry.Code == g.CurrentLanguage);
        ++index;
    }
}

void LoadLanguage()
{
    GlobalState &g = G();
    const struct {
        const char *section;
        QVector<QString> &table;
    } files[] = {{"menus", g.MenuCaptions}, {"forms", g.FormCaptions}, {"buttons", g.ButtonCaptions}};
    // English has to come first: a language file with 3 captions replaces entries 0 to 2, and the
    // later ones keep their English text.
    for (const auto &f : files) {
        const QString section = QString::fromLatin1(f.section);
        loadDeliveredEnglish(section, f.table);
        LoadLanguageFile(section, f.table);
    }
    LoadLanguageList();
}
