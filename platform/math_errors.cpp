#include "platform/math_errors.h"

#include <atomic>
#include <cmath>

// The errors are told from the arguments and the result, not from the floating-point status
// flags: the flags are shared with whatever else the thread computes, and the compiler is free
// to move arithmetic across a test of them.
namespace platform {
namespace {

std::atomic<MathErrorHook> currentHook {&keepNaturalResult};

double report(MathErrorKind kind, const char *function, double argument, double exponent,
              double natural)
{
    const MathError error {kind, function, argument, exponent, natural};
    return currentHook.load(std::memory_order_acquire)(error);
}

// sin, cos and tan are defined for every finite argument.
double checkedCircular(double (*f)(double), const char *name, double x)
{
    const double natural = f(x);
    if (std::isinf(x))
        return report(MathErrorKind::Domain, name, x, 0.0, natural);
    return natural;
}

// asin and acos are defined from -1 to 1.
double checkedArc(double (*f)(double), const char *name, double x)
{
    const double natural = f(x);
    if (std::fabs(x) > 1.0)
        return report(MathErrorKind::Domain, name, x, 0.0, natural);
    return natural;
}

bool isInteger(double y)
{
    return std::isfinite(y) && std::nearbyint(y) == y;
}

} // namespace

double keepNaturalResult(const MathError &error)
{
    return error.naturalResult;
}

MathErrorHook setMathErrorHook(MathErrorHook hook)
{
    return currentHook.exchange(hook != nullptr ? hook : &keepNaturalResult,
                                std::memory_order_acq_rel);
}

MathErrorHook mathErrorHook()
{
    return currentHook.load(std::memory_order_acquire);
}

double checkedSin(double x)
{
    return checkedCircular([](double v) { return std::sin(v); }, "sin", x);
}

double checkedCos(double x)
{
    return checkedCircular([](double v) { return std::cos(v); }, "cos", x);
}

double checkedTan(double x)
{
    return checkedCircular([](double v) { return std::tan(v); }, "tan", x);
}

double checkedAsin(double x)
{
    return checkedArc([](double v) { return std::asin(v); }, "asin", x);
}

double checkedAcos(double x)
{
    return checkedArc([](double v) { return std::acos(v); }, "acos", x);
}

double checkedAtan(double x)
{
    // Defined everywhere, infinities included.
    return std::atan(x);
}

double checkedPow(double base, double exponent)
{
    const double natural = std::pow(base, exponent);
    if (std::isnan(base) || std::isnan(exponent))
        return natural;
    // A negative base has a real power only for whole exponents.
    if (std::isfinite(base) && base < 0.0 && std::isfinite(exponent) && !isInteger(exponent))
        return report(MathErrorKind::Domain, "pow", base, exponent, natural);
    // Zero to a negative power is an exact infinity.
    if (base == 0.0 && exponent < 0.0 && std::isfinite(exponent))
        return report(MathErrorKind::Pole, "pow", base, exponent, natural);
    if (std::isinf(natural) && std::isfinite(base) && std::isfinite(exponent))
        return report(MathErrorKind::Overflow, "pow", base, exponent, natural);
    return natural;
}

} // namespace platform
