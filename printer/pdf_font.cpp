/*
 * Turns a QRawFont into the objects of an embedded PDF font. Make reads the TrueType tables and
 * reserves the object number by which pages refer to the font. While pages are drawn, Code hands
 * out character codes and Learn records which character a glyph stands for; both only gather.
 * Write then turns the gathered codes into the glyph subset, the code-to-glyph map, the widths and
 * the Unicode map. It must therefore come after the last call of Code, or a page would hold codes
 * that the written font does not describe.
 */
#include "printer/pdf_font.h"

#include "printer/pdf_document.h"
#include "printer/pdf_numbers.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>

namespace {

std::string table(const QRawFont &font, const char *tag)
{
    const QByteArray bytes = font.fontTable(tag);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A name PDF can carry as it is: the family and style without blanks or delimiters.
std::string plainName(const QString &text)
{
    // Only ASCII letters, digits and hyphens pass, so the result needs no escapes as a PDF name:
    // "DejaVu Sans" gives "DejaVuSans". A text with none of them gives an empty string.
    std::string name;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-')
            name.push_back(static_cast<char>(u));
    }
    return name;
}

// Six capitals naming a subset, one set per font of the document.
std::string subsetTag(int index)
{
    std::string tag = "QKAAAA";
    // The index is written in base 26 from the right, with A as zero, and the leading QK stays: 1
    // gives QKAAAB, 27 gives QKAABB.
    for (int i = 5; i >= 2 && index > 0; --i) {
        tag[static_cast<std::size_t>(i)] = static_cast<char>('A' + index % 26);
        index /= 26;
    }
    return tag;
}

// Keeps nine decimals of a width: what is written is what the advances are computed from.
double nineDecimals(double value)
{
    // Write puts widths out with nine places as well, so rounding here keeps the number in memory
    // equal to the one in the file.
    return std::round(value * 1e9) / 1e9;
}

} // namespace

QKPdfFont::QKPdfFont(QKTrueTypeFont font, const QRawFont &rawFont)
    : m_font(std::move(font))
    , m_rawFont(rawFont)
{ }

std::unique_ptr<QKPdfFont> QKPdfFont::Make(const QRawFont &rawFont, int index, QKPdfDocument &pdf)
{
    if (!rawFont.isValid() || !(rawFont.pixelSize() > 0))
        return nullptr;
    QKTrueTypeFont::Tables tables;
    tables.head = table(rawFont, "head");
    tables.hhea = table(rawFont, "hhea");
    tables.maxp = table(rawFont, "maxp");
    tables.loca = table(rawFont, "loca");
    tables.glyf = table(rawFont, "glyf");
    tables.hmtx = table(rawFont, "hmtx");
    tables.post = table(rawFont, "post");
    tables.name = table(rawFont, "name");
    // Table tags are four characters long, so this one ends in a blank.
    tables.cvt = table(rawFont, "cvt ");
    tables.fpgm = table(rawFont, "fpgm");
    tables.prep = table(rawFont, "prep");
    std::optional<QKTrueTypeFont> read = QKTrueTypeFont::Read(std::move(tables));
    if (!read)
        return nullptr;
    std::unique_ptr<QKPdfFont> font(new QKPdfFont(std::move(*read), rawFont));
    font->m_resourceName = std::string("F").append(std::to_string(index));
    font->m_tag = subsetTag(index);
    font->m_baseName = font->m_font.PostScriptName();
    if (font->m_baseName.empty())
        font->m_baseName = plainName(rawFont.familyName()) + "-" + plainName(rawFont.styleName());
    // Reserved only after the tables were read: a font given up above leaves no number behind that
    // is never written, which would make the document's Finish return false.
    font->m_object = pdf.Reserve();
    // The size as the content writes it, so that advances are computed from what is written.
    font->m_textSize = double(pdfMillionths(rawFont.pixelSize())) / 1e6;
    // When the font has no single glyph for a blank, m_spaceGlyph keeps 0xFFFFFFFF, which lies
    // outside the glyph indexes, and IsSpace then matches none of them.
    const QList<quint32> space = rawFont.glyphIndexesForString(QStringLiteral(" "));
    if (space.size() == 1 && space[0] != 0)
        font->m_spaceGlyph = space[0];
    const std::size_t glyphs = font->m_font.GlyphCount();
    font->m_codeOf.assign(2 * glyphs, 0);
    font->m_characters.assign(glyphs, Unknown);
    // The missing glyph stands for no character, so Learn leaves it alone and toUnicode writes no
    // entry for it.
    font->m_characters[0] = None;
    font->m_codes.push_back(CodeInfo {}); // code 0: the missing glyph, never placed by width
    return font;
}

std::uint16_t QKPdfFont::Code(std::uint32_t glyph, bool wordEnd)
{
    // Each glyph has two neighbouring slots: glyph 3 uses slot 6 inside a word and slot 7 at a
    // word's end.
    const std::size_t slot = 2 * std::size_t(glyph) + (wordEnd ? 1 : 0);
    if (slot >= m_codeOf.size())
        return 0;
    if (m_codeOf[slot] != 0)
        return m_codeOf[slot];
    // Codes are written as two bytes, so 0xFFFF is the last one. Glyphs that already have a code
    // keep it when the codes run out.
    if (m_codes.size() > 0xFFFF)
        return 0;
    CodeInfo info;
    info.glyph = static_cast<std::uint16_t>(glyph);
    if (wordEnd) {
        // Qt's PDF writer gives each glyph its design advance in thousandths, rounded.
        info.width = std::round(double(m_font.AdvanceWidth(glyph)) * 1000.0
                                / double(m_font.UnitsPerEm()));
    } else {
        // The layout's advance in thousandths of the text size: 7.5 pixels at size 12 gives 625.
        const QList<QPointF> advance = m_rawFont.advancesForGlyphIndexes({glyph});
        info.width = nineDecimals(advance.value(0).x() * 1000.0 / m_textSize);
    }
    // Computed back from the rounded width, not taken from the layout, because this is the
    // distance a reader will move.
    info.advance = info.width * m_textSize / 1000.0;
    // Real codes start at 1, since Make has put the entry for code 0 in place; that is what lets 0
    // in m_codeOf mean that no code was given yet.
    const auto code = static_cast<std::uint16_t>(m_codes.size());
    m_codes.push_back(info);
    m_codeOf[slot] = code;
    return code;
}

void QKPdfFont::Learn(const QString &text, const QList<quint32> &glyphs)
{
    // Pairs characters and glyphs by index, from the font's plain character mapping and not from
    // the shaped run. When several characters share a glyph, the first one learned stays.
    const QList<quint32> nominal = m_rawFont.glyphIndexesForString(text);
    for (qsizetype i = 0; i < nominal.size() && i < text.size(); ++i) {
        const quint32 glyph = nominal[i];
        if (glyph < m_characters.size() && m_characters[glyph] == Unknown)
            m_characters[glyph] = text[i].unicode();
    }
    // Glyphs that shaping substituted, such as a ligature, may not turn up in the plain mapping.
    // Marking them None makes Knows true, so they do not cause another Learn with every run.
    for (const quint32 glyph : glyphs) {
        if (glyph < m_characters.size() && m_characters[glyph] == Unknown)
            m_characters[glyph] = None;
    }
}

std::string QKPdfFont::toUnicode() const
{
    std::string cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                       "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint16_t, char32_t>> known;
    // A glyph's two codes both get its character, so a word's last letter is extracted like the
    // others.
    for (std::size_t code = 1; code < m_codes.size(); ++code) {
        const char32_t c = m_characters[m_codes[code].glyph];
        if (c != Unknown && c != None && c <= 0xFFFF)
            known.emplace_back(static_cast<std::uint16_t>(code), c);
    }
    char entry[32];
    // A bfchar block may hold at most 100 entries, so 250 known codes are written as blocks of
    // 100, 100 and 50.
    for (std::size_t at = 0; at < known.size(); at += 100) {
        const std::size_t count = std::min<std::size_t>(100, known.size() - at);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (std::size_t i = at; i < at + count; ++i) {
            std::snprintf(entry, sizeof entry, "<%04X><%04X>\n", unsigned(known[i].first),
                          unsigned(known[i].second));
            cmap += entry;
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    return cmap;
}

void QKPdfFont::Write(QKPdfDocument &pdf) const
{
    std::vector<bool> used(m_font.GlyphCount(), false);
    std::string cidToGid;
    // Two bytes per code, high byte first, in code order: glyph 0x0123 becomes 01 23 at offset 2 *
    // code. Code 0 is in the list, so the missing glyph is always part of the subset.
    for (const CodeInfo &code : m_codes) {
        used[code.glyph] = true;
        cidToGid.push_back(static_cast<char>(code.glyph >> 8));
        cidToGid.push_back(static_cast<char>(code.glyph & 0xFF));
    }
    const std::string file = m_font.Subset(std::move(used));
    const int fileObject = pdf.Reserve();
    pdf.WriteStream(fileObject, "/Length1 " + std::to_string(file.size()), file);

    // The descriptor's numbers as Qt's PDF writer gave them: text extraction takes the boxes
    // of words from the ascent and the descent.
    const double scale = 1000.0 / m_font.UnitsPerEm();
    const std::int16_t *box = m_font.BoundingBox();
    const std::string ascent = pdfNineDigits(m_font.Ascender() * scale);
    const std::string descriptor = "<</Type/FontDescriptor/FontName/" + m_tag + "+" + m_baseName
            + "/Flags 4/FontBBox[" + pdfNineDigits(box[0] * scale) + " "
            + pdfNineDigits(box[1] * scale) + " " + pdfNineDigits(box[2] * scale) + " "
            + pdfNineDigits(box[3] * scale) + "]/ItalicAngle 0/Ascent " + ascent + "/Descent "
            + pdfNineDigits(m_font.Descender() * scale) + "/CapHeight " + ascent + "/StemV "
            + pdfNineDigits(m_font.UnderlineThickness() * scale) + "/FontFile2 "
            + std::to_string(fileObject) + " 0 R>>";
    const int descriptorObject = pdf.Reserve();
    pdf.WriteObject(descriptorObject, descriptor);

    const int mapObject = pdf.Reserve();
    pdf.WriteStream(mapObject, "", cidToGid);

    // One run of widths starting at code 0, so the position in the list is the code.
    std::string widths = "[0[";
    for (std::size_t code = 0; code < m_codes.size(); ++code) {
        if (code != 0)
            widths.push_back(' ');
        appendDecimal(widths, m_codes[code].width, 9);
    }
    widths += "]]";
    const int cidFont = pdf.Reserve();
    pdf.WriteObject(cidFont,
                    "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + m_baseName
                            + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement "
                              "0>>/FontDescriptor "
                            + std::to_string(descriptorObject) + " 0 R/CIDToGIDMap "
                            + std::to_string(mapObject) + " 0 R/W" + widths + ">>");

    const int unicodeObject = pdf.Reserve();
    pdf.WriteStream(unicodeObject, "", toUnicode());
    // Written under the number reserved in Make, which the page resources refer to; the other
    // objects get their numbers here.
    pdf.WriteObject(m_object,
                    "<</Type/Font/Subtype/Type0/BaseFont/" + m_baseName
                            + "/Encoding/Identity-H/DescendantFonts[" + std::to_string(cidFont)
                            + " 0 R]/ToUnicode " + std::to_string(unicodeObject) + " 0 R>>");
}
