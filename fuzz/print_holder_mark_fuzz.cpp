// The names in a print folder (viewer/core/print_folders.h): any name is a holder mark or none.
// A mark names a process id above 0, and the mark made for that holder reads back as the same
// holder.
// Input: the name's bytes.

#include "viewer/core/print_folders.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char *>(data), size);
    const auto holder = printjob::ParseHolderMark(name);
    if (!holder)
        return 0;
    if (holder->pid <= 0)
        std::abort();
    const auto again = printjob::ParseHolderMark(printjob::HolderMarkName(*holder));
    if (!again || !(*again == *holder))
        std::abort();
    return 0;
}
