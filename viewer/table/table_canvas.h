#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include <string>

class QPainter;

// What the data window's painting draws on: the window's painter, or a recorder in tests.
// Texts are the suite's Windows-1252 bytes; a text's position is the top left of its cell.
class TableCanvas
{
public:
    enum class Font { Table, Watermark };

    virtual ~TableCanvas() = default;

    virtual void selectFont(Font font) = 0;
    // The whole client in the window colour.
    virtual void fillClient(const QRect &client) = 0;
    // An opaque text clears its cell in the window colour first.
    virtual void drawText(int x, int y, const std::string &text, const QColor &colour, bool opaque)
            = 0;
    // On one line, centred both ways in the box, over what is there.
    virtual void drawTextCentred(const QRect &box, const std::string &text, const QColor &colour)
            = 0;
    // In the selected font.
    virtual int textWidth(const std::string &text) = 0;
    // One pixel wide, both ends included.
    virtual void drawLine(int x1, int y1, int x2, int y2, const QColor &colour) = 0;
};

// The canvas of a painter on the window.
class PainterCanvas : public TableCanvas
{
public:
    // rowHeight: a table row's height, the font's height and its leading; an opaque text
    // clears the whole row, so nothing behind it shows between two rows.
    PainterCanvas(QPainter &painter, const QFont &tableFont, const QFont &watermarkFont,
                  const QColor &windowColour, int rowHeight);

    void selectFont(Font font) override;
    void fillClient(const QRect &client) override;
    void drawText(int x, int y, const std::string &text, const QColor &colour,
                  bool opaque) override;
    void drawTextCentred(const QRect &box, const std::string &text, const QColor &colour) override;
    int textWidth(const std::string &text) override;
    void drawLine(int x1, int y1, int x2, int y2, const QColor &colour) override;

private:
    QPainter &painter_;
    QFont tableFont_;
    QFont watermarkFont_;
    QColor windowColour_;
    int rowHeight_ = 0;
};
