#pragma once
// Shows the lookup list editor (modeless, inside the main window).
void ShowListEditor();
