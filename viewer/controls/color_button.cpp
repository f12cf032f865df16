#include "viewer/controls/color_button.h"

#include <QPainter>

ColorButton::ColorButton(QWidget *parent, const QColor &color)
    : QPushButton(parent)
    , color_(color)
{ }

ColorButton::~ColorButton() = default;

void ColorButton::SetColor(const QColor &color)
{
    color_ = color;
    update();
}

void ColorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // One-pixel outlines on whole pixels, as the swatches of the dialogs are drawn.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    // drawRect's outline covers the last row and column too, so the rectangle is one smaller.
    const QRect outline = rect().adjusted(0, 0, -1, -1);
    if (!isEnabled()) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline);
        return;
    }
    painter.setBrush(color_);
    painter.drawRect(outline);
    if (isDefault() || hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline.adjusted(1, 1, -1, -1));
    }
}
