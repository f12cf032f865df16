#pragma once

#include "printer/print_surface.h"

#include <QSizeF>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QKPdfDocument;
class QKPdfFont;
class QGlyphRun;
class QRawFont;

// The printer's own PDF: each page one compressed content stream in the device's pixels,
// every page sharing one resource dictionary (the fonts, the logo, one graphics state), each
// text one string in its font. Texts are measured and shaped on the device as for a printer
// (a QPdfWriter of the same resolution that never paints), so pages break and words sit where
// they did when Qt wrote the PDF.
class QKPdfSurface : public QKPrintSurface
{
public:
    // device: where texts are measured; pageSize: the paper in points.
    QKPdfSurface(QKPdfDocument &pdf, const QPaintDevice *device, QSizeF pageSize);
    ~QKPdfSurface() override;

    const QPaintDevice *Device() const override { return m_device; }
    void DrawShaped(const QKShapedText &text, QPointF origin, const QColor &color) override;
    void DrawText(int x, int y, const QFont &font, const QColor &color,
                  const std::string &text) override;
    void DrawRule(int x1, int x2, int y, int penWidth) override;
    void FillRect(const QRect &rect, const QColor &color) override;
    void DrawImage(const QRect &target, const QImage &image) override;
    void Flush() override;

    void BeginPage();
    // Writes the page's content and the page.
    void EndPage();
    // Writes the fonts, the resources, the page tree, the catalog and the document's
    // information (its title), then the cross-reference table. False when a write failed.
    bool Finish(const QString &title);

    // True once a text needed a font without TrueType outlines: this writer cannot embed it,
    // and the job must be printed by Qt's PDF writer instead.
    bool Unsupported() const { return m_unsupported; }

private:
    QKPdfFont *font(const QRawFont &rawFont);
    void drawRun(const QGlyphRun &run, QPointF origin, const QColor &color, const QString &text);
    void beginText();
    void endText();
    void setFill(const QColor &color);
    // Moves the text line to the position (millionths of a pixel) and starts a string there.
    void moveTo(std::int64_t x, std::int64_t y);

    QKPdfDocument &m_pdf;
    const QPaintDevice *m_device = nullptr;
    QSizeF m_pageSize;
    std::string m_pageStart; // the page's transformation to device pixels and its state
    int m_catalog = 0;
    int m_pages = 0;
    int m_resources = 0;
    int m_info = 0;
    std::vector<int> m_pageObjects;
    std::vector<std::unique_ptr<QKPdfFont>> m_fonts;
    QKPdfFont *m_lastFont = nullptr;
    std::map<qint64, std::pair<std::string, int>> m_images; // by QImage::cacheKey
    bool m_unsupported = false;

    // The page being written and the state its content has reached.
    std::string m_content;
    bool m_inText = false;
    const QKPdfFont *m_textFont = nullptr;
    bool m_fillSet = false;
    QRgb m_fill = 0;
    int m_lineWidth = -1;
    std::int64_t m_lineX = 0; // the text line's start, in millionths of a pixel
    std::int64_t m_lineY = 0;
    std::string m_string; // the glyph string being made
};
