#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A small TrueType font made here, for the tests and fuzz seeds of the printer's font reader:
// five glyphs, 0 (.notdef), 1 and 3 simple, 2 a composite of 1 and 3 (the second component
// scaled), 4 simple; each simple glyph's outline bytes are its number repeated. 1000 units to
// the em, long loca offsets, three long metrics (glyphs 3 and 4 take glyph 2's advance).
namespace qktestdata {

// Writes a big-endian value at `at`, growing the bytes to reach it.
void putFontBE16(std::string &bytes, std::size_t at, std::uint16_t value);
void putFontBE32(std::string &bytes, std::size_t at, std::uint32_t value);

struct TestFont
{
    std::string head, hhea, maxp, loca, glyf, hmtx;
    std::vector<std::string> glyphs;

    // loca and glyf made again from glyphs.
    void rebuild();
};

TestFont fiveGlyphFont();
std::string simpleGlyph(int glyph);
std::string compositeGlyph();

// A font file of tables (tag, bytes): the table directory, then each table at a four-byte
// boundary, as a font engine reads them.
std::string fontFile(const std::vector<std::pair<std::string, std::string>> &tables);
std::string fontFile(const TestFont &font);

} // namespace qktestdata
