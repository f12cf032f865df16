#pragma once

#include "tools/testdata/engine_channels.h"
#include "tools/testdata/test_data.h"

#include <string>
#include <vector>

// The configuration record as the controller writes it (big-endian words): magic, checksum and
// length, the configuration name and the controller table at the offsets held at 8 and 10, the
// channel table from 96 (139 entries from format 50, 235 in the older layout) and a descriptor
// for every configured channel behind it.
namespace qktestdata {

std::string buildConfigRecord(const EnginePlan &plan, const std::string &name, bool older);

// The configured channels as a reader of that record reports them (ranges converted from the
// descriptor's controller floats to single precision).
std::vector<Channel> describedChannels(const EnginePlan &plan);

} // namespace qktestdata
