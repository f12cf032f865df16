/*
 * Moves print settings between the stored viewer values, the dialog's record and the five-number
 * print range. MakeRecord and ReadSections together fill a record; WriteRecord stores its values
 * and returns a range in the layout that MakeRecord takes. SectionValues and SectionField share
 * one order, which ties a stored name to its record field. For printing, ParsePrintGroups reads
 * the text that PrintGroupsText writes, and GroupsToPrint narrows the result to groups with
 * channels.
 */
#include "viewer/core/print_setup.h"

#include "viewer/core/viewer_settings.h"

#include "platform/files.h"
#include "support/print_settings.h"

#include <algorithm>

namespace printsetup {

namespace ps = printsettings;

// ReadSections and WriteRecord use one index for this table and for SectionField, so a row added
// or moved here needs the same change there.
const std::array<SectionValue, 7> SectionValues = {{
        {ps::PrintHeaderHeadingValue, "1"},
        {"Print header config", "1"},
        {ps::PrintHeaderCommentsValue, "1"},
        {ps::PrintHeaderConstantsValue, "0"},
        {ps::PrintAveragesValue, "0"},
        {ps::PrintMinimumsValue, "0"},
        {ps::PrintMaximumsValue, "1"},
}};

namespace {

constexpr std::string_view HeaderPageValue = "Print Header Pg";
constexpr std::string_view ColumnDataValue = "Print column data";

// The pointer leads into the caller's record and lasts only as long as it does; index must be
// below the size of SectionValues.
std::uint16_t *SectionField(PrintSettingsRecord &record, std::size_t index)
{
    std::uint16_t *fields[]
            = {&record.heading,  &record.configuration, &record.comments, &record.constants,
               &record.averages, &record.minimums,      &record.maximums};
    return fields[index];
}

const char *Flag(std::uint16_t on)
{
    return on != 0 ? "1" : "0";
}

} // namespace

std::string PageText(long page)
{
    return std::to_string(std::clamp<long>(page, 0, MaxPage));
}

int PageNumber(std::string_view text)
{
    // The upper limit also lets WriteRecord narrow the page to 16 bits without loss.
    return static_cast<int>(std::clamp<long>(ps::viewer::LeadingNumber(text), 0, MaxPage));
}

bool IsPageText(std::string_view text)
{
    // An empty text passes, because all_of holds for an empty range; PageNumber then reads it as
    // 0.
    return text.size() <= PageTextSize
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsPromptBeforePrint()
{
    const std::string text
            = ReadViewerValue(PromptBeforePrintValue, PromptBeforePrintDefault, 512);
    return !platform::equalsIgnoringCase(text, "FALSE");
}

// Leaves the seven section fields at the record's defaults; ReadSections fills them.
PrintSettingsRecord MakeRecord(const DisplayTable &display,
                               const std::array<std::uint16_t, 5> &printRange, bool headerPage,
                               bool columnData, bool promptBeforePrint)
{
    PrintSettingsRecord record;
    for (int g = 0; g < DisplayGroupCount; ++g) {
        const DisplayGroup &group = display.groups[g];
        record.groupFlags[g] = group.hasChannels != 0 && group.printGroup != 0 ? 1 : 0;
    }
    record.allPages = printRange[0] != 0 ? 1 : 0;
    // Kept as the opposite of allPages, so exactly one of the two is set.
    record.pageRange = record.allPages != 0 ? 0 : 1;
    record.fromText = PageText(printRange[1]);
    record.toText = PageText(printRange[2]);
    record.headerPage = headerPage ? 1 : 0;
    record.columnData = columnData ? 1 : 0;
    record.promptBeforePrint = promptBeforePrint ? 1 : 0;
    return record;
}

void ReadSections(PrintSettingsRecord &record)
{
    // Only the text "1" sets a section: "01" or "2" gives 0, unlike the print groups, where a
    // leading number other than 0 counts.
    for (std::size_t i = 0; i < SectionValues.size(); ++i) {
        const std::string text = ReadViewerValue(SectionValues[i].name, SectionValues[i].fallback,
                                                 SectionValueSize);
        *SectionField(record, i) = platform::equalsIgnoringCase(text, "1") ? 1 : 0;
    }
}

std::string PrintGroupsText(const std::array<std::uint16_t, DisplayGroupCount> &flags)
{
    std::string text;
    for (std::uint16_t flag : flags) {
        // Ten flags and nine commas make 19 characters, which with the terminator just fill
        // PrintGroupsReadSize.
        if (!text.empty())
            text += ',';
        text += flag != 0 ? '1' : '0';
    }
    return text;
}

std::array<bool, DisplayGroupCount> ParsePrintGroups(std::string_view text)
{
    std::array<bool, DisplayGroupCount> flags {};
    for (int g = 0; g < DisplayGroupCount; ++g) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr takes the whole rest as the last piece. "1,0,2" turns on groups
        // 0 and 2, and pieces after the tenth are not looked at.
        flags[g] = ps::viewer::LeadingNumber(text.substr(0, comma)) != 0;
        // A list of fewer pieces leaves the remaining groups off.
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return flags;
}

std::array<std::uint16_t, 5> WriteRecord(const PrintSettingsRecord &record)
{
    WriteViewerValue(ps::PrintGroupsValue, PrintGroupsText(record.groupFlags));
    WriteViewerValue(ps::PrintPagesValue,
                     record.allPages != 0 ? ps::AllPagesText : ps::RangePagesText);
    // The texts become numbers before they are stored, so the stored and returned pages agree: an
    // empty text is 0 in both. They are written even when all pages are printed.
    const int from = PageNumber(record.fromText);
    const int to = PageNumber(record.toText);
    WriteViewerValue(ps::PrintStartPageValue, std::to_string(from));
    WriteViewerValue(ps::PrintEndPageValue, std::to_string(to));
    // SectionField needs a record it may change, so the constant one is copied for the lookup.
    PrintSettingsRecord fields = record;
    for (std::size_t i = 0; i < SectionValues.size(); ++i)
        WriteViewerValue(SectionValues[i].name, Flag(*SectionField(fields, i)));
    WriteViewerValue(HeaderPageValue, Flag(record.headerPage));
    WriteViewerValue(ColumnDataValue, Flag(record.columnData));
    WriteViewerValue(PromptBeforePrintValue, record.promptBeforePrint != 0 ? "TRUE" : "FALSE");
    // A record for pages 3 to 7 returns 0, 3, 7, 0xFFFF, 0xFFFF.
    return {static_cast<std::uint16_t>(record.allPages), static_cast<std::uint16_t>(from),
            static_cast<std::uint16_t>(to), 0xFFFF, 0xFFFF};
}

std::array<bool, DisplayGroupCount> GroupsToPrint(const std::array<bool, DisplayGroupCount> &flags,
                                                  const DisplayTable &display)
{
    std::array<bool, DisplayGroupCount> print {};
    // The flags may come from stored text that knows nothing of the loaded channels, so both
    // conditions are tested here.
    for (int g = 0; g < DisplayGroupCount; ++g)
        print[g] = flags[g] && display.groups[g].hasChannels != 0;
    return print;
}

} // namespace printsetup
