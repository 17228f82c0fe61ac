#pragma once
// Look shared by the works lists' rows and their header.

#include <QString>

namespace vynoa {

// A row's labels.
extern const QString kWorkRowLabelStyle;
// The 16 x 16 check box of a row and of the select-all box.
extern const QString kWorkRowCheckBoxStyle;

}  // namespace vynoa
