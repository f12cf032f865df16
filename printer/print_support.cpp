#include "printer/print_support.h"

#include "printer/page_renderer.h"
#include "printer/pdf_document.h"
#include "printer/pdf_surface.h"
#include "printer/print_source.h"
#include "printer/print_surface.h"

#include "platform/files.h"

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSizeF>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr const char *HeaderFace = "Times New Roman";
constexpr int HeaderPointSize = 8;
constexpr const char *BlockFace = "Arial";
constexpr int TitlePointSize = 16;
constexpr int BlockPointSize = 10;
constexpr int PenWidth = 2;
constexpr double MarginInches = 0.3;
constexpr const char *SampleText = "Halvex";
constexpr const char *BodyCaptionSample = "FILE BODY:";
constexpr const char *BodyRowSample = "< Halvex file body here... >";
// The dots per inch of a PDF, as Qt's high-resolution printer has them.
constexpr int PdfResolution = 1200;

FONT_INFO fontInfo(const char *face, int pointSize)
{
    return FONT_INFO {pointSize, PenWidth, face};
}

bool isBlank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

// A free text as the report shows it: blanks and control characters around it removed, then
// one entry per line (CR LF, a lone CR or a lone LF ends a line). Nothing left: no lines.
std::vector<std::string> splitLines(const std::string &text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (isBlank(text[begin]) || text[begin] == '\0'))
        ++begin;
    while (end > begin && (isBlank(text[end - 1]) || text[end - 1] == '\0'))
        --end;
    std::vector<std::string> lines;
    if (begin == end)
        return lines;
    std::string line;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < end && text[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
        }
    }
    lines.push_back(line);
    return lines;
}

int marginPixels(int ppi)
{
    return static_cast<int>(MarginInches * ppi);
}

// Everything measured for one job.
struct Measured
{
    PRINT_METRICS metrics;
    std::vector<std::string> descriptionLines;
    std::vector<std::string> settingsLines;
};

void measureBlock(PRINT_BLOCK &block, const QPaintDevice *device, const std::string &caption)
{
    block.font = fontInfo(BlockFace, BlockPointSize);
    block.caption = measureText(printFont(BlockFace, BlockPointSize, true), device, caption);
}

Measured measure(QKPrintSource &source, const QPaintDevice *device)
{
    Measured result;
    PRINT_METRICS &m = result.metrics;
    const int ppi = device->logicalDpiY();

    m.header.margin = marginPixels(ppi);
    m.header.font = fontInfo(HeaderFace, HeaderPointSize);
    const QFont headerFont = printFont(HeaderFace, HeaderPointSize);
    m.header.left = measureText(headerFont, device, source.GetProductLine());
    m.header.right = measureText(headerFont, device, source.GetPrintedOn());

    m.title.titleFont = fontInfo(BlockFace, TitlePointSize);
    m.title.subTitleFont = fontInfo(BlockFace, BlockPointSize);
    m.title.title
            = measureText(printFont(BlockFace, TitlePointSize, true), device, source.GetTitle());
    m.title.subTitleSample = measureText(printFont(BlockFace, BlockPointSize), device, SampleText);
    m.title.spacing = m.title.title.height;

    const QFont blockRegular = printFont(BlockFace, BlockPointSize);
    measureBlock(m.info, device, source.GetInfoCaption());
    m.info.sample = measureText(blockRegular, device, SampleText);
    m.info.spacing = 2 * m.info.caption.height;

    measureBlock(m.description, device, source.GetDescriptionCaption());
    const std::string description = source.GetDescription();
    m.description.sample = measureText(blockRegular, device, description);
    m.description.spacing = m.description.caption.height;
    result.descriptionLines = splitLines(description);

    measureBlock(m.settings, device, source.GetSettingsCaption());
    const std::string settings = source.GetSettings();
    m.settings.sample = measureText(blockRegular, device, settings);
    m.settings.spacing = m.settings.caption.height;
    result.settingsLines = splitLines(settings);

    const std::string bodyFace = source.GetFontName();
    const int bodySize = source.GetFontSize();
    const bool fixed = source.IsFixedPitch();
    m.body.font = FONT_INFO {bodySize, PenWidth, bodyFace};
    m.body.captionSample = measureText(printFont(bodyFace, bodySize, true, false, fixed), device,
                                       BodyCaptionSample);
    m.body.rowSample = measureText(printFont(bodyFace, bodySize, false, false, fixed), device,
                                   BodyRowSample);
    m.body.spacing = m.body.captionSample.height;

    m.footer.margin = marginPixels(ppi);
    m.footer.font = fontInfo(HeaderFace, HeaderPointSize);
    m.footer.left = measureText(headerFont, device, source.GetFooterLeft());
    m.footer.right = STR_INFO {};
    return result;
}

std::string withPdfSuffix(std::string name)
{
    if (name.empty())
        name = "report";
    const std::string suffix = ".pdf";
    const bool hasSuffix = name.size() >= suffix.size()
            && QString::fromStdString(name.substr(name.size() - suffix.size()))
                            .compare(".pdf", Qt::CaseInsensitive)
                    == 0;
    if (!hasSuffix)
        name += suffix;
    return name;
}

enum class OwnPdf { Written, Failed, Unsupported };

// The pages first to last written by the printer's own PDF writer into the output, whole; not
// committed. Unsupported when a text needs a font it cannot embed: the output is then of no
// use.
OwnPdf printOwnPdf(platform::ReplacementFile &output, const QPaintDevice *device, QSizeF paper,
                   const PageJob &job, std::uint32_t first, std::uint32_t last,
                   const QString &title, int &pagesPrinted)
{
    QKPdfDocument document([&](std::string_view bytes) { return output.write(bytes); });
    QKPdfSurface surface(document, device, paper);
    QKPageRenderer renderer(surface, job);
    for (std::uint32_t page = first; page <= last; ++page) {
        surface.BeginPage();
        renderer.PrintPage(static_cast<std::int32_t>(page));
        surface.EndPage();
        if (surface.Unsupported())
            return OwnPdf::Unsupported;
        if (document.Failed())
            return OwnPdf::Failed;
        ++pagesPrinted;
    }
    return surface.Finish(title) ? OwnPdf::Written : OwnPdf::Failed;
}

} // namespace

QKPrintSupport::QKPrintSupport(QKPrintSource *source, std::string pdfFileName)
    : m_source(source)
    , m_pdfFileName(std::move(pdfFileName))
{ }

QKPrintSupport::~QKPrintSupport() = default;

void QKPrintSupport::SetPageRange(bool printAll, std::int32_t startPage, std::int32_t endPage)
{
    m_printAll = printAll;
    m_startPage = startPage;
    m_endPage = endPage;
}

QKPrintResult QKPrintSupport::Print()
{
    if (m_printAll)
        return run(0, 0);
    // A negative page from the settings wraps to a huge one and so fails the range check.
    return run(static_cast<std::uint32_t>(m_startPage), static_cast<std::uint32_t>(m_endPage));
}

QKPrintResult QKPrintSupport::Print(QKPrintSource *source, std::uint32_t startPage,
                                    std::uint32_t endPage)
{
    m_source = source;
    return run(startPage, endPage);
}

std::string QKPrintSupport::PrintToFileFolder()
{
    const char *folder = std::getenv(QKPrintToFileVariable);
    return folder != nullptr ? std::string(folder) : std::string();
}

std::string QKPrintSupport::FitText(const QFont &font, const QPaintDevice *device, int width,
                                    const std::string &text)
{
    return fitText(font, device, width, text);
}

QKPrintResult QKPrintSupport::run(std::uint32_t startPage, std::uint32_t endPage)
{
    m_outputPath.clear();
    m_pageCount = 0;
    m_pagesPrinted = 0;
    if (m_source == nullptr)
        return QKPrintNoSource;
    QKPrintSource &source = *m_source;

    // A PDF is written into a new file beside the report's name and renamed over it once
    // whole: the name never shows a report half written, by this job or by another printer
    // writing the same name at the same time, and a link planted at the name is replaced, never
    // written through. The printer's own PDF writer writes it; a Qt PDF writer of the same
    // resolution is where its texts are measured, and writes it itself when a font cannot be
    // embedded by ours. A printer is driven by Qt Print Support.
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPdfWriter> pdf;
    QFile pdfFile;
    QPagedPaintDevice *device = nullptr;
    const std::string folder = PrintToFileFolder();
    std::string pdfPath;
    if (!folder.empty()) {
        pdfPath = folder;
        if (pdfPath.back() != '/')
            pdfPath += '/';
        pdfPath += withPdfSuffix(m_pdfFileName);
        // Opened on the new file's descriptor only when Qt writes the report (below).
        pdf = std::make_unique<QPdfWriter>(&pdfFile);
        pdf->setResolution(PdfResolution);
        pdf->setPageSize(QPageSize(QPageSize::Letter));
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        device = pdf.get();
    } else {
        // Without a printer Qt would quietly turn to a PDF writer without a file.
        QPrinterInfo info;
        if (!m_printerName.empty())
            info = QPrinterInfo::printerInfo(QString::fromStdString(m_printerName));
        if (info.isNull())
            info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return QKPrintNoDefaultPrinter;
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        // The job goes out on the printer's own default paper (its queue's PageSize, or the one
        // the user chose for it); QPrinter would otherwise keep Qt's default.
        if (const QPageSize paper = info.defaultPageSize(); paper.isValid())
            printer->setPageSize(paper);
        if (!printer->isValid() || printer->printerState() == QPrinter::Error)
            return QKPrintPrinterError;
        device = printer.get();
    }
    const auto deviceFailed = [&]() {
        return printer ? printer->printerState() == QPrinter::Error
                       : pdfFile.error() != QFileDevice::NoError;
    };

    const int ppi = device->logicalDpiY();
    const int pageWidth = device->width();
    const int pageHeight = device->height();
    if (ppi <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return QKPrintPrinterError;

    Measured measured = measure(source, device);
    PageShape shape;
    shape.pageHeight = pageHeight;
    shape.hasTitle = source.HasTitle();
    shape.subTitleCount = source.GetSubTitleCount();
    shape.headingRowCount = source.GetHeadingRowCount();
    shape.infoRowCount = source.GetInfoRowCount();
    shape.descriptionLineCount = std::int64_t(measured.descriptionLines.size());
    shape.settingsLineCount = std::int64_t(measured.settingsLines.size());
    const QKPageLayout layout(measured.metrics, shape);
    if (!layout.Fits())
        return QKPrintPageTooSmall;

    const std::int64_t lineCount = std::max(source.GetLineCount(), 0);
    m_pageCount = layout.CountPages(lineCount);
    const auto pageCount = static_cast<std::uint32_t>(m_pageCount);
    std::uint32_t first = 1;
    std::uint32_t last = pageCount;
    if (startPage != 0 && endPage != 0 && startPage <= pageCount && endPage <= pageCount
        && startPage <= endPage) {
        first = startPage;
        last = endPage;
    }

    PageJob job;
    job.source = &source;
    job.metrics = &measured.metrics;
    job.layout = &layout;
    job.descriptionLines = &measured.descriptionLines;
    job.settingsLines = &measured.settingsLines;
    job.lineCount = lineCount;
    job.pageCount = m_pageCount;
    job.ppi = ppi;
    job.pageWidth = pageWidth;
    job.pageHeight = pageHeight;
    const QString docTitle = printText(source.GetDocTitle());

    std::optional<platform::ReplacementFile> pdfOutput;
    if (pdf) {
        pdfOutput = platform::ReplacementFile::create(pdfPath);
        if (!pdfOutput)
            return QKPrintPrinterError;
        switch (printOwnPdf(*pdfOutput, device,
                            pdf->pageLayout().fullRect(QPageLayout::Point).size(), job, first,
                            last, docTitle, m_pagesPrinted)) {
        case OwnPdf::Written:
            // Every byte reaches the disk before the report takes the name.
            if (!pdfOutput->commit())
                return QKPrintPrinterError;
            m_outputPath = pdfPath;
            return QKPrintPrinted;
        case OwnPdf::Failed:
            // A half-written report must not pass for a printed one; the report that was at
            // the name before stays as it was.
            pdfOutput->discard();
            return QKPrintPrinterError;
        case OwnPdf::Unsupported:
            break;
        }
        // A font without TrueType outlines: the whole job again, written by Qt, into a new
        // file of its own.
        pdfOutput->discard();
        m_pagesPrinted = 0;
        pdfOutput = platform::ReplacementFile::create(pdfPath);
        // The descriptor stays the replacement's: Qt only writes through it.
        if (!pdfOutput
            || !pdfFile.open(pdfOutput->descriptor(), QIODevice::WriteOnly,
                             QFileDevice::DontCloseHandle))
            return QKPrintPrinterError;
        pdf->setTitle(docTitle);
    } else {
        printer->setDocName(docTitle);
    }

    QPainter painter;
    auto fail = [&]() {
        if (printer)
            printer->abort();
        if (painter.isActive())
            painter.end();
        // A half-written report must not pass for a printed one; the report that was at the
        // name before stays as it was.
        pdfFile.close();
        if (pdfOutput)
            pdfOutput->discard();
        return QKPrintPrinterError;
    };
    if (!painter.begin(device))
        return fail();

    QKPainterSurface surface(painter);
    QKPageRenderer renderer(surface, job);
    for (std::uint32_t page = first; page <= last; ++page) {
        if (page != first && !device->newPage())
            return fail();
        renderer.PrintPage(static_cast<std::int32_t>(page));
        if (deviceFailed())
            return fail();
        ++m_pagesPrinted;
    }
    if (!painter.end() || deviceFailed())
        return fail();
    if (pdfOutput) {
        // Every byte reaches the file, then the disk, before the report takes the name.
        if (!pdfFile.flush() || deviceFailed())
            return fail();
        pdfFile.close();
        if (!pdfOutput->commit())
            return QKPrintPrinterError;
    }
    m_outputPath = pdfPath;
    return QKPrintPrinted;
}
