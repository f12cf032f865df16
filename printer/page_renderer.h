#pragma once

#include "printer/cell_text_cache.h"
#include "printer/dib_printer.h"
#include "printer/print_metrics.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class QKPrintSource;
class QKPrintSurface;
class QPaintDevice;

// The report's texts are Windows-1252 bytes; the painter draws Unicode. Every byte keeps its
// place, so a text cut after n bytes is the string cut after n characters.
QString printText(std::string_view bytes);

// A report font: face and point size, bold and italic, and a fixed pitch when asked (the face
// is still preferred; the pitch decides when the face is not there).
QFont printFont(const std::string &face, int pointSize, bool bold = false, bool italic = false,
                bool fixedPitch = false);

// A colour of the form 0x00BBGGRR.
QColor printColor(std::uint32_t bgr);

// Text height (ascent plus descent) and width in device pixels on the device.
STR_INFO measureText(const QFont &font, const QPaintDevice *device, const std::string &text);

// The longest prefix of text no wider than width, then "..."; the text itself when it fits. When
// not even "..." fits, as much of "..." as fits (nothing for a width of 0 or less).
std::string fitText(const QFontMetrics &metrics, int width, const std::string &text);
std::string fitText(const QFont &font, const QPaintDevice *device, int width,
                    const std::string &text);

// What one page of a job is drawn from. The job measures once; the renderer asks the source
// again for subtitles, information cells, headings and body cells on every page.
struct PageJob
{
    QKPrintSource *source = nullptr;
    PRINT_METRICS *metrics = nullptr;
    const QKPageLayout *layout = nullptr;
    const std::vector<std::string> *descriptionLines = nullptr;
    const std::vector<std::string> *settingsLines = nullptr;
    std::int64_t lineCount = 0;
    std::int32_t pageCount = 0;
    std::int32_t ppi = 0;
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
};

// Draws report pages on a surface (a painter active on the printer, or the PDF writer): header,
// title block with the optional logo, on page 1 the information, description and settings blocks,
// the body table with its heading rows, and the footer. y is carried from section to section.
class QKPageRenderer
{
public:
    QKPageRenderer(QKPrintSurface &surface, const PageJob &job);

    void PrintPage(std::int32_t page);

    void PrintPageHeader();
    void PrintTitle();
    void PrintLogo();
    void PrintInfo();
    void PrintDescription();
    void PrintSettings();
    void PrintBody(std::int64_t firstLine, std::int64_t lastLine);
    void PrintPageFooter(std::int32_t page, std::int32_t pageCount);

private:
    int left() const;
    int right() const;
    int inchesToPixels(float inches) const;
    void drawText(int x, int y, const std::string &text);
    void drawRule(int y, int penWidth);
    void fillRect(const QRect &rect, const QColor &color);
    void useFont(const QFont &font);
    const QFont &styledFont(const std::string &face, int size, bool bold, bool italic, bool fixed);
    const QFontMetrics &fontMetrics();
    // x for a text of textWidth in a cell at x of width w with the alignment 0, 1 or 2.
    static int alignedX(int x, int w, int textWidth, int align);
    // Fits and draws one table cell and gives the x of the next one.
    int drawCell(int x, int y, float widthInches, int align, std::string text);
    const std::optional<QImage> &logo(const std::string &path);

    QKPrintSurface &m_surface;
    PageJob m_job;
    QKPrintSource &m_source;
    PRINT_METRICS &m_metrics;
    QFont m_font;
    std::optional<QFontMetrics> m_fontMetrics;
    std::map<std::tuple<std::string, int, bool, bool, bool>, QFont> m_fonts;
    // Cell texts shaped once per font.
    QKCellTextCache m_texts;
    QColor m_textColor = Qt::black;
    int m_y = 0;
    bool m_logoLoaded = false;
    std::string m_logoPath;
    std::optional<QImage> m_logo;
};
