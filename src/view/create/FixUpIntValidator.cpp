/*
 * Keeps the range check of QIntValidator and replaces only its repair step with one fixed number.
 */
#include "view/create/FixUpIntValidator.h"

namespace vynoa {

FixUpIntValidator::FixUpIntValidator(int bottom, int top, int fix_up_value, QObject* parent)
    : QIntValidator(bottom, top, parent), fix_up_value_(fix_up_value) {}

FixUpIntValidator::~FixUpIntValidator() = default;

void FixUpIntValidator::fixup(QString& input) const {
    // Should lie within the range, since QLineEdit validates the mended text again.
    input = QString::number(fix_up_value_);
}

}  // namespace vynoa
