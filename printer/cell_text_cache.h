#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class QPaintDevice;

// A cell text shaped once: its width as QFontMetrics::horizontalAdvance gives it, and its glyphs
// with their positions from the start of the base line, as QPainter::drawText would place them.
struct QKShapedText
{
    QString text; // what was shaped, for readers of the PDF that ask a glyph's character
    int width = 0;
    QList<QGlyphRun> runs; // one per font the text needs (a fallback font makes a second run)
};

// The text shaped in the font on the device, as QPainter::drawText at a point shapes it.
QKShapedText shapeText(const QString &text, const QFont &font, const QPaintDevice *device);

// The body repeats the same texts (headings, values, blanks) on every page: each is shaped once
// per font on the printer and reused for its width and for drawing. A font's table is emptied
// when it reaches MaxTextsPerFont, so a long test with ever new texts does not take more memory
// with every page.
class QKCellTextCache
{
public:
    static constexpr std::size_t MaxTextsPerFont = 4096;

    explicit QKCellTextCache(const QPaintDevice *device)
        : m_device(device)
    { }

    // Makes font the one Shaped measures in; the tables of other fonts are kept.
    void UseFont(const QFont &font);
    // text (the report's bytes) shaped in the font in use.
    const QKShapedText &Shaped(const std::string &text);

private:
    struct FontTable
    {
        QFont font;
        std::unordered_map<std::string, QKShapedText> texts;
    };

    const QPaintDevice *m_device = nullptr;
    std::vector<FontTable> m_tables;
    FontTable *m_table = nullptr;
};
