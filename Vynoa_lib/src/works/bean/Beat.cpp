/*
 * Builds a time-signature mark and changes its parts; a refused value leaves the old one standing,
 * while the constructor stores its arguments untested.
 */
#include "works/bean/Beat.h"

namespace vynoa {

Beat::Beat(int bar, int numerator, int denominator) : bar_(bar), numerator_(numerator), denominator_(denominator) {}

bool Beat::SetNumerator(int numerator) {
    if (numerator < 1) {
        return false;
    }
    numerator_ = numerator;
    return true;
}

bool Beat::SetDenominator(int denominator) {
    if (denominator < 1) {
        return false;
    }
    denominator_ = denominator;
    return true;
}

}  // namespace vynoa
