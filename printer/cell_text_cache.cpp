#include "printer/cell_text_cache.h"

#include "printer/page_renderer.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

void QKCellTextCache::UseFont(const QFont &font)
{
    if (m_table != nullptr && m_table->font == font)
        return;
    for (FontTable &table : m_tables) {
        if (table.font == font) {
            m_table = &table;
            return;
        }
    }
    // Tables are only added while a job runs, and a report has a handful of fonts: the table in
    // use is found again after the vector grows.
    m_tables.push_back(FontTable {font, {}});
    m_table = &m_tables.back();
}

const QKShapedText &QKCellTextCache::Shaped(const std::string &text)
{
    auto found = m_table->texts.find(text);
    if (found != m_table->texts.end())
        return found->second;
    if (m_table->texts.size() >= MaxTextsPerFont)
        m_table->texts.clear();
    return m_table->texts.emplace(text, shapeText(printText(text), m_table->font, m_device))
            .first->second;
}

QKShapedText shapeText(const QString &string, const QFont &font, const QPaintDevice *device)
{
    QKShapedText shaped;
    shaped.text = string;

    // One line that never wraps, laid out as QPainter::drawText lays out a text at a point.
    QTextLayout layout(string, font, device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid())
        shaped.runs = layout.glyphRuns();

    // The width as QFontMetrics::horizontalAdvance gives it (the sum of the shaped advances,
    // rounded), without shaping the text a second time: each glyph advances to the next one's
    // position, and the last glyph by its own advance, which kerning never changes (a pair's
    // kerning is the first glyph's). A text that needs a fallback font is measured by the
    // metrics themselves.
    if (shaped.runs.size() == 1 && !shaped.runs.front().glyphIndexes().isEmpty()) {
        const QGlyphRun &run = shaped.runs.front();
        const quint32 last = run.glyphIndexes().back();
        const QList<QPointF> advance = run.rawFont().advancesForGlyphIndexes({last});
        const qreal end = run.positions().back().x() + advance.value(0).x();
        shaped.width = static_cast<int>(std::floor(end + 0.5));
    } else {
        shaped.width = QFontMetrics(font, device).horizontalAdvance(string);
    }

    // Positions from the start of the base line rather than the top of the line.
    const qreal ascent = line.isValid() ? line.ascent() : 0.0;
    for (QGlyphRun &run : shaped.runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF &position : positions)
            position.ry() -= ascent;
        run.setPositions(positions);
    }
    return shaped;
}
