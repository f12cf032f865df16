#include "datamodel/registry_param_ids.h"

#include "datamodel/mx610.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace regparam {

std::string Read(const MX610 &library, std::uint32_t parameter, const std::string &fallback,
                 std::uint32_t size)
{
    if (size == 0)
        return {};
    // The library leaves the buffer as it is for a missing value, so the fallback goes in first.
    std::vector<char> buffer(size, '\0');
    std::memcpy(buffer.data(), fallback.data(), std::min<std::size_t>(fallback.size(), size - 1));
    if (library.GetRegistryParam(parameter, buffer.data(), size, nullptr) == 0)
        return {};
    buffer.back() = '\0';
    return std::string(buffer.data());
}

} // namespace regparam
