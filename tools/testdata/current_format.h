#pragma once

#include "tools/testdata/engine_channels.h"
#include "tools/testdata/engine_model.h"
#include "tools/testdata/run_layout.h"

#include <string>

// The data header and the data lines of formats 50 and later, in the controller's byte order,
// with the value a reader gets from each channel of each line.
namespace qktestdata {

std::string currentHeader(const EnginePlan &plan, const RunLayout &layout, const std::string &name,
                          std::uint32_t lineCount);

// Writes a data line (of layout.lineSize zero bytes on entry) and puts into `values` (NaN on
// entry) what a reader gets from it for every channel of types 0 to 5, the table channels, the
// system and the transmission channels that the line holds. Calculated channels are left.
void writeCurrentLine(const EnginePlan &plan, const RunLayout &layout, const EngineSample &sample,
                      bool packedStamps, std::string &line, LineValues &values);

} // namespace qktestdata
