#include "tools/testdata/header_fields.h"

#include "tools/testdata/controller_bytes.h"

namespace qktestdata {

void putHeaderCommonFields(std::string &header, const RunLayout &layout, const std::string &name,
                           std::uint32_t lineCount)
{
    putBE16(header, 755, static_cast<std::uint16_t>(lineCount));
    putBE16(header, 757, layout.version);
    putText(header, 759, 8, name);
    putLE16(header, 770, layout.lineSizeField);
}

} // namespace qktestdata
