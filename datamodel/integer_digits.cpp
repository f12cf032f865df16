#include "datamodel/integer_digits.h"

#include <cmath>

namespace {

// No finite float needs this many steps; the bound only guards the loop.
constexpr int MaxSteps = 100;

} // namespace

int IntegerDigits(float value)
{
    if (!std::isfinite(value))
        return 0;
    // A float, so that every step rounds to single precision as the viewer's numbers always did.
    float magnitude = std::fabs(value);
    int steps = 0;
    while (magnitude >= 1.0f) {
        magnitude = magnitude * 0.1f;
        if (++steps > MaxSteps)
            return 0;
    }
    return steps;
}
