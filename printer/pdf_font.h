#pragma once

#include "printer/truetype_font.h"

#include <QRawFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QKPdfDocument;

// One font of the printer's PDF at one size: a Type 0 font over the TrueType outlines
// (CIDFontType2, Identity-H), embedded with only the glyphs its pages use.
//
// Each text is written as one string, its glyphs placed by their widths: a glyph's code has
// the width by which the layout advances it, so a run of glyphs lands where Qt laid it out
// without a position per glyph (kerned pairs get an adjustment). A glyph that ends a word has
// a code of its own, drawing the same glyph with the width Qt's PDF writer gave it, its
// rounded design advance: text extraction ends a word there, so each word keeps the box it
// had. Codes are numbered as glyphs are first used; a map takes each to its glyph.
class QKPdfFont
{
public:
    // The font, or nothing when it has no usable TrueType outlines (PostScript outlines, say).
    static std::unique_ptr<QKPdfFont> Make(const QRawFont &font, int index, QKPdfDocument &pdf);

    const QRawFont &RawFont() const { return m_rawFont; }
    // The resource name ("F3") and the size text is set in, in device pixels.
    const std::string &ResourceName() const { return m_resourceName; }
    double TextSize() const { return m_textSize; }
    int ObjectNumber() const { return m_object; }

    // The code of the glyph inside a word or at its end. 0 (the missing glyph) for a glyph the
    // font does not have or when the codes are used up.
    std::uint16_t Code(std::uint32_t glyph, bool wordEnd);
    // A code's width in thousandths of the text size, as written in the font, and the advance
    // that a reader computes from it, in device pixels.
    double Width(std::uint16_t code) const { return m_codes[code].width; }
    double Advance(std::uint16_t code) const { return m_codes[code].advance; }
    bool IsSpace(std::uint32_t glyph) const { return glyph == m_spaceGlyph; }

    // Learns the characters of the glyphs from the text they were shaped from, for the glyphs
    // whose character is not known yet; glyphs it does not find keep none.
    void Learn(const QString &text, const QList<quint32> &glyphs);
    bool Knows(std::uint32_t glyph) const
    {
        return glyph >= m_characters.size() || m_characters[glyph] != Unknown;
    }

    // Writes the font's objects, the subset of its glyphs among them.
    void Write(QKPdfDocument &pdf) const;

private:
    static constexpr char32_t Unknown = 0;
    static constexpr char32_t None = 0xFFFFFFFF;

    struct CodeInfo
    {
        std::uint16_t glyph = 0;
        double width = 0;
        double advance = 0;
    };

    QKPdfFont(QKTrueTypeFont font, const QRawFont &rawFont);
    std::string toUnicode() const;

    QKTrueTypeFont m_font;
    QRawFont m_rawFont;
    std::string m_resourceName;
    std::string m_baseName;
    std::string m_tag;
    int m_object = 0;
    double m_textSize = 0;
    std::uint32_t m_spaceGlyph = 0xFFFFFFFF;
    std::vector<CodeInfo> m_codes; // by code
    std::vector<std::uint16_t> m_codeOf; // by glyph and word end (2 * glyph + end); 0: none
    std::vector<char32_t> m_characters; // by glyph
};
