/*
 * Works out from the stored print texts which display groups lose their print flag and which pages
 * are printed.
 */
#include "viewer/core/print_range.h"

#include <algorithm>

namespace printrange {

namespace {

bool startsWithNumber(std::string_view text)
{
    const std::string_view rest
            = printsettings::SkipToNumber(text, printsettings::viewer::Numbers.blanks).rest;
    return !rest.empty() && rest.front() >= '0' && rest.front() <= '9';
}

} // namespace

void ApplyPrintGroups(std::string_view printGroups, std::array<std::uint16_t, 10> &flags)
{
    std::size_t start = 0;
    for (std::size_t group = 0; group < flags.size() && start <= printGroups.size(); ++group) {
        const std::size_t comma = std::min(printGroups.find(',', start), printGroups.size());
        const std::string_view field = printGroups.substr(start, comma - start);
        // LeadingNumber also gives 0 for text without digits, so the first test keeps such a field
        // from clearing the flag.
        if (startsWithNumber(field) && printsettings::viewer::LeadingNumber(field) == 0)
            flags[group] = 0;
        // After the last field this exceeds the text size and ends the loop.
        start = comma + 1;
    }
}

PageRange ComputePageRange(std::string_view printPages, long startPage, long endPage,
                           int printedPages)
{
    PageRange range {1, std::max(printedPages, 1)};
    if (!printsettings::viewer::PrintsRange(printPages))
        return range;
    const int pages = range.last;
    // The first page is settled before the last, which is then held at or above it: of 5 pages,
    // start 4 and end 2 give 4 to 4.
    if (startPage > range.first)
        range.first = static_cast<int>(std::min<long>(startPage, pages));
    if (endPage < range.last)
        range.last = static_cast<int>(std::max<long>(endPage, range.first));
    return range;
}

} // namespace printrange
