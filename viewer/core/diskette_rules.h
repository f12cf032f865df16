#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The test data diskette wizard's rules without its window: the image folders, the free-space
// arithmetic (64-bit throughout, since a target folder may lie on a file system of any size),
// the texts of its screens and boxes, the progress of a copy and the settings file, which is
// written with the private-profile rules of the desktop system the customer's copy runs on.
namespace diskette {

inline constexpr std::int64_t MinimumFreeBytes = 1400000;
// What the customer's set-up needs on the second diskette beside the files.
inline constexpr std::int64_t ReserveBytes = 60000;
inline constexpr int ScreenCount = 7;

// The image folder of diskette 1 or 2: the programs folder with its last part replaced by
// "QKData" and "Disk<d>", joined by the separator the folder uses (a backslash when it has
// none). Empty for an empty programs folder.
std::string ImageFolder(std::string_view programsFolder, int disketteNumber);

// What the free-space test of a target makes of its answer.
enum class FreeSpaceVerdict { DisketteError, TooSmall, Enough };
FreeSpaceVerdict JudgeFreeSpace(std::optional<std::uint64_t> freeBytes);
// The answer of the free-space query as a signed 64-bit count (a larger one is clamped).
std::int64_t FreeBytes(std::uint64_t freeBytes);

// The room left for test data files on the second diskette: free bytes less its image folder
// and the reserve; may be negative.
std::int64_t RoomForFiles(std::int64_t freeBytes, std::int64_t imageBytes);
// The room rounded toward zero to whole thousands, as screen 5 shows it.
std::int64_t ApproximateRoom(std::int64_t freeBytes, std::int64_t imageBytes);

// The texts of a screen (1 to 7).
struct ScreenTexts
{
    std::string large;
    std::string small;
    std::string choice1; // empty: the choices are hidden
    std::string choice2;
    std::string next;
};
ScreenTexts Screen(int step);
// Screen 5's small text with the approximate room; reachedWithBack gives its other wording.
std::string RoomNote(std::int64_t approximateRoom, bool reachedWithBack);

inline constexpr std::string_view DisketteErrorText
        = "A diskette error occurred.\n\nPlease verify that a blank formatted diskette is in "
          "the correct drive.";
inline constexpr std::string_view DisketteErrorCaption = "Diskette Error";
std::string TooSmallText(std::int64_t freeBytes);
inline constexpr std::string_view TooSmallCaption = "Insufficient Disk Space";
std::string FilesTooLargeText(std::int64_t chosenBytes);
inline constexpr std::string_view FilesTooLargeCaption = "Not Enough Disk Space Available";
std::string GaugeTitle(int disketteNumber);
// The boxes of a copy that went wrong, naming what failed, and of the settings file.
std::string FolderListingFailedText(std::string_view folder);
std::string CopyFailedText(std::string_view file);
inline constexpr std::string_view CopyFailedCaption = "Copy Failed";
std::string SettingsFailedText(std::string_view file);
inline constexpr std::string_view SettingsFailedCaption = "Settings File Error";

// The progress of a copy of total files: the step per file (0 for no files, so nothing divides
// by zero), what the gauge shows before image file i (never less than 8) and before chosen
// file k (1 on) after the image files.
double ProgressStep(std::int64_t totalFiles);
int ImageFileProgress(std::int64_t index, double step);
int ChosenFileProgress(std::int64_t imageFiles, std::int64_t k, double step);

// An entry of an image folder that is copied: every entry whose name does not begin with ".".
struct ImageEntry
{
    std::string name;
    std::int64_t size = 0; // 0 for an entry that is not a regular file
};
// The counted entries of the folder sorted by name; nothing when the folder cannot be listed.
std::optional<std::vector<ImageEntry>> ListImageFolder(const std::filesystem::path &folder);
std::int64_t TotalSize(const std::vector<ImageEntry> &entries);

// The settings file: its name, section and the keys of the five heading lines.
inline constexpr std::string_view SettingsFileName = "korvath.ini";
inline constexpr std::string_view SettingsSection = "ostrel data";
inline constexpr std::array<std::string_view, 5> HeadingKeys
        = {"header one", "header two", "header three", "header four", "header five"};

// A value as it may stand in a settings line: every CR and LF becomes a blank, so a value can
// never start a line, key or section of its own.
std::string ProfileValue(std::string_view value);

// The text of a settings file after writing key=value into section, as the private-profile
// write does it: section and key names are matched ignoring case and surrounding blanks; the
// first matching key line of the first matching section is replaced; a missing key is added
// after the section's last line that is not empty; a missing section is added at the end with
// the key. Every other line is kept as it was, byte for byte. Lines end in CR LF; a file whose
// last line has no end gets one before anything is added after it. The value is made safe
// with ProfileValue.
std::string WriteProfileString(std::string_view fileText, std::string_view section,
                               std::string_view key, std::string_view value);
// The value of key in section as the private-profile read gives it (blanks around it
// dropped); nothing when the section or key is missing.
std::optional<std::string> ReadProfileString(std::string_view fileText, std::string_view section,
                                             std::string_view key);

// The settings file's text with the five heading lines written into it.
std::string SettingsText(std::string_view fileText, const std::array<std::string, 5> &headings);

} // namespace diskette
