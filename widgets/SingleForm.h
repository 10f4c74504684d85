#pragma once
// Opening a window that is unloaded when it closes.
#include "widgets/OpenWindows.h"
#include "widgets/WindowRoutines.h"

#include <QPointer>

// The loaded one comes to the front as it stands, else a new one loads and is placed.
template <typename Form>
void ShowSingleForm(QPointer<Form> &instance)
{
    if (IsFormLoaded(instance))
        RaiseChildForm(instance);
    else
        ShowChildForm(instance = new Form);
}
