/*
 * Builds a small TrueType font in memory, table by table, and packs the tables into a font file.
 * The big-endian writers extend a string as needed, so tables can be filled by offset or appended
 * to. fiveGlyphFont fills a TestFont whose loca and glyf come from rebuild, and fontFile lays the
 * tables out behind a directory.
 */
#include "tools/testdata/test_font.h"

namespace qktestdata {

// Grows the string to hold the value, filling any gap with zeros, and never shrinks it. Writing at
// the current size therefore appends.
void putFontBE16(std::string &bytes, std::size_t at, std::uint16_t value)
{
    if (bytes.size() < at + 2)
        bytes.resize(at + 2, '\0');
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

void putFontBE32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    putFontBE16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    putFontBE16(bytes, at + 2, static_cast<std::uint16_t>(value & 0xFFFF));
}

// The filler byte differs by glyph, 0x13 for glyph 3, so copied outlines can be told apart.
std::string simpleGlyph(int glyph)
{
    std::string bytes;
    putFontBE16(bytes, 0, 1); // one contour
    bytes.resize(12, static_cast<char>(0x10 + glyph));
    return bytes;
}

// Refers to glyphs 1 and 3. The components start at 10 and 18 and the glyph ends at 26 bytes.
std::string compositeGlyph()
{
    std::string bytes;
    putFontBE16(bytes, 0, 0xFFFF); // a composite
    bytes.resize(10, '\0');
    putFontBE16(bytes, 10, 0x0021); // word arguments, more components
    putFontBE16(bytes, 12, 1);
    putFontBE32(bytes, 14, 0);
    putFontBE16(bytes, 18, 0x0008); // byte arguments, a scale, the last
    putFontBE16(bytes, 20, 3);
    putFontBE16(bytes, 22, 0);
    putFontBE16(bytes, 24, 0x4000);
    return bytes;
}

// Needed after each change to glyphs. loca gets one offset more than there are glyphs, so that the
// last one has an end too: the five-glyph font gives 0, 12, 24, 50, 62 and 74.
void TestFont::rebuild()
{
    glyf.clear();
    loca.clear();
    for (const std::string &glyph : glyphs) {
        putFontBE32(loca, loca.size(), static_cast<std::uint32_t>(glyf.size()));
        glyf += glyph;
    }
    putFontBE32(loca, loca.size(), static_cast<std::uint32_t>(glyf.size()));
}

TestFont fiveGlyphFont()
{
    TestFont font;
    font.glyphs
            = {simpleGlyph(0), simpleGlyph(1), compositeGlyph(), simpleGlyph(3), simpleGlyph(4)};
    putFontBE32(font.head, 0, 0x00010000);
    putFontBE32(font.head, 12, 0x5F0F3CF5);
    putFontBE16(font.head, 18, 1000); // units per em
    putFontBE16(font.head, 36, 0xFFCE); // xMin -50
    putFontBE16(font.head, 38, 0xFF38); // yMin -200
    putFontBE16(font.head, 40, 900);
    putFontBE16(font.head, 42, 800);
    // Must stay 1 while rebuild writes 32-bit offsets.
    putFontBE16(font.head, 50, 1); // long loca
    putFontBE16(font.head, 52, 0);
    putFontBE32(font.hhea, 0, 0x00010000);
    putFontBE16(font.hhea, 4, 800);
    putFontBE16(font.hhea, 6, 0xFF38);
    putFontBE16(font.hhea, 34, 3); // glyphs 3 and 4 take glyph 2's advance
    putFontBE32(font.maxp, 0, 0x00005000);
    putFontBE16(font.maxp, 4, 5);
    for (int g = 0; g < 3; ++g) {
        putFontBE16(font.hmtx, 4 * std::size_t(g), static_cast<std::uint16_t>(500 + 100 * g));
        putFontBE16(font.hmtx, 4 * std::size_t(g) + 2, 10);
    }
    // Glyphs 3 and 4 have only a side bearing, two bytes each after the three full records.
    putFontBE16(font.hmtx, 12, 11);
    putFontBE16(font.hmtx, 14, 12);
    font.rebuild();
    return font;
}

std::string fontFile(const std::vector<std::pair<std::string, std::string>> &tables)
{
    std::string file;
    putFontBE32(file, 0, 0x00010000);
    putFontBE16(file, 4, static_cast<std::uint16_t>(tables.size()));
    // Data begins after the 12-byte head and a 16-byte record per table, at 108 for six tables.
    std::size_t at = 12 + 16 * tables.size();
    file.resize(at, '\0');
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::size_t record = 12 + 16 * i;
        file.replace(record, 4, (tables[i].first + "    ").substr(0, 4));
        putFontBE32(file, record + 8, static_cast<std::uint32_t>(at));
        // The record keeps the unpadded length; the padding below only aligns the next table, so
        // 74 bytes occupy 76.
        putFontBE32(file, record + 12, static_cast<std::uint32_t>(tables[i].second.size()));
        file += tables[i].second;
        file.resize((file.size() + 3) / 4 * 4, '\0');
        at = file.size();
    }
    return file;
}

// Takes loca and glyf as they stand, so rebuild must come first if glyphs changed.
std::string fontFile(const TestFont &font)
{
    return fontFile({{"head", font.head},
                     {"hhea", font.hhea},
                     {"maxp", font.maxp},
                     {"loca", font.loca},
                     {"glyf", font.glyf},
                     {"hmtx", font.hmtx}});
}

} // namespace qktestdata
