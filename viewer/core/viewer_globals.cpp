#include "viewer/core/viewer_globals.h"

MX610 *Mx610 = nullptr;
int CurrentScreen = 0;
std::uint8_t MathErrorFlag = 0;
