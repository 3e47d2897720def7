#pragma once
// The display form of a double: the shortest digits that read back as the same number.

#include <string>

namespace photocap::metadata {

// NaN, +Inf and -Inf for the special values. Otherwise, with e the decimal exponent of the
// first significant digit: exponent form (1.5e+06, 1e-05) when e < -4 or e >= 6, else plain
// form without trailing zeros (0.0001, 123456). Negative zero keeps its sign: -0.
std::string floatText(double value);

}  // namespace photocap::metadata
