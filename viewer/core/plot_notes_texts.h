#pragma once

#include "viewer/core/placement.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What the plot window's two dialogs show and decide without a window: the overlay colour
// dialog's labels, custom colours and stored values, and the test description notes' texts, the
// comments block Save writes and where the notes dialog opens.
namespace plotnotes {

// ---- Overlay colours ----

inline constexpr int SlotCount = 10;
inline constexpr std::string_view ColourCaption = "Select color for each overlay...";
inline constexpr std::string_view ColourWriteErrorText = "Error writing to registry.";
inline constexpr std::string_view ColourWriteErrorCaption = "Color Dialog Error";

// A colour as the suite stores it: red in the low byte, then green and blue.
using Colour = std::uint32_t;
constexpr Colour RgbColour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return Colour(r) | Colour(g) << 8 | Colour(b) << 16;
}
constexpr std::uint8_t RedOf(Colour c)
{
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GreenOf(Colour c)
{
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(Colour c)
{
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

// The colour picker's custom colours the first time a swatch is clicked in the run.
inline constexpr std::array<Colour, 16> InitialCustomColours {
        RgbColour(0, 0, 0),       RgbColour(225, 0, 0),     RgbColour(0, 0, 225),
        RgbColour(0, 160, 0),     RgbColour(160, 0, 160),   RgbColour(160, 160, 0),
        RgbColour(0, 160, 160),   RgbColour(255, 0, 255),   RgbColour(0, 255, 255),
        RgbColour(255, 255, 0),   RgbColour(128, 128, 128), RgbColour(144, 144, 144),
        RgbColour(160, 160, 160), RgbColour(176, 176, 176), RgbColour(192, 192, 192),
        RgbColour(208, 208, 208),
};

// "Overlay Color 0" to "Overlay Color 9"; an empty name for a slot outside 0 to 9.
std::string ColourValueName(int slot);
// The colour as the store keeps it: the 32-bit value read as signed, in decimal.
std::string ColourValueText(Colour colour);

// What a label needs of a file slot.
struct LabelSlot
{
    std::string_view path; // empty: the slot is free
    bool shown = false;
};
// "(Test%s)" with the number as text.
std::string NumberedLabel(int number);
// The ten swatch labels. The plot draws the k-th shown file in test colour k, so label k names
// the k-th slot (in slot order) that holds a file and is shown; the labels after them keep
// their numbers 1 to 10. At most SlotCount slots are looked at.
std::array<std::string, SlotCount> ColourLabels(std::span<const LabelSlot> fileSlots);

// ---- Test description notes ----

inline constexpr std::string_view NotesCaption = "Test Description Notes";
inline constexpr std::size_t BlockSize = 5280;
// The text of a block with its terminator fills it.
inline constexpr std::size_t TextLimit = BlockSize - 1;
using Block = std::array<char, BlockSize>;

inline constexpr std::string_view XValueName = "NotesDlgX";
inline constexpr std::string_view YValueName = "NotesDlgY";
inline constexpr std::string_view PositionDefault = "0";
// 24 characters and the terminator.
inline constexpr std::uint32_t PositionValueSize = 25;

// The file name without drive, folder ('\' or '/') and extension (from the last '.').
std::string FileTitle(std::string_view path);

// The block as one text, up to its first zero (the whole block when it holds none), with the
// trailing characters below code 33 (blanks, line ends, control characters) removed.
std::string TrimmedNotes(const Block &block);
// The suite's line ends (CR LF) as the editor's (LF), and back. Back also cuts the result to
// TextLimit bytes without splitting a line end.
std::string EditorText(std::string_view notes);
std::string NotesFromEditor(std::string_view editor);

// What the dialog's 5280-byte buffer holds: the block of the last successful read and which
// file it came from.
class NotesBuffer
{
public:
    // The answer of a read of path into block: a successful one is kept, a failed one leaves
    // the buffer holding no file's bytes.
    void Read(std::string_view path, const Block &block, std::int32_t code);
    // The block Save writes to path: the text (cut to TextLimit bytes), a zero, and after it the
    // file's own bytes when the buffer holds that file's block, zeros otherwise: another file's
    // bytes never travel.
    Block SaveBlock(std::string_view path, std::string_view text) const;
    // A write of block to path succeeded: the file holds it now.
    void Written(std::string_view path, const Block &block);

    bool HoldsFile(std::string_view path) const { return loaded_ && path == path_; }

private:
    Block block_ {};
    std::string path_;
    bool loaded_ = false;
};

std::string ReadErrorText(std::string_view path, std::int32_t code);
std::string WriteErrorText(std::string_view path, std::int32_t code);

// A stored position: optional blanks, an optional sign and decimal digits in the 32-bit range,
// optional blanks; nothing for any other text.
std::optional<std::int32_t> PositionValue(std::string_view text);

struct Position
{
    int x = 0;
    int y = 0;
    bool operator==(const Position &) const = default;
};
// Where the notes dialog of this size opens: nothing (centred on the screen) when Shift is held,
// either stored value is not a number or both are 0; else the stored left and top, pulled onto
// the screen that holds most of the dialog (the first when none does) so that as much of it as
// fits is on that screen.
std::optional<Position> NotesPosition(std::string_view xText, std::string_view yText,
                                      bool shiftHeld, int width, int height,
                                      std::span<const ScreenArea> screens);

} // namespace plotnotes
