#pragma once

#include "support/print_settings.h"

#include <array>
#include <cstdint>
#include <string_view>

// What a loaded test prints, from the viewer's print values: the print group of each display
// group and the range of printed pages.
namespace printrange {

// The viewer's value names, defaults, read sizes and number rule live with the printer's in
// support/print_settings.h (printsettings::viewer).

// "Print Groups" is split at commas; field i (0 to 9) decides group i: a number that is not 0
// leaves the group's flag as it is (set when the group has channels), 0 clears it. A missing or
// empty field, or one that does not start with a decimal number, leaves the group as it is;
// fields after the tenth are ignored.
void ApplyPrintGroups(std::string_view printGroups, std::array<std::uint16_t, 10> &flags);

struct PageRange
{
    int first = 1;
    int last = 1;
};

// The printed pages 1 to printedPages (at least 1), narrowed when printPages asks the viewer for
// a range (printsettings::viewer::PrintsRange: anything but exactly "all"): a start page above 1
// raises the first page, an end page below the last lowers the last. Both stay within 1 to
// printedPages and the last is never below the first.
PageRange ComputePageRange(std::string_view printPages, long startPage, long endPage,
                           int printedPages);

} // namespace printrange
