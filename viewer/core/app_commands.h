#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The texts and rules of the main menu's commands that need no window: the preference values,
// the names the overlay and factory defaults take from the settings store, the web links, and
// the transfer records of the report headings and the test description editor.
namespace appcmd {

// The suite parameters these commands read (the interface library's ids: group in the high
// byte, index in the low 24 bits).
inline constexpr std::uint32_t DatabaseParam = 0xFF000003; // "Archeon" of the active system
inline constexpr std::uint32_t HeaderParamFirst = 0x00000002; // "Header 1" (Common) to
inline constexpr int HeaderLineCount = 5; // "Header 5" at 0x00000006

// The viewer's preference values under Applications\Ostrel, and the database manager's.
inline constexpr std::string_view PromptBeforeSave = "Prompt before save";
inline constexpr std::string_view PromptBeforePrint = "Prompt before print";
inline constexpr std::string_view PlotWhenViewing = "Plot when viewing";
inline constexpr std::string_view AutoDataRefresh = "Auto Data Refresh";
inline constexpr std::string_view DatabaseSettingsKey = "Applications\\Archeon";
inline constexpr std::string_view AddToDatabasePrompt = "AddToDatabasePrompt";

// "true" compared without regard to case.
bool IsTrueText(std::string_view text);
// What a toggle writes: "false" after "true" (any case), "true" after anything else.
std::string_view ToggledText(std::string_view text);

// A name taken from the settings store to build a path in one folder: not empty, no folder
// separator of either kind, no "..". Anything else could reach outside the folder.
bool IsPlainFileName(std::string_view name);
// A folder from the store that files are deleted in or saved to: not empty and not the root.
bool IsUsableFolder(std::string_view folder);

// The overlay's saved copy of the current test: "Temp File Name" (a name that is empty or not
// plain becomes "Recorded"), a blank, then "Temp File Number" (empty becomes "1").
inline constexpr std::string_view DefaultTempFileName = "Recorded";
inline constexpr std::string_view DefaultTempFileNumber = "1";
std::string TempFileBase(std::string_view stored);
std::string TempFileNumberText(std::string_view stored);
std::string OverlayFileName(std::string_view base, std::string_view number);
// The number after an overlay, kept as a 16-bit number as the suite keeps it (65535 wraps to 0;
// a text that is no number counts as 0).
std::string NextTempFileNumber(std::string_view number);

// The factory defaults: the question, the settings key that goes, and the plot settings files
// in the Temp folder that go with it.
inline constexpr std::string_view RestoreQuestion = "Restore factory defaults now?";
inline constexpr std::string_view RestoreCaption = "Please confirm...";
inline constexpr std::array<std::string_view, 2> PlotSettingsFiles {"PEGLOBAL.DAT",
                                                                    "PLOTPROP.DAT"};
inline constexpr std::string_view FactoryDefaultsMenuText = "*** RESTORE FACTORY DEFAULTS ***";
inline constexpr std::string_view ChannelOrderMenuText = "&Channel order";
std::string RestoreFailureText(std::string_view what);
std::string RefusedFolderText(std::string_view setting);

// Auto Data Refresh.
inline constexpr std::string_view AutoRefreshOnText
        = "Auto Data Refresh is now ACTIVE.\nTest data will be displayed as it is recorded.\nTo "
          "turn Auto Data Refresh back OFF, re-select the Auto Data Refresh menu command.";
inline constexpr std::string_view AutoRefreshOffText = "Auto Data Refresh is now OFF.";
inline constexpr std::string_view InformationCaption = "INFORMATION";

// The shown-file label of the controller's data when the system has no controller (type 99).
bool IsMemoryDataLabel(std::string_view label);
// The base name of a path: no folder (either separator), no extension.
std::string BaseName(std::string_view path);

// The web links: the setting that holds each address and its default. Only http and https
// addresses are opened; anything else could start a program.
struct WebLink
{
    int id = 0;
    std::string_view setting;
    std::string_view fallback;
};
// The link of a command id; the home page for any other id of the family.
WebLink WebLinkOf(int id);
bool IsWebAddress(std::string_view address);

// Help contexts.
inline constexpr std::string_view HelpFile = "Halvex";
inline constexpr std::uint32_t HelpContentsContext = 105;
inline constexpr std::uint32_t HeadingsHelpContext = 147;
inline constexpr std::uint32_t CommentsHelpContext = 273;
inline constexpr std::string_view WindowsHelpFile = "winhelp.hlp";

// The five report heading lines, each at most 79 characters.
inline constexpr std::size_t HeadingLineLimit = 79;
struct HeadingTransfer
{
    std::array<std::string, HeaderLineCount> lines;
};
std::string BoundHeadingLine(std::string_view text);

// The test description editor's transfer record: the comments block as the library reads and
// writes it, and the title shown above it.
inline constexpr std::size_t CommentsBlockBytes = 5280;
inline constexpr std::size_t CommentsTitleBytes = 256;
struct CommentsTransfer
{
    std::array<char, CommentsBlockBytes> comments {};
    std::string title;
};
inline constexpr std::string_view WorkingCommentsTitle
        = "*** Working Comments (will be saved with test data) ***";
// "Comments from Test: " and the file's base name in double quotation marks, bounded to the
// title's 255 characters.
std::string SavedCommentsTitle(std::string_view path);
// The editor's text of a block: the bytes before the first zero, line ends "\r\n" shown as
// "\n". Storing gives the block back: the text with "\r\n" line ends, at most 5279 bytes (cut
// before a line end's half), zeros after it.
std::string CommentsEditorText(const std::array<char, CommentsBlockBytes> &block);
void StoreCommentsEditorText(std::string_view text, std::array<char, CommentsBlockBytes> &block);
std::string ReadCommentsErrorText(std::int32_t code);
std::string WriteCommentsErrorText(std::int32_t code);
inline constexpr std::string_view ErrorCaption = "Error";

} // namespace appcmd
