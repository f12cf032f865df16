#pragma once

#include "tools/testdata/engine_channels.h"
#include "tools/testdata/engine_model.h"
#include "tools/testdata/run_layout.h"

#include <string>

// The data header and the data lines of the formats before 50: every value in the controller's
// big-endian forms where it lies, with controller floats for scales, set points and memories.
namespace qktestdata {

std::string olderHeader(const EnginePlan &plan, const RunLayout &layout, const std::string &name,
                        std::uint32_t lineCount);

// As writeCurrentLine, for the older line layout.
void writeOlderLine(const EnginePlan &plan, const EngineSample &sample, std::string &line,
                    LineValues &values);

} // namespace qktestdata
