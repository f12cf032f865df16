/*
 * Each helper finds byte positions or lengths first and then copies the wanted part, keeping no
 * state between calls.
 */
#include "datamodel/text_helpers.h"

#include <algorithm>

std::string TrimText(std::string_view text)
{
    if (text.empty() || text.size() >= TrimTextLimit)
        return std::string(text);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // A non-space exists by now, so this search cannot fail: "  ab " gives first 2, last 3, length
    // 2.
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string PadDisplayText(std::string_view text, std::size_t width, bool padRight)
{
    return PadDisplayTextWith(text, ' ', width, padRight);
}

std::string PadDisplayTextWith(std::string_view text, char fill, std::size_t width, bool padRight)
{
    if (padRight) {
        std::string out(text.substr(0, width));
        out.resize(width, fill);
        return out;
    }
    if (text.size() >= width)
        return std::string(text);
    // The early return above keeps this unsigned subtraction from wrapping.
    std::string out(width - text.size(), fill);
    out.append(text);
    return out;
}

std::string CutAtInnerBlank(std::string_view text)
{
    if (text.empty())
        return {};
    // Without a later space this is npos, and substr then takes the whole text.
    const std::size_t blank = text.find(' ', 1);
    return std::string(text.substr(0, blank));
}

int DigitsAfterPoint(std::string_view text)
{
    const std::size_t point = text.rfind('.');
    if (point == std::string_view::npos)
        return 0;
    // "1.25" gives 4 - 1 - 1 = 2; a closing point gives 0.
    return static_cast<int>(std::min<std::size_t>(text.size() - point - 1, 6));
}
