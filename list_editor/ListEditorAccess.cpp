#include "list_editor/ListEditorAccess.h"

#include "main_window/Forms.h"


// Stand-in until the lookup list editor is built: a labelled child window named frmEditListings.
void ShowListEditor()
{
    ShowStandInForm(QStringLiteral("frmEditListings"), QStringLiteral("Edit Lookup Lists"));
}

void SetListEditorDefaultItem(const QString &) {}
void SetListEditorRefreshAddMovie(bool) {}
