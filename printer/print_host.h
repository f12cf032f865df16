#pragma once

#include "printer/file_info.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

class MX610;
class QKPrintSupport;
class PrintSourceDATA;

// The exit codes of one printer run. Nothing waits for them, but a failure is never reported as
// success.
enum PrintExitCode : int {
    PrintExitDone = 0, // the job was printed
    PrintExitBadGroup = 2, // the group is outside 0 to 9
    PrintExitInvalidFile = 3, // not a valid QKD file
    PrintExitLoadFailed = 4, // the library could not load the test
    PrintExitSummaryFailed = 5, // the file summary could not be read
    PrintExitNoPrinter = 6, // no default printer
    PrintExitPrinterError = 7, // the printer or the PDF writer failed; the job was aborted
    PrintExitException = 8, // an unexpected exception ended the run
    PrintExitNoLibrary = 9, // the interface library could not be bound
    PrintExitPageTooSmall = 10, // not one table row fits on a page
};

// The file does not pass the library's QKD check.
class FileTypeInvalid : public std::exception
{
};

// The host refused to print for one of the reasons of PrintExitCode.
class PrintRefused : public std::exception
{
public:
    explicit PrintRefused(PrintExitCode code)
        : m_code(code)
    { }
    PrintExitCode code() const { return m_code; }
    const char *what() const noexcept override;

private:
    PrintExitCode m_code;
};

// The settings of one print run, as read from Applications\Ostrel.
struct PrintSettings
{
    bool printHeading = false;
    bool printComments = false;
    bool printConstants = false;
    bool printAverages = false;
    bool printMinimums = false;
    bool printMaximums = false;
    bool printAll = true;
    std::int32_t startPage = 0;
    std::int32_t endPage = 0;
    std::string logoPath;
    float logoScale = 1.0f; // 0 when the stored text is not a sane factor: no logo
    bool printLogo = false;
    std::string printerName; // empty: the default printer
};

// Reads the print settings by the printer's rules (printsettings::printer in
// support/print_settings.h); each missing value is stored with its default first.
PrintSettings ReadPrintSettings();

// The PDF written for a run when printing to a folder: "<file stem>-group<g>.pdf".
std::string PrintFileName(const std::string &path, std::int32_t group);

// One run of the printer: the settings, the check and load of the file, its summary, the report
// engine and the print source. The library must be bound for the host's whole life.
class CPrintHost
{
public:
    // Throws PrintRefused(PrintExitBadGroup) for a group outside 0 to 9, FileTypeInvalid for a
    // file that is not a valid QKD file, PrintRefused(PrintExitLoadFailed) when the library
    // cannot load it and PrintRefused(PrintExitSummaryFailed) when its summary cannot be read.
    CPrintHost(MX610 &library, std::string path, std::int32_t group, bool showDialog);
    ~CPrintHost();
    CPrintHost(const CPrintHost &) = delete;
    CPrintHost &operator=(const CPrintHost &) = delete;

    // Prints the group: PrintExitDone after a finished job, else the failure's PrintExitCode.
    int Print();
    // The PDF written by Print when printing to a folder; empty otherwise.
    const std::string &OutputPath() const;

    // What the print source reads.
    MX610 &library() const { return m_library; }
    const std::string &path() const { return m_path; } // whole, however long
    std::int32_t group() const { return m_group; } // 0 to 9
    const FileSummary &summary() const { return m_summary; }
    std::uint32_t lineCount() const { return m_summary.lines; }
    const std::string &logoPath() const { return m_settings.logoPath; }
    float logoScale() const { return m_settings.logoScale; }
    bool printLogo() const { return m_settings.printLogo; }
    const PrintSettings &settings() const { return m_settings; }

private:
    MX610 &m_library;
    std::string m_path;
    bool m_showDialog = false;
    PrintSettings m_settings;
    std::int32_t m_group = 0;
    FileSummary m_summary;
    std::unique_ptr<QKFileInfo> m_fileInfo;
    std::unique_ptr<QKPrintSupport> m_reportPrinter;
    std::unique_ptr<PrintSourceDATA> m_printSource;
};
