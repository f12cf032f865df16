#pragma once

#include <cstdint>
#include <string>

// Numbers as the PDF writer puts them in content streams and dictionaries. Positions are kept
// in millionths of a device pixel: the layout's positions are multiples of 1/64 pixel, which
// millionths hold exactly, so what is written reads back as the very position Qt laid out, and
// differences between positions are exact.

// The value in millionths, rounded to the nearest; values beyond +-2^52 millionths are clamped
// (no page is that large) and a value that is not a number is 0.
std::int64_t pdfMillionths(double value);

// Appends millionths as a decimal number with no more digits than it needs ("-12.5", "600",
// ".015625" is written "0.015625").
void appendMillionths(std::string &out, std::int64_t millionths);

// Appends the value rounded to `decimals` places (at most 9), trailing zeros left out.
void appendDecimal(std::string &out, double value, int decimals);

// The value with nine significant digits and the rest cut, as Qt's PDF engine writes the
// numbers of a font descriptor: readers then get the same ascent and descent as before, and
// with them the same text boxes.
std::string pdfNineDigits(double value);
