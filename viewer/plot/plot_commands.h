#pragma once

#include "viewer/core/plot_command_ids.h"
