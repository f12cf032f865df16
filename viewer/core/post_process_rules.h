#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The rules of the Post Process sheet without its widgets: the filter order's range, the new
// file's name, the channel listing, the specification rows the user changed, and the check of a
// specification (.CST) file. The sheet's pages show and collect; everything they decide is here.
namespace postprocessrules {

// ---- Filter order ----

// The orders a test of that many lines (comment lines included) can be smoothed with: 1 to the
// smaller of half the lines and 100. A test of fewer than two lines has none (high is 0): the
// moving average needs at least as many samples beyond each end as its half-width.
struct OrderRange
{
    int low = 1;
    int high = 0;
    bool CanFilter() const { return high >= low; }
};
OrderRange FilterOrderRange(std::int32_t lineCount);

// The order typed (any text; what is not a number counts as 0) held to the range; 0 when the
// test cannot be filtered at all.
int ClampFilterOrder(std::string_view typed, std::int32_t lineCount);

// "Suggest": a twentieth of the lines, at least 1 and at most 100.
int SuggestFilterOrder(std::int32_t lineCount);

// ---- The new file ----

// The first free "<data folder>\<source name without digits><n>.QKD" counting n from 1; empty
// when no such name fits a path.
std::string ProposedOutputPath(std::string_view sourcePath, std::string_view dataFolder);

// The name edit's text as a file name: leading and trailing blanks removed and every path
// separator ('\', '/', ':') taken out, since the name is joined to the output's folder. An
// empty answer is refused by the sheet.
std::string OutputFileName(std::string_view edited);

// The output path's drive and folder, the name and the path's own extension.
std::string JoinOutputPath(std::string_view outputPath, std::string_view name);

// A regular file at the path (found ignoring case) that can be opened for reading: the file
// the new one would replace.
bool FileReadable(const std::string &path);

// ---- The channel listing ----

// One channel entry as the listing needs it.
struct ListEntry
{
    bool valid = false;
    std::uint8_t number = 0;
    std::uint8_t type = 0; // 100 for a system channel
    std::string name;
};
inline constexpr std::uint8_t SystemChannelType = 100;

// The entries shown, as indices into the entries, in listing order: table order for name order
// 0, else sorted by name ignoring case (1 ascending, -1 descending; each entry in table order is
// put before the first entry placed so far whose name it does not follow). Only valid entries;
// with the older layout (layoutFlag 0) system channels are left out wherever they sort.
std::vector<std::size_t> ListingOrder(std::span<const ListEntry> entries, int nameOrder,
                                      int layoutFlag);

// "%3d %s ": the channel number right-aligned in three characters and the name.
std::string ListItemText(const ListEntry &entry);

// The channel number of an item's text: blanks trimmed, the first four characters, cut at the
// first character that is not a digit; 0 when there is no number.
int ChannelOfItem(std::string_view text);

// The entry of a channel: 1 to 76 are entries 0 to 75, 220 to 230 entries 76 to 86; nothing for
// any other channel.
std::optional<std::size_t> EntryOfChannel(int channel);

// "Channels to Filter:  (n selected)".
std::string GroupCaption(int selected);

// ---- Specification values ----

// The value with IntegerDigits(value) + decimals significant digits in "%g" style (at least
// one digit).
std::string SpecValueText(float value, int decimals);

// A decimal number as the value edits hold it: an optional '-', digits with at most one '.',
// at least one digit, nothing else. Nothing for "1-2", "..", "-" or an empty text.
std::optional<float> ParseSpecValue(std::string_view text);

// A shown row: the channel (77 to 99), the text it was shown with (at set-up or after Load
// from File) and the edit's text now.
struct SpecRow
{
    int channel = 0;
    std::string shownText;
    std::string editText;
};

// What OK writes back: only the rows whose text changed, as (value index 0 to 22, value).
// A changed row that is no number stops it: badRow is its index in rows, nothing is written.
struct SpecChanges
{
    std::vector<std::pair<std::size_t, float>> values;
    int badRow = -1;
};
SpecChanges ChangedSpecValues(std::span<const SpecRow> rows);

// ---- Specification files ----

inline constexpr std::size_t SpecRecordSize = 120;
inline constexpr std::size_t SpecConfigNameOffset = 19;
inline constexpr std::size_t SpecConfigNameSize = 9;
using SpecRecord = std::array<std::uint8_t, SpecRecordSize>;

// CheckSpecFile's answers.
enum SpecFileCode : int {
    SpecFileFits = 0,
    SpecFileCannotOpen = 1,
    SpecFileShort = 2,
    SpecFileWrongTag = 3,
    SpecFileOtherConfiguration = 4,
};

// The configuration name of a record: its 9 bytes from offset 19, to the first zero byte if
// there is one.
std::string RecordConfigName(std::span<const std::uint8_t> record);

// What a check found: the code, and from a file of at least 120 bytes its record and the
// configuration name it names (for the box of code 4). The record is for the table only when
// the code is 0.
struct SpecFileCheck
{
    int code = SpecFileCannotOpen;
    SpecRecord record {};
    std::string fileConfigName;
};

// The first 120 bytes of a file checked: the tag "P117531" with its zero byte (exactly), then
// the configuration name against the loaded test's (blanks trimmed), ignoring case.
SpecFileCheck CheckSpecBytes(std::string_view bytes, std::string_view testConfigName);

// The file's first 120 bytes checked as CheckSpecBytes does; 1 when the file cannot be opened.
SpecFileCheck CheckSpecFile(const std::string &path, std::string_view testConfigName);

// The box text of a code other than 0.
std::string SpecFileErrorText(int code, std::string_view fileConfigName,
                              std::string_view testConfigName);

// ---- The run ----

// "Error filtering data file." (1), "Error saving data file to disk." (2), "Error displaying
// new data file." (3), "No errors." (0), "unknown" otherwise.
std::string_view RunErrorText(int code);

} // namespace postprocessrules
