/*
 * Prepares one print run of a stored test and turns its outcome into an exit code. The constructor
 * checks the group, reads the settings, validates and loads the file, reads its summary, then
 * builds the data source and the report printer on top of it. A failed check throws, so a finished
 * host is ready for Print(). Settings arrive as text, and the parsers here turn unusable text into
 * 0 or off instead of failing the run. The report printer holds a bare pointer to the source,
 * which fixes the order of building and teardown.
 */
#include "printer/print_host.h"

#include "datamodel/mx610.h"
#include "platform/files.h"
#include "printer/command_line.h"
#include "printer/print_source_data.h"
#include "printer/print_support.h"
#include "support/registry_values.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace {

constexpr std::int32_t QkdFileType = 7;
// The limit itself is accepted: "100" gives 100, while "100.5" gives 0 and is not clamped.
constexpr float MaximumLogoScale = 100.0f;

// One setting: the default goes into the buffer, and a missing value is stored from it.
struct SettingText
{
    // Tells a failed read from a setting that is really empty; text is empty in both cases.
    bool ok = false;
    std::string text;
};

SettingText readSetting(std::string_view name, std::string_view defaultText, std::uint32_t size)
{
    SettingText setting;
    setting.text = std::string(defaultText);
    setting.ok = GetSuiteRegString(OstrelSettingsKey, name, setting.text, size, true);
    // After a failed read the default must not pass for a stored value, so callers get an empty
    // text.
    if (!setting.ok)
        setting.text.clear();
    return setting;
}

bool isFlagOn(std::string_view name)
{
    const SettingText setting = readSetting(name, "1", 10);
    // The comparison is exact: "TRUE", "01" or "1 " count as off, and so does a failed read.
    return setting.ok && setting.text == "1";
}

// Where a C library conversion starts: after white space, with at most one sign.
std::string_view numberStart(std::string_view text, bool *negative)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    *negative = false;
    // Only one sign is consumed, so "+-5" leaves "-5", which both number parsers turn into 0.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        *negative = text[at] == '-';
        ++at;
    }
    return text.substr(at);
}

PrintExitCode exitCodeFor(QKPrintResult result)
{
    // There is no default label; a missing source, a printer error and any value not listed end at
    // the return below.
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

// Reads the leading digits and ignores what follows: " 12abc" gives 12 and "-3" gives -3. Text
// without digits gives 0, and so does a number beyond 32 bits such as "2147483648", so a caller
// cannot tell these from a real 0.
std::int32_t PageNumberFromText(std::string_view text)
{
    bool negative = false;
    std::string_view digits = numberStart(text, &negative);
    std::size_t count = 0;
    while (count < digits.size() && digits[count] >= '0' && digits[count] <= '9')
        ++count;
    if (count == 0)
        return 0;
    // Convert with the sign in place, so that the most negative number still fits.
    std::string number = (negative ? "-" : "") + std::string(digits.substr(0, count));
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return 0;
    return value;
}

// Gives a factor above 0 and up to the maximum, or 0 for anything unusable. Text after the number
// is ignored, so "1.5x" gives 1.5 and "1,5" gives 1.
float LogoScaleFromText(std::string_view text)
{
    bool negative = false;
    std::string_view number = numberStart(text, &negative);
    if (negative)
        return 0.0f;
    // Only plain decimal numbers: the C library's hexadecimal and infinity spellings are not
    // factors anyone would type.
    if (number.empty() || !((number[0] >= '0' && number[0] <= '9') || number[0] == '.'))
        return 0.0f;
    double value = 0.0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (error != std::errc() || !std::isfinite(value) || value > MaximumLogoScale)
        return 0.0f;
    const float scale = static_cast<float>(value);
    // A tiny positive double can become 0 when narrowed to float, so the sign is tested on the
    // narrowed value.
    return scale > 0.0f ? scale : 0.0f;
}

PrintSettings ReadPrintSettings()
{
    PrintSettings settings;
    settings.logoPath = readSetting("CustomerLogoFile", "", 260).text;
    const SettingText logo = readSetting("PrintCustomerLogo", "FALSE", 10);
    // This setting is spelled TRUE or FALSE in any case, unlike the "1" flags below, so isFlagOn
    // would read it as off.
    settings.printLogo = logo.ok && platform::equalsIgnoringCase(logo.text, "TRUE");
    settings.logoScale = LogoScaleFromText(readSetting("CustomerLogoScaleFactor", "1.0", 10).text);
    settings.printHeading = isFlagOn("Print header heading");
    settings.printComments = isFlagOn("Print header comments");
    settings.printConstants = isFlagOn("Print header constants");
    settings.printAverages = isFlagOn("Print averages");
    settings.printMinimums = isFlagOn("Print minimums");
    settings.printMaximums = isFlagOn("Print maximums");
    const SettingText pages = readSetting("Print pages", "all", 10);
    // Only "range" turns printAll off; other text or a failed read leaves its initial value.
    if (pages.ok && platform::equalsIgnoringCase(pages.text, "range"))
        settings.printAll = false;
    const SettingText start = readSetting("Print start page", "0", 10);
    if (start.ok)
        settings.startPage = PageNumberFromText(start.text);
    const SettingText end = readSetting("Print end page", "0", 10);
    if (end.ok)
        settings.endPage = PageNumberFromText(end.text);
    return settings;
}

std::string PrintFileName(const std::string &path, std::int32_t group)
{
    // Drops the directory and only the last extension: "data/run.1.qkd" with group 3 becomes
    // "run.1-group3.pdf".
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
    // With the dialog, a stored page range does not limit the run.
    if (m_showDialog)
        m_settings.printAll = true;

    char configName[10] = {};
    // Only a negative answer refuses the file. This check comes before loading, so a file of the
    // wrong type never replaces the library's loaded test.
    if (m_library.ValidateFile(0, QkdFileType, m_path.c_str(), configName, 0) < 0)
        throw FileTypeInvalid();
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
        // The source receives this host while it is still being constructed, so settings, summary
        // and group must be filled in before this point. The report printer does not exist yet.
        m_printSource = std::make_unique<PrintSourceDATA>(*this, sections);
    } catch (const UnInitializedDLL &) {
        // The library has no data header for the test it said it loaded.
        throw PrintRefused(PrintExitLoadFailed);
    }
    m_reportPrinter = std::make_unique<QKPrintSupport>(m_printSource.get(),
                                                       PrintFileName(m_path, m_group));
}

// The report printer goes before the source because it keeps a raw pointer to it.
CPrintHost::~CPrintHost()
{
    m_fileInfo.reset();
    m_reportPrinter.reset();
    m_printSource.reset();
}

int CPrintHost::Print()
{
    // Set on each call, before printing starts; the start and end pages are passed on as read,
    // including 0 or negative numbers.
    m_reportPrinter->SetPageRange(m_settings.printAll, m_settings.startPage, m_settings.endPage);
    return exitCodeFor(m_reportPrinter->Print());
}

const std::string &CPrintHost::OutputPath() const
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::string none;
    return m_reportPrinter ? m_reportPrinter->OutputPath() : none;
}
