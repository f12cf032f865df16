#pragma once

#include <cstdint>

class MX610;

// The viewer's process-wide values.

// The one binding of the interface library: made by the program's entry, deleted at exit. Every
// part of the viewer calls the library through it.
extern MX610 *Mx610;

// The channel order page (0 to 9) that the table and the plot show.
extern int CurrentScreen;

// Set by the math-error hook, cleared by every view; printing refuses while it is set. The hook
// sets it for any failed mathematics function of the formula code in this process since the
// last view: the shown test's calculated channels as the table or the print command's checks
// compute them, but equally the calculated channels of another file (a test averaged or laid over
// the plot). A test whose calculated channels have not been computed since it was viewed has not
// set it yet, however invalid they are.
extern std::uint8_t MathErrorFlag;
