#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A TrueType font as the PDF writer embeds it, read from the tables the font engine hands out.
// The tables are outside bytes: every offset and length is checked against the table's real
// size, and a font whose required tables are missing or do not agree with each other is not
// read at all (the job then goes through Qt's own PDF writer). Glyph ids are kept as they are:
// the subset holds the same glyph numbers, with the glyphs not used left empty.
class QKTrueTypeFont
{
public:
    // The tables by their tag; empty when the font has none.
    struct Tables
    {
        std::string head, hhea, maxp, loca, glyf, hmtx;
        std::string post, name; // for the descriptor's stem and the font's name
        std::string cvt, fpgm, prep; // hinting, kept as they are
    };

    // The font, or nothing when head, hhea, maxp, loca or hmtx is missing, too short or
    // inconsistent (a font with PostScript outlines has no glyf and loca).
    static std::optional<QKTrueTypeFont> Read(Tables tables);

    std::uint16_t UnitsPerEm() const { return m_unitsPerEm; }
    std::uint16_t GlyphCount() const { return m_glyphCount; }
    // The bounding box of all glyphs (xMin, yMin, xMax, yMax) in font units.
    const std::int16_t *BoundingBox() const { return m_box; }
    std::int16_t Ascender() const { return m_ascender; }
    std::int16_t Descender() const { return m_descender; }
    std::int16_t UnderlineThickness() const { return m_underlineThickness; }
    // The PostScript name (name id 6), or empty.
    const std::string &PostScriptName() const { return m_postScriptName; }

    // The glyph's advance in font units; 0 for a glyph the font does not have.
    std::uint16_t AdvanceWidth(std::uint32_t glyph) const;

    // A font file with the glyphs marked in used (indexed by glyph id; glyph 0 and the
    // components of composite glyphs are always kept) and every other glyph empty.
    std::string Subset(std::vector<bool> used) const;

private:
    QKTrueTypeFont() = default;
    // The glyph's bytes in glyf (start and end), or nothing when loca does not give a range
    // inside glyf.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> glyphRange(std::uint32_t glyph) const;
    // The glyphs a composite glyph is made of; empty for a simple or empty glyph.
    std::vector<std::uint16_t> components(std::uint32_t glyph) const;

    Tables m_tables;
    std::uint16_t m_unitsPerEm = 0;
    std::uint16_t m_glyphCount = 0;
    std::uint16_t m_metricsCount = 0;
    bool m_longLoca = false;
    std::int16_t m_box[4] = {0, 0, 0, 0};
    std::int16_t m_ascender = 0;
    std::int16_t m_descender = 0;
    std::int16_t m_underlineThickness = 0;
    std::string m_postScriptName;
};
