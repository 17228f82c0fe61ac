/*
 * Dispatches one clipboard operation to the callbacks a view has filled in, with cut built from
 * copy and remove, and clone run through the shared clipboard's content.
 */
#include "view/undo/ClipOperations.h"

#include "view/common/VnToast.h"

namespace vynoa {

void ClipOperations::Carry(VNClipBoard::OperateType operate) const {
    switch (operate) {
        case VNClipBoard::OperateType::Cut:
            if (copy()) {
                remove();
            }
            break;
        case VNClipBoard::OperateType::Copy:
            copy();
            break;
        case VNClipBoard::OperateType::Paste:
            paste(false);
            break;
        case VNClipBoard::OperateType::Clone:
            VNClipBoard::GetInstance()->CloneThroughContent(copy, [this] { paste(true); });
            break;
        case VNClipBoard::OperateType::Delete:
            remove();
            break;
        case VNClipBoard::OperateType::Split:
            // Split alone may be left empty, so it is tested before the call; the other callbacks
            // are used untested, and calling an empty std::function throws std::bad_function_call.
            if (split && !split()) {
                VnToast::GetInstance()->ShowToast(VnToast::kNotice, split_refused);
            }
            break;
        case VNClipBoard::OperateType::SelectAll:
            select_all();
            break;
        case VNClipBoard::OperateType::DeSelect:
            deselect();
            break;
    }
}

}  // namespace vynoa
