// What the plot's notes dialog reads from outside: a file's comments block (any 5280 bytes, a
// zero or none) and the stored position texts "NotesDlgX" and "NotesDlgY" (any text of at most
// 24 characters). The shown text is the block's text up to its first zero without trailing
// characters below 33, and goes to the editor and back within the block; the block Save writes
// ends with a zero inside it, keeps only the same file's bytes after the text; a position taken
// lies on the screen whenever the dialog fits it.
// Input: two lengths (bytes 0 and 1, mod 25), the two position texts, then the block's bytes.

#include "viewer/core/plot_notes_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace plotnotes;

void CheckBlock(std::string_view bytes)
{
    Block block {};
    std::memcpy(block.data(), bytes.data(), std::min(bytes.size(), BlockSize));
    const std::string text = TrimmedNotes(block);
    const std::string_view whole(block.data(), BlockSize);
    const std::string_view upToZero = whole.substr(0, whole.find('\0'));
    if (text.size() > upToZero.size() || upToZero.substr(0, text.size()) != text)
        std::abort();
    if (!text.empty() && static_cast<unsigned char>(text.back()) < 33)
        std::abort();
    for (std::size_t i = text.size(); i < upToZero.size(); ++i)
        if (static_cast<unsigned char>(upToZero[i]) >= 33)
            std::abort();

    const std::string editor = EditorText(text);
    const std::string back = NotesFromEditor(editor);
    if (back.size() > TextLimit || editor.size() > text.size())
        std::abort();

    NotesBuffer buffer;
    buffer.Read("/a", block, 0);
    const Block same = buffer.SaveBlock("/a", back);
    const Block other = buffer.SaveBlock("/b", back);
    const std::size_t length = std::strlen(same.data());
    if (length > TextLimit || std::string_view(same.data(), length) != back.substr(0, length))
        std::abort();
    if (!std::equal(same.begin() + long(length) + 1, same.end(), block.begin() + long(length) + 1))
        std::abort();
    if (std::any_of(other.begin() + long(length), other.end(), [](char c) { return c != '\0'; }))
        std::abort();
}

void CheckPosition(std::string_view x, std::string_view y, bool shift)
{
    const ScreenArea screens[] = {{0, 0, 1024, 768}, {-1280, -200, 1280, 1024}};
    const int width = 500;
    const int height = 300;
    const std::optional<Position> at = NotesPosition(x, y, shift, width, height, screens);
    if (!at)
        return;
    if (shift || !PositionValue(x) || !PositionValue(y))
        std::abort();
    bool onOne = false;
    for (const ScreenArea &s : screens)
        onOne = onOne
                || (at->x >= s.x && at->y >= s.y && at->x + width <= s.x + s.width
                    && at->y + height <= s.y + s.height);
    if (!onOne)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    if (input.size() < 2)
        return 0;
    std::size_t at = 2;
    const std::size_t xLength = std::min<std::size_t>(std::uint8_t(input[0]) % 25, size - at);
    const std::string_view x = input.substr(at, xLength);
    at += xLength;
    const std::size_t yLength = std::min<std::size_t>(std::uint8_t(input[1]) % 25, size - at);
    const std::string_view y = input.substr(at, yLength);
    at += yLength;
    CheckPosition(x, y, (std::uint8_t(input[1]) & 0x80) != 0);
    CheckBlock(input.substr(at));
    return 0;
}
