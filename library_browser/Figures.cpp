/*
 * Formats whole numbers by the user's locale, its number options reset so thousands stay grouped.
 */
#include "library_browser/Figures.h"

QLocale FigureLocale()
{
    QLocale l;
    if (l.language() == QLocale::C)
        l = QLocale(QLocale::English, QLocale::UnitedStates);
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l;
}

QString FigureText(qint64 n)
{
    return FigureLocale().toString(n);
}
