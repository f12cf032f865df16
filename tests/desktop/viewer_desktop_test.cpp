// The viewer program on a real X display: a saved test opened and paged with the keyboard alone,
// as a user does it, and what the screen then shows.

#include "tests/desktop/virtual_display.h"
#include "tests/desktop/xwd_image.h"
#include "tests/viewer/viewer_fixture.h"

#include "platform/process.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using desktoptest::Rect;
using desktoptest::Rgb;

constexpr int StartTimeoutMs = 30000;
constexpr const char *MainTitle = "Halvex Data";
constexpr const char *OpenTitle = "View Saved Test...";

std::string anchored(const std::string &text)
{
    std::string pattern = "^";
    for (char c : text) {
        if (std::string_view(".[]()*+?^$|\\{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

class ViewerDesktopTest : public viewertest::ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        const fs::path xvfb = desktoptest::findProgram("Xvfb");
        xdotool_ = desktoptest::findProgram("xdotool");
        if (xvfb.empty() || xdotool_.empty())
            GTEST_SKIP() << "the desktop tests need Xvfb and xdotool (scripts/setup installs "
                            "them): "
                         << (xvfb.empty() ? "Xvfb " : "") << (xdotool_.empty() ? "xdotool" : "")
                         << " not found";
        // The table alone is looked at here: the plot window that a view opens once the menu
        // has stored "Plot when viewing" has tests of its own.
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Plot when viewing", "false"));
        display_.emplace(xvfb, xdotool_);
        std::string why;
        ASSERT_TRUE(display_->start(workDir() / "screen", &why)) << why;
    }

    void TearDown() override
    {
        if (viewer_) {
            viewer_->kill();
            viewer_->wait(5000);
            viewer_.reset();
        }
        if (display_)
            display_->stop();
        ViewerTest::TearDown();
    }

    void startOstrel()
    {
        platform::StartOptions options;
        options.environment = {{"DISPLAY", display_->name()},
                               {"QT_QPA_PLATFORM", "xcb"},
                               {"FONTCONFIG_FILE", QK_FONTCONFIG_FILE}};
        auto process = platform::startProcess(QK_OSTREL, {}, options);
        ASSERT_TRUE(process) << "cannot start " << QK_OSTREL;
        viewer_ = std::move(*process);
    }

    desktoptest::ToolResult tool(const std::vector<std::string> &args)
    {
        return desktoptest::runTool(xdotool_, args, display_->name());
    }

    // The ids of the visible windows whose title matches the pattern.
    std::vector<std::string> visibleWindows(const std::string &pattern,
                                            const std::vector<std::string> &options = {})
    {
        std::vector<std::string> args = {"search", "--onlyvisible"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"--name", pattern});
        const desktoptest::ToolResult found = tool(args);
        std::vector<std::string> ids;
        std::istringstream lines(found.output);
        std::string id;
        while (lines >> id)
            ids.push_back(id);
        return ids;
    }

    std::string windowWithTitle(const std::string &title)
    {
        std::string window;
        qktest::waitFor(
                [&] {
                    const std::vector<std::string> ids = visibleWindows(anchored(title));
                    if (ids.size() == 1)
                        window = ids[0];
                    return !window.empty();
                },
                StartTimeoutMs);
        return window;
    }

    std::string title(const std::string &window)
    {
        std::string name = tool({"getwindowname", window}).output;
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        return name;
    }

    std::optional<Rect> geometry(const std::string &window)
    {
        const desktoptest::ToolResult shell = tool({"getwindowgeometry", "--shell", window});
        if (shell.exitCode != 0)
            return std::nullopt;
        Rect rect;
        std::istringstream lines(shell.output);
        std::string line;
        while (std::getline(lines, line)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X")
                rect.x = value;
            else if (key == "Y")
                rect.y = value;
            else if (key == "WIDTH")
                rect.width = value;
            else if (key == "HEIGHT")
                rect.height = value;
        }
        return rect;
    }

    // Keys go to the window with the input focus, as the keyboard's do.
    void press(const std::string &window, const std::string &keys)
    {
        ASSERT_EQ(tool({"windowfocus", "--sync", window}).exitCode, 0);
        ASSERT_EQ(tool({"key", "--clearmodifiers", keys}).exitCode, 0) << keys;
    }

    std::vector<Rgb> pixels(const Rect &rect)
    {
        std::string error;
        const std::optional<desktoptest::XwdImage> screen = display_->screen(&error);
        EXPECT_TRUE(screen) << "the screen file: " << error;
        return screen ? screen->region(rect) : std::vector<Rgb> {};
    }

    // The rectangle's pixels once painting has settled: the same in several reads in a row,
    // and, when given, different from what was there before; empty when they did not settle.
    std::vector<Rgb> settled(const Rect &rect, const std::vector<Rgb> *before = nullptr)
    {
        std::vector<Rgb> last;
        int same = 0;
        const bool ok = qktest::waitFor(
                [&] {
                    std::vector<Rgb> now = pixels(rect);
                    if (now.empty() || (before != nullptr && now == *before)) {
                        same = 0;
                        return false;
                    }
                    same = now == last ? same + 1 : 0;
                    last = std::move(now);
                    return same >= 4;
                },
                StartTimeoutMs);
        EXPECT_TRUE(ok) << (before != nullptr ? "the table did not change"
                                              : "the table did not settle");
        return ok ? last : std::vector<Rgb> {};
    }

    // The images are kept in the work folder, and in QK_DESKTOP_IMAGES when that names one.
    void keep(const std::string &name, const std::vector<Rgb> &region, const Rect &rect)
    {
        desktoptest::XwdImage::writePpm(file(name), region, rect.width, rect.height);
        if (const char *folder = std::getenv("QK_DESKTOP_IMAGES"))
            desktoptest::XwdImage::writePpm(fs::path(folder) / name, region, rect.width,
                                            rect.height);
    }

    // The visible windows other than the frame and the screen's root, each with its title.
    std::vector<std::string> otherWindows(const std::string &frame)
    {
        const std::vector<std::string> root = visibleWindows("", {"--maxdepth", "0"});
        std::vector<std::string> others;
        for (const std::string &id : visibleWindows(""))
            if (id != frame && std::find(root.begin(), root.end(), id) == root.end())
                others.push_back(id + " \"" + title(id) + "\"");
        return others;
    }

    fs::path xdotool_;
    std::optional<desktoptest::VirtualDisplay> display_;
    std::optional<platform::Process> viewer_;
};

// Pixels darker than the window's background colour: the table's text and rules.
std::size_t inkPixels(const std::vector<Rgb> &region)
{
    return std::size_t(std::count_if(region.begin(), region.end(),
                                     [](const Rgb &p) { return p.r + p.g + p.b < 3 * 160; }));
}

// The data window inside the frame: below the menu and the tool bar, above the status bar and
// left of the vertical scroll bar, with a margin so that no frame part is in it.
Rect tableArea(const Rect &frame)
{
    return Rect {frame.x + 8, frame.y + 80, frame.width - 40, frame.height - 140};
}

TEST_F(ViewerDesktopTest, ASavedTestOpenedAndPagedWithTheKeyboardIsPaintedWhole)
{
    const fs::path test = writeTest("Run1", 2400);
    startOstrel();
    const std::string frame = windowWithTitle(MainTitle);
    ASSERT_FALSE(frame.empty()) << "the viewer showed no window titled " << MainTitle;
    EXPECT_EQ(otherWindows(frame), std::vector<std::string> {}) << "windows at start";
    // The pointer is drawn into the screen: it waits in the far corner, away from the frame.
    ASSERT_EQ(tool({"mousemove", std::to_string(desktoptest::VirtualDisplay::Width - 1),
                    std::to_string(desktoptest::VirtualDisplay::Height - 1)})
                      .exitCode,
              0);
    // A narrow frame, so that the table's columns reach past its right edge and Right has
    // somewhere to go.
    const std::optional<Rect> start = geometry(frame);
    ASSERT_TRUE(start);
    ASSERT_EQ(tool({"windowsize", frame, "130", std::to_string(start->height)}).exitCode, 0);
    std::optional<Rect> place;
    ASSERT_TRUE(qktest::waitFor([&] {
        place = geometry(frame);
        return place && place->width != start->width;
    })) << "the frame kept its width";
    ASSERT_LE(place->width, 400);
    ASSERT_GT(place->height, 200);
    const Rect table = tableArea(*place);
    const std::vector<Rgb> empty = settled(table);
    ASSERT_FALSE(empty.empty()) << "the frame is not inside the screen";

    // View Saved Test from the keyboard: its dialog takes the typed path and Enter.
    press(frame, "shift+F3");
    const std::string dialog = windowWithTitle(OpenTitle);
    ASSERT_FALSE(dialog.empty()) << "no dialog titled " << OpenTitle;
    ASSERT_EQ(tool({"windowfocus", "--sync", dialog}).exitCode, 0);
    ASSERT_EQ(tool({"type", "--delay", "5", test.string()}).exitCode, 0);
    ASSERT_EQ(tool({"key", "Return"}).exitCode, 0);

    const std::string caption = std::string(MainTitle) + " - Run1  (" + test.string() + ")";
    ASSERT_TRUE(qktest::waitFor([&] { return title(frame) == caption; }, StartTimeoutMs))
            << "the caption: " << title(frame);
    ASSERT_TRUE(qktest::waitFor([&] { return visibleWindows(anchored(OpenTitle)).empty(); }))
            << "the open dialog stayed";

    const std::vector<Rgb> shown = settled(table, &empty);
    ASSERT_FALSE(shown.empty());
    keep("shown.ppm", shown, table);
    EXPECT_GT(inkPixels(shown), inkPixels(empty) + std::size_t(table.width) * 4)
            << "the table area holds no painted table (shown.ppm)";

    // Each key moves the table: one page down, to the end, one column right, back to the left.
    std::vector<Rgb> before = shown;
    for (const char *key : {"Next", "ctrl+Next", "Right", "Home"}) {
        SCOPED_TRACE(key);
        press(frame, key);
        before = settled(table, &before);
        ASSERT_FALSE(before.empty());
    }
    EXPECT_TRUE(before != shown) << "paging ended where it began";
    EXPECT_EQ(title(frame), caption);
    keep("paged.ppm", before, table);

    // A fresh paint of the same state: a resize makes the frame paint every widget anew. One
    // pixel wider and back keeps the lines and the leftmost column shown.
    ASSERT_EQ(tool({"windowsize", frame, std::to_string(place->width + 1),
                    std::to_string(place->height)})
                      .exitCode,
              0);
    ASSERT_TRUE(qktest::waitFor([&] {
        const auto now = geometry(frame);
        return now && now->width == place->width + 1;
    }));
    ASSERT_EQ(tool({"windowsize", frame, std::to_string(place->width),
                    std::to_string(place->height)})
                      .exitCode,
              0);
    ASSERT_TRUE(qktest::waitFor([&] {
        const auto now = geometry(frame);
        return now && now->width == place->width;
    }));
    const std::vector<Rgb> fresh = settled(table);
    ASSERT_FALSE(fresh.empty());
    keep("fresh.ppm", fresh, table);
    EXPECT_TRUE(fresh == before) << "the table painted after the keys differs from a fresh "
                                    "paint (paged.ppm, fresh.ppm)";

    // No message box, nor any other window, came up on the way.
    EXPECT_EQ(otherWindows(frame), std::vector<std::string> {});
    EXPECT_TRUE(viewer_->running());
}

} // namespace
