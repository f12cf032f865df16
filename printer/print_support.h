#pragma once

#include "printer/print_metrics.h"

#include <cstdint>
#include <memory>
#include <string>

class QKPrintSource;
class QPrinter;
class QFont;
class QPaintDevice;

// The outcome of one print job. The host turns each into its own exit code.
enum QKPrintResult : int {
    QKPrintPrinted = 0,
    QKPrintNoDefaultPrinter = 1, // no printer to print on, and no QK_PRINT_TO_FILE folder
    QKPrintPrinterError = 2, // the printer or spooler refused a step; the job was aborted
    QKPrintPageTooSmall = 3, // not even one body row fits on a page after the first
    QKPrintNoSource = 4, // no print source was given
};

// The environment variable naming a folder: when set (and not empty) the job is written there as
// a PDF instead of going to the default printer.
inline constexpr const char *QKPrintToFileVariable = "QK_PRINT_TO_FILE";

// The report engine. It measures every section of the page on the printer, works out how many
// body lines fit on the first and on later pages, and prints the chosen pages in one job, asking
// the print source for everything it draws. The source is not owned and must outlive the engine.
//
// Where the job goes: when QK_PRINT_TO_FILE names a folder, a PDF (Letter) named pdfFileName in
// that folder; otherwise the chosen printer (SetPrinterName) or the default one. A pdfFileName
// without ".pdf" gets it. The PDF is written by the printer's own writer (QKPdfSurface), its
// texts measured on a Qt PDF writer of the same resolution; a job that needs a font without
// TrueType outlines is printed again, whole, by that Qt writer. The PDF is written to a new file
// in the folder (platform::ReplacementFile), flushed to disk and renamed over the name only when
// the job is complete: a failed or killed job leaves the report that was there before, printers
// writing one name at once leave one whole report, and an entry of another kind at the name (a
// symbolic link) is replaced, never written through.
class QKPrintSupport
{
public:
    QKPrintSupport(QKPrintSource *source, std::string pdfFileName);
    ~QKPrintSupport();
    QKPrintSupport(const QKPrintSupport &) = delete;
    QKPrintSupport &operator=(const QKPrintSupport &) = delete;

    // Which pages Print prints: every page when printAll is true; otherwise pages start to end
    // (1-based) when 1 <= start <= end <= page count, and every page when that range is not
    // valid. The default is every page.
    void SetPageRange(bool printAll, std::int32_t startPage, std::int32_t endPage);
    // The printer a job goes to when not printing to a folder: the one of that name while it
    // exists, else (and for an empty name) the default printer.
    void SetPrinterName(std::string name) { m_printerName = std::move(name); }

    // Runs one complete job and says how it went. Nothing is left half-printed on a failure
    // that Qt lets us notice: the job is aborted.
    QKPrintResult Print();

    // The same with the range given here; 0 for either page means every page.
    QKPrintResult Print(QKPrintSource *source, std::uint32_t startPage, std::uint32_t endPage);

    // After Print: the PDF written (empty when the job went to a printer), the pages of the
    // report (all of them, not just the range) and the pages printed.
    const std::string &OutputPath() const { return m_outputPath; }
    int PageCount() const { return m_pageCount; }
    int PagesPrinted() const { return m_pagesPrinted; }

    // The folder named by QK_PRINT_TO_FILE, or empty.
    static std::string PrintToFileFolder();

    // The body text cut to width pixels: unchanged when it fits, else shortened from the end and
    // closed with "...". It always ends: when not even "..." fits, as much of "..." as fits.
    static std::string FitText(const QFont &font, const QPaintDevice *device, int width,
                               const std::string &text);

private:
    QKPrintResult run(std::uint32_t startPage, std::uint32_t endPage);

    QKPrintSource *m_source = nullptr;
    std::string m_pdfFileName;
    std::string m_printerName;
    bool m_printAll = true;
    std::int32_t m_startPage = 0;
    std::int32_t m_endPage = 0;
    std::string m_outputPath;
    int m_pageCount = 0;
    int m_pagesPrinted = 0;
};
