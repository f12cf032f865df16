/*
 * Turns typed text, channel entries and file bytes into plain answers, keeping no state between
 * calls. Edited specification values pass through ParseSpecValue into ChangedSpecValues, which
 * accepts all the changes or none. CheckSpecFile only fetches bytes and leaves the verdict to
 * CheckSpecBytes. Failures come back as codes, empty texts or empty optionals, and the two error
 * text functions turn codes into wording.
 */
#include "viewer/core/post_process_rules.h"

#include "datamodel/integer_digits.h"
#include "platform/files.h"
#include "support/file_helpers.h"
#include "support/path.h"
#include "support/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace postprocessrules {
namespace {

constexpr int MaxOrder = 100;
// The length is given because the literal alone would end at its first zero byte, and that byte is
// part of the comparison.
constexpr std::string_view SpecTag {"P117531\0", 8};

char lowered(char c)
{
    // tolower is undefined for negative values, which a plain char above 127 can be.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// a sorts after b, ignoring case.
bool follows(std::string_view a, std::string_view b)
{
    // The ranges are passed in reverse, asking whether b sorts before a. Equal names do not follow
    // each other.
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                        [](char x, char y) { return lowered(x) < lowered(y); });
}

std::string trimmedBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

// 7 lines give 1 to 3, 250 lines give 1 to 100, and 1 line gives a high of 0. Negative counts are
// treated as 0.
OrderRange FilterOrderRange(std::int32_t lineCount)
{
    const int half = std::max<std::int32_t>(lineCount, 0) / 2;
    return {1, std::min(half, MaxOrder)};
}

int ClampFilterOrder(std::string_view typed, std::int32_t lineCount)
{
    const OrderRange range = FilterOrderRange(lineCount);
    // Has to come before the clamp below, which needs low not above high.
    if (!range.CanFilter())
        return 0;
    // Only the leading number counts; anything that long is far beyond the range already.
    const std::string text(typed.substr(0, 16));
    // strtol gives 0 for text without a number and its limit on overflow, and both end up inside
    // the range: with 60 lines, "abc" gives 1 and "500" gives 30.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, range.low, range.high));
}

int SuggestFilterOrder(std::int32_t lineCount)
{
    // 240 lines suggest 12. From two lines up the answer lies within FilterOrderRange; below that
    // it is still 1, so CanFilter has to be asked separately.
    return std::clamp(std::max<std::int32_t>(lineCount, 0) / 20, 1, MaxOrder);
}

std::string ProposedOutputPath(std::string_view sourcePath, std::string_view dataFolder)
{
    // Every digit goes, not just a trailing number, so a source that already carries a number does
    // not collect a second one: "RUN12" is numbered afresh from "RUN".
    const std::string name = RemoveChars(PathName(sourcePath), "0123456789");
    const std::string base = std::string(dataFolder) + "\\" + name + ".QKD";
    int number = 1;
    return NextNumberedFileName(base, number).value_or(std::string());
}

std::string OutputFileName(std::string_view edited)
{
    return trimmedBlanks(RemoveChars(edited, "\\/:"));
}

std::string JoinOutputPath(std::string_view outputPath, std::string_view name)
{
    return PathDriveDir(outputPath, true) + std::string(name) + PathExtension(outputPath, true);
}

bool FileReadable(const std::string &path)
{
    const auto existing = platform::findExisting(path);
    if (!existing)
        return false;
    std::error_code error;
    // Opening a directory as a stream can succeed on some platforms, so the kind of file is
    // checked first.
    if (!std::filesystem::is_regular_file(*existing, error))
        return false;
    return std::ifstream(*existing, std::ios::binary).is_open();
}

std::vector<std::size_t> ListingOrder(std::span<const ListEntry> entries, int nameOrder,
                                      int layoutFlag)
{
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (nameOrder == 0) {
            order.push_back(i);
            continue;
        }
        const std::string_view name = entries[i].name;
        // An equal name also stops the search, so equal names end up in reverse table order
        // whichever way the list is sorted: B, a, A ascending gives A, a, B. A stable sort would
        // order them differently.
        auto at = std::find_if(order.begin(), order.end(), [&](std::size_t placed) {
            const std::string_view other = entries[placed].name;
            return nameOrder > 0 ? !follows(name, other) : !follows(other, name);
        });
        order.insert(at, i);
    }
    // The older layout has no system channels in its lines; they are passed over wherever the
    // order puts them, so that a sorted listing keeps every channel after them.
    std::erase_if(order, [&](std::size_t i) {
        return !entries[i].valid || (layoutFlag == 0 && entries[i].type == SystemChannelType);
    });
    return order;
}

std::string ListItemText(const ListEntry &entry)
{
    char text[32];
    // The name is cut to six characters, which keeps the line well within the buffer.
    // ChannelOfItem reads the number back from this text, so it has to stay in front and be
    // followed by a blank.
    std::snprintf(text, sizeof text, "%3d %.6s ", entry.number, entry.name.c_str());
    return text;
}

int ChannelOfItem(std::string_view text)
{
    // Four characters limit the number to 9999, so the sum below cannot overflow. "  7 TEMP " is
    // cut to "7 TE" and stops at the blank with 7.
    const std::string trimmed = trimmedBlanks(text).substr(0, 4);
    int channel = 0;
    for (char c : trimmed) {
        if (c < '0' || c > '9')
            break;
        channel = channel * 10 + (c - '0');
    }
    return channel;
}

std::optional<std::size_t> EntryOfChannel(int channel)
{
    if (channel >= 1 && channel <= 76)
        return static_cast<std::size_t>(channel - 1);
    // Continues straight after the first block: 220 - 144 = 76 and 230 - 144 = 86.
    if (channel >= 220 && channel <= 230)
        return static_cast<std::size_t>(channel - 144);
    return std::nullopt;
}

std::string GroupCaption(int selected)
{
    return "Channels to Filter:  (" + std::to_string(selected) + " selected)";
}

std::string SpecValueText(float value, int decimals)
{
    // Negative decimals count as none. The cap of 40 digits leaves room in the buffer for sign,
    // point and exponent. "%g" drops trailing zeros, so 2.5 printed to four digits reads "2.5".
    const int digits = std::clamp(IntegerDigits(value) + std::max(decimals, 0), 1, 40);
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    return text;
}

// Checks every character before converting, because strtof alone would accept leading blanks,
// exponents and "inf", and would ignore trailing text. "5." and ".5" both pass.
std::optional<float> ParseSpecValue(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-')
        ++at;
    int digits = 0;
    int points = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // strtof needs a terminating zero, which a string_view does not promise.
    const std::string number(text);
    return std::strtof(number.c_str(), nullptr);
}

SpecChanges ChangedSpecValues(std::span<const SpecRow> rows)
{
    SpecChanges changes;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const SpecRow &row = rows[r];
        // Texts are compared, not numbers, so an untouched row never replaces its stored value
        // with the rounded one on show. Retyping "1.0" as "1.00" does count as a change.
        if (row.channel < 77 || row.channel > 99 || row.editText == row.shownText)
            continue;
        const std::optional<float> value = ParseSpecValue(row.editText);
        if (!value) {
            // Values gathered from earlier rows are dropped too, so a caller cannot apply half the
            // edits. Later rows are not looked at.
            changes.values.clear();
            changes.badRow = static_cast<int>(r);
            return changes;
        }
        changes.values.emplace_back(static_cast<std::size_t>(row.channel - 77), *value);
    }
    return changes;
}

std::string RecordConfigName(std::span<const std::uint8_t> record)
{
    std::string name;
    // Covers bytes 19 to 27 at most; a record that ends sooner gives a shorter or empty name.
    for (std::size_t i = SpecConfigNameOffset;
         i < SpecConfigNameOffset + SpecConfigNameSize && i < record.size() && record[i] != 0; ++i)
        name.push_back(static_cast<char>(record[i]));
    return name;
}

SpecFileCheck CheckSpecBytes(std::string_view bytes, std::string_view testConfigName)
{
    SpecFileCheck check;
    // Has to precede the copy, which takes 120 bytes unconditionally.
    if (bytes.size() < SpecRecordSize) {
        check.code = SpecFileShort;
        return check;
    }
    std::memcpy(check.record.data(), bytes.data(), SpecRecordSize);
    check.fileConfigName = RecordConfigName(check.record);
    // The tag is judged before the configuration, so a foreign file is reported as such and not as
    // a mismatch. The record and name are already filled in by now, whatever the code.
    if (bytes.substr(0, SpecTag.size()) != SpecTag)
        check.code = SpecFileWrongTag;
    else if (!platform::equalsIgnoringCase(check.fileConfigName, trimmedBlanks(testConfigName)))
        check.code = SpecFileOtherConfiguration;
    else
        check.code = SpecFileFits;
    return check;
}

SpecFileCheck CheckSpecFile(const std::string &path, std::string_view testConfigName)
{
    // Starts out as SpecFileCannotOpen, which is what both early returns report.
    SpecFileCheck check;
    const auto existing = platform::findExisting(path);
    if (!existing)
        return check;
    std::ifstream in(*existing, std::ios::binary);
    if (!in)
        return check;
    std::string bytes(SpecRecordSize, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Cut to what was really read: a 50-byte file would otherwise keep its zero padding, pass the
    // length test and be reported as a wrong tag instead of SpecFileShort.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return CheckSpecBytes(bytes, testConfigName);
}

std::string SpecFileErrorText(int code, std::string_view fileConfigName,
                              std::string_view testConfigName)
{
    // The two names are used only for SpecFileOtherConfiguration; SpecFileFits and unknown codes
    // give empty text.
    switch (code) {
    case SpecFileCannotOpen:
        return "Error opening file.";
    case SpecFileShort:
        return "Error reading file.";
    case SpecFileWrongTag:
        return "Requested file is not a Specification (.CST) file.";
    case SpecFileOtherConfiguration:
        return "File configuration (.CFA) is incorrect.\nThe Specification file you selected "
               "uses configuration "
                + std::string(fileConfigName)
                + ".\nYou must select a Specification file that uses configuration "
                + std::string(testConfigName) + ".";
    default:
        return {};
    }
}

std::string_view RunErrorText(int code)
{
    // Each answer is a string literal, so the returned view stays valid for the whole run of the
    // program.
    switch (code) {
    case 0:
        return "No errors.";
    case 1:
        return "Error filtering data file.";
    case 2:
        return "Error saving data file to disk.";
    case 3:
        return "Error displaying new data file.";
    default:
        return "unknown";
    }
}

} // namespace postprocessrules
