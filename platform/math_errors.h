#pragma once

// Checked mathematics for the formula code: the functions that can fail on their arguments
// report domain, pole and overflow errors to one hook per process, and the value the hook gives
// is the function's result. Without a hook of its own a process keeps the natural result (a
// non-number for a domain error, an infinity for a pole or an overflow), so a failed function
// shows as such further on. The viewer installs a hook that answers 1.0 and remembers that the
// loaded test met a math error.
//
// Not-a-number arguments are no error: they give a non-number, as the functions always do.
namespace platform {

enum class MathErrorKind {
    Domain, // an argument outside the function's domain (asin(2), sin(inf), pow(-8, 0.5))
    Pole, // an exact infinity from finite arguments (pow(0, -1))
    Overflow, // a finite result too large for a double (pow(10, 400))
};

struct MathError
{
    MathErrorKind kind = MathErrorKind::Domain;
    const char *function = ""; // "sin", "cos", "tan", "asin", "acos", "atan" or "pow"
    double argument = 0.0; // the argument, or the base of pow
    double exponent = 0.0; // pow's exponent; 0 for the other functions
    double naturalResult = 0.0;
};

// Gives the value the failed function returns.
using MathErrorHook = double (*)(const MathError &error);

// The hook a process starts with: the natural result.
double keepNaturalResult(const MathError &error);

// Installs the hook for every thread of this process and gives the one it replaces; nullptr
// puts keepNaturalResult back.
MathErrorHook setMathErrorHook(MathErrorHook hook);
MathErrorHook mathErrorHook();

double checkedSin(double x);
double checkedCos(double x);
double checkedTan(double x);
double checkedAsin(double x);
double checkedAcos(double x);
double checkedAtan(double x);
double checkedPow(double base, double exponent);

} // namespace platform
