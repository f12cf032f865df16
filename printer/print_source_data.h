#pragma once

#include "printer/print_handlers.h"
#include "printer/print_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPrintHost;
class MX610;
struct FileSummary;

// What the test data source takes from its print host: the loaded test's file, the group to
// print and the logo settings. The summary and the library must outlive the source.
struct PrintSourceContext
{
    const MX610 *library = nullptr;
    std::string path; // the QKD file, whole
    std::int32_t group = 0; // the channel order page printed, 0 to 9
    const FileSummary *summary = nullptr;
    std::string logoPath;
    float logoScale = 1.0f;
    bool printLogo = false;
};

// The sections of the report that the settings switch on.
struct PrintSections
{
    bool heading = false; // title block with the report heading lines
    bool comments = false; // the test description
    bool constants = false; // the specification values
    bool averages = false;
    bool minimums = false;
    bool maximums = false;
};

// The report of one channel group of the test loaded in this process: the title block from the
// report headings, the test information, description and specifications, a table with one
// column per channel of the group and one row per recorded line (comment lines as text), and
// the enabled statistics rows after them.
//
// The group (its name, at most 9 channels) comes from the file's channel order block in the
// summary; a group outside the block's ten pages prints as a group without channels. Reading a
// cell makes its recorded line the library's current loaded frame.
class PrintSourceDATA : public QKPrintSource
{
public:
    // The product name that titles a report without headings.
    static constexpr const char *ProductName = "Halvex";

    // The statistics handler is built (and the statistics range read from the settings) only
    // when a statistic is enabled. Throws UnInitializedDLL when the library has no data header
    // for the loaded test.
    PrintSourceDATA(const CPrintHost &host, const PrintSections &sections);
    PrintSourceDATA(const PrintSourceContext &context, const PrintSections &sections);
    ~PrintSourceDATA() override;

    std::string GetDocTitle() override;
    int HasTitle() override;
    std::string GetTitle() override;
    int GetSubTitleCount() override;
    std::string GetSubTitle(std::uint32_t index) override;
    std::string GetLogoFile() override;
    float GetLogoScale() override;
    std::string GetInfoCaption() override;
    int GetInfoRowCount() override;
    std::string GetInfoCell(std::uint32_t row, std::uint32_t col) override;
    std::string GetDescriptionCaption() override;
    std::string GetDescription() override;
    std::string GetSettingsCaption() override;
    std::string GetSettings() override;
    int GetHeadingRowCount() override;
    std::string GetHeadingCell(std::uint32_t row, std::uint32_t col) override;
    float GetHeadingColWidth(std::uint32_t row, std::uint32_t col) override;
    int GetColCount() override;
    float GetColWidth(std::uint32_t line, std::uint32_t col) override;
    int GetLineCount() override;
    std::string GetCell(std::uint32_t line, std::uint32_t col) override;
    QKPrintStyles GetLineStyles(std::uint32_t line) override;

    // The group as read from the channel order block.
    const std::string &GroupName() const { return m_groupName; }
    const std::vector<std::uint16_t> &GroupChannels() const { return m_channels; }
    // The statistics handler, null when no statistic is enabled.
    const CStatHandler *StatHandler() const { return m_statHandler.get(); }
    const CSpecHandler &SpecHandler() const { return *m_specHandler; }
    const CHeadingHandler &HeadingHandler() const { return *m_headingHandler; }

    // The width of a table column, and of a comment text.
    static float ColumnWidth();
    static float CommentWidth();

private:
    enum class Statistic { Average, Minimum, Maximum };

    void readGroup();
    void buildStatistics();
    std::uint32_t recordedLines() const;
    std::string groupLine() const;
    std::string testDate() const;
    std::string valueCell(std::uint32_t line, std::uint32_t col) const;
    std::string statisticsCell(std::uint32_t row, std::uint32_t col) const;

    PrintSourceContext m_context;
    PrintSections m_sections;
    std::unique_ptr<CHeadingHandler> m_headingHandler;
    std::unique_ptr<CSpecHandler> m_specHandler;
    std::unique_ptr<CStatHandler> m_statHandler;
    std::vector<Statistic> m_statistics; // the enabled ones, in the order of their rows
    std::string m_groupName;
    std::vector<std::uint16_t> m_channels;
};
