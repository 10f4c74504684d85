/*
 * Keeps one static list of windows in the order they were first marked. Marking again changes only
 * the flag, not the place. Names are read from the live widgets at each search, so a renamed
 * window is found by its new name.
 */
#include "widgets/OpenWindows.h"

#include <QPointer>
#include <QWidget>

namespace {

struct Entry {
    QPointer<QWidget> form;
    bool loaded = false;
};

// Entries of destroyed windows are dropped on the next look.
QList<Entry> &entries()
{
    static QList<Entry> list;
    list.removeIf([](const Entry &e) { return e.form.isNull(); });
    return list;
}

// The pointer holds only until the list changes: a later entries() call may remove elements.
Entry *entryOf(const QWidget *form)
{
    for (Entry &e : entries())
        if (e.form == form)
            return &e;
    return nullptr;
}

QWidget *lastNamed(const QString &name, bool loadedOnly)
{
    const QList<Entry> &list = entries();
    // From the back: with A then B of one name, B wins, or A when loadedOnly is set and B is
    // unloaded.
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (it->form->objectName() == name && (it->loaded || !loadedOnly))
            return it->form;
    return nullptr;
}

} // namespace

void MarkFormLoaded(QWidget *form, bool loaded)
{
    if (!form)
        return;
    if (Entry *e = entryOf(form))
        e->loaded = loaded;
    else
        entries().append(Entry{form, loaded});
}

bool IsFormLoaded(const QWidget *form)
{
    const Entry *e = form ? entryOf(form) : nullptr;
    return e && e->loaded;
}

bool IsFormLoaded(const QString &formName)
{
    return LoadedForm(formName) != nullptr;
}

QWidget *LoadedForm(const QString &formName)
{
    return lastNamed(formName, true);
}

QWidget *KnownForm(const QString &formName)
{
    return lastNamed(formName, false);
}

QList<QWidget *> LoadedForms()
{
    QList<QWidget *> out;
    for (const Entry &e : entries())
        if (e.loaded)
            out << e.form;
    return out;
}
