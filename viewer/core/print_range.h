#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// What a loaded test prints, from the viewer's print values: the print group of each display
// group and the range of printed pages.
namespace printrange {

inline constexpr std::string_view PrintGroupsDefault = "1,0,0,0,0,0,0,0,0,0";
inline constexpr std::string_view PrintPagesDefault = "all";
inline constexpr std::string_view StartPageDefault = "0";
inline constexpr std::string_view EndPageDefault = "9999";

// "Print Groups" is split at commas; field i (0 to 9) decides group i: a number that is not 0
// leaves the group's flag as it is (set when the group has channels), 0 clears it. A missing or
// empty field, or one that does not start with a decimal number, leaves the group as it is;
// fields after the tenth are ignored.
void ApplyPrintGroups(std::string_view printGroups, std::array<std::uint16_t, 10> &flags);

// The decimal number at the start of a text (leading blanks and a sign allowed, as the C
// library reads it), limited to the range of long; 0 when the text does not start with one.
long LeadingNumber(std::string_view text);

struct PageRange
{
    int first = 1;
    int last = 1;
};

// The printed pages 1 to printedPages (at least 1), narrowed when printPages is not exactly
// "all": a start page above 1 raises the first page, an end page below the last lowers the last.
// Both stay within 1 to printedPages and the last is never below the first.
PageRange ComputePageRange(std::string_view printPages, long startPage, long endPage,
                           int printedPages);

} // namespace printrange
