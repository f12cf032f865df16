/*
 * Draws pages by appending PDF operators to m_content and hands each finished page to the
 * QKPdfDocument. BeginPage starts the content, the drawing methods add to it, and EndPage writes
 * it out; Finish comes once, after the last page, and writes the objects that the pages share. The
 * members for the open text object, font, fill colour and line width mirror what a reader's
 * graphics state would be at this point of the content, so an operator is written only when
 * something changes. Code that appends operators must keep these members in step.
 */
#include "printer/pdf_surface.h"

#include "printer/cell_text_cache.h"
#include "printer/page_renderer.h"
#include "printer/pdf_document.h"
#include "printer/pdf_font.h"
#include "printer/pdf_numbers.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QRawFont>

#include <cmath>

namespace {

// A step between glyphs this close to the code's advance (in pixels) needs no adjustment: a
// tenth of the millionth of a pixel that positions are kept in.
constexpr double StepTolerance = 1e-7;

// A glyph's code in a literal string: two bytes, with the bytes that end or escape the string
// escaped, and a carriage return too, which a reader would take for a line end.
void appendCode(std::string &out, std::uint16_t code)
{
    // The high byte goes first, and each byte is checked by itself: code 0x0128 is written as byte
    // 01, then a backslash and "(", because 28 is the parenthesis.
    for (const int shift : {8, 0}) {
        const char byte = static_cast<char>((code >> shift) & 0xFF);
        if (byte == '(' || byte == ')' || byte == '\\') {
            out.push_back('\\');
            out.push_back(byte);
        } else if (byte == '\r') {
            out += "\\r";
        } else {
            out.push_back(byte);
        }
    }
}

void appendInt(std::string &out, std::int64_t value)
{
    appendMillionths(out, value * 1000000);
}

std::string ref(int object)
{
    return std::to_string(object) + " 0 R";
}

// A text of the document information: UTF-16 with its byte order mark, in hexadecimal.
std::string hexText(const QString &text)
{
    // Hexadecimal digits need no escaping, whatever the title holds: "A" gives <FEFF0041>. A
    // character beyond 16 bits comes out as its two surrogates, as UTF-16 wants it.
    std::string out = "<FEFF";
    char unit[8];
    for (const QChar c : text) {
        std::snprintf(unit, sizeof unit, "%04X", unsigned(c.unicode()));
        out += unit;
    }
    return out + ">";
}

} // namespace

QKPdfSurface::QKPdfSurface(QKPdfDocument &pdf, const QPaintDevice *device, QSizeF pageSize)
    : m_pdf(pdf)
    , m_device(device)
    , m_pageSize(pageSize)
{
    // Reserved before the first page, because each page names its parent and its resources by
    // number while those objects are written only in Finish.
    m_catalog = m_pdf.Reserve();
    m_pages = m_pdf.Reserve();
    m_resources = m_pdf.Reserve();
    m_info = m_pdf.Reserve();
    // Device pixels, with y down, as the layout counts them.
    const double scale = 72.0 / std::max(device->logicalDpiX(), 1);
    // G is the graphics state that Finish puts into the resources. At 1200 dpi and a page 842
    // points high the matrix is "0.06 0 0 -0.06 0 842 cm", so y = 0 lands on the top edge and
    // larger y runs down.
    m_pageStart = "/G gs\n";
    appendDecimal(m_pageStart, scale, 9);
    m_pageStart += " 0 0 ";
    appendDecimal(m_pageStart, -scale, 9);
    m_pageStart += " 0 ";
    appendDecimal(m_pageStart, pageSize.height(), 6);
    m_pageStart += " cm\n";
}

QKPdfSurface::~QKPdfSurface() = default;

QKPdfFont *QKPdfSurface::font(const QRawFont &rawFont)
{
    // Once a font could not be embedded the page is not written: nothing more is looked at.
    if (m_unsupported)
        return nullptr;
    // Tried before the search, as neighbouring runs often share a font. The pointer stays good
    // when m_fonts grows, since the vector holds owning pointers and the fonts themselves do not
    // move.
    if (m_lastFont != nullptr && m_lastFont->RawFont() == rawFont)
        return m_lastFont;
    for (const std::unique_ptr<QKPdfFont> &known : m_fonts) {
        if (known->RawFont() == rawFont) {
            m_lastFont = known.get();
            return m_lastFont;
        }
    }
    // The index is the count so far plus one, which makes the resource names F1, F2 and so on
    // unique.
    std::unique_ptr<QKPdfFont> made
            = QKPdfFont::Make(rawFont, static_cast<int>(m_fonts.size()) + 1, m_pdf);
    if (!made) {
        m_unsupported = true;
        return nullptr;
    }
    m_fonts.push_back(std::move(made));
    m_lastFont = m_fonts.back().get();
    return m_lastFont;
}

void QKPdfSurface::BeginPage()
{
    // A new content stream starts from the default graphics state, so everything remembered from
    // the page before is forgotten. Otherwise the first text could go without its font, or the
    // first fill without its colour.
    m_content = m_pageStart;
    m_inText = false;
    m_textFont = nullptr;
    m_fillSet = false;
    m_lineWidth = -1;
}

void QKPdfSurface::EndPage()
{
    // A text object must be closed in the stream that opened it.
    endText();
    const int contents = m_pdf.Reserve();
    m_pdf.WriteStream(contents, "", m_content);
    const int page = m_pdf.Reserve();
    std::string dictionary = "<</Type/Page/Parent " + ref(m_pages) + "/Resources "
            + ref(m_resources) + "/MediaBox[0 0 ";
    appendDecimal(dictionary, m_pageSize.width(), 6);
    dictionary += ' ';
    appendDecimal(dictionary, m_pageSize.height(), 6);
    dictionary += "]/Contents " + ref(contents) + ">>";
    m_pdf.WriteObject(page, dictionary);
    // The order of this list becomes the order of the pages in the page tree.
    m_pageObjects.push_back(page);
}

void QKPdfSurface::beginText()
{
    if (m_inText)
        return;
    // Text space upright on the page whose y runs down.
    m_content += "BT\n1 0 0 -1 0 0 Tm\n";
    // The Tm above also sets the start of the line to the origin, so the position that moveTo
    // counts from goes back to zero. Font and fill belong to the graphics state and outlast ET,
    // which is why they are not reset here.
    m_inText = true;
    m_lineX = 0;
    m_lineY = 0;
}

void QKPdfSurface::endText()
{
    if (!m_inText)
        return;
    // Paths and images may not stand between BT and ET, so the methods that draw them call this
    // first.
    m_content += "ET\n";
    m_inText = false;
}

void QKPdfSurface::setFill(const QColor &color)
{
    // Alpha is dropped: fills are opaque. The remembered colour serves text and rectangles alike,
    // as both paint with the fill colour.
    const QRgb rgb = color.rgb() & 0xFFFFFF;
    if (m_fillSet && rgb == m_fill)
        return;
    m_fillSet = true;
    m_fill = rgb;
    const int r = qRed(rgb);
    const int g = qGreen(rgb);
    const int b = qBlue(rgb);
    // Equal components need one number instead of three: 128 in each gives "0.502 g".
    if (r == g && g == b) {
        appendDecimal(m_content, r / 255.0, 4);
        m_content += " g\n";
        return;
    }
    for (const int c : {r, g, b}) {
        appendDecimal(m_content, c / 255.0, 4);
        m_content.push_back(' ');
    }
    m_content += "rg\n";
}

// Td counts from the start of the current line, not from where the last string ended. From (10,
// 20) to (30, 50) it is "20 -30 Td". The differences are whole millionths, so no rounding error
// builds up along a page.
void QKPdfSurface::moveTo(std::int64_t x, std::int64_t y)
{
    // Text space has y up: a line lower on the page is a negative step.
    appendMillionths(m_content, x - m_lineX);
    m_content.push_back(' ');
    appendMillionths(m_content, m_lineY - y);
    m_content += " Td\n";
    m_lineX = x;
    m_lineY = y;
}

void QKPdfSurface::drawRun(const QGlyphRun &run, QPointF origin, const QColor &color,
                           const QString &text)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qsizetype count = std::min(glyphs.size(), positions.size());
    if (count == 0)
        return;
    QKPdfFont *const pdfFont = font(run.rawFont());
    if (pdfFont == nullptr)
        return;
    // One unknown glyph is enough to learn from the whole text; afterwards all glyphs of this run
    // are known, so drawing the same ones again skips this.
    for (qsizetype i = 0; i < count; ++i) {
        if (!pdfFont->Knows(glyphs[i])) {
            pdfFont->Learn(text, glyphs);
            break;
        }
    }
    beginText();
    if (pdfFont != m_textFont) {
        m_content += '/';
        m_content += pdfFont->ResourceName();
        m_content += ' ';
        appendMillionths(m_content, pdfMillionths(pdfFont->TextSize()));
        m_content += " Tf\n";
        m_textFont = pdfFont;
    }
    setFill(color);

    const double size = pdfFont->TextSize();
    // x and y follow the layout's position of the current glyph, not a sum of advances.
    std::int64_t x = pdfMillionths(origin.x() + positions[0].x());
    std::int64_t y = pdfMillionths(origin.y() + positions[0].y());
    moveTo(x, y);
    bool adjusted = false;
    // m_string holds everything from the first "(" on, without the closing ")". Without
    // adjustments it becomes "(...)Tj"; with them the pieces and numbers need an array,
    // "[(...)50(...)]TJ".
    const auto finishString = [&]() {
        if (adjusted) {
            m_content += '[';
            m_content += m_string;
            m_content += ")]TJ\n";
        } else {
            m_content += m_string;
            m_content += ")Tj\n";
        }
    };
    m_string.assign(1, '(');
    for (qsizetype i = 0; i < count; ++i) {
        // A blank is no word's end: it keeps the width it is laid out with.
        const bool wordEnd = !pdfFont->IsSpace(glyphs[i])
                && (i + 1 == count || pdfFont->IsSpace(glyphs[i + 1]));
        // Code 0 has width 0, so after a glyph that got no code the adjustment below makes up the
        // entire step and the following glyphs stay in place.
        const std::uint16_t code = pdfFont->Code(glyphs[i], wordEnd);
        appendCode(m_string, code);
        if (i + 1 == count)
            break;
        const std::int64_t nextX = pdfMillionths(origin.x() + positions[i + 1].x());
        const std::int64_t nextY = pdfMillionths(origin.y() + positions[i + 1].y());
        // An adjustment inside a string moves only along the line, so a glyph at another height
        // ends the string and starts a new one at its own position.
        if (nextY != y) {
            finishString();
            moveTo(nextX, nextY);
            x = nextX;
            y = nextY;
            m_string.assign(1, '(');
            adjusted = false;
            continue;
        }
        const double step = double(nextX - x) / 1e6;
        if (std::abs(step - pdfFont->Advance(code)) > StepTolerance) {
            // Thousandths of the text size that the reader takes off the code's advance.
            m_string += ')';
            // The reader moves by (width - number) / 1000 * size, solved here for the number. With
            // width 600, size 10 and a step of 5.5 pixels it is 600 - 550 = 50, which shortens the
            // advance from 6 to 5.5.
            appendDecimal(m_string, pdfFont->Width(code) - step * 1000.0 / size, 6);
            m_string += '(';
            adjusted = true;
        }
        x = nextX;
    }
    finishString();
}

void QKPdfSurface::DrawShaped(const QKShapedText &text, QPointF origin, const QColor &color)
{
    for (const QGlyphRun &run : text.runs)
        drawRun(run, origin, color, text.text);
}

void QKPdfSurface::DrawText(int x, int y, const QFont &font, const QColor &color,
                            const std::string &text)
{
    // Few per page, and many differ from page to page (the page number): shaped each time,
    // not kept.
    DrawShaped(shapeText(printText(text), font, m_device), QPointF(x, y), color);
}

void QKPdfSurface::DrawRule(int x1, int x2, int y, int penWidth)
{
    endText();
    // A negative width means that no rule was drawn on this page yet. The stroke colour set here
    // is separate from the fill colour, so m_fill stays valid.
    if (m_lineWidth < 0)
        m_content += "0 G 2 J 2 j\n"; // black, square caps, as Qt's pen draws the rules
    if (penWidth != m_lineWidth) {
        appendInt(m_content, penWidth);
        m_content += " w\n";
        m_lineWidth = penWidth;
    }
    // Square caps reach half the pen width beyond x1 and x2.
    appendInt(m_content, x1);
    m_content.push_back(' ');
    appendInt(m_content, y);
    m_content += " m ";
    appendInt(m_content, x2);
    m_content.push_back(' ');
    appendInt(m_content, y);
    m_content += " l S\n";
}

void QKPdfSurface::FillRect(const QRect &rect, const QColor &color)
{
    if (rect.isEmpty())
        return;
    endText();
    setFill(color);
    // With y running down, the rectangle extends from its top left corner to the right and
    // downwards, so QRect's values fit as they are.
    for (const int v : {rect.x(), rect.y(), rect.width(), rect.height()}) {
        appendInt(m_content, v);
        m_content.push_back(' ');
    }
    m_content += "re f\n";
}

void QKPdfSurface::DrawImage(const QRect &target, const QImage &image)
{
    if (target.width() <= 0 || target.height() <= 0 || image.isNull())
        return;
    endText();
    // Copies of a QImage that share their data have the same cache key, so they find the object
    // written earlier; an image changed in between has a new key and is written again.
    auto found = m_images.find(image.cacheKey());
    if (found == m_images.end()) {
        // Written once, however many pages show it.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        std::string pixels;
        // QImage pads its rows to multiples of four bytes, but PDF wants them packed. A row 5
        // pixels wide has 15 bytes of colour in a 16-byte scan line, so rows are copied one by one
        // without the padding.
        const auto rowBytes = static_cast<std::size_t>(rgb.width()) * 3;
        pixels.reserve(rowBytes * static_cast<std::size_t>(rgb.height()));
        for (int row = 0; row < rgb.height(); ++row)
            pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(row)), rowBytes);
        const std::string size = "/Width " + std::to_string(rgb.width()) + "/Height "
                + std::to_string(rgb.height()) + "/BitsPerComponent 8";
        std::string entries = "/Type/XObject/Subtype/Image" + size + "/ColorSpace/DeviceRGB";
        // PDF keeps transparency in an image of its own, one grey byte per pixel. It is written
        // first so that the colour image can name its number.
        if (image.hasAlphaChannel()) {
            const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
            std::string mask;
            for (int row = 0; row < alpha.height(); ++row)
                mask.append(reinterpret_cast<const char *>(alpha.constScanLine(row)),
                            static_cast<std::size_t>(alpha.width()));
            const int maskObject = m_pdf.Reserve();
            m_pdf.WriteStream(maskObject,
                              "/Type/XObject/Subtype/Image" + size + "/ColorSpace/DeviceGray",
                              mask);
            entries += "/SMask " + ref(maskObject);
        }
        const int object = m_pdf.Reserve();
        m_pdf.WriteStream(object, entries, pixels);
        const std::string name = std::string("I").append(std::to_string(m_images.size() + 1));
        found = m_images.emplace(image.cacheKey(), std::pair(name, object)).first;
    }
    // The image's unit square onto the target, its first row at the top.
    m_content += "q ";
    // PDF puts an image's first row at y = 1 of the unit square. For a target at (100, 50), 200 by
    // 80, the matrix is "200 0 0 -80 100 130", which takes y = 1 to 130 - 80 = 50, the target's
    // top. The q and Q around it keep the matrix from reaching later drawing.
    appendInt(m_content, target.width());
    m_content += " 0 0 ";
    appendInt(m_content, -target.height());
    m_content.push_back(' ');
    appendInt(m_content, target.x());
    m_content.push_back(' ');
    appendInt(m_content, target.y() + target.height());
    m_content += " cm /" + found->second.first + " Do Q\n";
}

void QKPdfSurface::Flush()
{
    // Only closes the text object; the content stays in memory until EndPage.
    endText();
}

bool QKPdfSurface::Finish(const QString &title)
{
    std::string fonts;
    for (const std::unique_ptr<QKPdfFont> &font : m_fonts) {
        // Fonts wait until now because any page may still have added codes and glyphs to them.
        font->Write(m_pdf);
        fonts += "/" + font->ResourceName() + " " + ref(font->ObjectNumber());
    }
    std::string images;
    // The map runs in cache key order, so I2 may come before I1; that does no harm, as pages look
    // images up by name.
    for (const auto &[key, image] : m_images)
        images += "/" + image.first + " " + ref(image.second);
    m_pdf.WriteObject(m_resources,
                      "<</Font<<" + fonts + ">>/XObject<<" + images
                              + ">>/ExtGState<</G<</Type/ExtGState/SA true/SM 0.02>>>>"
                                "/ProcSet[/PDF/Text/ImageB/ImageC]>>");
    std::string kids;
    for (const int page : m_pageObjects) {
        kids += ref(page);
        kids += '\n';
    }
    m_pdf.WriteObject(m_pages,
                      "<</Type/Pages/Kids[" + kids + "]/Count "
                              + std::to_string(m_pageObjects.size()) + ">>");
    // The catalog and the information object use the last of the numbers reserved in the
    // constructor, so the document's Finish finds none of those four unwritten.
    m_pdf.WriteObject(m_catalog, "<</Type/Catalog/Pages " + ref(m_pages) + ">>");
    m_pdf.WriteObject(m_info, "<</Title" + hexText(title) + "/Producer(QKDataPrinter)>>");
    return m_pdf.Finish(m_catalog, m_info);
}
