#pragma once
// The registry of the program's windows: the one place where a window is found by its
// name. A window enters when it loads (MarkFormLoaded true, or ShowChildForm) and is known
// until it is destroyed; it counts as loaded until it marks itself unloaded on close.
#include "widgets/Export.h"

#include <QList>
#include <QString>

class QWidget;

// Windows mark themselves loaded in their load and unloaded when they close.
VN_WIDGETS_EXPORT void MarkFormLoaded(QWidget *form, bool loaded);
// True for a window that is loaded and not closing (a closed one may await deletion).
VN_WIDGETS_EXPORT bool IsFormLoaded(const QWidget *form);
// True when a loaded window has exactly this name (case-sensitive).
VN_WIDGETS_EXPORT bool IsFormLoaded(const QString &formName);
// The loaded window of that name (the one loaded last when two are), else nullptr.
VN_WIDGETS_EXPORT QWidget *LoadedForm(const QString &formName);
// The window of that name, loaded or not, while it exists (the one registered last).
VN_WIDGETS_EXPORT QWidget *KnownForm(const QString &formName);
// The loaded windows in the order they entered the registry.
VN_WIDGETS_EXPORT QList<QWidget *> LoadedForms();
