#pragma once

#include "viewer/core/placement.h"

#include <vector>

// The screens' work areas (without task bars and docks), for placing windows on them.
std::vector<ScreenArea> WorkAreas();
