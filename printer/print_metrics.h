#pragma once

#include <cstdint>
#include <string>
#include <utility>

// What the report engine measured on the printer before it prints: every size is in device
// pixels of the printer. The engine measures once per job; the pagination below is pure
// arithmetic on these numbers, so it can be checked without a printer.

struct FONT_INFO
{
    std::int32_t pointSize = 0;
    std::int32_t penWidth = 0;
    std::string faceName;
};

struct STR_INFO
{
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::string text;
};

// The header, and the footer in the same layout (margin is the top or the bottom margin).
struct PRINT_HEADER
{
    std::int32_t margin = 0;
    FONT_INFO font;
    STR_INFO left;
    STR_INFO right;
};

struct PRINT_TITLE
{
    std::int32_t spacing = 0;
    FONT_INFO titleFont;
    FONT_INFO subTitleFont;
    STR_INFO title;
    STR_INFO subTitleSample; // its height is the subtitle line height
};

// The information, description and settings blocks share one layout; sample is the
// information block's row sample (its height is the row height), text the free text of the
// other two.
struct PRINT_BLOCK
{
    std::int32_t spacing = 0;
    FONT_INFO font;
    STR_INFO caption;
    STR_INFO sample;
};

struct PRINT_BODY
{
    std::int32_t spacing = 0;
    FONT_INFO font;
    STR_INFO captionSample; // "FILE BODY:" in bold: the heading row height
    STR_INFO rowSample; // the body row height used for pagination
};

struct PRINT_METRICS
{
    PRINT_HEADER header;
    PRINT_TITLE title;
    PRINT_BLOCK info;
    PRINT_BLOCK description;
    PRINT_BLOCK settings;
    PRINT_BODY body;
    PRINT_HEADER footer;
};

// The most description lines page 1 shows: the settings lines take their room first.
int DescriptionLineLimit(std::int64_t settingsLineCount);

// The source's answers that shape a page, read once per job. Negative counts count as 0.
struct PageShape
{
    std::int32_t pageHeight = 0;
    std::int32_t hasTitle = 0;
    std::int32_t subTitleCount = 0;
    std::int32_t headingRowCount = 0;
    std::int32_t infoRowCount = 0;
    std::int64_t descriptionLineCount = 0;
    std::int64_t settingsLineCount = 0;
};

// Pagination: page 1 carries the information, description and settings blocks; every later
// page has the same room as page 2.
class QKPageLayout
{
public:
    QKPageLayout(const PRINT_METRICS &metrics, const PageShape &shape);

    // The height of everything on the page but the body lines.
    std::int64_t FixedHeight(std::int64_t page) const;
    // Body lines that fit: the free height in body rows, whole part, plus one when the fraction
    // is 0.8 or more (the last line may then run into the footer area). 0 when the row height
    // is not positive.
    std::int32_t LinesPerPage(std::int64_t page) const;
    // Lines on page 1 (never below 0) and on every later page (may be below 1: see Fits).
    std::int32_t FirstPageLines() const { return m_firstLines; }
    std::int32_t LaterPageLines() const { return m_laterLines; }
    // False when not even one body row fits on a later page: such a report cannot be paginated.
    bool Fits() const { return m_laterLines >= 1; }
    // Pages for lineCount body lines; at least 1. Requires Fits().
    std::int32_t CountPages(std::int64_t lineCount) const;
    // First and last body line (1-based) of a page; last < first for a page without lines.
    // Requires Fits().
    std::pair<std::int64_t, std::int64_t> PageLineRange(std::int64_t page) const;

private:
    PRINT_METRICS m_metrics;
    PageShape m_shape;
    std::int32_t m_firstLines = 0;
    std::int32_t m_laterLines = 0;
};
