#include "printer/glyph_batch.h"

#include <QGlyphRun>
#include <QPainter>

#include <cmath>

namespace {

// The PDF writer places each glyph by its step from the one before, written with at most nine
// significant digits and the rest cut. A step that would lose digits would move every later
// glyph of the run a little: such a glyph starts a run of its own instead, placed from the
// page's origin as every cell's first glyph always was. So does the first glyph of a new line,
// so that readers of the page (text extraction) find each line placed as before.
bool writtenExactly(qreal step)
{
    step = std::abs(step);
    if (!(step < 1e9))
        return false;
    const auto whole = static_cast<long long>(step);
    int digits = 0;
    for (long long rest = whole; rest != 0; rest /= 10)
        ++digits;
    const qreal decimals = (step - static_cast<qreal>(whole)) * std::pow(10.0, 9 - digits);
    return decimals == std::floor(decimals);
}

} // namespace

void QKGlyphBatch::Add(QPainter &painter, const QKShapedText &text, QPointF origin,
                       const QColor &color)
{
    for (const QGlyphRun &run : text.runs) {
        const QRawFont font = run.rawFont();
        if (!m_glyphs.isEmpty() && (color != m_color || !(font == m_font)))
            Flush(painter);
        if (m_glyphs.isEmpty()) {
            m_font = font;
            m_color = color;
        }
        const QList<std::uint32_t> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QPointF position = positions[i] + origin;
            if (!m_positions.isEmpty()) {
                const QPointF step = position - m_positions.back();
                if (step.y() != 0 || !writtenExactly(step.x())) {
                    Flush(painter);
                    m_font = font;
                    m_color = color;
                }
            }
            m_glyphs.append(glyphs[i]);
            m_positions.append(position);
        }
    }
}

void QKGlyphBatch::Flush(QPainter &painter)
{
    if (m_glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_font);
    run.setGlyphIndexes(m_glyphs);
    run.setPositions(m_positions);
    painter.setPen(m_color);
    painter.drawGlyphRun(QPointF(0, 0), run);
    m_glyphs.clear();
    m_positions.clear();
}
