// Number functions with angles in degrees.
#pragma once

#include <climits>
#include <cmath>

// Radians in a degree: an angle in degrees times kDegToRad is the angle in radians.
inline constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// Degrees in a radian: an angle in radians times kRadToDeg is the angle in degrees.
inline constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// The sine of an angle in degrees.
inline double Sin(double degrees) {
    return std::sin(degrees * kDegToRad);
}
// The cosine of an angle in degrees.
inline double Cos(double degrees) {
    return std::cos(degrees * kDegToRad);
}
// The tangent of an angle in degrees.
inline double Tan(double degrees) {
    return std::tan(degrees * kDegToRad);
}
// The inverse functions return degrees. ASin: the angle, -90 to 90, whose sine is x (NaN outside
// [-1, 1]).
inline double ASin(double x) {
    return std::asin(x) * kRadToDeg;
}
// The angle in degrees, 0 to 180, whose cosine is x (NaN outside [-1, 1]).
inline double ACos(double x) {
    return std::acos(x) * kRadToDeg;
}
// The angle in degrees, -90 to 90, whose tangent is x.
inline double ATan(double x) {
    return std::atan(x) * kRadToDeg;
}
// The angle in degrees, -180 to 180, of the point (x, y) from the positive x axis: ATan2(1, 0)
// is 90, ATan2(0, -1) is 180.
inline double ATan2(double y, double x) {
    return std::atan2(y, x) * kRadToDeg;
}

// Conversion to Int by truncation toward zero, as the runtime converts; `fallback` for a value
// that is not a number or lies outside the Int range (where the plain conversion is undefined).
inline int TruncToInt(double x, int fallback = 0) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return fallback;
    return int(x);
}

// Truncation toward zero held within the Int range: a value past either end gives that end, a
// value that is not a number gives 0 (a move or a position read from a file must not overflow).
inline int TruncToIntClamped(double x) {
    if (std::isnan(x)) return 0;
    if (x >= double(INT_MAX)) return INT_MAX;
    if (x <= double(INT_MIN)) return INT_MIN;
    return int(x);
}

// Square root (not the square).
inline double Sqr(double x) {
    return std::sqrt(x);
}

// The absolute value of an int. Abs(INT_MIN) is INT_MIN, as in two's-complement arithmetic.
inline int Abs(int x) {
    return x < 0 ? int(0u - unsigned(x)) : x;
}
// The absolute value of a long; Abs(LONG_MIN) is LONG_MIN.
inline long Abs(long x) {
    return x < 0 ? long(0ul - (unsigned long)x) : x;
}
// The absolute value of a long long; Abs(LLONG_MIN) is LLONG_MIN.
inline long long Abs(long long x) {
    return x < 0 ? (long long)(0ull - (unsigned long long)x) : x;
}
// The absolute value of a float.
inline float Abs(float x) {
    return std::fabs(x);
}
// The absolute value of a double.
inline double Abs(double x) {
    return std::fabs(x);
}
