// Sine, cosine and arctangent of 32-bit floats as the float nearest to the true value.
//
// Wherever the program holds a trigonometric result as a 32-bit float, the value held is
// the float nearest to the exact result (what an extended-precision unit gives when it
// stores the result), whatever the argument. The C library's float functions do not
// promise that: they return a neighbour of the nearest float for some arguments.
//
// How: each function evaluates in double precision, with an error far below 2^-43 of the
// result, and rounds once to float. Only when the double result lies so close to a float
// rounding boundary (the midpoint between two neighbouring floats) that its last bits
// could decide the rounding does an exact multi-precision evaluation decide; that happens
// for about one argument in a million.
//
// In:  float arguments (and, for NearestPolarAnglePlus, integer coordinates).
// Out: the nearest float; an exact half cannot occur (the results are transcendental),
//      NaN in gives NaN out, and the signs of zeros follow the C library.
#pragma once

namespace qvx {

float NearestSin(float x);
float NearestCos(float x);
// Both at once: *sine := NearestSin(x), *cosine := NearestCos(x).
void NearestSinCos(float x, float* sine, float* cosine);
float NearestAtan(float x);
// The angle of the point (x, y) over the full circle, -pi..pi, as atan2(y, x).
float NearestAtan2(float y, float x);

// q[i] := NearestAtan(t[i]) for i = 0..n-1, several arguments per instruction.
void NearestAtanOfEach(const float* t, float* q, int n);
// p[i] := NearestAtan2(y[i], x[i]) for i = 0..n-1, several arguments per instruction.
void NearestAtan2OfEach(const float* y, const float* x, float* p, int n);

// The float nearest to atan2(y, x) + add, the angle of the point (x, y) turned by `add`
// radians, rounded once. x and y are whole numbers below 2^31 in magnitude, not both 0.
float NearestPolarAnglePlus(double y, double x, float add);

}  // namespace qvx
