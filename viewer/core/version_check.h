#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The interface library's version text, "major.minor.patch", as the viewer checks it at start:
// the viewer needs at least 4.4.3.
struct LibraryVersion
{
    // The text cut at its first two points; a part the text does not have stays empty.
    std::string major;
    std::string minor;
    std::string patch;
    // Three decimal numbers were found; only then are the numbers below meaningful.
    bool wellFormed = false;
    std::uint32_t majorNumber = 0;
    std::uint32_t minorNumber = 0;
    std::uint32_t patchNumber = 0;
};

inline constexpr const char *MinimumLibraryMajor = "4";
inline constexpr const char *MinimumLibraryMinor = "4";
inline constexpr const char *MinimumLibraryPatch = "3";
inline constexpr const char *WrongVersionCaption = "Wrong QKLib32.dll Version";

LibraryVersion SplitLibraryVersion(std::string_view text);
// A well-formed version of 4.4.3 or later.
bool IsLibraryVersionAccepted(const LibraryVersion &version);
// "DLL is version a.b.c, need version 4.4.3" with the parts as they were cut.
std::string WrongVersionMessage(const LibraryVersion &version);
