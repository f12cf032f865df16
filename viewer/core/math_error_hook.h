#pragma once

#include "platform/math_errors.h"

// The viewer's answer to a failed mathematics function of the formula code: every domain, pole
// and overflow error gives 1.0, so a calculated channel stays a number, and MathErrorFlag is set,
// so the loaded test is known not to be printable. Underflow is no error: the function keeps its
// natural (tiny or zero) result and nothing is set.
double MathErrorHook(const platform::MathError &error);

// Makes MathErrorHook the process's hook; gives the one it replaces.
platform::MathErrorHook InstallMathErrorHook();
