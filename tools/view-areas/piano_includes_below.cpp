// Compiled as a unit of the piano roll's area: it may include the areas the
// piano roll uses (undo, and common through it) and its own.
#include "view/common/OpEditDialog.h"
#include "view/piano/PianoState.h"
#include "view/undo/EditStep.h"
