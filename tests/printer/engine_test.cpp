// The report engine printing fake sources to PDF files, read back with the poppler tools: the
// text of every page, word positions, fonts, images and, for rules and fills, the page as
// pixels.

#include "printer/page_renderer.h"
#include "printer/print_source.h"
#include "printer/print_support.h"
#include "tests/printer/gui_application.h"
#include "tests/printer/print_to_folder.h"

#include "platform/files.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs a poppler tool and gives what it printed; fails the test when it does not run.
std::string runTool(const QString &program, const QStringList &arguments)
{
    // The failure recorded below is not fatal: the caller goes on with an empty string, so the
    // helpers that parse the output must cope with no text at all.
    QProcess process;
    process.start(program, arguments);
    // The wait comes first, as exit status and exit code mean something only once the process has
    // ended. It is false both for a tool that cannot be started and for one still running after 60
    // seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

QString q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// Takes the number from the "Pages:" line of pdfinfo's output. Without such a line the result is
// -1, which matches no real count, so a comparison in the test fails rather than passing by
// chance.
int pdfPageCount(const fs::path &pdf)
{
    const std::string info = runTool("pdfinfo", {q(pdf)});
    std::smatch match;
    if (!std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))")))
        return -1;
    return std::stoi(match[1]);
}

// pdftotext -layout, one entry per page.
std::vector<std::string> pageTexts(const fs::path &pdf)
{
    // The final "-" sends the text to standard output instead of a file beside the PDF. The
    // -layout option keeps cells of one row on one text line, which the line-based patterns in the
    // tests rely on.
    const std::string text = runTool("pdftotext", {"-layout", q(pdf), "-"});
    std::vector<std::string> pages;
    std::string page;
    for (const char c : text) {
        // pdftotext ends each page with a form feed. The page is pushed even when it is empty, so
        // index p stays page p + 1.
        if (c == '\f') {
            pages.push_back(page);
            page.clear();
        } else {
            page.push_back(c);
        }
    }
    // Text after the last form feed still counts as a page; after a normal ending nothing is left
    // over and no extra entry appears.
    if (!page.empty())
        pages.push_back(page);
    return pages;
}

// Pages count from 1. The box is in points, 72 to the inch, with y growing downwards, so a word
// further down the page has the larger yMin.
struct Word
{
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// Every word with its box in points (pdftotext -bbox).
std::vector<Word> pdfWords(const fs::path &pdf)
{
    const std::string html = runTool("pdftotext", {"-bbox", q(pdf), "-"});
    std::vector<Word> words;
    // One pattern matches either a page tag or a word element, so a single pass meets both in
    // document order and each word can be given the page it stands on.
    const std::regex item(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" )re"
                          R"re(yMax="([\d.]+)">([^<]*)</word>)re");
    int page = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item);
         it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        // The first group is empty when the page alternative matched, since a word match needs at
        // least one digit there. The counter starts at 0, so the first page tag makes it 1.
        if (m[1].length() == 0) {
            ++page;
            continue;
        }
        words.push_back(
                {page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}

// Gives the first match in document order, or null. The pointer leads into the vector passed in,
// so it is lost when that vector is assigned anew and the word must be looked up again.
const Word *findWord(const std::vector<Word> &words, const std::string &text, int page = 1)
{
    for (const Word &w : words)
        if (w.page == page && w.text == text)
            return &w;
    return nullptr;
}

// Counts the rows of pdfimages' listing: four lines of output mean two images. Empty output would
// give -2, which the lower bound turns into 0.
int imageCount(const fs::path &pdf)
{
    const std::string list = runTool("pdfimages", {"-list", q(pdf)});
    int lines = 0;
    for (const char c : list)
        lines += c == '\n';
    return std::max(lines - 2, 0); // two heading lines
}

// One page as RGB pixels at the given resolution.
QImage pageImage(const fs::path &pdf, int page, int dpi, const fs::path &folder)
{
    // With -singlefile the tool adds just ".png" to the prefix and no page number. Each call
    // therefore overwrites page.png in the folder, which is harmless because the returned image
    // holds its pixels in memory.
    const fs::path prefix = folder / "page";
    runTool("pdftoppm",
            {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
             "-png", "-singlefile", q(pdf), q(prefix)});
    return QImage(q(prefix.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

// Counts matches that do not overlap, as the search goes on behind the one found: "aa" occurs once
// in "aaa". The part must not be empty, or the search would stay at the same place.
int count(const std::string &text, const std::string &part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A table of lines "r<line>c<col>" (1-based lines) under heading cells "h<row>c<col>"; every
// other answer is the interface's default.
class TableSource : public QKPrintSource
{
public:
    // Zero lines is a valid setting and gives a report with headings but no body.
    int lines = 0;
    int cols = 3;
    int headingRows = 1;

    int GetHeadingRowCount() override { return headingRows; }
    std::string GetHeadingCell(std::uint32_t row, std::uint32_t col) override
    {
        // Heading rows and columns both keep the engine's 0-based numbers, so the first heading
        // cell reads "h0c0".
        return "h" + std::to_string(row) + "c" + std::to_string(col);
    }
    int GetColCount() override { return cols; }
    int GetLineCount() override { return lines; }
    std::string GetCell(std::uint32_t line, std::uint32_t col) override
    {
        return "r" + std::to_string(line + 1) + "c" + std::to_string(col);
    }
};

// A source that answers more: everything a test sets.
class RichSource : public TableSource
{
public:
    std::string title = "Engine Run 7";
    std::vector<std::string> subTitles;
    std::vector<std::pair<std::string, std::string>> info;
    std::string description;
    std::string settings;
    std::string footerRight;
    std::string logoFile;
    float logoScale = 1.0f;
    std::string fontName = "Arial";
    int fontSize = 10;
    // The keys here and in the other maps by line are the engine's 0-based numbers, so an entry
    // for 3 affects the row printed as "r4c0", "r4c1" and so on.
    std::map<std::uint32_t, QKPrintStyles> lineStyles;
    std::map<std::uint32_t, QKPrintStyles> cellStyles; // by line, for every cell of it
    std::map<std::uint32_t, std::uint32_t> lineColors;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> cells;
    std::map<std::uint32_t, float> colWidths; // by column
    std::map<std::uint32_t, int> aligns; // by column

    std::string GetTitle() override { return title; }
    int GetSubTitleCount() override { return int(subTitles.size()); }
    // The checked access throws when the engine asks for a subtitle beyond the count it was given,
    // so such a mistake does not pass unnoticed.
    std::string GetSubTitle(std::uint32_t i) override { return subTitles.at(i); }
    int GetInfoRowCount() override { return int(info.size()); }
    std::string GetInfoCell(std::uint32_t row, std::uint32_t col) override
    {
        // Column 0 is the label and any other column the value. Either may be empty.
        return col == 0 ? info.at(row).first : info.at(row).second;
    }
    std::string GetDescription() override { return description; }
    std::string GetSettings() override { return settings; }
    std::string GetFooterRight() override { return footerRight; }
    std::string GetLogoFile() override { return logoFile; }
    float GetLogoScale() override { return logoScale; }
    std::string GetFontName() override { return fontName; }
    int GetFontSize() override { return fontSize; }
    QKPrintStyles GetLineStyles(std::uint32_t line) override
    {
        auto it = lineStyles.find(line);
        return it == lineStyles.end() ? QKPrintStyles {} : it->second;
    }
    // The column is ignored, so one entry styles the whole line through its cells. This lets a
    // test set the same line by both routes and see which one wins.
    QKPrintStyles GetCellStyles(std::uint32_t line, std::uint32_t) override
    {
        auto it = cellStyles.find(line);
        return it == cellStyles.end() ? QKPrintStyles {} : it->second;
    }
    // The lowest byte is red: 0x000000FF gives a red fill. Lines without an entry answer white,
    // which the engine leaves unfilled.
    std::uint32_t GetLineColor(std::uint32_t line) override
    {
        auto it = lineColors.find(line);
        return it == lineColors.end() ? 0x00FFFFFFu : it->second;
    }
    std::string GetCell(std::uint32_t line, std::uint32_t col) override
    {
        // An entry holding an empty string counts as found and prints an empty cell; the "r1c0"
        // kind of text appears just where there is no entry.
        auto it = cells.find({line, col});
        return it == cells.end() ? TableSource::GetCell(line, col) : it->second;
    }
    float GetColWidth(std::uint32_t line, std::uint32_t col) override
    {
        // Widths are in inches. Columns without an entry keep the interface's own width, so a test
        // can change one column and leave the rest.
        auto it = colWidths.find(col);
        return it == colWidths.end() ? QKPrintSource::GetColWidth(line, col) : it->second;
    }
    int GetCellAlign(std::uint32_t, std::uint32_t col) override
    {
        // The default 0 leaves the alignment plain; 2 aligns a cell to the right.
        auto it = aligns.find(col);
        return it == aligns.end() ? 0 : it->second;
    }
};

// The 1-based body lines on a page of text, in the order printed.
std::vector<int> bodyLines(const std::string &page)
{
    std::vector<int> lines;
    // Matching column 0 alone counts each line once, however many columns it has. The word
    // boundaries keep "c0" from matching the start of a longer number, and heading cells begin
    // with "h", so they are passed over.
    const std::regex cell(R"(\br(\d+)c0\b)");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), cell);
         it != std::sregex_iterator(); ++it)
        lines.push_back(std::stoi((*it)[1]));
    return lines;
}

// Writes a small 24-bit Windows bitmap.
fs::path writeBitmap(const fs::path &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The colour is chosen to satisfy isRed, with which redBox later finds the logo on the
    // rendered page.
    image.fill(QColor(200, 30, 40));
    EXPECT_TRUE(image.save(q(path), "BMP"));
    return path;
}

// The limits are wide of the bitmap's 200, 30, 40 because scaling and smoothing shift the colours
// a little, yet black text and white paper both stay outside them.
bool isRed(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}

// The smallest rectangle holding every red pixel of the image.
QRect redBox(const QImage &image)
{
    // The box starts as a null rectangle, and uniting it with the first red pixel gives just that
    // pixel. An image without red returns it still null, with width 0.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRed(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

class EngineTest : public qktest::PrintToFolderTest
{
protected:
    // Prints the source to out/<name>.pdf and gives the file; fails when the job fails.
    fs::path print(QKPrintSource &source, const std::string &name, std::uint32_t start = 0,
                   std::uint32_t end = 0)
    {
        QKPrintSupport engine(&source, name);
        const QKPrintResult result = engine.Print(&source, start, end);
        EXPECT_EQ(result, QKPrintPrinted);
        const fs::path pdf = out() / (name + ".pdf");
        EXPECT_EQ(engine.OutputPath(), pdf.string());
        EXPECT_TRUE(fs::exists(pdf));
        m_lastPageCount = engine.PageCount();
        return pdf;
    }

    int lastPageCount() const { return m_lastPageCount; }

private:
    int m_lastPageCount = 0;
};

TEST_F(EngineTest, EveryLinePrintsOnceAndPagesFillEvenly)
{
    TableSource source;
    source.lines = 150;
    const fs::path pdf = print(source, "plain");
    const std::vector<std::string> pages = pageTexts(pdf);
    const int pageCount = pdfPageCount(pdf);
    // This must stop the test on a mismatch, since the loop below indexes the page texts by the
    // PDF's page count.
    ASSERT_EQ(int(pages.size()), pageCount);
    EXPECT_EQ(lastPageCount(), pageCount);

    // 10-point rows on an 11-inch page: some fifty rows, the same on every page without
    // page-1 blocks.
    const int perPage = int(bodyLines(pages.front()).size());
    EXPECT_GT(perPage, 40);
    EXPECT_LT(perPage, 75);
    std::vector<int> all;
    for (int p = 0; p < pageCount; ++p) {
        const std::vector<int> lines = bodyLines(pages[p]);
        // The last page is left out of the comparison, as it holds whatever remains.
        if (p + 1 < pageCount) {
            EXPECT_EQ(int(lines.size()), perPage) << "page " << p + 1;
        }
        all.insert(all.end(), lines.begin(), lines.end());
    }
    // Size and then order are checked over all pages together, so a line lost, repeated or swapped
    // at a page break shows up here.
    ASSERT_EQ(all.size(), 150u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(all[i], i + 1);
    // Division rounded up: with 52 rows to a page, (150 + 51) / 52 gives 3 pages.
    EXPECT_EQ(pageCount, (150 + perPage - 1) / perPage);

    // Exactly two pages' worth stays on two pages; one line more opens a third.
    source.lines = 2 * perPage;
    EXPECT_EQ(pdfPageCount(print(source, "two-full")), 2);
    source.lines = 2 * perPage + 1;
    const std::vector<std::string> three = pageTexts(print(source, "one-more"));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(bodyLines(three[2]), std::vector<int> {2 * perPage + 1});
}

TEST_F(EngineTest, HeaderTitleHeadingsAndFooterOnEveryPage)
{
    // The release is stored as a setting before printing, and the header is expected to show it as
    // " V5.1".
    ASSERT_TRUE(SetSuiteRegString("Common", "Halvex Release", "5.1"));
    TableSource source;
    source.lines = 120;
    source.headingRows = 2;
    const std::vector<std::string> pages = pageTexts(print(source, "frame"));
    ASSERT_GE(pages.size(), 3u);
    const std::string product = source.GetProductLine() + "";
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string &page = pages[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_NE(page.find(product), std::string::npos);
        EXPECT_NE(page.find(" V5.1"), std::string::npos);
        EXPECT_TRUE(std::regex_search(
                page, std::regex(R"(Printed on: +\d\d/\d\d/\d{4} +\d\d:\d\d:\d\d)")));
        // Counting instead of searching also catches a title or heading drawn twice on one page.
        EXPECT_EQ(count(page, "TITLE"), 1);
        for (const char *heading : {"h0c0", "h0c2", "h1c0", "h1c2"})
            EXPECT_EQ(count(page, heading), 1) << heading;
        EXPECT_NE(page.find(source.GetFooterLeft()), std::string::npos);
        EXPECT_EQ(count(page,
                        "Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size())),
                  1);
        // The header comes first, the footer last.
        EXPECT_LT(page.find("Printed on:"), page.find("TITLE"));
        // Offsets in the extracted text stand for the order down the page, so these comparisons
        // check the vertical layout without measuring positions.
        EXPECT_LT(page.find("TITLE"), page.find("h0c0"));
        EXPECT_LT(page.find("h1c2"), page.find("Page "));
    }
}

TEST_F(EngineTest, EmptySourcePrintsOneFramedPage)
{
    TableSource source;
    const fs::path pdf = print(source, "empty");
    ASSERT_EQ(pdfPageCount(pdf), 1);
    const std::string page = pageTexts(pdf).at(0);
    EXPECT_NE(page.find("TITLE"), std::string::npos);
    EXPECT_NE(page.find("h0c1"), std::string::npos);
    EXPECT_NE(page.find("Page 1 of 1"), std::string::npos);
    // Headings and the footer are still required above, so an empty body is told apart from a page
    // that failed to draw.
    EXPECT_TRUE(bodyLines(page).empty());
    // No blocks without content.
    for (const char *caption : {"General Information:", "Description:", "Properties:"})
        EXPECT_EQ(page.find(caption), std::string::npos) << caption;
}

TEST_F(EngineTest, PageRangeKeepsTheFullTotal)
{
    TableSource source;
    source.lines = 260;
    const std::vector<std::string> all = pageTexts(print(source, "all"));
    const int total = int(all.size());
    // Five pages leave some before and after the range 2 to 3, so a wrong start or end cannot pass
    // unseen.
    ASSERT_GE(total, 5);

    // The range is 1-based and includes both ends, so 2 to 3 gives two pages. They keep the
    // numbers and the lines they have in the full report, which is why the whole report has to be
    // laid out first.
    const fs::path pdf = print(source, "range", 2, 3);
    ASSERT_EQ(pdfPageCount(pdf), 2);
    const std::vector<std::string> pages = pageTexts(pdf);
    EXPECT_NE(pages[0].find("Page 2 of " + std::to_string(total)), std::string::npos);
    EXPECT_NE(pages[1].find("Page 3 of " + std::to_string(total)), std::string::npos);
    // Index 1 of the full report is its page 2, the first page of the range.
    EXPECT_EQ(bodyLines(pages[0]), bodyLines(all[1]));
    EXPECT_EQ(bodyLines(pages[1]), bodyLines(all[2]));

    // Ranges that do not fit the report print it all.
    struct Range
    {
        std::uint32_t start, end;
    };
    // In turn: an end past the last page, a start after the end, a zero start, a zero end, and -1
    // turned into the largest unsigned number.
    const Range invalid[] = {{std::uint32_t(total) - 1, std::uint32_t(total) + 1},
                             {3, 2},
                             {0, 2},
                             {2, 0},
                             {std::uint32_t(-1), 2}};
    for (const Range &r : invalid)
        EXPECT_EQ(pdfPageCount(print(source, "invalid", r.start, r.end)), total)
                << r.start << ".." << r.end;

    // The engine's own range setting: negative numbers from the settings mean all pages.
    QKPrintSupport engine(&source, "set-range");
    // The first argument false asks for the range that follows. Equal ends print a single page,
    // here the last one, and PagesPrinted then gives 1 while the page text still shows the full
    // total.
    engine.SetPageRange(false, total, total);
    ASSERT_EQ(engine.Print(), QKPrintPrinted);
    EXPECT_EQ(engine.PagesPrinted(), 1);
    EXPECT_EQ(
            pageTexts(engine.OutputPath())
                            .at(0)
                            .find("Page " + std::to_string(total) + " of " + std::to_string(total))
                    != std::string::npos,
            true);
    engine.SetPageRange(false, -2, 1);
    ASSERT_EQ(engine.Print(), QKPrintPrinted);
    EXPECT_EQ(engine.PagesPrinted(), total);
    // With the first argument true the numbers 2 and 2 are ignored and the whole report is
    // printed. The same engine serves all three jobs, so each call has to replace the range left
    // by the one before.
    engine.SetPageRange(true, 2, 2);
    ASSERT_EQ(engine.Print(), QKPrintPrinted);
    EXPECT_EQ(pdfPageCount(engine.OutputPath()), total);
}

TEST_F(EngineTest, FirstPageBlocksTakeRoomFromTheBody)
{
    TableSource plain;
    plain.lines = 200;
    // The rows on a page without blocks are measured rather than fixed, so the comparisons below
    // do not depend on exact font metrics.
    const int perPage = int(bodyLines(pageTexts(print(plain, "plain")).at(0)).size());

    RichSource source;
    source.lines = 200;
    source.subTitles = {"Engine A", "Cell 3"};
    // Rows with an empty label or an empty value are expected to print the half they have.
    source.info = {{"Test Name:", "Run 7"}, {"", "no label"}, {"Operator:", ""}};
    // The three lines that fit are "first comment", an empty one and "third comment", so "4" and
    // "5" are cut. The line break at the start takes no room; if it did, "third comment" would no
    // longer fit.
    source.description = "\r\n  first comment\r\n\r\nthird comment\r\n4\r\n5\r\n  \r\n";
    for (int i = 1; i <= 12; ++i)
        source.settings += "setting " + std::to_string(i) + "\r\n";
    const std::vector<std::string> pages = pageTexts(print(source, "blocks"));
    ASSERT_GE(pages.size(), 2u);
    const std::string &first = pages[0];

    for (const char *text : {"General Information:", "Test Name:", "Run 7", "no label",
                             "Operator:", "Description:", "first comment", "third comment",
                             "Properties:", "setting 1", "setting 12", "Engine A", "Cell 3"})
        EXPECT_NE(first.find(text), std::string::npos) << text;
    // Twelve settings lines leave room for three description lines: the empty one counts.
    EXPECT_TRUE(std::regex_search(first, std::regex(R"(third comment\s*\n)")));
    // The pattern wants 4 alone on its line, as "setting 4" is on the page and a plain search for
    // the digit would find it.
    EXPECT_FALSE(std::regex_search(first, std::regex(R"(\n\s*4\s*\n)")));
    EXPECT_LT(first.find("General Information:"), first.find("Description:"));
    EXPECT_LT(first.find("Description:"), first.find("Properties:"));
    EXPECT_LT(first.find("setting 12"), first.find("h0c0"));

    // Page 2 has the title block but none of page 1's blocks, and the plain page's room.
    for (const char *text : {"General Information:", "Description:", "Properties:"})
        EXPECT_EQ(pages[1].find(text), std::string::npos) << text;
    EXPECT_NE(pages[1].find("Cell 3"), std::string::npos);
    const std::vector<int> onFirst = bodyLines(first);
    // The blocks together must cost page 1 more than 15 body rows compared with a plain page.
    EXPECT_LT(int(onFirst.size()), perPage - 15);
    EXPECT_EQ(int(bodyLines(pages[1]).size()), perPage - 2); // two subtitle lines fewer
    // Page 2 goes on with the line right after the last one on page 1, so no line falls between
    // the two page layouts.
    EXPECT_EQ(bodyLines(pages[1]).front(), int(onFirst.size()) + 1);
}

TEST_F(EngineTest, FooterTextReplacesThePageNumber)
{
    RichSource source;
    source.lines = 3;
    source.footerRight = "Confidential";
    const std::string page = pageTexts(print(source, "footer")).at(0);
    EXPECT_NE(page.find("Confidential"), std::string::npos);
    EXPECT_EQ(page.find("Page 1"), std::string::npos);
}

TEST_F(EngineTest, TitleCentresWithoutLogoAndMovesRightWithOne)
{
    RichSource source;
    source.title = "Centred";
    source.subTitles = {"Sub"};
    std::vector<Word> words = pdfWords(print(source, "centred"));
    const Word *title = findWord(words, "Centred");
    ASSERT_NE(title, nullptr);
    // The page is 8.5 x 72 = 612 points wide, so its middle is at 306. Checking the middle of the
    // word box makes the test independent of the word's length.
    EXPECT_NEAR((title->xMin + title->xMax) / 2, 306.0, 2.0); // 8.5 inches / 2
    const Word *sub = findWord(words, "Sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_NEAR((sub->xMin + sub->xMax) / 2, 306.0, 2.0);
    // The subtitle stands below the title; one point is allowed because the word boxes may touch
    // or overlap slightly.
    EXPECT_GT(sub->yMin, title->yMax - 1);

    // A named logo that cannot be read is left out, and the lines still move to the right.
    source.logoFile = (workDir() / "missing.bmp").string();
    const fs::path pdf = print(source, "right");
    EXPECT_EQ(imageCount(pdf), 0);
    words = pdfWords(pdf);
    // The new list replaced the one the earlier pointers led into, so both words are looked up
    // again before use.
    title = findWord(words, "Centred");
    sub = findWord(words, "Sub");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_NEAR(title->xMax, 576.0, 2.0); // the right margin: 8 inches
    EXPECT_NEAR(sub->xMax, 576.0, 2.0);
}

TEST_F(EngineTest, LogoIsDrawnWhenItIsASaneBitmap)
{
    RichSource source;
    // Enough lines for at least two pages, so that a logo drawn on the first page alone would be
    // noticed.
    source.lines = 80;
    source.logoFile = writeBitmap(workDir() / "logo.bmp", 300, 120).string();
    const fs::path pdf = print(source, "logo");
    const int pages = pdfPageCount(pdf);
    ASSERT_GE(pages, 2);
    EXPECT_EQ(imageCount(pdf), pages); // one on every page

    // Its pixels sit at the left margin below the header, 300 x 120 printer pixels (1200 to
    // the inch) times the scale.
    const QRect box = redBox(pageImage(pdf, 1, 100, workDir()));
    // At 100 dots to the inch the half-inch margin is 50 pixels. The width is 300 / 1200 = 0.25
    // inch, or 25 pixels, and the height 120 / 1200 = 0.1 inch, or 10.
    EXPECT_NEAR(box.left(), 50, 2);
    EXPECT_NEAR(box.width(), 25, 2);
    EXPECT_NEAR(box.height(), 10, 2);
    EXPECT_GT(box.top(), 45); // below the header
    source.logoScale = 2.0f;
    const QRect twice = redBox(pageImage(print(source, "logo-twice"), 1, 100, workDir()));
    EXPECT_NEAR(twice.left(), 50, 2);
    EXPECT_NEAR(twice.width(), 50, 2);
    EXPECT_NEAR(twice.height(), 20, 2);
    // Scaling grows the logo to the right and downwards: its left edge and top stay where they
    // were at scale 1.
    EXPECT_EQ(twice.top(), box.top());

    struct Refused
    {
        const char *what;
        float scale;
        std::string file;
    };
    // A file that says it is a bitmap of 40000 x 40000 pixels, in a few bytes.
    std::string huge(54, '\0');
    // Writes a number with its lowest byte first, as the bitmap format stores it: 40000 is 0x9C40
    // and becomes 40 9C 00 00.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            huge[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    huge[0] = 'B';
    huge[1] = 'M';
    // The file size is the true one, 54 bytes of headers and 64 of pixels, while the width and
    // height set below would need billions of bytes. The picture has to be refused by its stated
    // size, before memory is taken for it.
    put32(2, 54 + 64);
    put32(10, 54);
    put32(14, 40);
    put32(18, 40000);
    put32(22, 40000);
    huge[26] = 1;
    huge[28] = 24;
    huge += std::string(64, '\x7f');
    const fs::path hugeFile = writeFile("huge.bmp", huge);
    // The call is used for its path; the PNG saved below then fills the file.
    const fs::path notBitmap = writeFile("logo.png", "");
    {
        QImage png(20, 20, QImage::Format_RGB32);
        png.fill(Qt::blue);
        ASSERT_TRUE(png.save(q(notBitmap), "PNG"));
    }
    // Each case spoils one thing, the scale or the file, and leaves the other good, so a logo that
    // does get drawn points to the check that let it through. NaN needs its own case because
    // comparisons with it are false.
    const Refused cases[] = {
            {"zero scale", 0.0f, source.logoFile},
            {"negative scale", -1.0f, source.logoFile},
            {"huge scale", 1000.0f, source.logoFile},
            {"NaN scale", std::numeric_limits<float>::quiet_NaN(), source.logoFile},
            {"infinite scale", std::numeric_limits<float>::infinity(), source.logoFile},
            {"oversized bitmap", 1.0f, hugeFile.string()},
            {"not a bitmap", 1.0f, notBitmap.string()},
    };
    for (const Refused &c : cases) {
        RichSource refused;
        refused.lines = 3;
        refused.logoScale = c.scale;
        refused.logoFile = c.file;
        const fs::path file = print(refused, "refused");
        EXPECT_EQ(imageCount(file), 0) << c.what;
        // A refused logo costs the report nothing else: the job still succeeds and the page is
        // complete.
        EXPECT_NE(pageTexts(file).at(0).find("Page 1 of 1"), std::string::npos) << c.what;
    }

    // No title and no subtitles: no logo either.
    class Untitled : public RichSource
    {
    public:
        // The title text is still set, so it is this answer, together with the empty list of
        // subtitles, that takes the title block and its logo away.
        int HasTitle() override { return 0; }
    } untitled;
    untitled.logoFile = source.logoFile;
    EXPECT_EQ(imageCount(print(untitled, "untitled")), 0);
}

TEST_F(EngineTest, LineStylesWinOverCellStyles)
{
    // A monospace body face, so its bold and italic variants are told apart from the bold
    // title and captions.
    RichSource source;
    source.fontName = "Courier New";
    // Without heading rows no heading font gets into the file, so the monospace fonts listed can
    // be traced to body cells.
    source.headingRows = 0;
    source.lines = 4;
    source.lineStyles[1] = {prnUnderline};
    source.cellStyles[1] = {prnBold};
    // The source is captured by reference, so each call prints it with the styles set up to that
    // moment.
    auto fonts = [&](const std::string &name) {
        return runTool("pdffonts", {q(print(source, name))});
    };
    const std::string plain = fonts("plain");
    // LiberationMono is the face expected to stand in for Courier New, so these checks depend on
    // that font being installed.
    EXPECT_NE(plain.find("LiberationMono"), std::string::npos);
    EXPECT_EQ(plain.find("LiberationMono-Bold"), std::string::npos);
    EXPECT_EQ(plain.find("LiberationMono-Italic"), std::string::npos);

    source.cellStyles[2] = {prnItalic};
    EXPECT_NE(fonts("cell-italic").find("LiberationMono-Italic"), std::string::npos);
    source.cellStyles.erase(2);
    source.lineStyles[3] = {prnBold, prnUnderline};
    const std::string bold = fonts("line-bold");
    EXPECT_NE(bold.find("LiberationMono-Bold"), std::string::npos);
    EXPECT_NE(pageTexts(out() / "line-bold.pdf").at(0).find("r4c2"), std::string::npos);
}

// Rows of a page image that are dark across most of the space between the side margins.
std::vector<int> ruleRows(const QImage &page, int dpi)
{
    std::vector<int> rows;
    // Both side margins are half an inch, so half the resolution gives them in pixels.
    const int left = dpi / 2;
    const int right = page.width() - dpi / 2;
    for (int y = 0; y < page.height(); ++y) {
        int dark = 0;
        // The limit is close to white because a thin rule may be smoothed to a pale grey. A
        // coloured fill counts as dark too: pure red has a grey value of 87.
        for (int x = left; x < right; ++x)
            dark += qGray(page.pixel(x, y)) < 230;
        // A row counts when over nine tenths of it is dark, which a line of text does not reach.
        // At 150 dots to the inch that means more than 1012 of 1125 pixels. A row directly below
        // the last one found extends it, so rows 100 and 101 give the single entry 101, and a tall
        // fill gives one entry too.
        if (dark > (right - left) * 9 / 10 && (rows.empty() || rows.back() != y - 1))
            rows.push_back(y);
        else if (dark > (right - left) * 9 / 10)
            rows.back() = y; // one rule may cover two pixel rows; keep its last
    }
    return rows;
}

TEST_F(EngineTest, RulesAndLineFills)
{
    constexpr int dpi = 150;
    TableSource plain;
    plain.lines = 6;
    const std::vector<int> plainRules
            = ruleRows(pageImage(print(plain, "rules"), 1, dpi, workDir()), dpi);
    EXPECT_EQ(plainRules.size(), 3u); // under the header, under the headings, over the footer

    RichSource source;
    source.title = "TITLE";
    source.lines = 6;
    source.lineStyles[1] = {prnUnderline};
    source.lineStyles[4] = {prnUnderline};
    // With its three cells empty this line has no text to underline, so a rule found here must
    // have been drawn for the line as a whole.
    source.cells[{4, 0}] = "";
    source.cells[{4, 1}] = "";
    source.cells[{4, 2}] = "";
    source.lineColors[2] = 0x00FFFFFF; // white: no fill
    source.lineColors[3] = 0x000000FF; // red
    const QImage page = pageImage(print(source, "styled"), 1, dpi, workDir());
    const std::vector<int> rules = ruleRows(page, dpi);
    // The two underlined lines add a rule each, the one with empty cells too; the red fill
    // spans the margins and makes rows of its own.
    int redRows = 0;
    int redTop = -1;
    for (int y = 0; y < page.height(); ++y) {
        // One pixel in the middle of each row is enough to find the fill, as it runs from margin
        // to margin.
        const QRgb mid = page.pixel(page.width() / 2, y);
        if (qRed(mid) > 200 && qGreen(mid) < 80 && qBlue(mid) < 80) {
            ++redRows;
            if (redTop < 0)
                redTop = y;
            // Nothing outside the margins.
            EXPECT_GT(qGray(page.pixel(dpi / 2 - 3, y)), 240) << y;
        }
    }
    // In whole numbers at 150 dots to the inch the bounds are 10 and 33 pixels, around a height of
    // about 20 for 10 points.
    EXPECT_GT(redRows, dpi * 10 / 72 / 2); // about a 10-point row high
    EXPECT_LT(redRows, dpi * 16 / 72);
    // Three pixels inside the margin and two below the top edge, clear of any blending at the
    // border of the fill.
    const QRgb fillEdge = page.pixel(dpi / 2 + 3, redTop + 2);
    EXPECT_GT(qRed(fillEdge), 200);
    EXPECT_LT(qGreen(fillEdge), 80);

    // The rules that are not fill: header, headings, two underlines, footer.
    int nonFill = 0;
    // The fill is dark across the page as well and so has an entry among the rules; its colour
    // takes it out of the count.
    for (const int y : rules) {
        const QRgb c = page.pixel(page.width() / 2, y);
        nonFill += !(qRed(c) > 200 && qGreen(c) < 80);
    }
    // The three rules of a plain page and the two underlines.
    EXPECT_EQ(nonFill, 5);
}

TEST_F(EngineTest, NarrowColumnsCutTheirTexts)
{
    RichSource source;
    source.lines = 3;
    source.cols = 3;
    source.colWidths[0] = 0.5f;
    source.colWidths[1] = 0.02f; // narrower than the dots
    // The columns before it take 0.5 and 0.02 inch after the half-inch margin, so it starts at
    // 1.02 inches and would end at 8.52, beyond the margin at 8.0.
    source.colWidths[2] = 7.5f; // starts inside the page and would end past the paper
    source.aligns[2] = 2;
    source.cells[{0, 0}] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    source.cells[{0, 1}] = "hidden";
    source.cells[{0, 2}] = std::string(200, 'x') + "END";
    source.cells[{1, 0}] = "";
    source.cells[{1, 2}] = "short";
    const fs::path pdf = print(source, "narrow");
    const std::string page = pageTexts(pdf).at(0);
    // A few letters stay in front of the dots; how many depends on the font, so only the first two
    // are fixed.
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(\bAB[A-Z]*\.\.\.)")));
    EXPECT_EQ(page.find("XYZ"), std::string::npos);
    // A column too narrow for the dots shows none of its text.
    EXPECT_EQ(page.find("hidden"), std::string::npos);
    // The text is right-aligned, but it is still its end that is cut, not its beginning.
    EXPECT_EQ(page.find("END"), std::string::npos);
    EXPECT_NE(page.find("r3c0"), std::string::npos);

    const std::vector<Word> words = pdfWords(pdf);
    for (const Word &w : words) {
        EXPECT_LE(w.xMax, 576.5) << w.text; // nothing past the right margin
        if (w.text.rfind("AB", 0) == 0) {
            // The column starts at the 36-point margin and is 36 points wide, with half a point
            // allowed for rounding.
            EXPECT_LE(w.xMax, 36.0 + 36.0 + 0.5); // within its half-inch column
        }
    }
    // A right-aligned cell cut at the margin ends at the margin.
    const Word *shortCell = findWord(words, "short");
    ASSERT_NE(shortCell, nullptr);
    // The column is cut back to the margin before the text is aligned. Aligned to the full width,
    // the word would end near 613 points instead of 576.
    EXPECT_NEAR(shortCell->xMax, 576.0, 1.5);
}

TEST_F(EngineTest, FitTextCutsToTheWidthAndAlwaysEnds)
{
    // PDF output lets the printer object serve for measuring without a real printer. Metrics taken
    // from it are in printer pixels, the unit of the widths given to FitText.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QFont font = printFont("Arial", 10);
    const QFontMetrics metrics(font, &printer);
    auto width
            = [&](const std::string &text) { return metrics.horizontalAdvance(printText(text)); };
    const std::string text = "Channel 12 temperature";
    const int full = width(text);
    const int dots = width("...");
    // Cut text keeps as many characters as leave room for six dots, although three are added.
    // "Channel" therefore needs its own width plus this one, and one pixel less gives "Channe...".
    const int six = width("......");

    struct Case
    {
        int width;
        std::string text;
        std::string expected;
    };
    // Text that fits whole is returned before any dots come into it. Below six dots no character
    // is kept, below three the dots themselves are dropped one by one, and zero or negative widths
    // give an empty string.
    const Case cases[] = {
            {full, text, text},
            {full + 100, text, text},
            {width("Channel") + six, text, "Channel..."},
            {width("Channel") + six - 1, text, "Channe..."},
            {six + width("C"), text, "C..."},
            {six - 1, text, "..."},
            {dots, text, "..."},
            {dots - 1, text, ".."},
            {0, text, ""},
            {-50, text, ""},
            {0, "", ""},
            {10, "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QKPrintSupport::FitText(font, &printer, c.width, c.text), c.expected)
                << c.width << " '" << c.text << "'";
    // One pixel short of the whole text loses characters.
    const std::string cut = QKPrintSupport::FitText(font, &printer, full - 1, text);
    EXPECT_NE(cut, text);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(width(cut), full - 1);

    // Long texts end too, and the result fits.
    const std::string longText(5000, 'W');
    const std::string fitted = QKPrintSupport::FitText(font, &printer, 1000, longText);
    EXPECT_LE(width(fitted), 1000);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
}

TEST_F(EngineTest, WindowsTextBytesPrintAsTheirLetters)
{
    RichSource source;
    // The literal is split because a hex escape takes in every hex digit that follows, and the "f"
    // of the next part is one. The same holds for the "c" after the opening quote below.
    source.title = "Pr\xFC"
                   "fstand \x80";
    source.lines = 1;
    source.cells[{0, 0}] = "\x93"
                           "caf\xE9\x94";
    const std::string page = pageTexts(print(source, "cp1252")).at(0);
    // The bytes go in as Windows-1252 and the poppler tool gives UTF-8: FC becomes ü, 80 the euro
    // sign, and 93 and 94 the curly quotes.
    EXPECT_NE(page.find("Prüfstand €"), std::string::npos);
    EXPECT_NE(page.find("“café”"), std::string::npos);
}

TEST_F(EngineTest, FailuresAreReportedWithTheirOwnCodes)
{
    TableSource source;
    source.lines = 10;

    QKPrintSupport noSource(nullptr, "none");
    EXPECT_EQ(noSource.Print(), QKPrintNoSource);

    // A folder that does not exist: the PDF cannot be written, and nothing is left behind.
    qputenv(QKPrintToFileVariable, QByteArray::fromStdString((out() / "no" / "such").string()));
    QKPrintSupport unwritable(&source, "lost");
    EXPECT_EQ(unwritable.Print(), QKPrintPrinterError);
    EXPECT_FALSE(fs::exists(out() / "no" / "such" / "lost.pdf"));
    // An empty path tells the caller that there is no file to open after the failed job.
    EXPECT_TRUE(unwritable.OutputPath().empty());

    // A body font too big for a single row on a page.
    qputenv(QKPrintToFileVariable, QByteArray::fromStdString(out().string()));
    RichSource giant;
    // 900 points are 12.5 inches, more than the 11-inch page, so not even one row can fit.
    giant.fontSize = 900;
    giant.lines = 5;
    QKPrintSupport tooSmall(&giant, "giant");
    EXPECT_EQ(tooSmall.Print(), QKPrintPageTooSmall);
    // The refusal has to come before the output is opened, or an empty file would remain.
    EXPECT_FALSE(fs::exists(out() / "giant.pdf"));

    // So many heading rows that they fill the page.
    TableSource headings;
    // Headings repeat on every page, so 400 rows would leave no room for the body anywhere and the
    // report could make no progress.
    headings.headingRows = 400;
    QKPrintSupport crowded(&headings, "headings");
    EXPECT_EQ(crowded.Print(), QKPrintPageTooSmall);
}

// A table whose cell reads are counted: the printer dies at the chosen read, as a crash in the
// middle of a job would.
class DyingSource : public TableSource
{
public:
    long dieAt = 0;
    long reads = 0;

    std::string GetCell(std::uint32_t line, std::uint32_t col) override
    {
        if (++reads == dieAt)
            ::raise(SIGKILL);
        return TableSource::GetCell(line, col);
    }
};

platform::ReplaceStep printKillStep = platform::ReplaceStep::Cleaned;

void killPrinterAt(platform::ReplaceStep step)
{
    if (step == printKillStep)
        ::raise(SIGKILL);
}

// args: report name, lines, then "cell" and the cell read to die at, or "step" and the
// platform::ReplaceStep (as a number) of the PDF's replacement to die at. Prints into
// QK_PRINT_TO_FILE as the test set it.
QK_TEST_CHILD(printAndDie)
{
    ensureGuiApplication();
    DyingSource source;
    source.lines = std::stoi(args.at(1));
    if (args.at(2) == "cell") {
        source.dieAt = std::stol(args.at(3));
    } else {
        printKillStep = static_cast<platform::ReplaceStep>(std::stoi(args.at(3)));
        platform::setReplaceStepHook(&killPrinterAt);
    }
    QKPrintSupport engine(&source, args.at(0));
    return engine.Print(&source, 0, 0) == QKPrintPrinted ? 0 : 1;
}

TEST_F(EngineTest, AJobKilledWhileRewritingAReportLeavesTheOldOneReadable)
{
    using platform::ReplaceStep;
    TableSource first;
    first.lines = 120;
    const fs::path pdf = print(first, "rewrite");
    int shownLines = first.lines;

    const auto step = [](ReplaceStep s) { return std::to_string(static_cast<int>(s)); };
    struct Kill
    {
        const char *kind;
        std::string value; // for a cell, "last" is the last cell of the report
        bool replaces; // the new report is in place when the printer dies
    };
    const Kill kills[] = {
            {"step", step(ReplaceStep::Created), false},
            {"cell", "1", false},
            {"cell", "200", false}, // on the second page
            {"cell", "500", false}, // pages already written to the new file
            {"cell", "last", false},
            {"step", step(ReplaceStep::Synced), false},
            {"step", step(ReplaceStep::Named), false},
            {"step", step(ReplaceStep::Renamed), true},
    };
    int round = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Kill &kill : kills) {
            ++round;
            const int lines = 200 + 10 * round;
            SCOPED_TRACE("round " + std::to_string(round) + ": " + kill.kind + " " + kill.value);
            const std::string value
                    = kill.value == "last" ? std::to_string(3 * lines) : kill.value;
            const int code = qktest::runChild(
                    "printAndDie", {"rewrite", std::to_string(lines), kill.kind, value});
            // Where new files are named from the start there is no naming step to die at.
            const bool unreached = code == 0 && kill.value == step(ReplaceStep::Named);
            if (!unreached) {
                EXPECT_EQ(code, 128 + SIGKILL);
            }
            if (kill.replaces || unreached)
                shownLines = lines;

            // The report at the name is whole: every page reads, the last ends with its last
            // line, and it is the one expected.
            const std::vector<std::string> pages = pageTexts(pdf);
            ASSERT_FALSE(pages.empty()) << "the report at the name cannot be read";
            EXPECT_EQ(pdfPageCount(pdf), int(pages.size()));
            const std::vector<int> last = bodyLines(pages.back());
            ASSERT_FALSE(last.empty());
            EXPECT_EQ(last.back(), shownLines);

            int leftovers = 0;
            for (const auto &entry : fs::directory_iterator(out())) {
                const std::string name = entry.path().filename().string();
                if (name == "rewrite.pdf")
                    continue;
                ++leftovers;
                EXPECT_EQ(name.rfind(".rewrite.pdf.", 0), 0u) << name;
            }
            EXPECT_LE(leftovers, 1) << "leftovers pile up";
        }
    }
    // The next job that finishes leaves the report alone in the folder.
    print(first, "rewrite");
    int entries = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(out()))
        ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(bodyLines(pageTexts(pdf).back()).back(), first.lines);
}

TEST_F(EngineTest, NoDefaultPrinterWithoutAFolder)
{
    // Without the folder the engine turns to the default printer. TearDown puts the variable back,
    // also when the test is skipped.
    qunsetenv(QKPrintToFileVariable);
    // Skipped where there is a default printer, because the job would then really go to it instead
    // of failing.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    TableSource source;
    QKPrintSupport engine(&source, "nowhere");
    EXPECT_EQ(engine.Print(), QKPrintNoDefaultPrinter);
    EXPECT_EQ(engine.PagesPrinted(), 0);
}

} // namespace
