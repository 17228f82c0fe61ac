#include "view/piano/EditWordManager.h"

namespace vynoa {

void EditWordManager::SetEditMode(bool mode) {
    if (edit_mode == mode) {
        return;
    }
    edit_mode = mode;
    emit EditModeChanged(edit_mode);
}

}  // namespace vynoa
