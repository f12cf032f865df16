#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Small text helpers shared by the suite's programs. Texts are bytes (Windows-1252) and are never
// converted; every helper works on the whole view it is given and returns a new string, so no
// caller has to size a destination.

// True for the bytes 1 to 32 (the space and the control characters). The bytes 128 to 255 are
// letters in the suite's character set and never blank; the byte 0 is not blank either.
bool IsBlank(char c);

// Position of the first c in text, or std::string_view::npos when absent (always for an empty
// text).
std::size_t FindChar(std::string_view text, char c);

// Number of decimal digits at the end of text ("run0042" gives 4, "run" gives 0).
std::size_t CountTrailingDigits(std::string_view text);

// A text cut at its first bar: the part before the bar, and the part behind it without its
// leading spaces. Without a bar, text is the whole source and comment is empty.
struct BarSplit
{
    std::string text;
    std::string comment;
};
BarSplit SplitAtBar(std::string_view source);

// The rest of text from its first character that is not blank; empty when all are blank. The
// result points into the caller's text.
std::string_view SkipLeadingBlanks(std::string_view text);

// The source without its trailing blanks.
std::string TrimTrailingBlanks(std::string_view source);

// Pads source with fill to width. On the right a longer text is cut to width; on the left the
// text is moved right to end at width, and a text of width or longer stays unchanged.
std::string PadText(std::string_view source, char fill, std::uint16_t width, bool padRight);

// The source without any of the bytes in set.
std::string RemoveChars(std::string_view source, std::string_view set);

// Number of occurrences of c in text.
std::size_t CountChar(std::string_view text, char c);
