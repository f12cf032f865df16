/*
 * Builds the overlay swatch labels, converts notes between a fixed-size block and editor text, and
 * decides where the notes dialog opens. Notes become readable through TrimmedNotes and EditorText;
 * NotesFromEditor and NotesBuffer::SaveBlock lead back to a block. NotesBuffer is the only state:
 * Read fills or empties it, SaveBlock draws on it, and Written must follow a successful write so
 * that the next save starts from the file's new bytes.
 */
#include "viewer/core/plot_notes_texts.h"

#include "viewer/core/app_commands.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace plotnotes {

std::string ColourValueName(int slot)
{
    // The name has room for one digit; a slot of 10 would otherwise produce the character after
    // '9'.
    if (slot < 0 || slot >= SlotCount)
        return {};
    return "Overlay Color " + std::string(1, static_cast<char>('0' + slot));
}

std::string ColourValueText(Colour colour)
{
    // A value with its top bit set prints as negative: 0xFFFFFFFF gives "-1", while RgbColour(255,
    // 0, 0) gives "255".
    return std::to_string(static_cast<std::int32_t>(colour));
}

std::string NumberedLabel(int number)
{
    return "(Test" + std::to_string(number) + ")";
}

std::array<std::string, SlotCount> ColourLabels(std::span<const LabelSlot> fileSlots)
{
    std::array<std::string, SlotCount> labels;
    for (int i = 0; i < SlotCount; ++i)
        labels[static_cast<std::size_t>(i)] = NumberedLabel(i + 1);
    // Here k counts shown files and i counts slots. With files in slots 0 to 2 and slot 1 hidden,
    // labels 0 and 1 take the titles of slots 0 and 2, and label 2 stays "(Test3)".
    std::size_t k = 0;
    for (std::size_t i = 0; i < fileSlots.size() && i < std::size_t(SlotCount); ++i) {
        if (fileSlots[i].path.empty() || !fileSlots[i].shown)
            continue;
        labels[k++] = FileTitle(fileSlots[i].path);
    }
    return labels;
}

std::string FileTitle(std::string_view path)
{
    return appcmd::BaseName(path);
}

std::string TrimmedNotes(const Block &block)
{
    const char *end = static_cast<const char *>(std::memchr(block.data(), '\0', block.size()));
    std::size_t length
            = end != nullptr ? static_cast<std::size_t>(end - block.data()) : block.size();
    // Where char is signed, codes above 127 are negative; without the cast a trailing accented
    // letter would be trimmed as a blank.
    while (length > 0 && static_cast<unsigned char>(block[length - 1]) < 33)
        --length;
    return std::string(block.data(), length);
}

std::string EditorText(std::string_view notes)
{
    std::string text;
    text.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Only the CR of a CR LF pair is dropped; a lone CR stays in the text.
        if (notes[i] == '\r' && i + 1 < notes.size() && notes[i + 1] == '\n')
            continue;
        text.push_back(notes[i]);
    }
    return text;
}

std::string NotesFromEditor(std::string_view editor)
{
    std::string notes;
    for (const char c : editor) {
        // Line ends are rebuilt from LF alone, so text that already has CR LF does not end up with
        // two CRs.
        if (c == '\r')
            continue;
        // A line end is charged as two bytes before either is stored. With 5278 bytes held, a
        // letter still fits, but a line end stops the copy.
        const std::size_t need = c == '\n' ? 2 : 1;
        if (notes.size() + need > TextLimit)
            break;
        if (c == '\n')
            notes.push_back('\r');
        notes.push_back(c);
    }
    return notes;
}

void NotesBuffer::Read(std::string_view path, const Block &block, std::int32_t code)
{
    // After a failed read HoldsFile is false for every path, so a later SaveBlock pads with zeros.
    if (code != 0) {
        block_.fill('\0');
        path_.clear();
        loaded_ = false;
        return;
    }
    block_ = block;
    path_ = path;
    loaded_ = true;
}

Block NotesBuffer::SaveBlock(std::string_view path, std::string_view text) const
{
    Block block {};
    if (HoldsFile(path))
        block = block_;
    // The text stops at a zero of its own, as the block's reader does.
    const std::size_t zero = text.find('\0');
    // When no zero is found, find gives the largest size_t, which never wins the minimum.
    // TextLimit keeps block[length] inside the block, at worst on its last byte.
    const std::size_t length = std::min({text.size(), zero, TextLimit});
    std::memcpy(block.data(), text.data(), length);
    block[length] = '\0';
    return block;
}

void NotesBuffer::Written(std::string_view path, const Block &block)
{
    Read(path, block, 0);
}

std::string ReadErrorText(std::string_view path, std::int32_t code)
{
    return "Error " + std::to_string(code) + " reading the test description of "
            + std::string(path) + ".";
}

std::string WriteErrorText(std::string_view path, std::int32_t code)
{
    return "Error " + std::to_string(code) + " writing the test description of "
            + std::string(path) + ".";
}

std::optional<std::int32_t> PositionValue(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    // from_chars accepts '-' but not '+', so the plus is removed by hand; this test keeps "+-5"
    // from reading as -5.
    if (text.empty() || (plus && text.front() == '-'))
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses leftovers, as in "12a"; a number outside 32 bits arrives as an error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

namespace {

long long Overlap(long long a, long long aLength, long long b, long long bLength)
{
    // Intervals that lie apart give 0, since two negative lengths multiplied would look like a
    // shared area.
    return std::max(0LL, std::min(a + aLength, b + bLength) - std::max(a, b));
}

} // namespace

std::optional<Position> NotesPosition(std::string_view xText, std::string_view yText,
                                      bool shiftHeld, int width, int height,
                                      std::span<const ScreenArea> screens)
{
    if (shiftHeld)
        return std::nullopt;
    const std::optional<std::int32_t> x = PositionValue(xText);
    const std::optional<std::int32_t> y = PositionValue(yText);
    if (!x || !y || (*x == 0 && *y == 0))
        return std::nullopt;
    Position p {*x, *y};
    if (screens.empty())
        return p;
    const ScreenArea *best = &screens.front();
    long long bestArea = 0;
    for (const ScreenArea &s : screens) {
        const long long area
                = Overlap(p.x, width, s.x, s.width) * Overlap(p.y, height, s.y, s.height);
        // On equal areas the earlier screen wins, and with no overlap the first one stays.
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    // Larger than the screen: its left and top edges on it, where the title bar and the list are.
    const long long right = std::max<long long>(best->x, (long long)best->x + best->width - width);
    const long long bottom
            = std::max<long long>(best->y, (long long)best->y + best->height - height);
    // On a screen from 0 to 1920, a 400 wide dialog stored at x 1800 moves to 1520. The maximum
    // taken above keeps the upper bound from falling below the lower one, which clamp requires.
    p.x = static_cast<int>(std::clamp<long long>(p.x, best->x, right));
    p.y = static_cast<int>(std::clamp<long long>(p.y, best->y, bottom));
    return p;
}

} // namespace plotnotes
