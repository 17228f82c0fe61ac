#pragma once
// What one editing view does for the clipboard's operations, and the one
// place that turns an operation the router (VNClipBoard) hands the view
// into those calls:
//
//     Cut         copy, then delete what was copied (nothing when nothing was)
//     Copy        copy
//     Paste       paste(false)
//     Clone       copy and paste(true) through the content, which is the
//                 user's again afterwards
//     Delete      remove
//     Split       split, its refusal shown as `split_refused`; nothing when
//                 the view does not split (split empty)
//     SelectAll   select_all
//     DeSelect    deselect
//
// The views' clipboard targets (the piano roll's notes, the track view's
// patterns, the header list's tracks) each fill one. UI thread only.

#include <QString>

#include <functional>

#include "view/undo/VNClipBoard.h"

namespace vynoa {

struct ClipOperations {
    // The selection copied; false when nothing was selected.
    std::function<bool()> copy;
    std::function<void(bool clone)> paste;
    std::function<void()> remove;
    // False when nothing could be split; empty: the view does not split.
    std::function<bool()> split;
    QString split_refused;
    std::function<void()> select_all;
    std::function<void()> deselect;

    void Carry(VNClipBoard::OperateType operate) const;
};

}  // namespace vynoa
