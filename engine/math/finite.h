// The one check of the numbers a command takes: a value that is not a finite number (NaN,
// infinite) is no value, and the setting it was given for stays as it was.
#pragma once

#include <cmath>
#include <concepts>

// True when every value is a finite number.
template <std::floating_point... F> bool AllFinite(F... values) {
    return (std::isfinite(values) && ...);
}
