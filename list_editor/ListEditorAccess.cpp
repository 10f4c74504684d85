#include "list_editor/ListEditorAccess.h"

#include "core/Globals.h"
#include "list_editor/frmEditListings.h"
#include "widgets/WindowRoutines.h"

#include <QPointer>

namespace {

// The one handle to the window. Its one instance lives for the whole run, so that
// RefreshAddMovie outlasts a close.
QPointer<frmEditListings> &form()
{
    static QPointer<frmEditListings> f;
    return f;
}

frmEditListings *instance()
{
    if (!form())
        form() = new frmEditListings;
    return form();
}

} // namespace

frmEditListings *ListEditorForm()
{
    return IsFormLoaded(form().data()) ? form().data() : nullptr;
}

void ShowListEditor()
{
    frmEditListings *form = instance();
    if (IsFormLoaded(form))
        RaiseChildForm(form);
    else
        form->Form_Load();
}

void SetListEditorDefaultItem(const QString &category)
{
    if (frmEditListings *form = ListEditorForm())
        form->setDefaultItem(category);
}

void SetListEditorRefreshAddMovie(bool on)
{
    instance()->RefreshAddMovie = on;
}

void SetListEditorHandOffs(ListEditorHandOffs handOffs)
{
    frmEditListings::handOffs() = std::move(handOffs);
}
