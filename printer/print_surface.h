#pragma once

#include "printer/dib_printer.h"
#include "printer/glyph_batch.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <string>

class QPainter;
class QPaintDevice;
struct QKShapedText;

// What the page renderer draws on: a printer through QPainter, or the printer's own PDF
// writer. Texts are measured and shaped on the surface's device, the same for both, so that a
// page is laid out alike wherever it goes. Positions are device pixels.
class QKPrintSurface
{
public:
    virtual ~QKPrintSurface() = default;

    // The device texts are measured and shaped on.
    virtual const QPaintDevice *Device() const = 0;

    // A text shaped on the device (a body or heading cell), its base line starting at origin.
    virtual void DrawShaped(const QKShapedText &text, QPointF origin, const QColor &color) = 0;
    // A text (the report's bytes) with its base line starting at (x, y), as QPainter::drawText
    // draws it.
    virtual void DrawText(int x, int y, const QFont &font, const QColor &color,
                          const std::string &text)
            = 0;
    // A black horizontal rule from x1 to x2, with square ends.
    virtual void DrawRule(int x1, int x2, int y, int penWidth) = 0;
    virtual void FillRect(const QRect &rect, const QColor &color) = 0;
    // The whole image stretched into the rectangle; an empty rectangle draws nothing.
    virtual void DrawImage(const QRect &target, const QImage &image) = 0;
    // The end of a page: everything drawn is out.
    virtual void Flush() = 0;
};

// The surface of a QPainter active on a printer or a PDF writer: cells are gathered into
// glyph runs (QKGlyphBatch) and drawn before anything else is.
class QKPainterSurface : public QKPrintSurface
{
public:
    explicit QKPainterSurface(QPainter &painter)
        : m_painter(painter)
    { }

    const QPaintDevice *Device() const override;
    void DrawShaped(const QKShapedText &text, QPointF origin, const QColor &color) override;
    void DrawText(int x, int y, const QFont &font, const QColor &color,
                  const std::string &text) override;
    void DrawRule(int x1, int x2, int y, int penWidth) override;
    void FillRect(const QRect &rect, const QColor &color) override;
    void DrawImage(const QRect &target, const QImage &image) override;
    void Flush() override;

private:
    QPainter &m_painter;
    QKGlyphBatch m_cells;
    DIBPrinter m_dibPrinter;
    QFont m_font;
    bool m_fontSet = false;
};
