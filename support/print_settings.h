#pragma once

#include <climits>
#include <cstdint>
#include <string_view>

// The print values under OstrelSettingsKey (support/registry_values.h): their names, the default
// each program stores when it finds one missing, the most bytes each program reads, and how each
// program takes the stored texts.
//
// The viewer and the printer read the same values but not by the same rules: they store different
// defaults for a missing end page, take different "Print pages" texts as a range, take at most a
// different number of bytes and read numbers differently. Whichever program reads a missing
// value first stores its own default, which the other then reads by its own rule. Each side
// below keeps the rule its program has; changing one of them changes what the two programs do
// with the same settings, so it is never a tidy-up of one side alone.
namespace printsettings {

// Value names. The viewer reads the page values and the print groups; the printer reads the
// page values, its sections and its logo. The names are compared ignoring case by the store.
inline constexpr std::string_view PrintPagesValue = "Print pages";
inline constexpr std::string_view PrintStartPageValue = "Print start page";
inline constexpr std::string_view PrintEndPageValue = "Print end page";
inline constexpr std::string_view PrintGroupsValue = "Print Groups";
inline constexpr std::string_view PrintHeaderHeadingValue = "Print header heading";
inline constexpr std::string_view PrintHeaderCommentsValue = "Print header comments";
inline constexpr std::string_view PrintHeaderConstantsValue = "Print header constants";
inline constexpr std::string_view PrintAveragesValue = "Print averages";
inline constexpr std::string_view PrintMinimumsValue = "Print minimums";
inline constexpr std::string_view PrintMaximumsValue = "Print maximums";
inline constexpr std::string_view PrintCustomerLogoValue = "PrintCustomerLogo";
inline constexpr std::string_view CustomerLogoFileValue = "CustomerLogoFile";
inline constexpr std::string_view CustomerLogoScaleFactorValue = "CustomerLogoScaleFactor";
// The printer the user chose in the viewer's Print Setup, by its name; the printer program
// prints there while that printer exists, else on the default printer. Empty: the default.
inline constexpr std::string_view PrinterNameValue = "Print printer name";
inline constexpr std::uint32_t PrinterNameSize = 260;

// The leading blanks a number's text may start with.
enum class LeadingBlanks {
    SuiteBlanks, // bytes 1 to 32, as IsBlank (support/text.h) has them
    CWhiteSpace, // space, tab, line feed, vertical tab, form feed, carriage return
};

// What a number outside the rule's range gives.
enum class OutOfRange {
    Nearest, // the nearer end of the range
    Zero, // 0: no number rather than a wrong one
};

// How a number is read from the start of a text, the way the C library's prefix conversions do
// it: the rule's leading blanks skipped, at most one sign, then the decimal digits up to the
// first other byte; no digits give 0. lowest must not be above 0, nor highest below it.
struct NumberRule
{
    LeadingBlanks blanks;
    long lowest;
    long highest;
    OutOfRange outOfRange;
};

long LeadingNumber(std::string_view text, const NumberRule &rule);

// A text as a number conversion sees it: after the leading blanks, with at most one sign taken
// off. rest points into the caller's text.
struct SignedText
{
    bool negative = false;
    std::string_view rest;
};

SignedText SkipToNumber(std::string_view text, LeadingBlanks blanks);

// The texts of "Print pages" that the programs store and compare with.
inline constexpr std::string_view AllPagesText = "all";
inline constexpr std::string_view RangePagesText = "range";

namespace viewer {

// The viewer reads the start and end page only when "Print pages" asks it for a range, and then
// stores "9999" for a missing end page: up to the last page.
inline constexpr std::string_view PrintPagesDefault = AllPagesText;
inline constexpr std::string_view StartPageDefault = "0";
inline constexpr std::string_view EndPageDefault = "9999";
inline constexpr std::string_view PrintGroupsDefault = "1,0,0,0,0,0,0,0,0,0";

// The most bytes the viewer takes, terminator included: a longer stored text reads as the
// default.
inline constexpr std::uint32_t PageValueSize = 40; // "Print pages", start and end page
inline constexpr std::uint32_t PrintGroupsSize = 100;

// The viewer narrows the pages for every text but exactly "all": "ALL", "" and any other word
// mean a range to it, where the printer (printer::PrintsRange) wants "range" in any case.
bool PrintsRange(std::string_view printPages);

// The viewer's numbers (pages and print group fields): any of the suite's blanks may lead, and a
// number beyond long is held at its end.
inline constexpr NumberRule Numbers {LeadingBlanks::SuiteBlanks, LONG_MIN, LONG_MAX,
                                     OutOfRange::Nearest};

long LeadingNumber(std::string_view text);

} // namespace viewer

namespace printer {

// The printer reads every value at each run and stores "0" for a missing end page; it uses the
// page values only when "Print pages" asks it for a range.
inline constexpr std::string_view PrintPagesDefault = AllPagesText;
inline constexpr std::string_view StartPageDefault = "0";
inline constexpr std::string_view EndPageDefault = "0";
inline constexpr std::string_view SectionDefault = "1"; // each "Print header ..." and statistic
inline constexpr std::string_view PrintLogoDefault = "FALSE";
inline constexpr std::string_view LogoFileDefault = "";
inline constexpr std::string_view LogoScaleDefault = "1.0";

// The most bytes the printer takes, terminator included: nine characters for every value but the
// logo's path. A longer stored text is a failed read, which counts as an empty text.
inline constexpr std::uint32_t ValueSize = 10;
inline constexpr std::uint32_t LogoFileSize = 260;

// The printer prints a range only for "range" in any case; everything else, "" included, is all
// pages. The viewer (viewer::PrintsRange) narrows for everything but exactly "all".
bool PrintsRange(std::string_view printPages);

// A section is printed only for exactly "1".
bool SectionOn(std::string_view text);

// The logo is printed only for "TRUE" in any case.
bool PrintsLogo(std::string_view text);

// The printer's numbers (pages and the statistics range): only the C library's white space may
// lead, and a number that does not fit 32 bits gives 0, not a wrapped or held page.
inline constexpr NumberRule Numbers {LeadingBlanks::CWhiteSpace, INT32_MIN, INT32_MAX,
                                     OutOfRange::Zero};

std::int32_t LeadingNumber(std::string_view text);

// The logo's scale factor: a plain decimal number (white space and a "+" may lead; the C
// library's hexadecimal and infinity spellings are not factors anyone would type). A factor that
// is not finite, or not above 0, or above 100 gives 0: no logo.
float LogoScale(std::string_view text);

} // namespace printer

} // namespace printsettings
