#pragma once

#include "tools/testdata/run_layout.h"

#include <string>

namespace qktestdata {

// The fields every data header has where every format has them: the line count (755) and the
// version word (757) big-endian, the configuration name (759, 8 characters, not terminated
// when full) and the line size in PC order (770).
void putHeaderCommonFields(std::string &header, const RunLayout &layout, const std::string &name,
                           std::uint32_t lineCount);

} // namespace qktestdata
