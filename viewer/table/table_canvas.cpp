/*
 * Draws the table's texts, fills and lines through a borrowed QPainter, which must outlive the
 * canvas. The painter itself holds the selected font, so drawing and measuring both follow the
 * last selectFont call; the constructor starts with the table font.
 */
#include "viewer/table/table_canvas.h"

#include "platform/qt/windows1252.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

PainterCanvas::PainterCanvas(QPainter &painter, const QFont &tableFont, const QFont &watermarkFont,
                             const QColor &windowColour, int rowHeight)
    : painter_(painter)
    , tableFont_(tableFont)
    , watermarkFont_(watermarkFont)
    , windowColour_(windowColour)
    , rowHeight_(rowHeight)
{
    painter_.setFont(tableFont_);
}

void PainterCanvas::selectFont(Font font)
{
    painter_.setFont(font == Font::Watermark ? watermarkFont_ : tableFont_);
}

void PainterCanvas::fillClient(const QRect &client)
{
    painter_.fillRect(client, windowColour_);
}

void PainterCanvas::drawText(int x, int y, const std::string &text, const QColor &colour,
                             bool opaque)
{
    const QString shown = platform::qt::fromWindows1252(text);
    const QFontMetrics metrics(painter_.font());
    // The width comes from the converted text, and the taller of font and row is cleared: with a
    // font height of 16 and rowHeight_ 19, 19 pixels.
    if (opaque)
        painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(shown),
                                std::max(metrics.height(), rowHeight_)),
                          windowColour_);
    painter_.setPen(colour);
    // Qt takes this point as the baseline, so the ascent is added to keep y the cell's top.
    painter_.drawText(QPoint(x, y + metrics.ascent()), shown);
}

void PainterCanvas::drawTextCentred(const QRect &box, const std::string &text,
                                    const QColor &colour)
{
    painter_.setPen(colour);
    // TextDontClip lets a text larger than the box run past its edges instead of being cut.
    painter_.drawText(box, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                      platform::qt::fromWindows1252(text));
}

int PainterCanvas::textWidth(const std::string &text)
{
    return QFontMetrics(painter_.font()).horizontalAdvance(platform::qt::fromWindows1252(text));
}

void PainterCanvas::drawLine(int x1, int y1, int x2, int y2, const QColor &colour)
{
    // Unlike the text methods, this one puts the caller's pen back.
    const QPen previous = painter_.pen();
    painter_.setPen(QPen(colour, 1, Qt::SolidLine));
    painter_.drawLine(x1, y1, x2, y2);
    painter_.setPen(previous);
}
