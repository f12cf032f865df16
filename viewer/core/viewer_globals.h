#pragma once

#include <cstdint>

class MX610;

// The viewer's process-wide values.

// The one binding of the interface library: made by the program's entry, deleted at exit. Every
// part of the viewer calls the library through it.
extern MX610 *Mx610;

// The channel order page (0 to 9) that the table and the plot show.
extern int CurrentScreen;

// Set by the math-error hook, cleared by every view; printing refuses while it is set.
extern std::uint8_t MathErrorFlag;
