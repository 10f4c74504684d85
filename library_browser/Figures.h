#pragma once
// Figures as the windows and the reports' headings write them: with thousands separators.
#include <QLocale>
#include <QString>

// The user's number format; in the C locale, the English one (which groups thousands).
QLocale FigureLocale();
QString FigureText(qint64 n);
