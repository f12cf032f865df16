#include "viewer/core/version_check.h"

#include <charconv>

namespace {

// A part is a plain decimal number: digits only, and small enough to hold.
bool parsePart(const std::string &text, std::uint32_t &number)
{
    if (text.empty())
        return false;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end;
}

} // namespace

LibraryVersion SplitLibraryVersion(std::string_view text)
{
    LibraryVersion version;
    const std::size_t first = text.find('.');
    version.major = std::string(text.substr(0, first));
    if (first == std::string_view::npos)
        return version;
    const std::size_t second = text.find('.', first + 1);
    version.minor = std::string(text.substr(first + 1, second - first - 1));
    if (second == std::string_view::npos)
        return version;
    version.patch = std::string(text.substr(second + 1));
    version.wellFormed = parsePart(version.major, version.majorNumber)
            && parsePart(version.minor, version.minorNumber)
            && parsePart(version.patch, version.patchNumber);
    return version;
}

bool IsLibraryVersionAccepted(const LibraryVersion &version)
{
    if (!version.wellFormed)
        return false;
    if (version.majorNumber != 4)
        return version.majorNumber > 4;
    if (version.minorNumber != 4)
        return version.minorNumber > 4;
    return version.patchNumber >= 3;
}

std::string WrongVersionMessage(const LibraryVersion &version)
{
    return "DLL is version " + version.major + "." + version.minor + "." + version.patch
            + ", need version " + MinimumLibraryMajor + "." + MinimumLibraryMinor + "."
            + MinimumLibraryPatch;
}
