#pragma once

#include <QColor>
#include <QPushButton>

// A push button that shows a colour swatch instead of a label: an outline filled with the
// colour, a second outline one pixel inside while it is the dialog's default button or has the
// focus, and only the empty outline while it is disabled (no colour to pick then).
class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(QWidget *parent = nullptr, const QColor &color = Qt::black);
    ~ColorButton() override;

    QColor Color() const { return color_; }
    // Keeps the colour and has the whole button drawn again.
    void SetColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};
