#pragma once
// The movie popup's actions are members of MDIMain; they act on its popup movie, a MovieRef,
// and hand the same kind of value to their neighbours.
#include "catalog/MovieRecord.h"
#include "main_window/Forms.h"
