/*
 * Maps between decibels and track pixels, and brings numbers from outside into a usable range.
 * Both directions take their breakpoints from Of, so they must be given the same length and margin
 * to agree. PosToDb does not clamp; ClampDb bounds such a result.
 */
#include "view/common/DecibelScale.h"

#include <algorithm>
#include <cmath>

namespace vynoa {

namespace {

struct Stretches {
    double zero;  // Z
    double top;   // T
    double knee;  // K
};

Stretches Of(double length, double margin) {
    return {8.0 * length / 9.0 + margin, length / 9.0 + margin, 4.0 * length / 9.0 + margin};
}

// Truncation toward zero that stays defined for any double.
int Truncate(double x) {
    // Tested first because clamp hands a NaN through, and casting a NaN or an out-of-range double
    // to int is undefined.
    if (std::isnan(x)) {
        return 0;
    }
    return static_cast<int>(std::clamp(x, -1.0e9, 1.0e9));
}

}  // namespace

int DbToPos(double db, double length, double margin) {
    const Stretches s = Of(length, margin);
    if (std::isnan(db)) {
        db = -100.0;
    }
    if (db > 0.0) {
        return Truncate(s.zero + s.top * db / 6.0);
    }
    if (db == 0.0) {
        return Truncate(s.zero);
    }
    // Strict, as at −24 the power below has exponent 1 and gives the knee too. Length 180, margin
    // 0: −12 dB gives 80 + 80 * 12 / 24 = 120.
    if (db > -24.0) {
        return Truncate(s.knee + s.knee * (db + 24.0) / 24.0);
    }
    return Truncate(std::pow(s.knee, (db + 72.0) / 48.0));
}

double PosToDb(int x, double length, double margin) {
    const Stretches s = Of(length, margin);
    if (x > s.zero + 2.0) {
        return 6.0 * (x - s.zero) / s.top;
    }
    if (x > s.zero - 2.0 && x < s.zero + 2.0) {
        return 0.0;
    }
    if (x > s.knee) {
        return 24.0 * (x - s.knee) / s.knee - 24.0;
    }
    return 48.0 * std::log(static_cast<double>(x)) / std::log(s.knee) - 72.0;
}

float ClampDb(double db) {
    if (std::isnan(db)) {
        return kMinDb;
    }
    return static_cast<float>(std::clamp(db, static_cast<double>(kMinDb), static_cast<double>(kMaxDb)));
}

double TypedNumber(const QString& text) {
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

}  // namespace vynoa
