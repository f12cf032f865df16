#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text helpers that the viewer's dialogs and windows share. Texts are Windows-1252 bytes and are
// never converted. Every helper gives a new string, so a result never aliases its argument and
// no caller has to size a buffer. CountTrailingDigits and RemoveChars come from support/text.h.

// A text at least this long is given back untrimmed by TrimText (the viewer has always treated
// such texts as not being names or labels).
constexpr std::size_t TrimTextLimit = 1000;

// The text without its leading and trailing space characters; an all-space text becomes empty.
// Only the space counts here: a tab or another control byte is kept. An empty text, or one of
// TrimTextLimit characters or more, comes back unchanged.
std::string TrimText(std::string_view text);

// Fills the text with blanks to the width. padRight: blanks are appended up to the width and a
// longer text is cut to it. Otherwise the text is moved right to end at the width with blanks in
// front; a text as long as the width or longer stays unchanged.
std::string PadDisplayText(std::string_view text, std::size_t width, bool padRight);

// PadDisplayText with another fill character in place of the blank.
std::string PadDisplayTextWith(std::string_view text, char fill, std::size_t width, bool padRight);

// The text up to its first space after the first character ("ab cd" gives "ab", " ab" gives
// " ab"); the length of the result is the text's new length.
std::string CutAtInnerBlank(std::string_view text);

// Number of characters after the last "." of the text, at most 6; 0 when there is no ".".
int DigitsAfterPoint(std::string_view text);
