#pragma once

#include "viewer/core/display_groups.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The print settings that the Print Setup dialog shows and the print values it keeps, and the
// choice of the channel groups that go to the printer program. Plain data and the settings
// store: the dialog and the print command are windows and processes around it.
namespace printsetup {

// The highest page the range texts take: four digits.
inline constexpr int MaxPage = 9999;
inline constexpr std::size_t PageTextSize = 4;

// One showing of the dialog: what it starts from and what the user leaves.
struct PrintSettingsRecord
{
    std::array<std::uint16_t, DisplayGroupCount> groupFlags {};
    std::uint16_t allPages = 1;
    std::uint16_t pageRange = 0;
    std::string fromText; // up to four digits
    std::string toText;
    std::uint16_t headerPage = 1;
    std::uint16_t columnData = 1;
    std::uint16_t promptBeforePrint = 1;
    std::uint16_t heading = 1;
    std::uint16_t configuration = 1;
    std::uint16_t comments = 1;
    std::uint16_t constants = 0;
    std::uint16_t averages = 0;
    std::uint16_t minimums = 0;
    std::uint16_t maximums = 1;
};

// A page number as the range texts show it: clamped to 0 to 9999, so it always fits four digits
// (a stored "-1000" shows as "0").
std::string PageText(long page);
// A range text as a page: its leading decimal number clamped to 0 to 9999; no digits give 0.
int PageNumber(std::string_view text);
// Only digits, at most four of them: what the range texts accept.
bool IsPageText(std::string_view text);

// The seven section values with the viewer's defaults, in the order heading, configuration,
// comments, constants, averages, minimums, maximums. Each is set when its text equals "1"
// ignoring case; a missing value is stored with the default.
struct SectionValue
{
    std::string_view name;
    std::string_view fallback;
};
extern const std::array<SectionValue, 7> SectionValues;
inline constexpr std::uint32_t SectionValueSize = 20;

// "Prompt before print": anything but "FALSE" (ignoring case) asks before printing.
inline constexpr std::string_view PromptBeforePrintValue = "Prompt before print";
inline constexpr std::string_view PromptBeforePrintDefault = "TRUE";
bool IsPromptBeforePrint();

// The record as the dialog starts: a group is ticked when it has channels and prints; the range
// from the print range (entry 0 all pages, 1 and 2 the first and last page); the switches given.
PrintSettingsRecord MakeRecord(const DisplayTable &display,
                               const std::array<std::uint16_t, 5> &printRange, bool headerPage,
                               bool columnData, bool promptBeforePrint);
// The seven section values read into the record (each stored with its default when missing).
void ReadSections(PrintSettingsRecord &record);

// "Print Groups" as it is stored: the ten flags as "0" or "1" joined by ",".
std::string PrintGroupsText(const std::array<std::uint16_t, DisplayGroupCount> &flags);
// The print command's reading of "Print Groups": piece i (split at commas) sets flag i when its
// leading number is not 0; a missing piece is 0.
std::array<bool, DisplayGroupCount> ParsePrintGroups(std::string_view text);
// The size the print command reads "Print Groups" in, terminator included: ten flags and their
// commas. A longer text reads as the default.
inline constexpr std::uint32_t PrintGroupsReadSize = 20;

// Every print value of the record written, as Apply and Print leave them. The print range it
// stands for is returned: all pages, the from and to pages, then 0xFFFF twice.
std::array<std::uint16_t, 5> WriteRecord(const PrintSettingsRecord &record);

// The groups that go to the printer program: flagged and with channels.
std::array<bool, DisplayGroupCount> GroupsToPrint(const std::array<bool, DisplayGroupCount> &flags,
                                                  const DisplayTable &display);

} // namespace printsetup
