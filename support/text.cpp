/*
 * Byte-wise text helpers without shared state. SkipLeadingBlanks and TrimTrailingBlanks both take
 * their idea of a blank from IsBlank, so a change there shifts both, while SplitAtBar drops spaces
 * alone.
 */
#include "support/text.h"

#include <algorithm>

bool IsBlank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

std::size_t FindChar(std::string_view text, char c)
{
    return text.find(c);
}

std::size_t CountTrailingDigits(std::string_view text)
{
    std::size_t count = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it >= '0' && *it <= '9'; ++it)
        ++count;
    return count;
}

BarSplit SplitAtBar(std::string_view source)
{
    // Only the first bar splits: "ab|  c|d" gives "ab" and "c|d".
    const std::size_t bar = source.find('|');
    if (bar == std::string_view::npos)
        return {std::string(source), {}};
    // Only spaces are dropped before the comment; a tab there is part of what the user wrote.
    std::string_view comment = source.substr(bar + 1);
    const std::size_t start = comment.find_first_not_of(' ');
    comment = start == std::string_view::npos ? std::string_view() : comment.substr(start);
    return {std::string(source.substr(0, bar)), std::string(comment)};
}

std::string_view SkipLeadingBlanks(std::string_view text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    return text.substr(static_cast<std::size_t>(first - text.begin()));
}

std::string TrimTrailingBlanks(std::string_view source)
{
    std::size_t end = source.size();
    // Testing end first stops an empty or all-blank text at 0, before the index could wrap.
    while (end > 0 && IsBlank(source[end - 1]))
        --end;
    return std::string(source.substr(0, end));
}

std::string PadText(std::string_view source, char fill, std::uint16_t width, bool padRight)
{
    if (padRight) {
        // The cut and the resize cover both cases: with width 5 and fill '.', "abc" becomes
        // "abc..", and with width 2 it becomes "ab".
        std::string out(source.substr(0, width));
        out.resize(width, fill);
        return out;
    }
    // This return also keeps the subtraction below from wrapping. With width 5 and fill '0', "42"
    // becomes "00042".
    if (source.size() >= width)
        return std::string(source);
    std::string out(width - source.size(), fill);
    out.append(source);
    return out;
}

std::string RemoveChars(std::string_view source, std::string_view set)
{
    std::string out;
    out.reserve(source.size());
    for (char c : source) {
        if (set.find(c) == std::string_view::npos)
            out.push_back(c);
    }
    return out;
}

std::size_t CountChar(std::string_view text, char c)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}
