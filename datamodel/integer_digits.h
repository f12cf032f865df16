#pragma once

// Number of digits before the decimal point of the value's magnitude: the magnitude is
// multiplied by 0.1 in single precision until it is below 1, and the answer is the number of
// multiplications. Magnitudes below 1 (zero included), NaN and infinities give 0. Added to a
// channel's number of decimals it gives the significant digits of a "%g" conversion.
int IntegerDigits(float value);
