// The report engine's shaped cell texts: each text's width is the one the font's metrics give,
// in every font kept apart, however many texts pass; and cells drawn from the gathered glyphs
// land on the page word for word where QPainter::drawText puts them.

#include "printer/cell_text_cache.h"
#include "printer/glyph_batch.h"
#include "printer/page_renderer.h"
#include "tests/printer/gui_application.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Texts of the body and its headings: digits and separators, kerned capitals, blanks,
// Windows-1252 letters, and a long one.
const std::vector<std::string> &sampleTexts()
{
    static const std::vector<std::string> texts = {
            " ",
            "0",
            "11",
            "-1,234.56",
            "111,423",
            "AVAWAY To Ty",
            "LineNo",
            "Torque Nm",
            "\xe9t\xe9",
            "\xbd \xb0",
            "Wa-Yo.",
            "f  i  l  e",
            std::string(120, 'W') + "1.5",
    };
    return texts;
}

std::vector<QFont> sampleFonts()
{
    return {printFont("Arial", 10), printFont("Arial", 10, true),
            printFont("Arial", 10, false, true), printFont("Courier New", 9, false, false, true),
            printFont("Times New Roman", 8)};
}

class CellTextCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_file.setFileName(m_dir.filePath("device.pdf"));
        ASSERT_TRUE(m_file.open(QIODevice::WriteOnly));
        m_writer = std::make_unique<QPdfWriter>(&m_file);
        m_writer->setResolution(1200);
        m_writer->setPageSize(QPageSize(QPageSize::Letter));
    }

    QTemporaryDir m_dir;
    QFile m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

TEST_F(CellTextCacheTest, WidthsAreTheMetricsOwnInEveryFont)
{
    QKCellTextCache cache(m_writer.get());
    // Twice over, so that the second pass answers from the tables.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QFont &font : sampleFonts()) {
            cache.UseFont(font);
            const QFontMetrics metrics(font, m_writer.get());
            for (const std::string &text : sampleTexts()) {
                const QKShapedText &shaped = cache.Shaped(text);
                EXPECT_EQ(shaped.width, metrics.horizontalAdvance(printText(text)))
                        << "\"" << text << "\" in " << font.toString().toStdString() << ", pass "
                        << pass;
                EXPECT_FALSE(shaped.runs.isEmpty()) << text;
            }
        }
    }
}

TEST_F(CellTextCacheTest, ManyTextsStillMeasureRightAfterTheTableEmpties)
{
    QKCellTextCache cache(m_writer.get());
    const QFont regular = printFont("Arial", 10);
    const QFont bold = printFont("Arial", 10, true);
    const QFontMetrics regularMetrics(regular, m_writer.get());
    const QFontMetrics boldMetrics(bold, m_writer.get());
    cache.UseFont(regular);
    const int first = cache.Shaped("WWW 0.5").width;
    EXPECT_EQ(first, regularMetrics.horizontalAdvance(QStringLiteral("WWW 0.5")));
    for (std::size_t i = 0; i < QKCellTextCache::MaxTextsPerFont + 10; ++i) {
        const std::string text = std::to_string(i * 7919);
        if (i % 1000 == 0)
            EXPECT_EQ(cache.Shaped(text).width,
                      regularMetrics.horizontalAdvance(QString::fromStdString(text)));
        else
            cache.Shaped(text);
    }
    EXPECT_EQ(cache.Shaped("WWW 0.5").width, first);
    // The same text in another font is that font's, and the first font's table is still its.
    cache.UseFont(bold);
    EXPECT_EQ(cache.Shaped("WWW 0.5").width,
              boldMetrics.horizontalAdvance(QStringLiteral("WWW 0.5")));
    cache.UseFont(regular);
    EXPECT_EQ(cache.Shaped("WWW 0.5").width, first);
}

// Every word of a PDF with its box (pdftotext -bbox), in the order of the page's text.
std::vector<std::string> words(const QString &pdf)
{
    QProcess tool;
    tool.start("pdftotext", {"-bbox", pdf, "-"});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) is needed";
        return {};
    }
    std::vector<std::string> found;
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        if (line.contains("<word "))
            found.push_back(line.trimmed().toStdString());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A table of cells (left and right aligned, two fonts and two colours, many rows) drawn as
// drawText draws each cell, or gathered into runs of glyphs.
QString drawTable(const QString &path, bool gathered)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    QPainter painter(&writer);
    QKCellTextCache cache(&writer);
    QKGlyphBatch batch;
    const std::vector<QFont> fonts = {printFont("Arial", 10), printFont("Arial", 10, true)};
    const std::vector<QColor> colors = {Qt::black, QColor(0, 0, 255)};
    int y = 600;
    for (int row = 0; row < 60; ++row) {
        int x = 600;
        for (int col = 0; col < 9; ++col) {
            const QFont &font = fonts[(row / 7 + col / 4) % 2];
            const QColor &color = colors[(row / 5 + col) % 3 == 0 ? 1 : 0];
            const std::string text = col == 0
                    ? std::to_string(row * 131 + 1)
                    : std::to_string(row * 37 % 1000) + "." + std::to_string((row * col) % 100);
            const QFontMetrics metrics(font, &writer);
            const int width = metrics.horizontalAdvance(printText(text));
            const int at = col % 2 == 0 ? x : x + 1100 - width;
            if (gathered) {
                cache.UseFont(font);
                batch.Add(painter, cache.Shaped(text), QPointF(at, y + metrics.ascent()), color);
            } else {
                painter.setFont(font);
                painter.setPen(color);
                painter.drawText(at, y + metrics.ascent(), printText(text));
            }
            x += 1137;
        }
        y += 186;
    }
    batch.Flush(painter);
    painter.end();
    return path;
}

TEST_F(CellTextCacheTest, GatheredCellsLandWhereDrawTextPutsThem)
{
    const std::vector<std::string> drawn = words(drawTable(m_dir.filePath("drawn.pdf"), false));
    const std::vector<std::string> gathered
            = words(drawTable(m_dir.filePath("gathered.pdf"), true));
    ASSERT_EQ(drawn.size(), 60u * 9u);
    EXPECT_EQ(gathered, drawn);
}

} // namespace
