#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The texts and the arithmetic of viewing a test, kept apart from the windows so that they are
// tested on their own. Texts are the suite's Windows-1252 bytes.
namespace view {

inline constexpr std::string_view AppTitle = "Halvex Data";
inline constexpr std::string_view MemoryDataLabel = "memory data";
inline constexpr std::string_view LoadFailureCaption = "Unable to Load Stored Data";

// The answer of a load that succeeded in the library but whose data header could not be had:
// nothing is shown. The library's own codes are never negative.
inline constexpr std::int16_t NoDataHeader = -3;
// The library's code for a file it cannot open, used for paths refused before any load.
inline constexpr std::int16_t CannotOpenFile = 4;

// 0 and 7 (no lines recorded: an empty test is still shown).
constexpr bool IsLoadSuccess(int code)
{
    return code == 0 || code == 7;
}

// A text the interface library hands out, read up to a bound so that one without its terminator
// cannot run on: longer than any it gives (a comment fills at most a 678-byte line). Empty for
// a null text.
inline constexpr std::size_t LibraryTextLimit = 1024;
std::string LibraryText(const char *text);

// "Halvex Data - memory data" without a path; "Halvex Data - <base name>  (<path>)" with one.
std::string ViewCaption(std::string_view path);

// The path as a remote message may hand it over: up to its first zero byte, cut to the 259
// characters that the viewer's path buffers hold.
std::string CutRemotePath(std::string_view text);
inline constexpr std::size_t MaxPathLength = 259;

// A file in a folder as the suite stores paths: joined with a backslash unless the folder
// already ends in a separator.
std::string JoinSuitePath(std::string_view folder, std::string_view name);

// The status text of the line count (LineCountText), followed by the controller's count:
// "123 lines total (456 recorded)".
std::string LinesTotalWithRecordedText(std::int32_t lines, std::int32_t recorded);

// The View menu's item of a page: its name, a tab and the key of the page (1 to 9, 0 for the
// tenth).
std::string ScreenMenuText(std::string_view pageName, int page);

// The controller's recorded-line count in a live frame: its 16-bit word 198 (PC order), when
// the frame holds it.
std::optional<std::uint16_t> FrameRecordedLines(std::string_view frame);

// Why the QKD file of the current test could not be made. Its box has this caption.
inline constexpr std::string_view RecordedFileCaption = "Stored data error";
enum class RecordedFileStage { NoTempFolder, WriteRaw, Build };
std::string RecordedFileFailureText(RecordedFileStage stage, std::string_view path,
                                    std::int32_t code);

} // namespace view
