#pragma once

#include <cmath>

namespace lumivo {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2): the program's one rounding rule.
inline long long RoundHalfEven(double value)
{
    double lower = std::floor(value);
    double diff = value - lower;
    long long result = static_cast<long long>(lower);
    if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0)))
        ++result;
    return result;
}

inline int RoundInt(double value) { return static_cast<int>(RoundHalfEven(value)); }

} // namespace lumivo
