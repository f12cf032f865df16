/*
 * Takes effect for the whole process once installed; MathErrorFlag is only set here, so a later
 * successful call does not clear it.
 */
#include "viewer/core/math_error_hook.h"

#include "viewer/core/viewer_globals.h"

double MathErrorHook(const platform::MathError &error)
{
    switch (error.kind) {
    case platform::MathErrorKind::Domain:
    case platform::MathErrorKind::Pole:
    case platform::MathErrorKind::Overflow:
        MathErrorFlag = 1;
        return 1.0;
    }
    return error.naturalResult;
}

platform::MathErrorHook InstallMathErrorHook()
{
    return platform::setMathErrorHook(&MathErrorHook);
}
