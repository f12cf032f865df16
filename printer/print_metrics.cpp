/*
 * Works out how many body lines a page holds and which lines those are, from sizes measured
 * beforehand. The constructor raises negative counts to 0 and then fixes the line counts of page 1
 * and page 2; CountPages and PageLineRange work from those two numbers alone. LinesPerPage divides
 * what FixedHeight leaves of the page by the body row height. Fits has to be asked before
 * paginating.
 */
#include "printer/print_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Page 1 keeps room for at most this many description and settings lines together.
constexpr std::int64_t BlockLineRoom = 15;

std::int64_t notNegative(std::int64_t value)
{
    return std::max<std::int64_t>(value, 0);
}

} // namespace

int DescriptionLineLimit(std::int64_t settingsLineCount)
{
    return static_cast<int>(std::max<std::int64_t>(0, BlockLineRoom - settingsLineCount));
}

QKPageLayout::QKPageLayout(const PRINT_METRICS &metrics, const PageShape &shape)
    : m_metrics(metrics)
    , m_shape(shape)
{
    // The counts are raised to 0 before LinesPerPage runs below, because a negative count in
    // FixedHeight would add room to the page.
    m_shape.hasTitle = static_cast<std::int32_t>(notNegative(shape.hasTitle));
    m_shape.subTitleCount = static_cast<std::int32_t>(notNegative(shape.subTitleCount));
    m_shape.headingRowCount = static_cast<std::int32_t>(notNegative(shape.headingRowCount));
    m_shape.infoRowCount = static_cast<std::int32_t>(notNegative(shape.infoRowCount));
    m_shape.descriptionLineCount = notNegative(shape.descriptionLineCount);
    m_shape.settingsLineCount = notNegative(shape.settingsLineCount);
    // A first page filled by its blocks simply holds no body lines; the body starts on page 2.
    m_firstLines = std::max(LinesPerPage(1), 0);
    // Stays unclamped, unlike page 1, so that Fits can tell a page too small for one row.
    m_laterLines = LinesPerPage(2);
}

std::int64_t QKPageLayout::FixedHeight(std::int64_t page) const
{
    const PRINT_METRICS &m = m_metrics;
    const PageShape &s = m_shape;
    std::int64_t height = std::int64_t(m.title.title.height) * s.hasTitle + m.header.margin
            + m.header.left.height + (s.hasTitle != 0 ? m.title.spacing : 0)
            + std::int64_t(s.subTitleCount) * m.title.subTitleSample.height + m.body.spacing
            + std::int64_t(s.headingRowCount) * m.body.captionSample.height + m.footer.left.height
            + m.footer.margin;
    if (page != 1)
        return height;

    height += std::int64_t(s.infoRowCount) * m.info.sample.height;
    if (s.infoRowCount != 0)
        height += m.info.spacing + m.info.caption.height;
    // The caption takes its height even when the settings lines leave no room for description
    // lines.
    if (s.descriptionLineCount != 0)
        height += m.description.spacing + m.description.caption.height;
    const std::int64_t shownDescription = std::min<std::int64_t>(
            s.descriptionLineCount, DescriptionLineLimit(s.settingsLineCount));
    height += shownDescription * m.description.caption.height;
    if (s.settingsLineCount != 0)
        height += m.settings.spacing + m.settings.caption.height;
    height += s.settingsLineCount * m.settings.caption.height;
    return height;
}

std::int32_t QKPageLayout::LinesPerPage(std::int64_t page) const
{
    const std::int32_t rowHeight = m_metrics.body.rowSample.height;
    if (rowHeight <= 0)
        return 0;
    const float rows = static_cast<float>(m_shape.pageHeight - FixedHeight(page))
            / static_cast<float>(rowHeight);
    // Half the integer range keeps the cast defined for extreme heights and leaves room for the
    // step of one below.
    constexpr float limit = static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2);
    const float whole = std::trunc(std::clamp(rows, -limit, limit));
    const float fraction = rows - whole;
    std::int32_t lines = static_cast<std::int32_t>(whole);
    // With 3000 free pixels, rows of 70 give 42.86 and so 43 lines; rows of 72 give 41.67 and so
    // 41.
    if (fraction >= 0.8)
        ++lines;
    else if (fraction <= -0.8)
        --lines;
    return lines;
}

std::int32_t QKPageLayout::CountPages(std::int64_t lineCount) const
{
    const std::int64_t later = std::max(m_laterLines, 1);
    std::int64_t pages = 1;
    // With 30 lines on page 1 and 40 on later pages, 111 lines leave 81, which need three more
    // pages: 4 in all.
    const std::int64_t rest = lineCount - m_firstLines;
    if (rest > 0)
        pages += rest / later + (rest % later != 0 ? 1 : 0);
    return static_cast<std::int32_t>(
            std::min<std::int64_t>(pages, std::numeric_limits<std::int32_t>::max()));
}

std::pair<std::int64_t, std::int64_t> QKPageLayout::PageLineRange(std::int64_t page) const
{
    if (page <= 1)
        return {1, m_firstLines};
    const std::int64_t later = std::max(m_laterLines, 1);
    const std::int64_t first = m_firstLines + 1 + later * (page - 2);
    return {first, first + later - 1};
}
