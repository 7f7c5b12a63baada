#pragma once
// Rounding a computed double at a decimal place, decided on the decimal value the double stands
// for: its first 15 significant digits. A product such as 16.5 × 0.0003 is the decimal 0.00495
// whatever binary neighbour the multiplication gave, and a typed 1.005 is 1.005, not the binary
// 1.00499999…; the value is rounded once, at the place asked for, never first at another.

namespace qx {

enum class RoundMode {
    HalfAway,  // 0.005 -> 0.01, -0.005 -> -0.01
    HalfEven,  // 0.005 -> 0.00, 0.015 -> 0.02
    Up,        // away from zero: 0.001 -> 0.01
    Down,      // toward zero: 0.009 -> 0.00
};

// `v` rounded at `digits` decimals (negative digits round to tens, hundreds, ...): 1.005 at 2 is
// 1.01, 0.00495 at 2 is 0, 1.1 stays 1.1. NaN and infinities come back as they are.
double roundDecimal(double v, int digits, RoundMode mode = RoundMode::HalfAway);

}  // namespace qx
