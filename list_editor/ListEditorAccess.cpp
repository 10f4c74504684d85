#include "list_editor/ListEditorAccess.h"

void ShowListEditor()
{
    // The lookup list editor is not part of the program yet.
}
