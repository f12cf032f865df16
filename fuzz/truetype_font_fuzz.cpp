// The PDF writer's TrueType reader and subsetter (printer/truetype_font.h) on any font file: the
// input is a font file whose table directory hands out the tables, as a font engine would, and
// whose last byte picks which glyphs are used. A font that is read must give a subset that
// reads again as the same font (glyph count, units, metrics of the glyphs kept).

#include "printer/truetype_font.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::uint32_t be(std::string_view bytes, std::size_t at, int length)
{
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + std::size_t(i)]);
    return value;
}

// The tables of a font file; a table the directory places outside the file is left empty.
QKTrueTypeFont::Tables tablesOf(std::string_view file)
{
    QKTrueTypeFont::Tables tables;
    if (file.size() < 12)
        return tables;
    const std::size_t count = be(file, 4, 2);
    for (std::size_t i = 0; i < count && 12 + 16 * (i + 1) <= file.size(); ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::string_view tag = file.substr(record, 4);
        const std::size_t offset = be(file, record + 8, 4);
        const std::size_t length = be(file, record + 12, 4);
        if (offset > file.size() || file.size() - offset < length)
            continue;
        const std::string bytes(file.substr(offset, length));
        if (tag == "head")
            tables.head = bytes;
        else if (tag == "hhea")
            tables.hhea = bytes;
        else if (tag == "maxp")
            tables.maxp = bytes;
        else if (tag == "loca")
            tables.loca = bytes;
        else if (tag == "glyf")
            tables.glyf = bytes;
        else if (tag == "hmtx")
            tables.hmtx = bytes;
        else if (tag == "post")
            tables.post = bytes;
        else if (tag == "name")
            tables.name = bytes;
        else if (tag == "cvt ")
            tables.cvt = bytes;
        else if (tag == "fpgm")
            tables.fpgm = bytes;
        else if (tag == "prep")
            tables.prep = bytes;
    }
    return tables;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::optional<QKTrueTypeFont> font = QKTrueTypeFont::Read(tablesOf(input));
    if (!font)
        return 0;
    const std::uint8_t pick = data[size - 1];
    std::vector<bool> used(font->GlyphCount(), false);
    for (std::size_t g = 0; g < used.size(); ++g)
        used[g] = (g * 131 + pick) % 7 == 0;
    // Glyph ids past the font are ignored, not read.
    used.push_back(true);
    std::uint32_t widths = 0;
    for (std::uint32_t g = 0; g <= font->GlyphCount(); ++g)
        widths += font->AdvanceWidth(g);
    if (font->AdvanceWidth(font->GlyphCount()) != 0)
        std::abort();

    const std::string subset = font->Subset(used);
    const std::optional<QKTrueTypeFont> again = QKTrueTypeFont::Read(tablesOf(subset));
    if (!again || again->GlyphCount() != font->GlyphCount()
        || again->UnitsPerEm() != font->UnitsPerEm())
        std::abort();
    for (std::uint32_t g = 0; g < font->GlyphCount(); ++g) {
        if (used[g] && again->AdvanceWidth(g) != font->AdvanceWidth(g))
            std::abort();
    }
    (void)widths;
    return 0;
}
