/*
 * Checks how the table window paints, scrolls, registers itself and follows the frame's scroll
 * bars. Most tests write a generated data file, load it into a document, let PaintTable() draw on
 * a canvas that only records the calls, and compare the records with the generator's values. The
 * fixture keeps the generated data in one member, so a file must be written before rows can be
 * checked, and the window must be sized and its scroll ranges updated before rows and columns are
 * counted. The last tests work on real pixels and the real frame, because recorded calls cannot
 * show where text lands or what a scroll leaves on the screen.
 */
#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/display_groups.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/core/table_scroll.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"
#include "viewer/table/table_canvas.h"

#include "platform/message_queue.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "tests/platform_qt/qt_test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the table's painting drew, in order.
class RecordingCanvas : public TableCanvas
{
public:
    // One drawText() call together with the font selected at that moment.
    struct Text
    {
        int x = 0;
        int y = 0;
        std::string text;
        QColor colour;
        bool opaque = false;
        Font font = Font::Table;
    };
    struct Centred
    {
        QRect box;
        std::string text;
        QColor colour;
        Font font = Font::Table;
    };
    struct Line
    {
        int x1, y1, x2, y2;
        QColor colour;
    };

    // The canvas gets the font separately from the text, so it is remembered here and copied into
    // each text recorded after it.
    void selectFont(Font font) override { font_ = font; }
    void fillClient(const QRect &client) override { filled.push_back(client); }
    void drawText(int x, int y, const std::string &text, const QColor &colour,
                  bool opaque) override
    {
        texts.push_back({x, y, text, colour, opaque, font_});
    }
    void drawTextCentred(const QRect &box, const std::string &text, const QColor &colour) override
    {
        centred.push_back({box, text, colour, font_});
    }
    // A fixed eight pixels per character makes centred positions computable without a real font.
    // This width need not equal the window's own CharWidth().
    int textWidth(const std::string &text) override
    {
        return static_cast<int>(text.size()) * CharWidth;
    }
    void drawLine(int x1, int y1, int x2, int y2, const QColor &colour) override
    {
        lines.push_back({x1, y1, x2, y2, colour});
    }

    // The last text drawn at y whose first character is not a blank, or the last one there.
    std::optional<Text> at(int y) const
    {
        std::optional<Text> found;
        for (const Text &text : texts) {
            // A text with any character other than a space replaces what was found before, while
            // an all-blank one is taken only if nothing was found yet. A names row that starts
            // with two blanks therefore still counts as text.
            if (text.y == y && (!found || text.text.find_first_not_of(' ') != std::string::npos))
                found = text;
        }
        return found;
    }

    static constexpr int CharWidth = 8;
    std::vector<QRect> filled;
    std::vector<Text> texts;
    std::vector<Centred> centred;
    std::vector<Line> lines;

private:
    Font font_ = Font::Table;
};

const QColor Blue(0, 0, 255);
const QColor Grey(220, 220, 220);

// Failures come back as marker strings instead of stopping the test, so a comparison prints
// whether the key or only its value was absent.
std::string registryDefault(const std::string &keyPath)
{
    platform::RegistryKey key;
    if (platform::RegistryKey::classesRoot().openKey(keyPath, platform::RegAccess::Read, &key)
        != platform::RegStatus::Ok)
        return "<no key>";
    platform::RegValue value;
    if (key.readValue("", &value) != platform::RegStatus::Ok)
        return "<no value>";
    std::string text = value.data;
    // Stored strings may carry their terminating zeros as data. They are removed so that the
    // result compares equal to a plain literal.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// Keeps the window helpers and the generated data together. The usual order is to build document
// and window, then place(), load() and paint(). Assertions inside the helpers end only the helper,
// not the test that called it.
class TableWindowTest : public viewertest::ViewerTest
{
protected:
    // The window shown with room for `rows` text rows and `columns` table columns, the header
    // included.
    void place(TAB_WIN &window, int rows, int columnPixels)
    {
        // The height is an exact multiple of the line height, so VisibleRows() comes out as
        // `rows`. Five of these rows are header, which leaves 25 data rows when 30 are asked for.
        window.resize(columnPixels, rows * window.LineHeight());
        window.show();
        window.UpdateScrollRanges();
    }

    // The test loaded and shown as the loader leaves it.
    void load(TAB_WIN &window, const fs::path &path)
    {
        ASSERT_EQ(window.Document().Load(path.string().c_str(), true), 0);
        ASSERT_EQ(window.TopLine(), 1);
        ASSERT_EQ(window.FirstColumn(), 0);
        // What the recompute command posted by the load does once the loop runs.
        window.UpdateScrollRanges();
    }

    // A run whose first page holds nine channels, with a comment line every fifth line.
    fs::path writeWideTest(const std::string &name, std::uint32_t lines)
    {
        qktestdata::Options options;
        options.lineCount = lines;
        options.commentEvery = 5;
        test = hosttest::TestFile {qktestdata::generateEngineRun(options), {}, {}};
        hosttest::Page page {"Nine", {}};
        for (const qktestdata::Channel &channel : test.data.channels) {
            // The first nine named channels of the accepted types are taken, in the generator's
            // order. The check after the loop catches a generator that offers fewer, since the
            // tests count on nine columns.
            if (channel.type <= 2 && !channel.name.empty() && page.channels.size() < 9)
                page.channels.push_back(channel.number);
        }
        EXPECT_EQ(page.channels.size(), 9u);
        test.pages = {page};
        qktestdata::QkdSections sections;
        sections.config = test.data.config;
        sections.comments = "Nine channels";
        sections.data = test.data.rawFile();
        // The block in the file is built from the same pages that stay in `test`, so what the
        // window shows and what the tests expect have one source.
        sections.channelOrder = hosttest::channelOrderBlock(test.pages);
        test.image = qktestdata::qkdImage(sections);
        return writeFile(name + ".QKD", test.image);
    }

    RecordingCanvas paint(TAB_WIN &window)
    {
        // Every call starts with an empty canvas, so the records belong to one paint only and two
        // paints can be compared.
        RecordingCanvas canvas;
        window.PaintTable(canvas);
        return canvas;
    }

    // Checks a painted data row against the generator's values for the line.
    void expectDataRow(const std::string &row, std::uint32_t line,
                       const std::vector<std::uint16_t> &columns, int visibleColumns)
    {
        // A row is eight characters per visible column plus six more: 78 characters for nine
        // columns, 22 for two. Empty slots count too, so the length depends on the visible columns
        // and not on the channels passed in.
        ASSERT_EQ(row.size(), static_cast<std::size_t>(8 * visibleColumns + 6)) << "line " << line;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // Cells have no separators and are cut by position alone: column 2 is characters 16 to
            // 23.
            const std::string cell = row.substr(8 * c, 8);
            const auto *channel = test.data.channel(columns[c]);
            ASSERT_NE(channel, nullptr);
            const std::optional<double> expected = test.data.expectedValue(line, columns[c]);
            ASSERT_TRUE(expected) << "line " << line << " channel " << columns[c];
            char *end = nullptr;
            // strtod() skips the leading blanks, and whatever follows the number may only be
            // blanks. Text run into the cell from a neighbour would be left over at `end`.
            const double shown = std::strtod(cell.c_str(), &end);
            EXPECT_EQ(std::string(end).find_first_not_of(' '), std::string::npos)
                    << "cell '" << cell << "'";
            // Two significant digits above 99999, else the channel's decimals.
            const bool exponent = std::fabs(*expected) > 99999.0;
            // Two significant digits can be off by up to 5 percent: 123456 shown as 1.2e+05 is
            // 3456 away, within 6172.8. Otherwise half of the last decimal is allowed plus a
            // little for rounding: 123.456 with two decimals may differ by about 0.0061.
            const double tolerance = exponent ? 0.05 * std::fabs(*expected)
                                              : 0.5 * std::pow(10.0, -channel->decimals) + 1e-3
                            + 1e-6 * std::fabs(*expected);
            EXPECT_NEAR(shown, *expected, tolerance)
                    << "line " << line << " channel " << columns[c] << " cell '" << cell << "'";
            const std::size_t point = cell.find('.');
            if (exponent) {
                EXPECT_NE(cell.find("e+"), std::string::npos) << cell;
            } else if (channel->decimals == 0) {
                EXPECT_EQ(point, std::string::npos) << cell;
            } else {
                ASSERT_NE(point, std::string::npos) << cell;
                // Counting to the end of the cell also checks that the number is right-aligned. In
                // "  123.45" the point is at 5, so 8 - 1 - 5 gives 2 decimals; a trailing blank
                // would count as one more.
                EXPECT_EQ(cell.size() - 1 - point, channel->decimals) << cell;
            }
        }
    }

    // Filled by writeTest() or writeWideTest() and read by expectDataRow(), so a file has to be
    // written before any row is checked.
    hosttest::TestFile test;
};

TEST_F(TableWindowTest, BeforeAnyLoadTheWindowSaysNoDataFileOpen)
{
    TestDocument document(*Mx610);
    TAB_WIN window(document);
    place(window, 30, 640);
    const RecordingCanvas canvas = paint(window);
    // Even without data the whole client area is filled exactly once, and the message is centred
    // in that same rectangle.
    ASSERT_EQ(canvas.filled.size(), 1u);
    EXPECT_EQ(canvas.filled[0], window.rect());
    ASSERT_EQ(canvas.centred.size(), 1u);
    EXPECT_EQ(canvas.centred[0].text, "No data file open");
    EXPECT_EQ(canvas.centred[0].box, window.rect());
    EXPECT_TRUE(canvas.texts.empty());
    EXPECT_TRUE(canvas.lines.empty());
    // Scrolling does nothing without data.
    window.EvKeyDown(Qt::Key_PageDown, false);
    window.EvKeyDown(Qt::Key_End, false);
    EXPECT_EQ(window.TopLine(), 1);
    EXPECT_EQ(window.FirstColumn(), 0);
}

TEST_F(TableWindowTest, PaintsTheHeaderTheValuesAndTheCommentsOfALoadedTest)
{
    const fs::path path = writeTest("Power", 60, &test);
    TestDocument document(*Mx610);
    TAB_WIN window(document);
    // With 70 rows there are 65 data rows for 60 lines, which leaves five rows past the end for
    // the last check. The width is exactly nine columns of eight characters.
    place(window, 70, 9 * 8 * window.CharWidth());
    load(window, path);
    ASSERT_EQ(window.Document().LineCount(), 60);
    ASSERT_EQ(window.VisibleColumns(), 9);
    const int h = window.LineHeight();

    const RecordingCanvas canvas = paint(window);
    const auto heading = canvas.at(0);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text, "-------------------- Group 1 --------------------");
    EXPECT_EQ(heading->colour, Blue);

    // Page 1 holds three channels; the six slots after them are empty, eight blanks each.
    const std::vector<std::uint16_t> &channels = test.pages[0].channels;
    ASSERT_EQ(channels.size(), 3u);
    std::string names, units;
    // Each heading cell is two blanks followed by the name or the unit, in the page's channel
    // order.
    for (std::uint16_t number : channels) {
        names += "  " + test.data.channel(number)->name;
        units += "  " + test.data.channel(number)->units;
    }
    names += std::string(48, ' ');
    units += std::string(48, ' ');
    EXPECT_EQ(canvas.at(h)->text, names);
    EXPECT_EQ(canvas.at(2 * h)->text, units);

    int comments = 0;
    for (std::uint32_t line = 1; line <= 60; ++line) {
        const auto row = canvas.at(static_cast<int>(line + 4) * h);
        ASSERT_TRUE(row) << "line " << line;
        // Row texts are drawn without a background of their own; an opaque one would cover the
        // page numbers that lie behind the table.
        EXPECT_FALSE(row->opaque);
        if (test.data.isComment(line)) {
            ++comments;
            EXPECT_EQ(row->text, "Comment: " + test.data.commentText(line));
            EXPECT_EQ(row->x, 0);
        } else {
            expectDataRow(row->text, line, channels, 9);
        }
    }
    EXPECT_EQ(comments, 1); // line 40
    // Rows past the last line are a single blank.
    for (int r = 60; r < window.VisibleRows() - 5; ++r)
        EXPECT_EQ(canvas.at((r + 5) * h)->text, " ") << "row " << r;
}

TEST_F(TableWindowTest, PrintedPagesShowAsNumbersAndRules)
{
    const fs::path path = writeTest("Long", 200, &test);
    TestDocument document(*Mx610);
    TAB_WIN window(document);
    place(window, 60, 640);
    load(window, path);
    const int h = window.LineHeight();

    struct Case
    {
        int top;
        std::vector<std::string> numbers;
        std::vector<int> ruleRows;
    };
    for (const Case &c : {Case {1, {"1", "2"}, {39, 79}}, Case {40, {"2", "3"}, {0, 40, 80}}}) {
        window.EvVScroll(scroll::SB_THUMBPOSITION, c.top);
        ASSERT_EQ(window.TopLine(), c.top);
        const RecordingCanvas canvas = paint(window);
        std::vector<std::string> numbers;
        for (const auto &mark : canvas.centred) {
            numbers.push_back(mark.text);
            EXPECT_EQ(mark.colour, Grey);
            EXPECT_EQ(mark.font, TableCanvas::Font::Watermark);
            // The box spans the whole printed page even when the window shows only part of it, so
            // a number keeps its place relative to the lines while scrolling.
            EXPECT_EQ(mark.box.height(), 40 * h);
        }
        EXPECT_EQ(numbers, c.numbers) << "top " << c.top;
        std::vector<int> rules;
        for (const auto &line : canvas.lines) {
            EXPECT_EQ(line.colour, Blue);
            EXPECT_EQ(line.y1, line.y2);
            EXPECT_EQ(line.x1, 0);
            EXPECT_EQ(line.x2, window.width() - 1);
            // Turns a rule's height back into its data row. A rule lies on the last pixel line of
            // its row: with a line height of 16, row 39 has its rule at 719, and 720 / 16 - 6 is
            // 39.
            rules.push_back((line.y1 + 1) / h - 6);
        }
        EXPECT_EQ(rules, c.ruleRows) << "top " << c.top;
        // A paint that merely shows the window again draws the same numbers in the same boxes.
        const RecordingCanvas again = paint(window);
        ASSERT_EQ(again.centred.size(), canvas.centred.size());
        for (std::size_t i = 0; i < again.centred.size(); ++i) {
            EXPECT_EQ(again.centred[i].text, canvas.centred[i].text);
            EXPECT_EQ(again.centred[i].box, canvas.centred[i].box);
        }
    }
    window.EvKeyDown(Qt::Key_Down, false);
    EXPECT_EQ(paint(window).centred.size(), 2u);
}

TEST_F(TableWindowTest, KeysPageAndScrollTheTable)
{
    const fs::path path = writeTest("Keys", 200, &test);
    TestDocument document(*Mx610);
    TAB_WIN window(document);
    // Thirty rows; one and a bit columns, so that the page's three channels need scrolling.
    place(window, 30, 8 * window.CharWidth() + 10);
    load(window, path);
    ASSERT_EQ(window.VisibleRows(), 30);
    // Only one column fits whole, but the ten extra pixels show part of a second one, and
    // VisibleColumns() counts that too.
    ASSERT_EQ(window.VisibleColumns(), 2);
    const int h = window.LineHeight();
    const std::vector<std::uint16_t> &channels = test.pages[0].channels;

    // Keys are sent as real events, so the window's own handling of the key and its modifiers is
    // tested as well as the scrolling.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&window, &event);
    };
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int top;
    } vertical[] = {
            {Qt::Key_PageDown, Qt::NoModifier, 25},
            {Qt::Key_Down, Qt::NoModifier, 26},
            {Qt::Key_Up, Qt::NoModifier, 25},
            {Qt::Key_PageUp, Qt::NoModifier, 1},
            {Qt::Key_PageDown, Qt::ControlModifier, 176},
            {Qt::Key_Down, Qt::NoModifier, 176},
            {Qt::Key_PageUp, Qt::ControlModifier, 1},
            {Qt::Key_Up, Qt::NoModifier, 1},
    };
    for (const auto &step : vertical) {
        press(step.key, step.modifiers);
        EXPECT_EQ(window.TopLine(), step.top) << "key " << step.key;
    }

    press(Qt::Key_PageDown);
    RecordingCanvas canvas = paint(window);
    ASSERT_TRUE(canvas.at(5 * h));
    expectDataRow(canvas.at(5 * h)->text, 25, {channels[0], channels[1]}, 2);

    // End shows the page's last columns: the third channel, then an empty slot.
    press(Qt::Key_End);
    // The page has three channels and one whole column fits, so the last position is 3 - 1 = 2.
    // The part column beside it then falls on the empty fourth slot.
    EXPECT_EQ(window.FirstColumn(), 2);
    canvas = paint(window);
    EXPECT_EQ(canvas.at(h)->text,
              "  " + test.data.channel(channels[2])->name + std::string(8, ' '));
    // Only the third channel's cell holds a value, but the row still has the length of two
    // columns.
    expectDataRow(canvas.at(5 * h)->text, 25, {channels[2]}, 2);

    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int first;
    } horizontal[] = {
            {Qt::Key_Right, Qt::NoModifier, 2},      {Qt::Key_Left, Qt::NoModifier, 1},
            {Qt::Key_Left, Qt::ControlModifier, 0},  {Qt::Key_Left, Qt::NoModifier, 0},
            {Qt::Key_Right, Qt::ControlModifier, 1}, {Qt::Key_Home, Qt::NoModifier, 0},
    };
    // These steps start from the end position, 2, so the first Right changes nothing. Ctrl+Right
    // moves from 0 to 1 and not to the end, because only one whole column fits.
    for (const auto &step : horizontal) {
        press(step.key, step.modifiers);
        EXPECT_EQ(window.FirstColumn(), step.first) << "key " << step.key;
    }
    canvas = paint(window);
    expectDataRow(canvas.at(5 * h)->text, 25, {channels[0], channels[1]}, 2);
}

TEST_F(TableWindowTest, SetUpRegistersTheWindowAndCleanUpTakesItBack)
{
    // With a communications program running, set-up may wait for its link, so the test first makes
    // sure that there is none.
    ASSERT_EQ(Mx610->GetWinHandle(1), 0u) << "no communications program in this session";
    TestDocument document(*Mx610);
    TAB_WIN window(document);
    window.SetupWindow();
    const platform::WindowHandle handle = window.Handle();
    ASSERT_NE(handle, 0u);
    // The window registers its handle in slot 3, and CleanupWindow() must set that slot back to 0.
    EXPECT_EQ(Mx610->GetWinHandle(3), handle);
    EXPECT_EQ(platform::windowClassName(handle), std::optional<std::string>("TAB_WIN"));
    EXPECT_TRUE(window.IsSetupDone());
    EXPECT_TRUE(window.IsTimerRunning());
    EXPECT_TRUE(boxes.requests().empty());

    // The command that recomputes the scroll ranges arrives as a message.
    window.resize(400, 20 * window.LineHeight());
    // sendMessage() returns only after the window has handled the command, so the new row count
    // can be read right away.
    const platform::SendResult answer
            = platform::sendMessage(handle, platform::WM_COMMAND, cmd::CM_RECOMPUTESCROLL, 0);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(window.VisibleRows(), 20);

    window.CleanupWindow();
    EXPECT_FALSE(window.IsTimerRunning());
    EXPECT_EQ(Mx610->GetWinHandle(3), 0u);
}

TEST_F(TableWindowTest, ATimerThatCannotBeHadIsReported)
{
    TestDocument document(*Mx610);
    TAB_WIN window(document); // not set up: no platform window to carry the timer
    window.StartTimer();
    EXPECT_FALSE(window.IsTimerRunning());
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text,
              "Unable to allocate a system timer.\n"
              "Automatic record updates will be unavailable.");
    EXPECT_EQ(requests[0].caption, "Timer Error");
    // The style also carries the button bits, so only the icon part is compared.
    EXPECT_EQ(requests[0].style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
}

TEST_F(TableWindowTest, ConstructionRegistersTheFileTypesAndReadsThePromptSetting)
{
    {
        // The block ends the first window's life before the stored setting is read. With no
        // setting present, construction turns the prompt on and writes "1".
        TestDocument document(*Mx610);
        TAB_WIN window(document);
        EXPECT_TRUE(window.Document().PromptDeleteAverage());
    }
    std::string stored;
    ASSERT_TRUE(GetSuiteRegString("Applications\\Ostrel", "Prompt to del avg file", stored, 512,
                                  false));
    EXPECT_EQ(stored, "1");

    // The open and overlay commands must name the running program, so the expected text is taken
    // from the application itself.
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const struct
    {
        const char *key;
        std::string text;
    } keys[] = {
            {".QKD", "QKD_auto_file"},
            {"QKD_auto_file", "Korvath Halvex Test data"},
            {"QKD_auto_file\\shell\\Open\\command", program.toStdString()},
            {"QKD_auto_file\\shell\\Open\\ddeexec", "[Open(%1)]"},
            {"QKD_auto_file\\shell\\Open\\ddeexec\\Application", "OstrelDDEServer"},
            {"QKD_auto_file\\shell\\Open\\ddeexec\\topic", "System"},
            {"QKD_auto_file\\shell\\Open\\ddeexec\\ifexec", "[Open(%1)]"},
            {"QKD_auto_file\\shell\\Overlay\\command", program.toStdString()},
            {"QKD_auto_file\\shell\\Overlay\\ddeexec", "[Overlay(%1)]"},
            {"QKD_auto_file\\shell\\Overlay\\ddeexec\\ifexec", "[Overlay(%1)]"},
            {".QKP", "QKP_auto_file"},
            {"QKP_auto_file", "Korvath Halvex Post Mortem Data"},
            {"QKP_auto_file\\shell\\Open\\ddeexec", "[Open(%1)]"},
            {"QKP_auto_file\\shell\\Open\\ddeexec\\Application", "OstrelDDEServer"},
    };
    // The message names the key, because many entries share the same text and the value alone
    // would not tell which one differs.
    for (const auto &key : keys)
        EXPECT_EQ(registryDefault(key.key), key.text) << key.key;

    // A setting that is there stays as it is; only "0" turns the prompt off.
    const std::pair<const char *, bool> prompts[] = {{"0", false}, {"1", true}, {"no", true}};
    for (const auto &[text, prompt] : prompts) {
        // The setting is read while the window is constructed, so it must be stored first, and
        // each value needs a new document and window.
        ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Prompt to del avg file", text));
        {
            TestDocument document(*Mx610);
            TAB_WIN window(document);
            EXPECT_EQ(window.Document().PromptDeleteAverage(), prompt) << text;
        }
        ASSERT_TRUE(GetSuiteRegString("Applications\\Ostrel", "Prompt to del avg file", stored,
                                      512, false));
        EXPECT_EQ(stored, text);
    }
}

TEST_F(TableWindowTest, ConstructionReadsTheActiveTestGroupsChannelOrder)
{
    // Without an active test group its order is the library's default one, which names its
    // pages.
    std::vector<char> expected(ChannelOrderBlockSize, '\x5A');
    // The buffer starts out filled with a non-zero byte, so a read that reported success without
    // writing would leave that pattern behind and not match the document.
    ASSERT_EQ(Mx610->ReadChannelOrder(nullptr, expected.data()), 0);
    // A block of nothing but zeros would also match a document whose order was never read, so the
    // default order must hold something else.
    ASSERT_NE(std::count(expected.begin(), expected.end(), '\0'),
              static_cast<std::ptrdiff_t>(expected.size()));
    TestDocument document(*Mx610);
    TAB_WIN window(document);
    // One side holds char and the other unsigned bytes, so both are compared as unsigned: where
    // char is signed, 0xC8 is -56 on one side and 200 on the other.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                           window.Document().ChannelOrder().begin(),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
    EXPECT_EQ(window.TopLine(), 1);
    EXPECT_EQ(window.Document().PrintRange(),
              (std::array<std::uint16_t, 5> {1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
}

// SetupWindow() blocks while the communications program reports status 1, so the test has to end
// the wait from a timer that runs inside it. Each of the three endings must still leave the window
// set up and registered.
TEST_F(TableWindowTest, StartUpWaitEndsOnTheLinkTheProgramLeavingOrAQuit)
{
    enum class End { LinkUp, CommsKilled, Quit };
    for (End end : {End::LinkUp, End::CommsKilled, End::Quit}) {
        SCOPED_TRACE(static_cast<int>(end));
        startComms({"--status", "1"});
        // The status must have arrived before set-up begins, otherwise there might be nothing to
        // wait for and no tick would run.
        ASSERT_TRUE(qktest::waitFor([] { return Mx610->GetCommStatus() == 1; }));
        int ticks = 0;
        // The wait reads this thread's messages, so a timer of the thread runs inside it.
        const std::uint32_t timer
                = platform::setThreadTimer(100, [&](std::uint32_t, std::uint32_t) {
                      // The first two ticks do nothing, which shows that the wait goes on by
                      // itself. The third one, after about 300 ms, triggers the ending under test.
                      if (++ticks < 3)
                          return;
                      if (end == End::LinkUp)
                          Mx610->SetCommStatus(100);
                      else if (end == End::CommsKilled)
                          stopComms();
                      else
                          platform::postQuitMessage(7);
                  });
        TestDocument document(*Mx610);
        TAB_WIN window(document);
        window.SetupWindow();
        // The timer is stopped as soon as set-up returns, since another tick would trigger the
        // ending again while the results are checked.
        platform::killTimer(0, timer);
        EXPECT_GE(ticks, 3) << "the window did not wait";
        EXPECT_TRUE(window.IsSetupDone());
        EXPECT_EQ(Mx610->GetWinHandle(3), window.Handle());
        if (end == End::Quit) {
            // The quit request is still there for the loop around.
            std::int32_t exitCode = 0;
            // A false result means that a quit message was found. Taking it here, with its code 7,
            // also clears it from the queue.
            EXPECT_FALSE(platform::processPendingMessages(&exitCode));
            EXPECT_EQ(exitCode, 7);
        }
        window.CleanupWindow();
        stopComms();
    }
}

// The recorded canvas says what each row should hold, and an image of the window shows where the
// painter really put it. Recorded calls alone would not reveal text drawn in a font of another
// width.
TEST_F(TableWindowTest, ThePainterDrawsTheTableOnTheWindowAtTheColumnPitch)
{
    TestDocument document(*Mx610);
    TAB_WIN window(document);
    // The pitch is the table font's cell: the advance of a digit.
    EXPECT_EQ(window.CharWidth(),
              QFontMetrics(QFontDatabase::systemFont(QFontDatabase::FixedFont))
                      .horizontalAdvance(QLatin1Char('0')));
    // Nine columns with room to spare, and rows past the last line.
    place(window, 50, 640);
    // 30 lines in 45 data rows leave 15 blank rows. With a comment on every fifth line, 24 rows of
    // values remain, enough for the count of more than 20 checked below.
    load(window, writeWideTest("Image", 30));
    ASSERT_EQ(window.VisibleColumns(), 9);
    const int h = window.LineHeight();
    const int columnWidth = 8 * window.CharWidth();

    const RecordingCanvas canvas = paint(window);
    const auto heading = canvas.at(0);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->colour, Blue);
    ASSERT_EQ(canvas.lines.size(), 2u);
    const int ruleY = tablescroll::RuleY(39, h);
    EXPECT_EQ(canvas.lines[0].y1, ruleY);
    EXPECT_EQ(canvas.lines[0].colour, Blue);

    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pixel positions below are used as window positions, which holds only if the image is not
    // scaled.
    ASSERT_EQ(image.size(), window.size());
    // The image is written out only when a directory is configured, and the checks do not depend
    // on it.
    if (const char *dir = QK_REVIEW_DIR; dir[0] != '\0') {
        fs::create_directories(dir);
        image.save(QString::fromStdString((fs::path(dir) / "table_window.png").string()));
    }
    // Ink, not exact colours: antialiased text has few pixels of its own colour, and which
    // ones depends on the font. The table's text is dark, the page numbers behind it light.
    const auto dark = [](QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < 128; };
    const auto blue = [](QRgb p) { return qBlue(p) > 160 && qRed(p) < 96 && qGreen(p) < 96; };
    // The columns of the band [top, top + height) that hold a pixel of the kind.
    const auto inkColumns = [&](int top, int height, const auto &kind) {
        // Each column is entered once, from left to right, so the last element is where the row's
        // ink ends.
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = top; y < top + height; ++y) {
                if (kind(image.pixel(x, y))) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        return columns;
    };

    EXPECT_FALSE(inkColumns(0, h, blue).empty()) << "the heading in blue";
    // Both edges and the middle are sampled to show that the rule runs across the whole width.
    for (int x : {0, image.width() / 2, image.width() - 1})
        EXPECT_TRUE(blue(image.pixel(x, ruleY))) << "the rule under line 40 at x " << x;

    int dataRows = 0;
    // The starting values lie outside the possible range on the opposite side, so the first data
    // row replaces both.
    int nearestEnd = image.width(), farthestEnd = -1;
    for (int r = 0; r < window.VisibleRows() - 5; ++r) {
        const int y = (r + 5) * h;
        const auto row = canvas.at(y);
        ASSERT_TRUE(row) << "row " << r;
        // Row 39 is past the last line but has the blue rule along its bottom. Only dark ink is
        // looked for, so the row still counts as blank.
        const std::vector<int> ink = inkColumns(y, h, dark);
        if (row->text.find_first_not_of(' ') == std::string::npos) {
            EXPECT_TRUE(ink.empty()) << "row " << r << " past the last line";
            continue;
        }
        ASSERT_FALSE(ink.empty()) << "row " << r << ": " << row->text;
        // Comments start at the left edge and are as long as their text, so they say nothing about
        // the column pitch.
        if (row->text.rfind("Comment: ", 0) == 0)
            continue;
        ++dataRows;
        nearestEnd = std::min(nearestEnd, ink.back());
        farthestEnd = std::max(farthestEnd, ink.back());
    }
    EXPECT_GT(dataRows, 20);
    // The values stand at the right of their columns, so a data row's ink ends in the ninth
    // column: its text lies at the columns' pitch, neither spread wider nor running past them.
    EXPECT_GE(nearestEnd, 8 * columnWidth);
    // With a character width of 8 a column is 64 pixels, and the ink of each data row has to end
    // from x = 512 up to 581.
    EXPECT_LT(farthestEnd, 9 * columnWidth + 6);
}

TEST_F(TableWindowTest, InTheFrameTheBarsFollowTheTable)
{
    ostrelApp &app = startViewer();
    ASSERT_NE(app.Frame(), nullptr);
    TAB_WIN &window = *app.DataWindow();
    SDIDecFrame &frame = *app.Frame();
    EXPECT_EQ(Mx610->GetWinHandle(3), window.Handle());
    EXPECT_TRUE(window.IsSetupDone());

    // Nothing shown: both bars hidden.
    for (int bar : {scroll::SB_VERT, scroll::SB_HORZ}) {
        // Starting at -1 tells a range really reported as 0 from one that was never filled in.
        int minimum = -1, maximum = -1;
        frame.GetScrollRange(bar, minimum, maximum);
        EXPECT_EQ(minimum, 0) << "bar " << bar;
        EXPECT_EQ(maximum, 0) << "bar " << bar;
        EXPECT_TRUE(frame.ScrollBar(bar)->isHidden()) << "bar " << bar;
    }
    EXPECT_EQ(paint(window).centred.at(0).text, "No data file open");

    // Two pixels more than six columns: the vertical bar that comes with the data takes a
    // column away, while the ranges are being set.
    const int columnWidth = 8 * window.CharWidth();
    frame.resize(420, 500);
    ASSERT_TRUE(qktest::runQtUntil([&] { return window.height() < 480; }));
    // What the frame needs besides the table is the difference of the two widths, and it is added
    // to the wanted table width. With a frame of 420, a table of 416 and columns of 64, the table
    // should be 386 wide and the frame 390.
    const int narrow = frame.width() + 6 * columnWidth + 2 - window.width();
    frame.resize(narrow, 500);
    ASSERT_TRUE(qktest::runQtUntil([&] { return window.width() == 6 * columnWidth + 2; }));
    load(window, writeWideTest("Wide", 200));
    ASSERT_TRUE(frame.ScrollBar(scroll::SB_VERT)->isVisible());
    ASSERT_TRUE(frame.ScrollBar(scroll::SB_HORZ)->isVisible());
    // The vertical bar has taken more than the two spare pixels, so the sixth column no longer
    // fits whole.
    ASSERT_LT(window.width(), 6 * columnWidth);
    const int fitting = window.width() / columnWidth;
    ASSERT_LT(fitting, 9) << "the window must be narrower than the page";
    int minimum = -1, maximum = -1;
    frame.GetScrollRange(scroll::SB_VERT, minimum, maximum);
    EXPECT_EQ(minimum, 1);
    // At the largest top line the last line stands in the last row: with 30 visible rows that is
    // 200 - 30 + 6 = 176.
    EXPECT_EQ(maximum, 200 - window.VisibleRows() + 6);
    frame.GetScrollRange(scroll::SB_HORZ, minimum, maximum);
    EXPECT_EQ(minimum, 0);
    // The range counts whole columns only, so at its end the ninth column is fully in view.
    EXPECT_EQ(maximum, 9 - fitting);

    window.EvKeyDown(Qt::Key_PageDown, false);
    EXPECT_EQ(window.TopLine(), 1 + window.VisibleRows() - 6);
    EXPECT_EQ(frame.GetScrollPos(scroll::SB_VERT), window.TopLine());

    // End: the last columns, the bar at its end; the heading and the comments move with them.
    window.EvKeyDown(Qt::Key_End, false);
    // Both positions agree because VisibleColumns() includes the part column: with five whole
    // columns and part of a sixth, 9 - 6 + 1 and 9 - 5 are both 4.
    EXPECT_EQ(window.FirstColumn(), 9 - window.VisibleColumns() + 1);
    EXPECT_EQ(window.HorzPosition(), 9 - fitting);
    EXPECT_EQ(frame.GetScrollPos(scroll::SB_HORZ), window.HorzPosition());
    const RecordingCanvas canvas = paint(window);
    const std::string heading = "-------------------- Nine --------------------";
    const auto headingText = canvas.at(0);
    ASSERT_TRUE(headingText);
    EXPECT_EQ(headingText->text, heading);
    // The heading is centred over the full 72 characters of nine columns, not over the visible
    // part, and then moved left by the columns scrolled away. Its own width comes from the
    // recording canvas, at eight pixels per character.
    EXPECT_EQ(headingText->x,
              (72 * window.CharWidth() - RecordingCanvas::CharWidth * int(heading.size())) / 2
                      - window.HorzPosition() * columnWidth);
    int comments = 0;
    for (int r = 0; r < window.VisibleRows() - 5; ++r) {
        const std::uint32_t line = static_cast<std::uint32_t>(window.TopLine() + r);
        const auto row = canvas.at((r + 5) * window.LineHeight());
        ASSERT_TRUE(row);
        // Values are checked in other tests; here only the comments matter, since they must move
        // sideways with the columns.
        if (!test.data.isComment(line))
            continue;
        ++comments;
        EXPECT_EQ(row->text, "Comment: " + test.data.commentText(line));
        EXPECT_EQ(row->x, -window.HorzPosition() * columnWidth);
    }
    // Without this the loop would also pass if no comment line were in view.
    EXPECT_GT(comments, 0);

    // A taller frame keeps the column; a wider one goes back to the first.
    const int first = window.FirstColumn();
    frame.resize(narrow, 560);
    // Layout follows a resize only once events have run, so every resize is awaited before
    // positions are read.
    ASSERT_TRUE(qktest::runQtUntil([&] { return window.height() > 440; }));
    EXPECT_EQ(window.FirstColumn(), first);
    frame.resize(narrow + 60, 560);
    ASSERT_TRUE(qktest::runQtUntil([&] { return window.width() > 6 * columnWidth + 40; }));
    // The extra width changes how many columns can be shown, and then column, position and bar
    // must all return to 0 together.
    EXPECT_EQ(window.FirstColumn(), 0);
    EXPECT_EQ(window.HorzPosition(), 0);
    EXPECT_EQ(frame.GetScrollPos(scroll::SB_HORZ), 0);
}

// After each key the pixels left by the scroll are compared with those of a full repaint in the
// same state. The keys build on one another, so an area left wrong by one step shows up at that
// step, with the whole path in the message.
TEST_F(TableWindowTest, AfterAnyScrollTheWindowShowsWhatAFreshPaintWouldDraw)
{
    ostrelApp &app = startViewer();
    TAB_WIN &window = *app.DataWindow();
    SDIDecFrame &frame = *app.Frame();
    const int columnWidth = 8 * window.CharWidth();
    frame.resize(420, 40 * window.LineHeight());
    load(window, writeWideTest("Wide", 200));
    // Four columns and half a fifth, with the bars the data brought: columns come and go at
    // both edges and a part column moves in and out of view. Some thirty rows, so that a page
    // step keeps a few in view.
    const int wanted = 4 * columnWidth + columnWidth / 2;
    // The width is corrected after loading, because the vertical bar that came with the data has
    // already taken its share of the frame.
    frame.resize(frame.width() + wanted - window.width(), frame.height());
    ASSERT_TRUE(qktest::runQtUntil([&] { return window.width() == wanted; }));
    ASSERT_TRUE(frame.ScrollBar(scroll::SB_HORZ)->isVisible());
    ASSERT_TRUE(frame.ScrollBar(scroll::SB_VERT)->isVisible());
    ASSERT_GT(window.VisibleRows(), 20);

    // The table's pixels as the frame's window holds them. The window moves pixels it already
    // has with QWidget::scroll and paints only the strip that was uncovered; a grab of the
    // widget would paint it all anew and so could not see pixels left wrong by the move. On the
    // offscreen platform the screen's grab of the frame is its backing store.
    const auto shown = [&] {
        const QImage image = frame.screen()->grabWindow(frame.winId()).toImage();
        // The grab is in device pixels while widget positions are in logical ones. Both the offset
        // and the size are scaled, otherwise the wrong part would be cut out on a scaled screen.
        const qreal ratio = image.devicePixelRatio();
        const QRect table(window.mapTo(&frame, QPoint(0, 0)) * ratio, window.size() * ratio);
        return image.copy(table).convertToFormat(QImage::Format_RGB32);
    };
    const auto settle = [] {
        // The exposed strips are painted when the posted update requests are taken.
        for (int i = 0; i < 3; ++i) {
            // Several passes are made because handling one event can post another.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    // The resize and the load must be painted completely before the first key, or their leftovers
    // would be blamed on it.
    settle();

    struct Key
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    // The list mixes both directions, single steps, page steps and jumps to the ends, so strips
    // are uncovered at all four edges.
    const Key keys[] = {
            {"Right", Qt::Key_Right},
            {"Right", Qt::Key_Right},
            {"Left", Qt::Key_Left},
            {"Down", Qt::Key_Down},
            {"Down", Qt::Key_Down},
            {"PageDown", Qt::Key_PageDown},
            {"Right", Qt::Key_Right},
            {"End", Qt::Key_End},
            {"Up", Qt::Key_Up},
            {"Left", Qt::Key_Left},
            {"Home", Qt::Key_Home},
            {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
            {"PageDown", Qt::Key_PageDown},
            {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
            {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
            {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
            {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier},
            {"Up", Qt::Key_Up},
            {"Left", Qt::Key_Left},
            {"PageUp", Qt::Key_PageUp},
            {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier},
            {"Home", Qt::Key_Home},
    };
    std::string path;
    int verticalMoves = 0, horizontalMoves = 0;
    for (const Key &key : keys) {
        // Builds the trace text key by key, for example "Right, Right, Left", so a failure shows
        // the whole way to the state.
        path += std::string(path.empty() ? "" : ", ") + key.name;
        SCOPED_TRACE("after " + path);
        const std::int32_t top = window.TopLine();
        const int first = window.FirstColumn();
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers);
        QCoreApplication::sendEvent(&window, &press);
        // The comparison adds 1 when the key changed the position and 0 when the table was already
        // at its end.
        verticalMoves += window.TopLine() != top;
        horizontalMoves += window.FirstColumn() != first;
        settle();
        // This picture has to be taken before repaint(), which replaces the moved pixels with
        // newly drawn ones.
        const QImage scrolled = shown();
        window.repaint(); // the whole table painted now, from the state alone
        const QImage painted = shown();
        ASSERT_FALSE(painted.isNull());
        // The loops below use one pair of coordinates for both images, so their sizes must agree
        // first.
        ASSERT_EQ(scrolled.size(), painted.size());
        // The giant page numbers behind the table are antialiased paths, whose edge pixels
        // may come out a shade apart when drawn at another offset; a pixel left from before the
        // scroll differs from the fresh one by far more.
        int differing = 0;
        QPoint firstAt(-1, -1);
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const QRgb a = scrolled.pixel(x, y);
                const QRgb b = painted.pixel(x, y);
                const int apart
                        = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
                // The count goes up only for a pixel past the limit, and the position is kept only
                // for the first such pixel. A shade of 220 against 226 is ignored, while 220 left
                // over on a background of 255 is counted.
                if (apart > 8 && differing++ == 0)
                    firstAt = QPoint(x, y);
            }
        }
        if (differing != 0) {
            if (const char *dir = QK_REVIEW_DIR; dir[0] != '\0') {
                fs::create_directories(dir);
                scrolled.save(
                        QString::fromStdString((fs::path(dir) / "table_scrolled.png").string()));
                painted.save(
                        QString::fromStdString((fs::path(dir) / "table_repainted.png").string()));
            }
            // FAIL() ends the test at the first key that leaves wrong pixels, since later steps
            // would scroll the same pixels on and report them again.
            FAIL() << differing << " pixels differ from a full paint, the first at ("
                   << firstAt.x() << ", " << firstAt.y() << "); top line " << window.TopLine()
                   << ", first column " << window.FirstColumn();
        }
    }
    // The keys scrolled both ways, several times.
    EXPECT_GE(verticalMoves, 6);
    // If the keys moved nothing, every comparison above would pass without testing a scroll, so a
    // minimum number of real moves is required.
    EXPECT_GE(horizontalMoves, 6);
}

} // namespace
