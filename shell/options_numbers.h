// The numbers of the Options dialog's text fields: how a typed text becomes a value, the
// range each field keeps, and how a value is shown again.
//
// A text's value is its longest leading number after leading blanks: an optional sign,
// digits with at most one decimal point (at least one digit), and an exponent ("e" or
// "E", an optional sign, digits) only when digits follow it. Nothing else is a number:
// "nan", "inf" and hexadecimal texts read as no number. A text without a number, or
// with one that is not a finite 32-bit float ("1e999"), has the value 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

// The value of a text, as a 32-bit float; always finite.
float ReadOptionsNumber(std::string_view text);

// The fields' readings, each from the text's value:
// - an x offset: clamped to -100..100, then rounded to the nearest integer (half to even);
// - the rotate angle: clamped to -2..2;
// - a "barrel" distance: clamped to 0.8..1.2 (both bounds 32-bit floats);
// - the lens value: not clamped.
int32_t ReadOffsetField(std::string_view text);
float ReadAngleField(std::string_view text);
float ReadDistanceField(std::string_view text);
float ReadLensField(std::string_view text);

// A float field as the dialog shows it: "0.000" (at least one digit before the point,
// exactly three after, rounded).
std::string FormatOptionsFloat(float value);

}  // namespace qvx
