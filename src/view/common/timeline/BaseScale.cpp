/*
 * Holds one zoom factor: the pixel bounds of a unit are divided by the unit size to give limits,
 * and a usable new factor is clamped to them before listeners are told.
 */
#include "view/common/timeline/BaseScale.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vynoa {

namespace {

bool IsUsableFactor(double factor) {
    return std::isfinite(factor) && factor > 0.0;
}

}  // namespace

// scale_factor_ is declared last, so Clamped finds the bounds already set. Virtual calls resolve
// to this class during construction: limits from an override apply from the next set_scale_factor.
BaseScale::BaseScale(QObject* parent, double unit_size, double scale_factor, double min_unit_pixels,
                     double max_unit_pixels)
    : QObject(parent),
      unit_size_(unit_size),
      min_unit_pixels_(min_unit_pixels),
      max_unit_pixels_(max_unit_pixels),
      scale_factor_(Clamped(IsUsableFactor(scale_factor) ? scale_factor : 1.0)) {}

double BaseScale::max_scale_factor() const {
    return max_unit_pixels_ > 0.0 ? max_unit_pixels_ / unit_size_ : -1.0;
}

double BaseScale::min_scale_factor() const {
    return min_unit_pixels_ > 0.0 ? min_unit_pixels_ / unit_size_ : -1.0;
}

// With a unit size of 0.5 and bounds of 2 and 40 pixels, the limits are 4 and 80: a factor of 1
// becomes 4.
double BaseScale::Clamped(double factor) const {
    const double max_factor = max_scale_factor();
    if (max_factor > 0.0) {
        factor = std::min(max_factor, factor);
    }
    const double min_factor = min_scale_factor();
    if (min_factor > 0.0) {
        factor = std::max(min_factor, factor);
    }
    return factor;
}

void BaseScale::set_scale_factor(double scale_factor) {
    // The time axis has no limits of its own: a zero, negative or NaN factor
    // would turn every later conversion into a division by zero or NaN.
    if (IsUsableFactor(scale_factor)) {
        scale_factor_ = Clamped(scale_factor);
    }
    emit ScaleChanged();
}

int BaseScale::TruncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace vynoa
