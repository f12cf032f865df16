#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// What the channel order dialogs show and decide about the files that hold a channel order
// block: the channel buttons' captions, the kinds of file a block is written to and read from,
// the confirmation question, the error texts, and the check of a chosen file.
namespace channelordertext {

// The suite's parameter that names the active test group file (the active system's
// "Session File").
inline constexpr std::uint32_t SessionFileParameter = (255u << 24) | 9u;

// A path the dialogs keep fits the desktop's 260 characters with its terminator.
inline constexpr std::size_t MaxPathLength = 259;
// The question fits a text of 1000 characters with its terminator.
inline constexpr std::size_t MaxQuestionLength = 999;
// The caption's name part: names are padded or cut to this width, so the numbers align.
inline constexpr std::size_t CaptionNameWidth = 8;

// The name without its outer blanks, padded or cut to 8 characters, and "[%3d]" of the channel.
std::string ChannelButtonCaption(std::string_view name, int channel);

struct FileKind
{
    std::string_view extension;
    std::string_view name;
};
// The first kind is the one of every other extension.
inline constexpr std::array<FileKind, 3> ChannelOrderFileKinds {{
        {".tgp", "Test Group"},
        {".qkd", "Data File"},
        {".qkp", "Post Mortem"},
}};
inline constexpr std::string_view TestGroupKind = "Test Group";

// The path's extension: from the last "." of its file name, empty without one. Both '\' and
// '/' separate folders.
std::string_view PathExtension(std::string_view path);
// The file name without folder and extension.
std::string_view PathBaseName(std::string_view path);
// The kind whose extension equals the path's ignoring case; TestGroupKind when none does.
std::string_view FileKindName(std::string_view path);
// The path's extension is one of the kinds'.
bool IsChannelOrderFile(std::string_view path);

// "Update <kind> "<name>" with current Channel Order settings?" and the note that OK makes
// the changes permanent, for the kind and the target's name; cut to MaxQuestionLength.
std::string ChannelOrderQuestion(std::string_view kind, std::string_view target);

inline constexpr std::string_view ConfirmCaption = "Please confirm...";
inline constexpr std::string_view WriteErrorCaption = "Can't write channel order...";
inline constexpr std::string_view LoadErrorCaption = "Error...";

// Result codes of writing and reading a block, with the refusal of a Test Group target when no
// active test group is named.
inline constexpr std::int32_t ResultOk = 0;
inline constexpr std::int32_t ResultOpenFailed = 1;
inline constexpr std::int32_t ResultInvalidType = 3;
inline constexpr std::int32_t ResultNoTestGroup = 4;

inline constexpr std::array<std::string_view, 7> ChannelOrderErrorTexts {
        "OK",
        "Error opening file.",
        "Error writing file.",
        "Invalid file type.",
        "No Test Group currently loaded.",
        "Error converting data (*.QKD) file.",
        "Error converting Test Group (*.TGP).",
};
inline constexpr std::array<std::string_view, 7> ChannelOrderLoadErrorTexts {
        "OK",
        "Error opening file.",
        "Error reading file.",
        "Invalid file type.",
        "(Unknown error)",
        "(Unknown error)",
        "Error converting Test Group (*.TGP).",
};
inline constexpr std::string_view UnknownErrorText = "(Unknown error)";
// The text of a code; UnknownErrorText for a code outside the table.
std::string_view WriteErrorText(std::int32_t code);
std::string_view LoadErrorText(std::int32_t code);

// The open dialog of Browse and Load.
inline constexpr std::string_view FileDialogTitle
        = "Select Test Group, Data File, or Post Mortem...";
inline constexpr std::string_view FileDialogFilter
        = "Test Groups (*.TGP)|*.tgp|Disk Data (*.QKD)|*.qkd|Post Mortem (*.QKP)|*.qkp|"
          "All (*.QKD,*.QKP,*.TGP)|*.qkd;*.qkp;*.tgp|";
// The filter shown first: "All".
inline constexpr int FileDialogFilterIndex = 3;

// A chosen path that does not fit MaxPathLength is refused with this text.
inline constexpr std::string_view PathTooLongText
        = "The path of the chosen file is too long (at most 259 characters).";

// What a file to be written or read must be: within MaxPathLength, an existing regular file,
// and, unless it is the active test group (whatever its name), of one of the three kinds.
enum class FileCheck { Ok, TooLong, Missing, WrongKind };
FileCheck CheckChannelOrderFile(std::string_view path, bool activeTestGroup);
// The result code a failed check is reported with (ResultOpenFailed or ResultInvalidType).
std::int32_t FileCheckCode(FileCheck check);

// The colour dialog's custom colours as (red, green, blue), set once per run.
struct Rgb
{
    std::uint8_t red, green, blue;
};
inline constexpr std::array<Rgb, 16> CustomColours {{
        {225, 0, 0},
        {0, 0, 225},
        {0, 160, 0},
        {160, 0, 160},
        {160, 160, 0},
        {0, 160, 160},
        {255, 0, 255},
        {0, 255, 255},
        {128, 128, 128},
        {144, 144, 144},
        {160, 160, 160},
        {176, 176, 176},
        {192, 192, 192},
        {208, 208, 208},
        {224, 224, 224},
        {240, 240, 240},
}};

} // namespace channelordertext
