// Compiled as a unit of the piano roll's area: the editor window's area is
// above it, so this include must stop the build.
#include "view/create/CreateMainWindow.h"
