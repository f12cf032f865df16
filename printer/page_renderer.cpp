#include "printer/page_renderer.h"

#include "printer/print_source.h"
#include "printer/print_surface.h"

#include "platform/qt/windows1252.h"

#include <QFontMetrics>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::uint32_t White = 0x00FFFFFF;
constexpr float SideMarginInches = 0.5f;

bool hasStyle(const QKPrintStyles &styles, prnStyle style)
{
    return styles.count(style) != 0;
}

// The inches of a page position, kept as whole pixels the way the layout counts them; a value
// that is not finite or out of range becomes 0 rather than an undefined conversion.
int wholePixels(float value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr float limit = static_cast<float>(std::numeric_limits<int>::max() / 2);
    return static_cast<int>(std::trunc(std::clamp(value, -limit, limit)));
}

// Rounds half away from zero; the products are floats as the layout computes them.
int roundHalfAway(float value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr float limit = static_cast<float>(std::numeric_limits<int>::max() / 2);
    return static_cast<int>(std::round(std::clamp(value, -limit, limit)));
}

// A logo scale we accept: above 0 and at most this (a larger one is a typo, and the products
// would leave any page).
constexpr float MaxLogoScale = 100.0f;

} // namespace

QString printText(std::string_view bytes)
{
    return platform::qt::fromWindows1252(bytes);
}

QFont printFont(const std::string &face, int pointSize, bool bold, bool italic, bool fixedPitch)
{
    QFont font(printText(face));
    font.setPointSize(std::max(pointSize, 1));
    font.setBold(bold);
    font.setItalic(italic);
    if (fixedPitch) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

QColor printColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

STR_INFO measureText(const QFont &font, const QPaintDevice *device, const std::string &text)
{
    const QFontMetrics metrics(font, device);
    STR_INFO info;
    info.height = metrics.height();
    info.width = metrics.horizontalAdvance(printText(text));
    info.text = text;
    return info;
}

std::string fitText(const QFont &font, const QPaintDevice *device, int width,
                    const std::string &text)
{
    return fitText(QFontMetrics(font, device), width, text);
}

std::string fitText(const QFontMetrics &metrics, int width, const std::string &text)
{
    const QString whole = printText(text);
    if (metrics.horizontalAdvance(whole) <= width)
        return text;

    // The longest prefix that leaves room for the dots. Prefix widths grow with the prefix, so
    // a binary search finds the same prefix as removing one character at a time, and it ends
    // for any width.
    const int available = width - metrics.horizontalAdvance(QStringLiteral("......"));
    qsizetype fits = 0;
    qsizetype low = 1;
    qsizetype high = whole.size();
    while (low <= high) {
        const qsizetype mid = low + (high - low) / 2;
        if (metrics.horizontalAdvance(whole.left(mid)) <= available) {
            fits = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    if (fits > 0)
        return text.substr(0, static_cast<std::size_t>(fits)) + "...";

    // Nothing of the text fits: as many dots as the width takes.
    std::string dots = "...";
    while (!dots.empty() && metrics.horizontalAdvance(printText(dots)) > width)
        dots.pop_back();
    return dots;
}

QKPageRenderer::QKPageRenderer(QKPrintSurface &surface, const PageJob &job)
    : m_surface(surface)
    , m_job(job)
    , m_source(*job.source)
    , m_metrics(*job.metrics)
    , m_texts(surface.Device())
{ }

int QKPageRenderer::left() const
{
    return inchesToPixels(SideMarginInches);
}

int QKPageRenderer::right() const
{
    return m_job.pageWidth - inchesToPixels(SideMarginInches);
}

int QKPageRenderer::inchesToPixels(float inches) const
{
    return wholePixels(inches * static_cast<float>(m_job.ppi));
}

// Every cell of a body line may change the font, so the renderer keeps each font it made and
// the metrics of the one in use: making a font and measuring it are the costly parts of a page.
void QKPageRenderer::useFont(const QFont &font)
{
    if (m_fontMetrics && font == m_font)
        return;
    m_font = font;
    m_fontMetrics.emplace(font, m_surface.Device());
    m_texts.UseFont(font);
}

const QFont &QKPageRenderer::styledFont(const std::string &face, int size, bool bold, bool italic,
                                        bool fixed)
{
    const std::tuple key(face, size, bold, italic, fixed);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end())
        found = m_fonts.emplace(key, printFont(face, size, bold, italic, fixed)).first;
    return found->second;
}

const QFontMetrics &QKPageRenderer::fontMetrics()
{
    if (!m_fontMetrics)
        m_fontMetrics.emplace(m_font, m_surface.Device());
    return *m_fontMetrics;
}

void QKPageRenderer::drawText(int x, int y, const std::string &text)
{
    // Positions are the top left of the text, as the layout measures it; Qt draws at the base
    // line.
    m_surface.DrawText(x, y + fontMetrics().ascent(), m_font, m_textColor, text);
}

void QKPageRenderer::drawRule(int y, int penWidth)
{
    m_surface.DrawRule(left(), right(), y, penWidth);
}

void QKPageRenderer::fillRect(const QRect &rect, const QColor &color)
{
    m_surface.FillRect(rect, color);
}

int QKPageRenderer::alignedX(int x, int w, int textWidth, int align)
{
    switch (align) {
    case 1:
        return x + (w - textWidth) / 2;
    case 2:
        return x + w - textWidth;
    default:
        return x;
    }
}

int QKPageRenderer::drawCell(int x, int y, float widthInches, int align, std::string text)
{
    if (text.empty())
        text = " ";
    const float scaled = widthInches * static_cast<float>(m_job.ppi);
    int w = wholePixels(scaled);
    // A cell that reaches past the right margin is cut there: its end would be lost at the
    // paper's edge anyway.
    w = std::min(w, right() - x);
    // Most cells fit as they are: their text, shaped once for the font, is drawn as it is.
    const QKShapedText &shaped = m_texts.Shaped(text);
    if (shaped.width <= w) {
        const QPointF origin(alignedX(x, w, shaped.width, align), y + fontMetrics().ascent());
        m_surface.DrawShaped(shaped, origin, m_textColor);
    } else {
        const std::string fitted = fitText(fontMetrics(), w, text);
        if (!fitted.empty()) {
            const int textWidth = fontMetrics().horizontalAdvance(printText(fitted));
            drawText(alignedX(x, w, textWidth, align), y, fitted);
        }
    }
    return wholePixels(scaled + static_cast<float>(x));
}

void QKPageRenderer::PrintPage(std::int32_t page)
{
    PrintPageHeader();
    PrintTitle();
    if (page == 1) {
        PrintInfo();
        PrintDescription();
        PrintSettings();
    }
    const auto [first, last] = m_job.layout->PageLineRange(page);
    PrintBody(first, std::min(last, m_job.lineCount));
    PrintPageFooter(page, m_job.pageCount);
    m_surface.Flush();
}

void QKPageRenderer::PrintPageHeader()
{
    const PRINT_HEADER &header = m_metrics.header;
    useFont(printFont(header.font.faceName, header.font.pointSize));
    m_textColor = Qt::black;
    m_y = header.margin;
    drawText(left(), m_y, header.left.text);
    drawText(right() - header.right.width, m_y, header.right.text);
    m_y += header.left.height;
    drawRule(m_y + header.font.penWidth, header.font.penWidth);
}

void QKPageRenderer::PrintTitle()
{
    const PRINT_TITLE &title = m_metrics.title;
    useFont(printFont(title.titleFont.faceName, title.titleFont.pointSize, true));
    PrintLogo();

    const int hasTitle = std::max(m_source.HasTitle(), 0);
    if (hasTitle != 0)
        m_y += title.spacing;
    const bool withLogo = !m_source.GetLogoFile().empty();
    auto lineX = [&](int textWidth) {
        return withLogo ? right() - textWidth : m_job.pageWidth / 2 - textWidth / 2;
    };
    for (int i = 0; i < hasTitle; ++i) {
        drawText(lineX(title.title.width), m_y, title.title.text);
        m_y += title.title.height;
    }

    useFont(printFont(title.titleFont.faceName, title.subTitleFont.pointSize));
    const int subTitles = m_source.GetSubTitleCount();
    for (int i = 0; i < subTitles; ++i) {
        const std::string text = m_source.GetSubTitle(static_cast<std::uint32_t>(i));
        const STR_INFO size = measureText(m_font, m_surface.Device(), text);
        drawText(lineX(size.width), m_y, text);
        m_y += title.subTitleSample.height;
    }
}

const std::optional<QImage> &QKPageRenderer::logo(const std::string &path)
{
    // The source answers the same on every page, so the file is decoded once per job.
    if (!m_logoLoaded || path != m_logoPath) {
        m_logo = DIBPrinter::LoadBitmap(path);
        m_logoPath = path;
        m_logoLoaded = true;
    }
    return m_logo;
}

void QKPageRenderer::PrintLogo()
{
    if (m_source.HasTitle() == 0 && m_source.GetSubTitleCount() == 0)
        return;
    const std::string path = m_source.GetLogoFile();
    if (path.empty())
        return;
    const float scale = m_source.GetLogoScale();
    if (!std::isfinite(scale) || scale <= 0.0f || scale > MaxLogoScale)
        return;
    const std::optional<QImage> &bitmap = logo(path);
    if (!bitmap)
        return;
    const int width = roundHalfAway(static_cast<float>(bitmap->width()) * scale);
    const int height = roundHalfAway(static_cast<float>(bitmap->height()) * scale);
    m_surface.DrawImage(QRect(left(), m_y + m_metrics.title.spacing, width, height), *bitmap);
}

void QKPageRenderer::PrintInfo()
{
    const PRINT_BLOCK &info = m_metrics.info;
    useFont(printFont(info.font.faceName, info.font.pointSize, true));
    const int rows = std::max(m_source.GetInfoRowCount(), 0);
    if (rows == 0)
        return;
    m_y += info.spacing;
    drawText(left(), m_y, info.caption.text);
    m_y += info.caption.height;
    drawRule(m_y - info.font.penWidth, info.font.penWidth);

    useFont(printFont(info.font.faceName, info.font.pointSize));
    const QFontMetrics metrics(m_font, m_surface.Device());
    int labelWidth = 0;
    for (int row = 0; row < rows; ++row) {
        const std::string label = m_source.GetInfoCell(std::uint32_t(row), 0);
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(printText(label)));
    }
    labelWidth += metrics.horizontalAdvance(QStringLiteral("WW"));
    for (int row = 0; row < rows; ++row) {
        std::string label = m_source.GetInfoCell(std::uint32_t(row), 0);
        std::string value = m_source.GetInfoCell(std::uint32_t(row), 1);
        drawText(left(), m_y, label.empty() ? " " : label);
        drawText(left() + labelWidth, m_y, value.empty() ? " " : value);
        m_y += info.sample.height;
    }
}

namespace {

// The description and settings blocks: caption, then up to maxLines lines, each at least one
// blank so that it still takes its line.
template<typename DrawText>
int printTextBlock(const PRINT_BLOCK &block, const std::vector<std::string> &lines,
                   std::size_t maxLines, int y, const QFont &regular, const QPaintDevice *device,
                   DrawText draw, int left)
{
    if (lines.empty())
        return y;
    y += block.spacing;
    draw(left, y, block.caption.text, true);
    y += block.caption.height;
    const QFontMetrics metrics(regular, device);
    const std::size_t count = std::min(lines.size(), maxLines);
    for (std::size_t i = 0; i < count; ++i) {
        draw(left, y, lines[i].empty() ? std::string(" ") : lines[i], false);
        y += metrics.height();
    }
    return y;
}

} // namespace

void QKPageRenderer::PrintDescription()
{
    const PRINT_BLOCK &block = m_metrics.description;
    const QFont bold = printFont(block.font.faceName, block.font.pointSize, true);
    const QFont regular = printFont(block.font.faceName, block.font.pointSize);
    useFont(bold);
    const std::size_t limit = static_cast<std::size_t>(
            DescriptionLineLimit(std::int64_t(m_job.settingsLines->size())));
    m_y = printTextBlock(
            block, *m_job.descriptionLines, limit, m_y, regular, m_surface.Device(),
            [&](int x, int y, const std::string &text, bool caption) {
                useFont(caption ? bold : regular);
                drawText(x, y, text);
            },
            left());
    useFont(regular);
}

void QKPageRenderer::PrintSettings()
{
    const PRINT_BLOCK &block = m_metrics.settings;
    const QFont bold = printFont(block.font.faceName, block.font.pointSize, true);
    const QFont regular = printFont(block.font.faceName, block.font.pointSize);
    useFont(bold);
    m_y = printTextBlock(
            block, *m_job.settingsLines, m_job.settingsLines->size(), m_y, regular,
            m_surface.Device(),
            [&](int x, int y, const std::string &text, bool caption) {
                useFont(caption ? bold : regular);
                drawText(x, y, text);
            },
            left());
    useFont(regular);
}

void QKPageRenderer::PrintBody(std::int64_t firstLine, std::int64_t lastLine)
{
    const PRINT_BODY &body = m_metrics.body;
    const std::string face = body.font.faceName;
    const int size = body.font.pointSize;
    const bool fixed = m_source.IsFixedPitch();
    const int pen = body.font.penWidth;
    useFont(styledFont(face, size, true, false, fixed));
    m_textColor = Qt::black;

    m_y += body.spacing;
    const int headingRows = m_source.GetHeadingRowCount();
    const int headingCols = m_source.GetHeadingColCount();
    for (int row = 0; row < headingRows; ++row) {
        int x = left();
        for (int col = 0; col < headingCols; ++col) {
            const auto r = std::uint32_t(row);
            const auto c = std::uint32_t(col);
            x = drawCell(x, m_y, m_source.GetHeadingColWidth(r, c), m_source.GetHeadingAlign(r, c),
                         m_source.GetHeadingCell(r, c));
        }
        m_y += body.captionSample.height;
    }
    drawRule(m_y - pen, pen);

    const int cols = m_source.GetColCount();
    // Body lines are 1-based here; the source counts from 0.
    for (std::int64_t line = std::max<std::int64_t>(firstLine, 1); line <= lastLine; ++line) {
        const auto j = static_cast<std::uint32_t>(line - 1);
        const QColor remembered = m_textColor;
        const QKPrintStyles lineStyles = m_source.GetLineStyles(j);
        const bool lineBold = hasStyle(lineStyles, prnBold);
        const bool lineItalic = hasStyle(lineStyles, prnItalic);
        useFont(styledFont(face, size, lineBold, lineItalic, fixed));

        // Every text of a font has the font's height, so the first cell's height is the line's.
        const int rowHeight = fontMetrics().height();
        const std::uint32_t fill = m_source.GetLineColor(j);
        if ((fill & White) != White)
            fillRect(QRect(left(), m_y, right() - left(), rowHeight), printColor(fill));

        int x = left();
        for (int col = 0; col < cols; ++col) {
            const auto c = std::uint32_t(col);
            m_textColor = printColor(m_source.GetCellColor(j, c));
            if (lineStyles.empty()) {
                const QKPrintStyles cellStyles = m_source.GetCellStyles(j, c);
                useFont(styledFont(face, size, hasStyle(cellStyles, prnBold),
                                   hasStyle(cellStyles, prnItalic), fixed));
            }
            x = drawCell(x, m_y, m_source.GetColWidth(j, c), m_source.GetCellAlign(j, c),
                         m_source.GetCell(j, c));
        }
        // The line advances by its first cell in the font the line ended with.
        m_y += fontMetrics().height();
        m_textColor = remembered;
        if (hasStyle(lineStyles, prnUnderline))
            drawRule(m_y - pen, pen);
    }
}

void QKPageRenderer::PrintPageFooter(std::int32_t page, std::int32_t pageCount)
{
    PRINT_HEADER &footer = m_metrics.footer;
    const QFont font = printFont(footer.font.faceName, footer.font.pointSize);
    useFont(font);
    m_textColor = Qt::black;
    std::string right = m_source.GetFooterRight();
    if (right.empty())
        right = "Page " + std::to_string(page) + " of " + std::to_string(pageCount);
    footer.right = measureText(font, m_surface.Device(), right);
    const int bottom = m_job.pageHeight - footer.margin;
    drawRule(bottom - footer.font.penWidth, footer.font.penWidth);
    drawText(left(), bottom, footer.left.text);
    drawText(this->right() - footer.right.width, bottom, footer.right.text);
}
