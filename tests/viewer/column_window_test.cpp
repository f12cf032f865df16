// "Column Data" over generated tests through the real library: the three reports against values
// computed here, the range lists, the stored range and its resets, an inverted range refused,
// "No Data...", a recomputation after a load, and the data window opening and closing it. A
// scripted library shows the reports staying within their bound.
#include "tests/viewer/viewer_fixture.h"

#include "viewer/controls/combo.h"
#include "viewer/controls/qk_edit.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/document/column_report.h"
#include "viewer/table/col_avg_window.h"

#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "support/channel_page.h"
#include "support/registry_values.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace viewertest;

constexpr std::uint32_t Lines = 60; // a comment line on line 40

// Runs a fixed number of rounds because deferred deletes, Qt events and platform messages can each
// start work in the others. DeferredDelete events are sent explicitly, since processEvents called
// outside a running event loop does not deliver them and a closed window would stay alive.
void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        platform::processPendingMessages();
    }
}

// A value that cannot be read comes back as "(missing)", so a failed comparison tells an absent
// entry from an empty one.
std::string stored(const char *name)
{
    std::string text;
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, 1000, false))
        return "(missing)";
    return text;
}

// Strips spaces alone, not tabs or line ends. For "  ab " start is 2 and the last kept index is 3,
// so 3 - 2 + 1 = 2 characters are taken.
std::string trimmed(const std::string &text)
{
    const auto start = text.find_first_not_of(' ');
    // Text that is empty or all spaces has no start, and substr would throw on npos.
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// Fixture that keeps one generated test in memory as the source of expected values and writes the
// same data to disk for the viewer to load. A test writes a file, loads it, opens the window and
// then compares its reports with values read from the copy in memory.
class ColumnWindowTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // A fatal failure in the base SetUp returns from that function but not from this one, so
        // it has to be checked here.
        if (HasFatalFailure())
            return;
        dataWindow.setGeometry(100, 120, 800, 600);
    }

    // A run whose page 0 holds nine configured channels, page 1 the X channel, a channel the
    // test lacks and one more configured channel; the other pages three channels each.
    fs::path writeNineChannelTest(const std::string &name, std::uint32_t lines)
    {
        // Replaces the fixture's test, so value() and expectedReports() describe the file written
        // last, even while the document still holds an earlier one.
        test = hosttest::engineTest(lines);
        std::vector<std::uint16_t> configured;
        for (const qktestdata::Channel &channel : test.data.channels) {
            if (channel.type <= 2 && !channel.name.empty())
                configured.push_back(channel.number);
        }
        // The assign below copies nine entries and needs at least that many. This is EXPECT
        // because ASSERT works only in functions returning void.
        EXPECT_GE(configured.size(), 9u);
        missing = 0;
        // Takes the lowest number from 1 to 138 that the data does not hold. The loop stops once
        // missing is no longer 0, so 0 afterwards means every number was taken.
        for (std::uint16_t c = 1; c < 139 && missing == 0; ++c) {
            if (test.data.channel(c) == nullptr)
                missing = c;
        }
        EXPECT_NE(missing, 0);
        test.pages[0].channels.assign(configured.begin(), configured.begin() + 9);
        // The unknown channel stands in the middle, so a report has to skip it and still go on to
        // the channel after it.
        test.pages[1].channels = {configured[0], missing, configured[3]};
        qktestdata::QkdSections sections;
        sections.config = test.data.config;
        sections.comments = "Power run";
        sections.data = test.data.rawFile();
        // Built from the pages as changed above, so this has to come after both channel lists are
        // set.
        sections.channelOrder = hosttest::channelOrderBlock(test.pages);
        test.image = qktestdata::qkdImage(sections);
        const fs::path path = suite() / "Data" / (name + ".QKD");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << test.image;
        return path;
    }

    // The document must exist before this is called, as the window is given a reference to it. The
    // caller owns the window; held in a local, it is destroyed before the fixture's dataWindow and
    // document. Without a library argument the reports come from the real one.
    std::unique_ptr<ColAvgWindow> openWindow(int page = 0,
                                             columnreport::ColumnLibrary library = {})
    {
        auto window
                = std::make_unique<ColAvgWindow>(&dataWindow, *document, page, std::move(library));
        // Counts the request and leaves the window alive, so a test can ask for closing several
        // times and still use the window.
        window->setCloseRequest([this] { ++closeRequests; });
        window->SetupWindow();
        settle();
        return window;
    }

    void load(const fs::path &path)
    {
        // Later loads reuse the same document, because an open window refers to it and must see
        // the new test through it.
        if (!document)
            document = std::make_unique<TestDocument>(*Mx610);
        ASSERT_EQ(document->Load(path.string().c_str(), true), 0) << path;
    }

    // Gives nothing for a line outside 1 to the line count, for a comment line, or where the data
    // has no value. The result is narrowed to float so that it can be compared for equality with
    // the library's float values.
    std::optional<float> value(std::uint32_t line, std::uint16_t channel) const
    {
        if (line < 1 || line > test.data.lines.size() || test.data.isComment(line))
            return std::nullopt;
        const auto v = test.data.expectedValue(line, channel);
        return v ? std::optional<float>(float(*v)) : std::nullopt;
    }

    // The three reports of a page over a range, computed here from the test's own values with
    // the layout written out as printf formats.
    std::array<std::string, 3> expectedReports(int page, std::int32_t first, std::int32_t last,
                                               const std::string &testName) const
    {
        const std::vector<std::uint16_t> &channels = test.pages[std::size_t(page)].channels;
        // The first channel of a page is its X: it supplies the range text and the value after
        // each '@'.
        const std::uint16_t x = channels[0];
        const qktestdata::Channel *xc = test.data.channel(x);
        // Holds the lines where X has a value, so comment lines drop out: 35 to 40 gives 35 to 39.
        // The channel loop takes front() of this list, so callers must pass a range with at least
        // one data line.
        std::vector<std::uint32_t> dataLines;
        for (auto line = std::uint32_t(first); line <= std::uint32_t(last); ++line) {
            if (value(line, x))
                dataLines.push_back(line);
        }
        // Number formatting is borrowed from the report code, so these comparisons do not check it
        // by themselves; ColumnReportNumbers tests it against literal strings.
        const auto text
                = [](float v, int decimals) { return columnreport::NumberText(v, decimals); };
        char buffer[2000];
        std::string range = "Range: ";
        if (!dataLines.empty()) {
            std::snprintf(buffer, sizeof buffer, "Range: %s %s - %s %s",
                          text(*value(dataLines.front(), x), xc->decimals).c_str(),
                          trimmed(xc->units).c_str(),
                          text(*value(dataLines.back(), x), xc->decimals).c_str(),
                          trimmed(xc->units).c_str());
            range = buffer;
        }
        std::array<std::string, 3> reports;
        // The order is that of the window's modes: 0 averages, 1 maximums, 2 minimums. The same
        // index picks the report string.
        const char *heads[] = {"AVERAGES", "MAXIMUMS", "MINIMUMS"};
        for (int m = 0; m < 3; ++m) {
            std::snprintf(buffer, sizeof buffer, "%sCOLUMN %s\r\n\r\n %s\r\n %s\r\n %s\r\n",
                          "          ", heads[m], ("Test: " + testName).c_str(),
                          test.pages[std::size_t(page)].name.c_str(), range.c_str());
            reports[std::size_t(m)] = buffer;
        }
        for (std::uint16_t c : channels) {
            const qktestdata::Channel *channel = test.data.channel(c);
            if (channel == nullptr)
                continue; // the test lacks it: no line
            // Summed in double and narrowed once after the division, so rounding does not build up
            // from line to line.
            double sum = 0.0;
            std::uint32_t maxLine = dataLines.front();
            std::uint32_t minLine = dataLines.front();
            for (std::uint32_t line : dataLines) {
                const float v = *value(line, c);
                sum += v;
                if (v > *value(maxLine, c))
                    maxLine = line;
                if (v < *value(minLine, c))
                    minLine = line;
            }
            const float average = float(sum / double(dataLines.size()));
            const std::string name = trimmed(channel->name);
            const std::string units = trimmed(channel->units);
            // The name is cut or padded to 6 characters and the value right-aligned in at least 6,
            // so "25." gets three leading spaces. Units end the line here and are printed in full.
            std::snprintf(buffer, sizeof buffer, "\r\n %-6.6s: %6s %s", name.c_str(),
                          text(average, channel->decimals).c_str(), units.c_str());
            reports[0] += buffer;
            // Unlike in the averages, the units are cut or padded to 6, because the X value
            // follows them and the '@' signs should line up.
            std::snprintf(buffer, sizeof buffer, "\r\n %-6.6s: %6s %-6.6s @%s %s", name.c_str(),
                          text(*value(maxLine, c), channel->decimals).c_str(), units.c_str(),
                          text(*value(maxLine, x), xc->decimals).c_str(),
                          trimmed(xc->units).c_str());
            reports[1] += buffer;
            std::snprintf(buffer, sizeof buffer, "\r\n %-6.6s: %6s %-6.6s @%s %s", name.c_str(),
                          text(*value(minLine, c), channel->decimals).c_str(), units.c_str(),
                          text(*value(minLine, x), xc->decimals).c_str(),
                          trimmed(xc->units).c_str());
            reports[2] += buffer;
        }
        return reports;
    }

    static std::string shown(const ColAvgWindow &window)
    {
        return window.TextArea()->toPlainText().toStdString();
    }
    // The reports end their lines with CR LF while toPlainText separates lines with a bare line
    // feed, so the returns are dropped before comparing.
    static std::string withoutReturns(std::string text)
    {
        std::erase(text, '\r');
        return text;
    }

    // Chooses lines in the lists as the user does.
    static void choose(ColAvgWindow &window, std::int32_t first, std::int32_t last)
    {
        // Lines count from 1 and list entries from 0. Both lists are set before the signal is
        // sent, so the window sees the two ends together; setCurrentIndex does not emit activated,
        // which Qt keeps for a choice by the user.
        window.FirstList()->setCurrentIndex(first - 1);
        window.LastList()->setCurrentIndex(last - 1);
        emit window.LastList()->activated(last - 1);
        settle();
    }

    QWidget dataWindow;
    std::unique_ptr<TestDocument> document;
    // Contents of the file written last, with its pages as changed for the tests.
    hosttest::TestFile test;
    // Channel number the current test does not hold; 0 if none was found.
    std::uint16_t missing = 0;
    int closeRequests = 0;
};

TEST_F(ColumnWindowTest, TheReportsOfEveryPageMatchTheValuesOverTheWholeTest)
{
    load(writeNineChannelTest("Main", Lines));
    auto window = openWindow();
    EXPECT_EQ(window->windowTitle().toStdString(), "Column Data");
    EXPECT_EQ(window->Range(0).first, 1);
    EXPECT_EQ(window->Range(0).last, std::int32_t(Lines));
    ASSERT_EQ(Mx610->IsChannelValid(missing, 1), 0) << "the channel must be unknown to the test";
    for (int page : {0, 1, 2}) {
        const auto want = expectedReports(page, 1, Lines, "Main");
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ(window->Report(page, mode), want[std::size_t(mode)])
                    << "page " << page << " mode " << mode;
    }
    // Nine channel lines on page 0; the unknown channel of page 1 has none.
    EXPECT_EQ(std::count(window->Report(0, 0).begin(), window->Report(0, 0).end(), ':'), 9 + 2);
    // Each channel line of the maximums has one '@', so three channels less the unknown one give
    // 2. The colon count above adds 2 for "Test:" and "Range:". Begin and end come from separate
    // calls, which relies on Report returning a reference to one stored string.
    EXPECT_EQ(std::count(window->Report(1, 1).begin(), window->Report(1, 1).end(), '@'), 2);
    // The head exactly, with the range from the first to the last line's X.
    const std::uint16_t x = test.pages[0].channels[0];
    // This head is spelled out apart from expectedReports, so a mistake in the layout there would
    // not go unnoticed.
    const qktestdata::Channel *xc = test.data.channel(x);
    const std::string head = "          COLUMN AVERAGES\r\n\r\n Test: Main\r\n Group 1\r\n Range: "
            + columnreport::NumberText(*value(1, x), xc->decimals) + " " + trimmed(xc->units)
            + " - " + columnreport::NumberText(*value(Lines, x), xc->decimals) + " "
            + trimmed(xc->units) + "\r\n";
    EXPECT_EQ(window->Report(0, 0).substr(0, head.size()), head);
    // The averages of the current page show, and line 1 is the library's frame again.
    EXPECT_EQ(shown(*window), withoutReturns(window->Report(0, 0)));
    EXPECT_EQ(Mx610->GetChannelValue(1, x), *value(1, x));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ColumnWindowTest, TheListsHoldEveryLineAndAChosenRangeIsComputedAndStored)
{
    load(writeNineChannelTest("Main", Lines));
    auto window = openWindow();
    const std::uint16_t x = test.pages[0].channels[0];
    const int decimals = test.data.channel(x)->decimals;
    ASSERT_EQ(window->FirstList()->count(), int(Lines));
    ASSERT_EQ(window->LastList()->count(), int(Lines));
    EXPECT_EQ(window->FirstList()->itemText(0).toStdString(),
              "1: " + columnreport::NumberText(*value(1, x), decimals));
    EXPECT_EQ(window->LastList()->itemText(39).toStdString(),
              "40: Comment: " + test.data.commentText(40));
    EXPECT_EQ(window->FirstList()->currentIndex(), 0);
    EXPECT_EQ(window->LastList()->currentIndex(), int(Lines) - 1);

    // A range that ends on the comment line: its range text ends at line 39's X.
    choose(*window, 35, 40);
    EXPECT_EQ(stored("ColumnAvgRngMin"), "35");
    EXPECT_EQ(stored("ColumnAvgRngMax"), "40");
    EXPECT_EQ(window->Range(0).first, 35);
    // The range belongs to the whole window: a choice made while page 0 shows is also the range of
    // page 4.
    EXPECT_EQ(window->Range(4).last, 40);
    EXPECT_EQ(window->Statistics(0).dataLines, 5);
    EXPECT_EQ(window->Statistics(0).lastDataLine, 39);
    for (int page : {0, 1}) {
        const auto want = expectedReports(page, 35, 40, "Main");
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ(window->Report(page, mode), want[std::size_t(mode)])
                    << "page " << page << " mode " << mode;
    }
    EXPECT_EQ(window->FirstList()->currentIndex(), 34);
    EXPECT_EQ(window->LastList()->currentIndex(), 39);

    // One line.
    choose(*window, 12, 12);
    EXPECT_EQ(window->Report(0, 2), expectedReports(0, 12, 12, "Main")[2]);
    EXPECT_EQ(Mx610->GetChannelValue(1, x), *value(1, x)) << "line 1 loaded again";
}

TEST_F(ColumnWindowTest, AnInvertedRangeIsRefusedAndTheListsGoBack)
{
    load(writeNineChannelTest("Main", Lines));
    auto window = openWindow();
    // A range other than the whole test comes first, so going back to the previous range can be
    // told from a reset to 1 to 60.
    choose(*window, 10, 20);
    const std::string before = window->Report(0, 0);
    // The answer is queued beforehand because the message box comes up inside the choose call
    // below.
    boxes.answerWith({platform::IDOK});
    choose(*window, 5, 3);
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Invalid range selected.");
    EXPECT_EQ(requests[0].caption, "Column Data Error...");
    EXPECT_EQ(requests[0].style,
              platform::MB_OK | platform::MB_ICONEXCLAMATION | platform::MB_TASKMODAL);
    EXPECT_EQ(window->FirstList()->currentIndex(), 9);
    EXPECT_EQ(window->LastList()->currentIndex(), 19);
    EXPECT_EQ(stored("ColumnAvgRngMin"), "10");
    EXPECT_EQ(stored("ColumnAvgRngMax"), "20");
    EXPECT_EQ(window->Report(0, 0), before);
}

TEST_F(ColumnWindowTest, TheStoredRangeIsKeptOnlyWhenMaintainedAndSound)
{
    // Fifteen lines, so that the stored range 10 to 20 starts inside the test and ends beyond it.
    const fs::path path = writeNineChannelTest("Main", 15);
    load(path);
    const struct
    {
        const char *persist;
        const char *first;
        const char *last;
        std::int32_t wantFirst;
        std::int32_t wantLast;
        const char *what;
    } cases[] = {
            {"1", "4", "9", 4, 9, "maintained and inside the test"},
            {"0", "4", "9", 1, 15, "not maintained"},
            {"1", "10", "20", 1, 15, "longer than the test"},
            {"1", "0", "9", 1, 15, "first below 1"},
            {"1", "-5", "9", 1, 15, "first negative"},
            {"1", "9", "4", 1, 15, "inverted"},
            {"1", "abc", "9", 1, 15, "unreadable"},
    };
    for (const auto &c : cases) {
        // All three values are written again for each case, because opening a window stores the
        // range it settled on.
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "ColumnAvgRngPersist", c.persist));
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "ColumnAvgRngMin", c.first));
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "ColumnAvgRngMax", c.last));
        auto window = openWindow();
        EXPECT_EQ(window->Range(0).first, c.wantFirst) << c.what;
        EXPECT_EQ(window->Range(9).last, c.wantLast) << c.what;
        // A refused range is also replaced in the settings: after 10 to 20 the stored values read
        // 1 and 15.
        EXPECT_EQ(stored("ColumnAvgRngMin"), std::to_string(c.wantFirst)) << c.what;
        EXPECT_EQ(stored("ColumnAvgRngMax"), std::to_string(c.wantLast)) << c.what;
        EXPECT_EQ(window->Statistics(0).firstDataLine, c.wantFirst) << c.what;
        // Refusing the range does not turn the option off; it still follows the stored switch.
        EXPECT_EQ(window->IsChecked(ColAvgWindow::CmMaintainRange), c.persist[0] == '1') << c.what;
    }
}

TEST_F(ColumnWindowTest, ModesAndMaintainRangeAreStoredAndTheirReportsShown)
{
    // Stored before the window is opened, as the starting mode is read at that point.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "ColumnInfoMode", "2"));
    load(writeNineChannelTest("Main", Lines));
    auto window = openWindow();
    EXPECT_EQ(window->Mode(), 2);
    EXPECT_EQ(shown(*window), withoutReturns(window->Report(0, 2)));
    const struct
    {
        int command;
        int mode;
    } modes[] = {{ColAvgWindow::CmMaximums, 1},
                 {ColAvgWindow::CmAverages, 0},
                 {ColAvgWindow::CmMinimums, 2}};
    // The window starts in mode 2 and goes to 1, 0 and 2 again, so each command makes a real
    // change.
    for (const auto &m : modes) {
        window->Command(m.command);
        settle();
        EXPECT_EQ(window->Mode(), m.mode);
        EXPECT_EQ(stored("ColumnInfoMode"), std::to_string(m.mode));
        EXPECT_TRUE(window->IsChecked(m.command));
        EXPECT_EQ(shown(*window), withoutReturns(window->Report(0, m.mode)));
    }
    EXPECT_EQ(stored("ColumnAvgRngPersist"), "0");
    window->Command(ColAvgWindow::CmMaintainRange);
    EXPECT_EQ(stored("ColumnAvgRngPersist"), "1");
    EXPECT_TRUE(window->IsChecked(ColAvgWindow::CmMaintainRange));
    window->Command(ColAvgWindow::CmMaintainRange);
    EXPECT_EQ(stored("ColumnAvgRngPersist"), "0");

    // A mode that cannot be one reads as averages.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "ColumnInfoMode", "7"));
    EXPECT_EQ(openWindow()->Mode(), 0);
}

TEST_F(ColumnWindowTest, APageChangeShowsThatPagesReportWithItsXInTheLists)
{
    load(writeNineChannelTest("Main", Lines));
    auto window = openWindow();
    // A copy, not a reference, so the comparison after the page change would notice a rewritten
    // report.
    const std::string page0 = window->Report(0, 0);
    window->Message(ColAvgWindow::SelectPageMessage, 2);
    settle();
    EXPECT_EQ(window->Page(), 2);
    EXPECT_EQ(shown(*window), withoutReturns(window->Report(2, 0)));
    const std::uint16_t x = test.pages[2].channels[0];
    EXPECT_EQ(window->FirstList()->itemText(1).toStdString(),
              "2: " + columnreport::NumberText(*value(2, x), test.data.channel(x)->decimals));
    EXPECT_EQ(window->Report(0, 0), page0) << "a page change computes nothing";
    // Pages run from 0 to 9, so 10 is the first number past the end and the window stays on page
    // 2.
    window->Message(ColAvgWindow::SelectPageMessage, 10);
    EXPECT_EQ(window->Page(), 2) << "no such page";
}

TEST_F(ColumnWindowTest, WithNothingShownTheReportsSayNoData)
{
    document = std::make_unique<TestDocument>(*Mx610);
    auto window = openWindow();
    // No file: no name and no range; the page's name from the order the document starts with.
    const std::string pageName = channelorder::readChannelPage(document->ChannelOrder(), 0).name;
    EXPECT_EQ(window->Report(0, 1),
              "          COLUMN MAXIMUMS\r\n\r\n Test: \r\n " + pageName
                      + "\r\n Range:   -  \r\n\r\n No Data...");
    for (int page = 0; page < 10; ++page) {
        for (int mode = 0; mode < 3; ++mode) {
            const std::string &report = window->Report(page, mode);
            // The ending is 13 characters long: CR, LF, a space and the 10 of "No Data...". A
            // shorter report would make the unsigned subtraction below wrap.
            ASSERT_GE(report.size(), 13u);
            EXPECT_EQ(report.substr(report.size() - 13), "\r\n No Data...");
            // The first match lies at the very end, so the text occurs once.
            EXPECT_EQ(report.find("No Data..."), report.size() - 10) << "no channel lines";
        }
    }
    EXPECT_EQ(window->FirstList()->count(), 0);
    // With no lines the last line is 0 while the first stays 1, and this empty range is stored as
    // it is.
    EXPECT_EQ(stored("ColumnAvgRngMin"), "1");
    EXPECT_EQ(stored("ColumnAvgRngMax"), "0");
}

TEST_F(ColumnWindowTest, ARecalculationAfterALoadReadsTheNewTest)
{
    load(writeNineChannelTest("First", Lines));
    auto window = openWindow();
    EXPECT_FALSE(window->IsStale());
    // From here on the expected values are those of the second file, so the old report below is
    // recognised by its test name.
    const fs::path second = writeNineChannelTest("Second", 30);
    load(second);
    // Without being marked stale, a recalculation only refreshes the range and lists.
    window->Message(ColAvgWindow::RecalcColumnsMessage, 0);
    settle();
    EXPECT_NE(window->Report(0, 0).find("Test: First"), std::string::npos);
    EXPECT_EQ(window->FirstList()->count(), 30);
    // The mark makes the next recalculation message read the test again; the window clears it when
    // that is done.
    window->MarkStale();
    window->Message(ColAvgWindow::RecalcColumnsMessage, 0);
    settle();
    EXPECT_FALSE(window->IsStale());
    EXPECT_EQ(window->Report(0, 0), expectedReports(0, 1, 30, "Second")[0]);
    EXPECT_EQ(window->Report(0, 1), expectedReports(0, 1, 30, "Second")[1]);
}

TEST_F(ColumnWindowTest, ReportsStayWithinTheirBoundWhateverTheTextsHold)
{
    load(writeNineChannelTest("Main", Lines));
    // A scripted library: long names and units and values of many digits on nine channels.
    columnreport::ColumnLibrary library;
    // Frames 1 to 3 load with 0 and every other line gives an error code, in agreement with the
    // line count of 3 below.
    library.source.loadFrame = [](std::int32_t line) { return line >= 1 && line <= 3 ? 0 : 3; };
    library.source.value = [](std::uint16_t channel) { return 123456789.0f * float(channel); };
    library.source.commentText = [] { return std::string(); };
    library.lineCount = [] { return 3; };
    library.valid = [](std::uint16_t) { return true; };
    library.name = [](std::uint16_t) { return std::string("  LONGCHANNELNAME  "); };
    library.units = [](std::uint16_t) { return std::string(200, 'u'); };
    library.decimals = [](std::uint16_t) { return 6; };
    auto window = openWindow(0, library);
    for (int mode = 0; mode < 3; ++mode) {
        const std::string &report = window->Report(0, mode);
        // Equality shows that the texts really reach the limit and are cut there; a report that
        // merely fitted would prove nothing.
        EXPECT_EQ(report.size(), columnreport::TextLimit) << mode;
        EXPECT_NE(report.find("\r\n LONGCH: "), std::string::npos) << "cut to 6: " << mode;
    }
    // The maximums' units are cut to 6 before the X value.
    EXPECT_NE(window->Report(0, 1).find(" uuuuuu @"), std::string::npos);
    EXPECT_EQ(
            window->FirstList()->itemText(0).toStdString(),
            "1: " + columnreport::NumberText(123456789.0f * float(test.pages[0].channels[0]), 6));
}

// Records the keys that reach a widget.
class KeyRecorder : public QObject
{
public:
    std::vector<std::pair<QEvent::Type, int>> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            keys.emplace_back(event->type(), static_cast<QKeyEvent *>(event)->key());
        // Returning false lets the event go on to the widget, so recording does not change what
        // happens to the key.
        return false;
    }
};

TEST_F(ColumnWindowTest, ItSitsAtTheDataWindowsCornerAndHandsItsKeysOn)
{
    load(writeNineChannelTest("Main", Lines));
    auto window = openWindow();
    EXPECT_EQ(window->geometry().topLeft(), dataWindow.mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(window->geometry().width(), 300);
    KeyRecorder recorder;
    dataWindow.installEventFilter(&recorder);
    // Keys typed in the text area reach the window, which hands them to the data window.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    // sendEvent does not take ownership, so events on the stack will do. The hand-over to the data
    // window may be posted, hence the settle before checking.
    QApplication::sendEvent(window->TextArea(), &press);
    QApplication::sendEvent(window->TextArea(), &release);
    settle();
    const std::vector<std::pair<QEvent::Type, int>> want
            = {{QEvent::KeyPress, Qt::Key_PageDown}, {QEvent::KeyRelease, Qt::Key_PageDown}};
    // Compares the whole list, so a key handed on twice or in the wrong order fails as well.
    EXPECT_EQ(recorder.keys, want);
    EXPECT_EQ(closeRequests, 0);
    // Its Close Window command and the system menu's close ask the owner.
    window->Command(ColAvgWindow::CmCloseWindow);
    window->close();
    // One request from the command and one from close(). The window is still there for the second
    // because the fixture's callback does nothing but count.
    EXPECT_EQ(closeRequests, 2);
}

TEST(ColumnReportNumbers, TheViewersSignificantDigitsWithOneAtLeast)
{
    // The decimals are an upper bound without padding: 1234.5 with 2 stays "1234.5", and 12.345
    // with 1 becomes "12.3". A whole number keeps its point, as in "25.".
    const struct
    {
        float value;
        int decimals;
        const char *want;
    } cases[] = {
            {25.0f, 0, "25."}, {1234.5f, 2, "1234.5"}, {3.25f, 2, "3.25"},
            {0.75f, 0, "0.8"}, // no digit asked for: one given
            {0.0f, 0, "0."},   {-0.75f, 1, "-0.8"},    {12.345f, 1, "12.3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(columnreport::NumberText(c.value, c.decimals), c.want)
                << c.value << " " << c.decimals;
    // The report names a test by its file name without folder or extension.
    EXPECT_EQ(columnreport::TestLine("/data/tests/Run 7.QKD"), "Test: Run 7");
    columnstats::RangeLine comment {true, 0.0f, std::string(2000, 'c')};
    EXPECT_EQ(columnreport::RangeItemText(7, comment, 0).size(), columnreport::TextLimit);
}

TEST_F(ColumnWindowTest, TheDataWindowOpensAndClosesItAndRecomputesAfterALoad)
{
    const fs::path first = writeNineChannelTest("First", Lines);
    // From here the application's own document and data window are used, not the fixture's, while
    // the expected values still come from the fixture's test.
    ostrelApp &app = startViewer();
    TAB_WIN *table = app.DataWindow();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_AVERAGECOLUMNS)) << "nothing shown";
    ASSERT_EQ(app.ViewTestData(first.string().c_str()), 0);
    settle();
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_AVERAGECOLUMNS));
    app.Command(cmd::CM_AVERAGECOLUMNS);
    settle();
    ColAvgWindow *window = table->ColumnWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->Report(0, 0).find("Test: First"), std::string::npos);

    // A load computes the statistics again.
    const fs::path second = writeNineChannelTest("Second", 30);
    ASSERT_EQ(app.ViewTestData(second.string().c_str()), 0);
    settle();
    // The same window has to survive the load and recompute in place, so the pointer taken earlier
    // stays valid.
    ASSERT_EQ(table->ColumnWindow(), window);
    EXPECT_EQ(window->Report(0, 0), expectedReports(0, 1, 30, "Second")[0]);

    // Another page shows its report.
    table->OnShowScreen(1);
    settle();
    EXPECT_EQ(window->Page(), 1);
    EXPECT_EQ(window->TextArea()->toPlainText().toStdString(),
              withoutReturns(window->Report(1, 0)));

    // The message turns it off; the tool bar's command on again on the current page.
    platform::postMessage(table->Handle(), viewermsg::ColumnWindowMessage, 0, 0);
    settle();
    EXPECT_EQ(table->ColumnWindow(), nullptr);
    app.Command(cmd::CM_COLUMNS_TB);
    settle();
    // The earlier window is gone, so the pointer must be fetched again before it is used.
    window = table->ColumnWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Page(), 1);

    // F5 in a range list closes it through the data window, once.
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(window->FirstList(), &f5);
    settle();
    EXPECT_EQ(table->ColumnWindow(), nullptr);
    // The command is a toggle, so a second request still waiting would open the window again;
    // another settle gives it the chance to show up.
    settle();
    EXPECT_EQ(table->ColumnWindow(), nullptr) << "no second request reopened it";

    // Clearing the shown test closes it.
    app.Command(cmd::CM_AVERAGECOLUMNS);
    settle();
    ASSERT_NE(table->ColumnWindow(), nullptr);
    app.Document().Clear();
    settle();
    EXPECT_EQ(table->ColumnWindow(), nullptr);
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace
