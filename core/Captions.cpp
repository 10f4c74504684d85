#include "core/Captions.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/RunLog.h"
#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <QFileInfo>

void StripComment(QString &text)
{
    const qsizetype at = text.indexOf(QStringLiteral("//"));
    if (at >= 0)
        text.truncate(at);
}

bool LoadLanguageFile(const QString &sectionName, QVector<QString> &table)
{
    const QString code = G().CurrentLanguage;
    const QString path = platform::deliveredPath(QStringLiteral("lang/") + code + QLatin1Char('/') + sectionName +
                                                 QLatin1Char('.') + code);
    if (!QFileInfo::exists(path))
        return false;
    QStringList lines;
    if (!platform::readLines(path, lines))
        return false;
    int next = 0;
    for (QString line : lines) {
        StripComment(line);
        if (line.isEmpty())
            continue;
        if (next < table.size())
            table[next++] = line;
        else
            RecordLog(QString(), QStringLiteral("LoadLanguageFile"), path + QStringLiteral(" more information than expected."), 2);
    }
    return true;
}

void LoadLanguageList()
{
    GlobalState &g = G();
    g.InstalledLanguages = {LanguageEntry{}};
    const QString path = platform::deliveredPath(QStringLiteral("lang/languagelist.dat"));
    if (!QFileInfo::exists(path))
        return;
    QStringList lines;
    if (!platform::readLines(path, lines))
        return;
    int index = 0;
    for (QString line : lines) {
        StripComment(line);
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            // A broken line must not end the start-up.
            RecordLog(QString(), QStringLiteral("LoadLanguageList"),
                      path + QStringLiteral(": line without a tab skipped: ") + line, 2);
            continue;
        }
        LanguageEntry entry{line.left(tab), line.mid(tab + 1)};
        if (index >= g.InstalledLanguages.size())
            g.InstalledLanguages.append(LanguageEntry{});
        g.InstalledLanguages[index] = entry;

        if (MainWindowLink *mw = MainWindow())
            mw->setLanguageItem(index, entry.Name, entry.Code == g.CurrentLanguage);
        ++index;
    }
}

void LoadLanguage()
{
    GlobalState &g = G();
    LoadLanguageFile(QStringLiteral("menus"), g.MenuCaptions);
    LoadLanguageFile(QStringLiteral("forms"), g.FormCaptions);
    LoadLanguageFile(QStringLiteral("buttons"), g.ButtonCaptions);
    LoadLanguageList();
}
