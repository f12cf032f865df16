/*
 * Answers the report engine's questions about one channel group of the loaded test. The
 * constructor picks the group's channels, reads headings and constants and, when a statistics
 * section is on, computes the statistics once; later answers draw on these, the summary and the
 * library. Body lines fall into two parts, first the recorded lines, then three lines per chosen
 * statistic, and recordedLines() is the border that line count, cells and styles share. Cell texts
 * and comment widths move the library's current frame, so they load their own line first.
 */
#include "printer/print_source_data.h"

#include "printer/file_info.h"
#include "printer/number_text.h"
#include "printer/print_host.h"

#include "datamodel/mx610.h"
#include "support/byte_order.h"
#include "support/channel_page.h"
#include "support/path.h"
#include "support/print_settings.h"
#include "support/registry_values.h"
#include "support/text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::int32_t LoadedTest = 1;

// The summary's channel order is read with the channelorder layout, so a change to only one of the
// two sizes has to stop the build.
static_assert(channelorder::BlockSize == FileSummary::ChannelOrderSize);

// The table is laid out for Letter paper with half-inch side margins, whatever paper the
// printer holds; the widths are worked out in single precision.
constexpr float PageWidth = 8.5f;
constexpr float SideMargin = 0.5f;
constexpr float ColumnsPerPage = 9.0f;

constexpr std::uint32_t RangeBufferSize = 25;

constexpr std::string_view StatisticsBlank = "   ";
constexpr const char *MonthNames[12]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string trimmed(std::string_view text)
{
    return TrimTrailingBlanks(SkipLeadingBlanks(text));
}

// Library texts arrive as pointers; null is caught here because a string_view must not be built
// from it.
std::string trimmed(const char *text)
{
    return text == nullptr ? std::string() : trimmed(std::string_view(text));
}

PrintSourceContext contextOf(const CPrintHost &host)
{
    PrintSourceContext context;
    // The library and the summary go in by address, so both have to outlive the source.
    context.library = &host.library();
    context.path = host.path();
    context.group = host.group();
    context.summary = &host.summary();
    context.logoPath = host.logoPath();
    context.logoScale = host.logoScale();
    context.printLogo = host.printLogo();
    return context;
}

// A registry number read into the text, which holds the default, by the printer's rule for
// numbers; false when the read failed.
bool readSettingNumber(std::string_view name, std::string text, std::int64_t &number)
{
    // number is written only after a good read, so a caller's starting value survives a failure.
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, RangeBufferSize, true))
        return false;
    number = printsettings::printer::LeadingNumber(text);
    return true;
}

} // namespace

PrintSourceDATA::PrintSourceDATA(const CPrintHost &host, const PrintSections &sections)
    : PrintSourceDATA(contextOf(host), sections)
{ }

PrintSourceDATA::PrintSourceDATA(const PrintSourceContext &context, const PrintSections &sections)
    : m_context(context)
    , m_sections(sections)
{
    if (m_context.library == nullptr)
        throw UnInitializedDLL();
    // Comes before buildStatistics, which computes over the channels found here.
    readGroup();
    m_headingHandler = std::make_unique<CHeadingHandler>(*m_context.library);
    // Built even when the constants are not printed: its constructor throws UnInitializedDLL for
    // an unbound library or a missing data header, which the host turns into a failed load.
    m_specHandler = std::make_unique<CSpecHandler>(*m_context.library, LoadedTest);
    // The order of these pushes is the print order, and statisticsCell finds a statistic by its
    // position. With only averages and maximums on, position 0 is the average and 1 the maximum.
    if (m_sections.averages)
        m_statistics.push_back(Statistic::Average);
    if (m_sections.minimums)
        m_statistics.push_back(Statistic::Minimum);
    if (m_sections.maximums)
        m_statistics.push_back(Statistic::Maximum);
    // Without a chosen statistic m_statHandler stays null, and the table then has neither
    // statistics lines nor range marks.
    if (!m_statistics.empty())
        buildStatistics();
}

PrintSourceDATA::~PrintSourceDATA() = default;

void PrintSourceDATA::readGroup()
{
    // The host refuses other groups; a source built on one anyway shows no channels rather
    // than read past the block.
    if (m_context.summary == nullptr)
        return;
    const channelorder::ChannelPage page
            = channelorder::readChannelPage(m_context.summary->channelOrder, m_context.group);
    m_groupName = page.name;
    // Only the first channelCount() entries are taken; the size of m_channels is from here on the
    // table's column count.
    m_channels.assign(page.channels.begin(), page.channels.begin() + page.channelCount());
}

// The range is the whole test unless ColumnAvgRngPersist holds a nonzero number; then a bound that
// cannot be read keeps its whole-test value. The bounds are not checked here, since CStatHandler
// replaces an unusable range: a stored 1 to 500 on a test with 300 loaded lines becomes 1 to 300.
void PrintSourceDATA::buildStatistics()
{
    const std::uint32_t lines = recordedLines();
    std::int64_t first = 1;
    std::int64_t last = lines;
    std::int64_t persist = 0;
    if (readSettingNumber("ColumnAvgRngPersist", "0", persist) && persist != 0) {
        std::int64_t number = 0;
        if (readSettingNumber("ColumnAvgRngMin", "1", number))
            first = number;
        if (readSettingNumber("ColumnAvgRngMax", std::to_string(lines), number))
            last = number;
    }
    m_statHandler = std::make_unique<CStatHandler>(*m_context.library, m_channels, first, last);
}

std::uint32_t PrintSourceDATA::recordedLines() const
{
    return m_context.summary == nullptr ? 0 : m_context.summary->lines;
}

std::string PrintSourceDATA::groupLine() const
{
    return "\"" + m_groupName + "\" from test " + PathNameExt(m_context.path);
}

std::string PrintSourceDATA::GetDocTitle()
{
    return groupLine();
}

int PrintSourceDATA::HasTitle()
{
    return m_sections.heading ? 1 : 0;
}

std::string PrintSourceDATA::GetTitle()
{
    if (m_sections.heading && !m_headingHandler->TitleLine().empty())
        return m_headingHandler->TitleLine();
    return std::string(ProductName) + " Test Data";
}

int PrintSourceDATA::GetSubTitleCount()
{
    if (!m_sections.heading)
        return 0;
    return static_cast<int>(m_headingHandler->SubTitleCount()) + 2;
}

// The headings come first, then an empty spacer line, then the group line, hence the 2 added in
// GetSubTitleCount. With two filled headings, indexes 0 and 1 give Line(1) and Line(2), 2 is empty
// and 3 is the group line.
std::string PrintSourceDATA::GetSubTitle(std::uint32_t index)
{
    const std::uint32_t headings = m_headingHandler->SubTitleCount();
    if (index < headings)
        return m_headingHandler->Line(index + 1);
    if (index == headings)
        return {};
    return groupLine();
}

std::string PrintSourceDATA::GetLogoFile()
{
    return m_context.printLogo ? m_context.logoPath : std::string();
}

float PrintSourceDATA::GetLogoScale()
{
    return m_context.logoScale;
}

std::string PrintSourceDATA::GetInfoCaption()
{
    return "Test Information:";
}

int PrintSourceDATA::GetInfoRowCount()
{
    return 3;
}

// Column 1 holds the value; any other column gets the row's label.
std::string PrintSourceDATA::GetInfoCell(std::uint32_t row, std::uint32_t col)
{
    switch (row) {
    case 0: {
        if (col != 1)
            return "File name:";
        const std::string config
                = m_context.summary == nullptr ? std::string() : trimmed(m_context.summary->title);
        return PathNameExt(m_context.path) + "  (" + config + ".cfa)";
    }
    case 1:
        if (col != 1)
            return "Data page:";
        return m_groupName + " - " + std::to_string(recordedLines()) + " lines total";
    case 2:
        return col == 1 ? testDate() : std::string("Tested on:");
    default:
        return {};
    }
}

std::string PrintSourceDATA::testDate() const
{
    const char *header = m_context.library->GetHeaderPointer(LoadedTest, 0);
    if (header == nullptr)
        return {};
    // The date bytes of the data header are signed numbers: years since 1900, or since 2000
    // below 80.
    const int year = static_cast<std::int8_t>(header[4]);
    const int month = static_cast<std::int8_t>(header[5]);
    const int day = static_cast<std::int8_t>(header[6]);
    // Has to precede the MonthNames lookup, which has entries for 1 to 12 only.
    if (month < 1 || month > 12)
        return {};
    // For example, 79 gives 2079, 80 gives 1980 and 124 gives 2024.
    const int fullYear = year < 80 ? year + 2000 : year + 1900;
    return std::string(MonthNames[month - 1]) + " " + std::to_string(day) + ", "
            + std::to_string(fullYear);
}

std::string PrintSourceDATA::GetDescriptionCaption()
{
    return "Test Description:";
}

std::string PrintSourceDATA::GetDescription()
{
    if (!m_sections.comments || m_context.summary == nullptr)
        return {};
    // The summary holds the comments block up to its first zero already; stay within the
    // block whatever it holds.
    const std::string &description = m_context.summary->description;
    // Without a zero, find returns npos, the largest size, and min falls back to DescriptionSize.
    return description.substr(0, std::min(description.find('\0'), FileSummary::DescriptionSize));
}

std::string PrintSourceDATA::GetSettingsCaption()
{
    return "Specifications:";
}

std::string PrintSourceDATA::GetSettings()
{
    if (!m_sections.constants)
        return {};
    const CSpecHandler &specs = *m_specHandler;
    std::string text;
    for (std::uint32_t e = 0; e < specs.Count(); ++e) {
        text += specs.Name(e) + " " + specs.Value(e) + " " + specs.Units(e);
        if (e + 1 < specs.Count())
            text += ",   ";
        // Five constants go on a line. With seven, the break follows the comma after the fifth,
        // and the seventh ends the text without a comma.
        if ((e + 1) % 5 == 0)
            text += "\r\n";
    }
    return text;
}

int PrintSourceDATA::GetHeadingRowCount()
{
    return 2;
}

std::string PrintSourceDATA::GetHeadingCell(std::uint32_t row, std::uint32_t col)
{
    if (col >= m_channels.size())
        return {};
    const std::uint16_t channel = m_channels[col];
    if (row == 1)
        return trimmed(m_context.library->GetChannelUnits(channel, LoadedTest));
    return trimmed(m_context.library->GetChannelName(channel, LoadedTest));
}

// 7.5 inches over nine columns, about 0.83 inch, however many channels the group has.
float PrintSourceDATA::ColumnWidth()
{
    return CommentWidth() * (1.0f / ColumnsPerPage);
}

float PrintSourceDATA::CommentWidth()
{
    return PageWidth - 2.0f * SideMargin;
}

float PrintSourceDATA::GetHeadingColWidth(std::uint32_t, std::uint32_t)
{
    return ColumnWidth();
}

int PrintSourceDATA::GetColCount()
{
    return static_cast<int>(m_channels.size());
}

float PrintSourceDATA::GetColWidth(std::uint32_t line, std::uint32_t col)
{
    // The order of the tests matters: statistics lines never reach the library, and only column 1,
    // where a comment's text stands, costs a frame load. The library counts lines from 1, hence
    // line + 1; -1 marks a comment line.
    if (col == 1 && line < recordedLines()
        && m_context.library->LoadStoredDataFrame(static_cast<std::int32_t>(line + 1), 0) == -1)
        return CommentWidth();
    return ColumnWidth();
}

int PrintSourceDATA::GetLineCount()
{
    if (m_channels.empty())
        return 0;
    const std::uint32_t lines = recordedLines();
    // A test without lines gets no statistics lines either. With 100 recorded lines and two
    // statistics the table has 106.
    if (m_statHandler != nullptr && lines > 0)
        return static_cast<int>(lines + 3 * m_statistics.size());
    return static_cast<int>(lines);
}

std::string PrintSourceDATA::GetCell(std::uint32_t line, std::uint32_t col)
{
    const std::uint32_t lines = recordedLines();
    if (line >= lines)
        return statisticsCell(line - lines, col);
    return valueCell(line, col);
}

std::string PrintSourceDATA::valueCell(std::uint32_t line, std::uint32_t col) const
{
    const MX610 &library = *m_context.library;
    // Loaded anew for every cell, because a question about another line may have moved the current
    // frame in between.
    const std::int32_t answer
            = library.LoadStoredDataFrame(static_cast<std::int32_t>(line + 1), 0);
    if (answer == -1) {
        if (col == 0)
            return "Comment:";
        if (col == 1) {
            const char *comment = library.GetCommentLine();
            return comment == nullptr ? std::string() : std::string(comment);
        }
        return {};
    }
    // A line the library cannot make current must not show the frame that was current before.
    if (answer != 0 || col >= m_channels.size())
        return {};
    const std::uint16_t channel = m_channels[col];
    std::string text = FormatChannelNumber(library.GetChannelValue(LoadedTest, channel),
                                           library.GetChannelFormat(channel, LoadedTest));
    if (col == 0 && m_statHandler != nullptr
        && (line + 1 == m_statHandler->First() || line + 1 == m_statHandler->Last()))
        text += "**";
    return text;
}

std::string PrintSourceDATA::statisticsCell(std::uint32_t row, std::uint32_t col) const
{
    // The quotient picks the statistic and the remainder its line: 0 blank, 1 label, 2 figures.
    // With average and maximum chosen, row 5 gives 5 / 3 = 1 and 5 % 3 = 2, the maximum's figures.
    const std::size_t index = row / 3;
    if (m_statHandler == nullptr || index >= m_statistics.size())
        return "---";
    if (col >= m_channels.size())
        return {};
    const Statistic statistic = m_statistics[index];
    switch (row % 3) {
    case 0:
        return std::string(StatisticsBlank);
    case 1:
        if (col != 0)
            return std::string(StatisticsBlank);
        switch (statistic) {
        case Statistic::Average:
            return "Avg**";
        case Statistic::Minimum:
            return "Min**";
        case Statistic::Maximum:
            return "Max**";
        }
        return {};
    default:
        switch (statistic) {
        case Statistic::Average:
            // The handler was built from m_channels in the same order, so the column is also the
            // statistic's index, and the column test above keeps it in range.
            return m_statHandler->AverageText(col);
        case Statistic::Minimum:
            return m_statHandler->MinimumText(col);
        case Statistic::Maximum:
            return m_statHandler->MaximumText(col);
        }
        return {};
    }
}

QKPrintStyles PrintSourceDATA::GetLineStyles(std::uint32_t line)
{
    const std::uint32_t lines = recordedLines();
    if (line < lines)
        return {};
    QKPrintStyles styles {prnBold, prnItalic};
    // Remainder 1 is the label line of statisticsCell. The three-line block is also built into
    // GetLineCount, so a change to it has to be made in all three places.
    if ((line - lines) % 3 == 1)
        styles.insert(prnUnderline);
    return styles;
}
