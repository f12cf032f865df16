/*
 * Draws a page through a QPainter, gathering shaped texts in a glyph batch while rules, fills,
 * images and plain texts go out at once. Each of those direct calls flushes the batch first, so
 * cells handed over earlier are painted before it and stacking follows call order.
 */
#include "printer/print_surface.h"

#include "printer/page_renderer.h"

#include <QPainter>
#include <QPen>

const QPaintDevice *QKPainterSurface::Device() const
{
    return m_painter.device();
}

void QKPainterSurface::DrawShaped(const QKShapedText &text, QPointF origin, const QColor &color)
{
    m_cells.Add(m_painter, text, origin, color);
}

void QKPainterSurface::DrawText(int x, int y, const QFont &font, const QColor &color,
                                const std::string &text)
{
    m_cells.Flush(m_painter);
    // m_fontSet covers the first call: a font equal to the default-constructed m_font would
    // otherwise never be set on the painter.
    if (!m_fontSet || !(font == m_font)) {
        m_painter.setFont(font);
        m_font = font;
        m_fontSet = true;
    }
    m_painter.setPen(color);
    m_painter.drawText(x, y, printText(text));
}

void QKPainterSurface::DrawRule(int x1, int x2, int y, int penWidth)
{
    m_cells.Flush(m_painter);
    m_painter.setPen(QPen(Qt::black, penWidth));
    m_painter.drawLine(x1, y, x2, y);
}

void QKPainterSurface::FillRect(const QRect &rect, const QColor &color)
{
    m_cells.Flush(m_painter);
    m_painter.fillRect(rect, color);
}

void QKPainterSurface::DrawImage(const QRect &target, const QImage &image)
{
    m_cells.Flush(m_painter);
    m_dibPrinter.StretchDraw(m_painter, target.x(), target.y(), target.width(), target.height(),
                             image);
}

void QKPainterSurface::Flush()
{
    m_cells.Flush(m_painter);
}
