/*
 * Takes one print request from the stored settings to an exit code. The host's constructor does
 * everything that can be refused, in an order the later steps depend on: settings, file check,
 * load into the library, file summary, print source, report printer. The source reads the loaded
 * test and the summary, and the printer is given a plain pointer to the source. Print then only
 * hands over the page range and printer name and turns the engine's result into an exit code.
 */
#include "printer/print_host.h"

#include "datamodel/mx610.h"
#include "printer/command_line.h"
#include "printer/print_source_data.h"
#include "printer/print_support.h"
#include "support/print_settings.h"
#include "support/registry_values.h"

#include <filesystem>

namespace {

namespace rules = printsettings::printer;

constexpr std::int32_t QkdFileType = 7;

// One setting: the default goes into the buffer, and a missing value is stored from it.
struct SettingText
{
    bool ok = false;
    std::string text;
};

SettingText readSetting(std::string_view name, std::string_view defaultText, std::uint32_t size)
{
    SettingText setting;
    setting.text = std::string(defaultText);
    setting.ok = GetSuiteRegString(OstrelSettingsKey, name, setting.text, size, true);
    // After a failed read the text is emptied, not left at the default. The logo path and the
    // printer name are used without a look at ok, so for them a failure means no logo and the
    // default printer.
    if (!setting.ok)
        setting.text.clear();
    return setting;
}

// A failed read switches the section off, whatever its default says.
bool isSectionOn(std::string_view name)
{
    const SettingText setting = readSetting(name, rules::SectionDefault, rules::ValueSize);
    return setting.ok && rules::SectionOn(setting.text);
}

// The failures without a code of their own leave the switch and share the printer error below, as
// would a result value not listed here; only QKPrintPrinted yields PrintExitDone.
PrintExitCode exitCodeFor(QKPrintResult result)
{
    switch (result) {
    case QKPrintPrinted:
        return PrintExitDone;
    case QKPrintNoDefaultPrinter:
        return PrintExitNoPrinter;
    case QKPrintPageTooSmall:
        return PrintExitPageTooSmall;
    case QKPrintPrinterError:
    case QKPrintNoSource:
        break;
    }
    return PrintExitPrinterError;
}

} // namespace

const char *PrintRefused::what() const noexcept
{
    switch (m_code) {
    case PrintExitBadGroup:
        return "the channel group is not one of 0 to 9";
    case PrintExitInvalidFile:
        return "the file is not a valid QKD file";
    case PrintExitLoadFailed:
        return "the test could not be loaded";
    case PrintExitSummaryFailed:
        return "the file summary could not be read";
    case PrintExitNoPrinter:
        return "there is no default printer";
    case PrintExitPrinterError:
        return "the printer failed";
    case PrintExitPageTooSmall:
        return "the page has no room for the table";
    case PrintExitNoLibrary:
        return "the interface library could not be bound";
    case PrintExitDone:
    case PrintExitException:
        break;
    }
    return "the print run failed";
}

PrintSettings ReadPrintSettings()
{
    using namespace printsettings;
    PrintSettings settings;
    settings.logoPath
            = readSetting(CustomerLogoFileValue, rules::LogoFileDefault, rules::LogoFileSize).text;
    const SettingText logo
            = readSetting(PrintCustomerLogoValue, rules::PrintLogoDefault, rules::ValueSize);
    settings.printLogo = logo.ok && rules::PrintsLogo(logo.text);
    const SettingText scale
            = readSetting(CustomerLogoScaleFactorValue, rules::LogoScaleDefault, rules::ValueSize);
    settings.logoScale = rules::LogoScale(scale.text);
    settings.printHeading = isSectionOn(PrintHeaderHeadingValue);
    settings.printComments = isSectionOn(PrintHeaderCommentsValue);
    settings.printConstants = isSectionOn(PrintHeaderConstantsValue);
    settings.printAverages = isSectionOn(PrintAveragesValue);
    settings.printMinimums = isSectionOn(PrintMinimumsValue);
    settings.printMaximums = isSectionOn(PrintMaximumsValue);
    settings.printerName = readSetting(PrinterNameValue, "", PrinterNameSize).text;
    // The printer's own reading of the page values; the viewer takes the same values by its
    // rules (see support/print_settings.h).
    const SettingText pages
            = readSetting(PrintPagesValue, rules::PrintPagesDefault, rules::ValueSize);
    // printAll starts out true, so a failed read prints all pages. The start and end pages are
    // read in either case and stay 0 when their own read fails.
    if (pages.ok && rules::PrintsRange(pages.text))
        settings.printAll = false;
    const SettingText start
            = readSetting(PrintStartPageValue, rules::StartPageDefault, rules::ValueSize);
    if (start.ok)
        settings.startPage = rules::LeadingNumber(start.text);
    const SettingText end
            = readSetting(PrintEndPageValue, rules::EndPageDefault, rules::ValueSize);
    if (end.ok)
        settings.endPage = rules::LeadingNumber(end.text);
    return settings;
}

// Only the last extension goes, and the folder is dropped: data/run.a.qkd with group 3 gives
// run.a-group3.pdf.
std::string PrintFileName(const std::string &path, std::int32_t group)
{
    const std::string stem = std::filesystem::path(path).stem().string();
    return stem + "-group" + std::to_string(group) + ".pdf";
}

CPrintHost::CPrintHost(MX610 &library, std::string path, std::int32_t group, bool showDialog)
    : m_library(library)
    , m_path(std::move(path))
    , m_showDialog(showDialog)
    , m_group(group)
{
    // The group picks one of the ten pages of the channel order block; anything else would
    // read past it.
    if (!IsPrintableGroup(m_group))
        throw PrintRefused(PrintExitBadGroup);

    m_settings = ReadPrintSettings();
    // With a dialog the stored page range does not count. This has to follow the read above, which
    // replaces the whole settings object.
    if (m_showDialog)
        m_settings.printAll = true;

    char configName[10] = {};
    // FileTypeInvalid is not a PrintRefused and carries no exit code, so a caller has to catch it
    // separately.
    if (m_library.ValidateFile(0, QkdFileType, m_path.c_str(), configName, 0) < 0)
        throw FileTypeInvalid();
    // Must come before the print source is built, whose constructor needs the loaded test's data
    // header.
    if (m_library.LoadStoredData(m_path.c_str(), 0) != 0)
        throw PrintRefused(PrintExitLoadFailed);

    // The channel order is taken at this moment of the start-up.
    m_fileInfo = std::make_unique<QKFileInfo>();
    // Only a test data summary has the line count and channel order the report is made of; a
    // file that passed the check under another extension would print as an empty report.
    if (!m_fileInfo->Read(m_path, m_summary, &m_library) || m_summary.kind != 0)
        throw PrintRefused(PrintExitSummaryFailed);

    PrintSections sections;
    sections.heading = m_settings.printHeading;
    sections.comments = m_settings.printComments;
    sections.constants = m_settings.printConstants;
    sections.averages = m_settings.printAverages;
    sections.minimums = m_settings.printMinimums;
    sections.maximums = m_settings.printMaximums;
    try {
        // The host is still under construction here, but what the source takes from it (library,
        // path, group, summary, logo settings) is already set. The source keeps the summary's
        // address, which stays valid because the host cannot be copied and outlives its source.
        m_printSource = std::make_unique<PrintSourceDATA>(*this, sections);
    } catch (const UnInitializedDLL &) {
        // The library has no data header for the test it said it loaded.
        throw PrintRefused(PrintExitLoadFailed);
    }
    m_reportPrinter = std::make_unique<QKPrintSupport>(m_printSource.get(),
                                                       PrintFileName(m_path, m_group));
}

CPrintHost::~CPrintHost()
{
    m_fileInfo.reset();
    // The printer goes before the source it was given a pointer to. Left to the members' reverse
    // declaration order, the source would be destroyed first.
    m_reportPrinter.reset();
    m_printSource.reset();
}

int CPrintHost::Print()
{
    m_reportPrinter->SetPageRange(m_settings.printAll, m_settings.startPage, m_settings.endPage);
    m_reportPrinter->SetPrinterName(m_settings.printerName);
    return exitCodeFor(m_reportPrinter->Print());
}

const std::string &CPrintHost::OutputPath() const
{
    static const std::string none;
    return m_reportPrinter ? m_reportPrinter->OutputPath() : none;
}
