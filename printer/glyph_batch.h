#pragma once

#include "printer/cell_text_cache.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRawFont>

#include <cstdint>

class QPainter;

// Shaped texts gathered into one run of glyphs while font and colour stay the same, and drawn
// together: the PDF then opens one text object for many cells instead of one for each, which
// is most of the page's content, and the glyphs keep the positions drawText gives them.
// The owner flushes before it draws anything else, so that nothing changes its place in the
// painting order but texts among themselves.
class QKGlyphBatch
{
public:
    // text drawn with its base line starting at origin, in color.
    void Add(QPainter &painter, const QKShapedText &text, QPointF origin, const QColor &color);
    // Draws what was gathered.
    void Flush(QPainter &painter);

private:
    QRawFont m_font;
    QColor m_color;
    QList<std::uint32_t> m_glyphs;
    QList<QPointF> m_positions;
};
