#include "tools/testdata/header_fields.h"

#include "tools/testdata/controller_bytes.h"
#include "tools/testdata/run_clock.h"

namespace qktestdata {

void putHeaderCommonFields(std::string &header, const RunLayout &layout, const std::string &name,
                           std::uint32_t lineCount)
{
    // The date the test was recorded on: the year of the century, the month and the day.
    const ClockTime start = runClock(0.0);
    putByte(header, 4, static_cast<std::uint8_t>(start.year % 100));
    putByte(header, 5, static_cast<std::uint8_t>(start.month));
    putByte(header, 6, static_cast<std::uint8_t>(start.day));
    putBE16(header, 755, static_cast<std::uint16_t>(lineCount));
    putBE16(header, 757, layout.version);
    putText(header, 759, 8, name);
    putLE16(header, 770, layout.lineSizeField);
}

} // namespace qktestdata
