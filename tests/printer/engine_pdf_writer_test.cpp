// The printer's own PDF writer: its numbers, the TrueType subsetter on fonts made here (composite
// glyphs, tables that lie about their sizes), the file's structure, pages drawn on it against
// the same pages drawn by Qt's PDF writer (word for word, box for box, read back by pdftotext),
// and a job whose font it cannot embed, which Qt's writer then prints whole.

#include "printer/cell_text_cache.h"
#include "printer/page_renderer.h"
#include "printer/pdf_document.h"
#include "printer/pdf_numbers.h"
#include "printer/pdf_surface.h"
#include "printer/print_source.h"
#include "printer/print_support.h"
#include "printer/print_surface.h"
#include "printer/truetype_font.h"
#include "tests/printer/gui_application.h"
#include "tests/printer/print_to_folder.h"
#include "tools/testdata/test_font.h"

#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- Numbers -----------------------------------------------------------------------------

TEST(PdfNumbers, PositionsAreWrittenExactlyAndDescriptorsAsQtCutsThem)
{
    struct Millionths
    {
        double value;
        const char *text;
    };
    const Millionths positions[] = {
            {0, "0"},
            {600, "600"},
            {-479, "-479"},
            {96.046875, "96.046875"}, // a step of 6147/64 pixels
            {1.0 / 64, "0.015625"},
            {-12.5, "-12.5"},
            {13200.984375, "13200.984375"},
            {-0.0000004, "0"}, // below a millionth: nothing
            {std::nan(""), "0"},
    };
    for (const Millionths &c : positions) {
        std::string out;
        appendMillionths(out, pdfMillionths(c.value));
        EXPECT_EQ(out, c.text) << c.value;
        // What is written reads back as the position itself.
        if (std::isfinite(c.value) && std::abs(c.value) > 1e-6) {
            EXPECT_EQ(std::stod(out), c.value);
        }
    }

    struct Decimal
    {
        double value;
        int decimals;
        const char *text;
    };
    const Decimal decimals[] = {
            {0.06, 9, "0.06"},
            {-0.06, 9, "-0.06"},
            {792, 6, "792"},
            {556.137724551, 9, "556.137724551"},
            {200.0 / 255, 4, "0.7843"},
            {-0.00001, 4, "0"},
            {1.5, 0, "2"},
    };
    for (const Decimal &c : decimals) {
        std::string out;
        appendDecimal(out, c.value, c.decimals);
        EXPECT_EQ(out, c.text) << c.value;
    }

    // A font descriptor's numbers as Qt's writer gave them for Liberation Sans (2048 units).
    struct Nine
    {
        double value;
        const char *text;
    };
    const Nine nine[] = {
            {1854 * 1000.0 / 2048, "905.273437"},
            {-434 * 1000.0 / 2048, "-211.914062"},
            {-621 * 1000.0 / 2048, "-303.222656"},
            {2666 * 1000.0 / 2048, "1301.75781"},
            {150 * 1000.0 / 2048, "73.2421875"},
            {1000, "1000"},
            {0, "0"},
            {0.5, "0.5"},
    };
    for (const Nine &c : nine)
        EXPECT_EQ(pdfNineDigits(c.value), c.text) << c.value;
}

// ---- TrueType ----------------------------------------------------------------------------

constexpr auto &put16 = qktestdata::putFontBE16;
constexpr auto &put32 = qktestdata::putFontBE32;

std::uint32_t get(std::string_view bytes, std::size_t at, int length)
{
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + std::size_t(i)));
    return value;
}

// The five-glyph font of the test data as the reader takes it; glyphs changed are put back
// into loca and glyf by rebuild().
struct TestFont
{
    QKTrueTypeFont::Tables tables;
    std::vector<std::string> glyphs;

    TestFont()
    {
        const qktestdata::TestFont font = qktestdata::fiveGlyphFont();
        tables.head = font.head;
        tables.hhea = font.hhea;
        tables.maxp = font.maxp;
        tables.loca = font.loca;
        tables.glyf = font.glyf;
        tables.hmtx = font.hmtx;
        glyphs = font.glyphs;
    }

    static std::string composite() { return qktestdata::compositeGlyph(); }

    void rebuild()
    {
        qktestdata::TestFont font;
        font.glyphs = glyphs;
        font.rebuild();
        tables.loca = font.loca;
        tables.glyf = font.glyf;
    }
};

// The tables of a font file the subsetter wrote, checked against its directory.
std::map<std::string, std::string> fileTables(const std::string &file)
{
    std::map<std::string, std::string> tables;
    const std::size_t count = get(file, 4, 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::size_t offset = get(file, record + 8, 4);
        const std::size_t length = get(file, record + 12, 4);
        EXPECT_EQ(offset % 4, 0u);
        EXPECT_LE(offset + length, file.size());
        tables[file.substr(record, 4)] = file.substr(offset, length);
    }
    return tables;
}

// A glyph as the subset holds it: padded with zeros to a multiple of four bytes.
std::string padded(std::string glyph)
{
    glyph.resize((glyph.size() + 3) / 4 * 4, '\0');
    return glyph;
}

// Glyph g's bytes in a font file with long loca offsets.
std::string glyphOf(const std::map<std::string, std::string> &tables, std::size_t g)
{
    const std::string &loca = tables.at("loca");
    const std::size_t start = get(loca, 4 * g, 4);
    const std::size_t end = get(loca, 4 * g + 4, 4);
    return tables.at("glyf").substr(start, end - start);
}

TEST(TrueTypeFont, ASubsetKeepsTheGlyphsUsedAndTheirComponentsAndEmptiesTheRest)
{
    const TestFont test;
    const std::optional<QKTrueTypeFont> font = QKTrueTypeFont::Read(test.tables);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GlyphCount(), 5);
    EXPECT_EQ(font->UnitsPerEm(), 1000);
    EXPECT_EQ(font->Ascender(), 800);
    EXPECT_EQ(font->Descender(), -200);
    EXPECT_EQ(font->BoundingBox()[0], -50);
    EXPECT_EQ(font->AdvanceWidth(1), 600);
    EXPECT_EQ(font->AdvanceWidth(4), 700); // past the long metrics: the last advance
    EXPECT_EQ(font->AdvanceWidth(5), 0); // no such glyph

    std::vector<bool> used(5, false);
    used[2] = true;
    const std::string file = font->Subset(used);
    const std::map<std::string, std::string> tables = fileTables(file);
    for (const char *tag : {"glyf", "head", "hhea", "hmtx", "loca", "maxp"})
        EXPECT_EQ(tables.count(tag), 1u) << tag;
    // The composite, both its components and .notdef, byte for byte; glyph 4 is gone.
    for (const std::size_t g : {0u, 1u, 2u, 3u})
        EXPECT_EQ(glyphOf(tables, g), padded(test.glyphs[g])) << g;
    EXPECT_EQ(glyphOf(tables, 4), "");
    EXPECT_EQ(get(tables.at("head"), 50, 2), 1u); // long offsets
    // The whole file sums to the magic number, as a font file must.
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < file.size(); at += 4)
        sum += get(file + std::string(3, '\0'), at, 4);
    EXPECT_EQ(sum, 0xB1B0AFBAu);

    // It reads as the same font again; the advances of what is kept stay.
    QKTrueTypeFont::Tables again;
    again.head = tables.at("head");
    again.hhea = tables.at("hhea");
    again.maxp = tables.at("maxp");
    again.loca = tables.at("loca");
    again.glyf = tables.at("glyf");
    again.hmtx = tables.at("hmtx");
    const std::optional<QKTrueTypeFont> subset = QKTrueTypeFont::Read(again);
    ASSERT_TRUE(subset);
    EXPECT_EQ(subset->GlyphCount(), 5);
    for (const std::uint32_t g : {0u, 1u, 2u, 3u, 4u})
        EXPECT_EQ(subset->AdvanceWidth(g), font->AdvanceWidth(g)) << g;
}

TEST(TrueTypeFont, TablesThatDoNotAgreeAreRefusedOrReadOnlyWithinTheirBytes)
{
    struct Refused
    {
        const char *what;
        void (*spoil)(QKTrueTypeFont::Tables &);
    };
    const Refused refused[] = {
            {"PostScript outlines: no glyf, no loca",
             [](QKTrueTypeFont::Tables &t) {
                 t.glyf.clear();
                 t.loca.clear();
             }},
            {"short head", [](QKTrueTypeFont::Tables &t) { t.head.resize(53); }},
            {"no units", [](QKTrueTypeFont::Tables &t) { put16(t.head, 18, 0); }},
            {"too many units", [](QKTrueTypeFont::Tables &t) { put16(t.head, 18, 20000); }},
            {"unknown loca format", [](QKTrueTypeFont::Tables &t) { put16(t.head, 50, 2); }},
            {"short hhea", [](QKTrueTypeFont::Tables &t) { t.hhea.resize(35); }},
            {"no long metrics", [](QKTrueTypeFont::Tables &t) { put16(t.hhea, 34, 0); }},
            {"no glyphs", [](QKTrueTypeFont::Tables &t) { put16(t.maxp, 4, 0); }},
            {"loca short of the glyph count",
             [](QKTrueTypeFont::Tables &t) { t.loca.resize(23); }},
            {"short loca in the short format",
             [](QKTrueTypeFont::Tables &t) {
                 put16(t.head, 50, 0);
                 t.loca.resize(11);
             }},
            {"hmtx short of the long metrics",
             [](QKTrueTypeFont::Tables &t) { t.hmtx.resize(11); }},
    };
    for (const Refused &c : refused) {
        TestFont test;
        c.spoil(test.tables);
        EXPECT_FALSE(QKTrueTypeFont::Read(test.tables)) << c.what;
    }

    // Offsets that point out of glyf, a composite cut short, components that are no glyph or the
    // glyph itself: read within the bytes, such glyphs empty or those components left out.
    TestFont test;
    std::string &composite = test.glyphs[2];
    put16(composite, 20, 2); // the second component is the composite itself
    test.glyphs[3] = TestFont::composite();
    put16(test.glyphs[3], 12, 900); // a component that is no glyph
    test.glyphs[3].resize(18); // and the component after it cut off
    test.rebuild();
    put32(test.tables.loca, 4 * 5, 0xFFFFFF00); // glyph 4 ends past glyf
    const std::optional<QKTrueTypeFont> font = QKTrueTypeFont::Read(test.tables);
    ASSERT_TRUE(font);
    const std::string file = font->Subset({false, false, true, true, true, true, true});
    const std::map<std::string, std::string> tables = fileTables(file);
    EXPECT_EQ(glyphOf(tables, 2), padded(composite));
    EXPECT_EQ(glyphOf(tables, 1), padded(test.glyphs[1]));
    EXPECT_EQ(glyphOf(tables, 3), padded(test.glyphs[3]));
    EXPECT_EQ(glyphOf(tables, 4), "");
    EXPECT_EQ(get(tables.at("maxp"), 4, 2), 5u);
}

TEST(TrueTypeFont, ThePostScriptNameComesFromTheNameTableWhenItIsPlain)
{
    // A name table with one record of name id 6 at `offset` in the strings.
    auto nameTable = [](std::uint16_t platform, const std::string &text, std::uint16_t offset) {
        std::string table;
        put16(table, 0, 0);
        put16(table, 2, 1);
        put16(table, 4, 18); // strings after the one record
        put16(table, 6, platform);
        put16(table, 8, platform == 3 ? 1 : 0);
        put16(table, 10, 0);
        put16(table, 12, 6);
        put16(table, 14, static_cast<std::uint16_t>(text.size()));
        put16(table, 16, offset);
        table += text;
        return table;
    };
    const std::string wide = std::string("\0T\0e\0s\0t\0-\0B\0o\0l\0d", 18);
    struct Case
    {
        std::uint16_t platform;
        std::string text;
        std::uint16_t offset;
        const char *name;
    };
    const Case cases[] = {
            {3, wide, 0, "Test-Bold"}, {1, "Test-Bold", 0, "Test-Bold"},
            {1, "Test Bold", 0, ""}, // a blank has no place in a PDF name
            {1, "Test(Bold", 0, ""},   {3, wide, 1, ""}, // the string would run past the table
            {0, "Test-Bold", 0, ""}, // a platform not read
    };
    for (const Case &c : cases) {
        TestFont test;
        test.tables.name = nameTable(c.platform, c.text, c.offset);
        const std::optional<QKTrueTypeFont> font = QKTrueTypeFont::Read(test.tables);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->PostScriptName(), c.name) << c.text;
    }
}

// ---- The document ------------------------------------------------------------------------

TEST(PdfDocument, ObjectsAreIndexedWhereTheyStartAndAFailedWriteFailsTheDocument)
{
    std::string file;
    QKPdfDocument pdf([&](std::string_view bytes) {
        file += bytes;
        return true;
    });
    const int catalog = pdf.Reserve();
    const int info = pdf.Reserve();
    const int stream = pdf.Reserve();
    pdf.WriteStream(stream, "/Type/Test", std::string(10000, 'x'));
    pdf.WriteObject(catalog, "<</Type/Catalog>>");
    pdf.WriteObject(info, "<<>>");
    ASSERT_TRUE(pdf.Finish(catalog, info));
    const std::size_t xref = std::stoul(file.substr(file.rfind("startxref\n") + 10));
    ASSERT_EQ(file.compare(xref, 5, "xref\n"), 0);
    for (const int object : {catalog, info, stream}) {
        const std::size_t offset = std::stoul(file.substr(xref + 9 + 20 * object, 10));
        const std::string head = std::to_string(object) + " 0 obj\n";
        EXPECT_EQ(file.compare(offset, head.size(), head), 0) << object;
    }
    EXPECT_NE(file.find("/Length "), std::string::npos);
    EXPECT_LT(file.size(), 1000u); // the stream went in compressed

    // A sink that fails once, a number written twice, a number never written.
    int writes = 0;
    QKPdfDocument failing([&](std::string_view) { return ++writes != 1; });
    const int a = failing.Reserve();
    failing.WriteObject(a, "<<>>");
    EXPECT_FALSE(failing.Finish(a, a));
    QKPdfDocument twice([](std::string_view) { return true; });
    const int b = twice.Reserve();
    twice.WriteObject(b, "<<>>");
    twice.WriteObject(b, "<<>>");
    EXPECT_TRUE(twice.Failed());
    QKPdfDocument missing([](std::string_view) { return true; });
    const int c = missing.Reserve();
    missing.Reserve();
    missing.WriteObject(c, "<<>>");
    EXPECT_FALSE(missing.Finish(c, c));
}

// ---- Pages against Qt's PDF writer -------------------------------------------------------

std::string runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " (poppler-utils) failed";
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

struct Word
{
    std::string text;
    double box[4];
};

// Every word of a PDF with its box (pdftotext -bbox), in the page's order.
std::vector<Word> pdfWords(const QString &pdf)
{
    const std::string html = runTool("pdftotext", {"-bbox", pdf, "-"});
    const std::regex item(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" )re"
                          R"re(yMax="([-\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item);
         it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        words.push_back(
                {m[5], {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])}});
    }
    return words;
}

// A page with what a report has: texts of several fonts, sizes and colours (kerned pairs,
// blanks, Windows-1252 letters, a text whose glyph codes need escaping), cells, rules, a fill;
// all within the page, as a report's are (a word past the paper's edge is cut by the reader).
void drawPage(QKPrintSurface &surface)
{
    const std::vector<QFont> fonts = {
            printFont("Arial", 10), printFont("Arial", 10, true), printFont("Times New Roman", 8),
            printFont("Arial", 16, true), printFont("Courier New", 9, false, true, true)};
    const std::vector<std::string> texts = {"Printed on: 01/04/2027 10:01:23",
                                            "AVAWAY To Ty",
                                            "Pr\xFC"
                                            "fstand \x80 \x93"
                                            "caf\xE9\x94",
                                            "-1,234.56",
                                            "  spaced  out  ",
                                            "f  i  l  e",
                                            "(x) \\ [y]",
                                            std::string("()\\") + std::string(24, 'W')};
    QKCellTextCache cache(surface.Device());
    int y = 600;
    for (std::size_t i = 0; i < texts.size() * fonts.size(); ++i) {
        const QFont &font = fonts[i % fonts.size()];
        const std::string &text = texts[i / fonts.size()];
        const QColor color = i % 3 == 0 ? QColor(0, 0, 255) : QColor(Qt::black);
        const int ascent = QFontMetrics(font, surface.Device()).ascent();
        if (i % 4 == 0)
            surface.FillRect(QRect(600, y, 9000, 180), QColor(255, 240, 200));
        surface.DrawText(600, y + ascent, font, color, text);
        cache.UseFont(font);
        const QKShapedText &shaped = cache.Shaped(text);
        surface.DrawShaped(shaped, QPointF(9600 - shaped.width, y + ascent), color);
        y += 280;
        if (i % 5 == 0)
            surface.DrawRule(600, 9600, y - 2, 2);
    }
    surface.Flush();
}

// Two Letter pages drawn by draw on the printer's PDF writer, texts measured on a QPdfWriter
// of 1200 dots to the inch, as the printer measures them: the file's bytes.
template<typename Draw>
std::string ourTwoPages(Draw draw, const QString &title)
{
    QFile unused;
    QPdfWriter device(&unused);
    device.setResolution(1200);
    device.setPageSize(QPageSize(QPageSize::Letter));
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    std::string file;
    QKPdfDocument pdf([&](std::string_view bytes) {
        file += bytes;
        return true;
    });
    QKPdfSurface surface(pdf, &device, QSizeF(612, 792));
    for (int page = 0; page < 2; ++page) {
        surface.BeginPage();
        draw(surface);
        surface.EndPage();
    }
    EXPECT_FALSE(surface.Unsupported());
    EXPECT_TRUE(surface.Finish(title));
    return file;
}

TEST(PdfSurface, PagesCarryTheWordsInTheBoxesQtsWriterGaveThem)
{
    ensureGuiApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString byQt = dir.filePath("qt.pdf");
    const QString ours = dir.filePath("ours.pdf");
    {
        QPdfWriter writer(byQt);
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        QPainter painter(&writer);
        QKPainterSurface surface(painter);
        drawPage(surface);
        writer.newPage();
        drawPage(surface);
    }
    ASSERT_TRUE(platform::replaceFile(ours.toStdString(),
                                      ourTwoPages(drawPage, QStringLiteral("Title \u00fc"))));
    const std::vector<Word> expected = pdfWords(byQt);
    const std::vector<Word> written = pdfWords(ours);
    ASSERT_GT(expected.size(), 100u);
    ASSERT_EQ(written.size(), expected.size());
    double largest = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(written[i].text, expected[i].text) << i;
        for (int k = 0; k < 4; ++k)
            largest = std::max(largest, std::abs(written[i].box[k] - expected[i].box[k]));
    }
    // pdftotext prints millionths of a point; both place every glyph on the same position.
    EXPECT_LE(largest, 2e-6);
    const std::string info = runTool("pdfinfo", {ours});
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Title \xC3\xBC"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792"), std::string::npos) << info;
}

TEST(PdfSurface, AnImageIsWrittenOnceAndKeepsItsTransparency)
{
    ensureGuiApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opaque red on the left half, transparent on the right.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixelColor(x, y, QColor(220, 20, 30));
    const std::string file = ourTwoPages(
            [&](QKPdfSurface &surface) {
                surface.FillRect(QRect(1200, 1200, 1200, 600), QColor(0, 0, 255));
                surface.DrawImage(QRect(1200, 1200, 1200, 600), image); // an inch by half an inch
                surface.DrawImage(QRect(0, 0, 0, 100), image); // empty: nothing
                surface.Flush();
            },
            QString());
    const QString path = dir.filePath("image.pdf");
    ASSERT_TRUE(platform::replaceFile(path.toStdString(), file));

    int images = 0;
    for (std::size_t at = file.find("/Subtype/Image"); at != std::string::npos;
         at = file.find("/Subtype/Image", at + 1))
        ++images;
    EXPECT_EQ(images, 2); // the image and its mask, once for both pages
    const std::string list = runTool("pdfimages", {"-list", path});
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2 + 4) << list; // each page: both

    // At 100 dots to the inch the image covers (100, 100) to (200, 150): red where it is
    // opaque, the blue fill under it where it is not.
    const QString prefix = dir.filePath("page");
    runTool("pdftoppm", {"-r", "100", "-f", "2", "-l", "2", "-png", "-singlefile", path, prefix});
    const QImage page(prefix + ".png");
    ASSERT_FALSE(page.isNull());
    const QColor opaque = page.pixelColor(125, 125);
    const QColor clear = page.pixelColor(175, 125);
    EXPECT_GT(opaque.red(), 180);
    EXPECT_LT(opaque.blue(), 80);
    EXPECT_LT(clear.red(), 80);
    EXPECT_GT(clear.blue(), 180);
    EXPECT_EQ(page.pixelColor(125, 90), QColor(Qt::white)); // above it
}

// ---- Jobs --------------------------------------------------------------------------------

// A table of lines "r<line>c<col>" in a body font of the test's choosing.
class FontSource : public QKPrintSource
{
public:
    std::string fontName = "Arial";
    int lines = 200;

    std::string GetFontName() override { return fontName; }
    int GetHeadingRowCount() override { return 1; }
    std::string GetHeadingCell(std::uint32_t, std::uint32_t col) override
    {
        return "h" + std::to_string(col);
    }
    int GetColCount() override { return 3; }
    int GetLineCount() override { return lines; }
    std::string GetCell(std::uint32_t line, std::uint32_t col) override
    {
        return "r" + std::to_string(line + 1) + "c" + std::to_string(col);
    }
};

class PdfJob : public qktest::PrintToFolderTest
{
};

TEST_F(PdfJob, PagesShareTheirResourcesAndFontsAreEmbeddedAsSubsets)
{
    FontSource source;
    QKPrintSupport engine(&source, "shared");
    ASSERT_EQ(engine.Print(), QKPrintPrinted);
    ASSERT_GE(engine.PageCount(), 3);
    const std::string file = platform::readWholeFile(out() / "shared.pdf").value_or("");
    ASSERT_FALSE(file.empty());
    EXPECT_NE(runTool("pdfinfo", {QString::fromStdString((out() / "shared.pdf").string())})
                      .find("Producer:        QKDataPrinter"),
              std::string::npos);

    // Every page names the same resource dictionary.
    const std::regex page(R"(/Type/Page/Parent \d+ 0 R/Resources (\d+) 0 R)");
    std::vector<std::string> resources;
    for (auto it = std::sregex_iterator(file.begin(), file.end(), page);
         it != std::sregex_iterator(); ++it)
        resources.push_back((*it)[1]);
    ASSERT_EQ(int(resources.size()), engine.PageCount());
    for (const std::string &r : resources)
        EXPECT_EQ(r, resources.front());

    // Each embedded font holds a small share of its face's outlines.
    const QRawFont arial = QRawFont::fromFont(printFont("Arial", 10));
    const auto outlines = static_cast<std::size_t>(arial.fontTable("glyf").size());
    ASSERT_GT(outlines, 10000u);
    const std::regex embedded(R"(/Length1 (\d+))");
    int fonts = 0;
    for (auto it = std::sregex_iterator(file.begin(), file.end(), embedded);
         it != std::sregex_iterator(); ++it, ++fonts)
        EXPECT_LT(std::stoul((*it)[1]), outlines / 4);
    EXPECT_GE(fonts, 3); // the header's, the title's and the body's at least
}

TEST_F(PdfJob, AFontWithoutTrueTypeOutlinesHasQtsWriterPrintTheWholeJob)
{
    // A face whose outlines are PostScript (the URW fonts that ghostscript brings).
    FontSource source;
    source.fontName = "Nimbus Sans";
    const QFont face = printFont(source.fontName, 10);
    const QRawFont raw = QRawFont::fromFont(face);
    ASSERT_EQ(raw.familyName(), QStringLiteral("Nimbus Sans"))
            << "scripts/setup installs ghostscript and with it fonts-urw-base35";
    ASSERT_TRUE(raw.fontTable("glyf").isEmpty());

    QKPrintSupport engine(&source, "fallback");
    ASSERT_EQ(engine.Print(), QKPrintPrinted);
    EXPECT_EQ(engine.PagesPrinted(), engine.PageCount());
    const QString pdf = QString::fromStdString((out() / "fallback.pdf").string());
    EXPECT_EQ(engine.OutputPath(), pdf.toStdString());
    const std::string info = runTool("pdfinfo", {pdf});
    EXPECT_NE(info.find("Producer:        Qt"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           " + std::to_string(engine.PageCount())),
              std::string::npos);
    const std::string text = runTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_NE(text.find("r1c0"), std::string::npos);
    EXPECT_NE(text.find("r200c2"), std::string::npos);
    // The report alone in the folder: the first attempt's file is gone.
    int entries = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(out()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

} // namespace
