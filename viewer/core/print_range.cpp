#include "viewer/core/print_range.h"

#include "support/text.h"

#include <algorithm>
#include <climits>

namespace printrange {

namespace {

bool startsWithNumber(std::string_view text)
{
    text = SkipLeadingBlanks(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

} // namespace

long LeadingNumber(std::string_view text)
{
    text = SkipLeadingBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        if (value > (LONG_MAX - digit) / 10)
            return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void ApplyPrintGroups(std::string_view printGroups, std::array<std::uint16_t, 10> &flags)
{
    std::size_t start = 0;
    for (std::size_t group = 0; group < flags.size() && start <= printGroups.size(); ++group) {
        const std::size_t comma = std::min(printGroups.find(',', start), printGroups.size());
        const std::string_view field = printGroups.substr(start, comma - start);
        if (startsWithNumber(field) && LeadingNumber(field) == 0)
            flags[group] = 0;
        start = comma + 1;
    }
}

PageRange ComputePageRange(std::string_view printPages, long startPage, long endPage,
                           int printedPages)
{
    PageRange range {1, std::max(printedPages, 1)};
    if (printPages == PrintPagesDefault)
        return range;
    const int pages = range.last;
    if (startPage > range.first)
        range.first = static_cast<int>(std::min<long>(startPage, pages));
    if (endPage < range.last)
        range.last = static_cast<int>(std::max<long>(endPage, range.first));
    return range;
}

} // namespace printrange
