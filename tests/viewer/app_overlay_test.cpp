// The main window's overlay commands: saved tests chosen in the data window's dialog, and the
// current test kept as "Recorded N" in the Temp folder, each added to the plot window's
// overlays; the plot window opened first when a test is shown and none is open.
#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/plot/draw_window.h"

#include "datamodel/registry_param_ids.h"
#include "platform/message_queue.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace viewertest;

class AppOverlayTest : public ViewerTest
{
protected:
    ostrelApp &start()
    {
        ostrelApp &app = startViewer();
        app.DataWindow()->SetPlotChartFactory(
                [](QWidget *) { return std::make_unique<RecordingChart>(); });
        app.DataWindow()->SetOverlayDialog([this](OpenFileData &, const std::string &title,
                                                  bool several, std::vector<std::string> &out) {
            dialogs.push_back(title);
            EXPECT_TRUE(several);
            out = chosen;
            return !chosen.empty();
        });
        platform::processPendingMessages();
        return app;
    }

    static std::vector<std::string> overlaid(ostrelApp &app)
    {
        std::vector<std::string> paths;
        const TDrawWindow *plot = app.DataWindow()->PlotWindow();
        if (plot == nullptr || plot->overlays() == nullptr)
            return paths;
        for (int slot = 1; slot < overlay::SlotCount; ++slot) {
            const overlay::FileSlot &s = plot->overlays()->Slot(slot);
            if (!s.path.empty() && s.shown)
                paths.push_back(s.path);
        }
        return paths;
    }

    std::vector<std::string> chosen;
    std::vector<std::string> dialogs;
};

TEST_F(AppOverlayTest, SavedTestsOpenThePlotFirstThenAreOverlaid)
{
    const fs::path shown = writeTest("Shown", 40);
    const fs::path other = writeTest("Other", 30);
    const fs::path third = writeTest("Third", 20);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    ASSERT_FALSE(app.DataWindow()->IsPlotWindowOpen());

    chosen = {other.string(), third.string()};
    app.Command(cmd::CM_OVERLAYSAVED);
    // The plot window opens from the queue, then the command comes again.
    EXPECT_TRUE(dialogs.empty());
    platform::processPendingMessages();
    ASSERT_TRUE(app.DataWindow()->IsPlotWindowOpen());
    EXPECT_EQ(dialogs, std::vector<std::string> {"Overlay Test(s)..."});
    // The file chosen last sits in slot 1, as the plot window's own dialog places them.
    EXPECT_EQ(overlaid(app), (std::vector<std::string> {third.string(), other.string()}));
    EXPECT_EQ(app.Document().FilePath(), shown.string());

    // A cancelled choice adds nothing.
    chosen.clear();
    app.Command(cmd::CM_OVERLAYSAVED);
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(overlaid(app).size(), 2u);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(AppOverlayTest, APlotWindowThatDoesNotOpenEndsTheOverlayWithABox)
{
    const fs::path shown = writeTest("Shown", 40);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    // The command comes again before the plot window could open: it asks no more.
    app.Command(cmd::CM_OVERLAYSAVED);
    app.Command(cmd::CM_OVERLAYSAVED);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "The plot window could not be opened.");
    EXPECT_EQ(boxes.requests()[0].caption, "Overlay");
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(AppOverlayTest, TheCurrentTestIsKeptAsANumberedRecordingAndOverlaid)
{
    startComms({"--system-type", "99", "--status", "101"});
    ASSERT_TRUE(qktest::waitFor([] { return Mx610->GetSystemType() == 99; }));
    const fs::path shown = writeTest("Shown", 40);
    const fs::path example = writeTest("Example", 30);
    ASSERT_EQ(Mx610->SetRegistryParam(regparam::ExampleMemoryData, example.string().c_str(),
                                      nullptr),
              1);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    app.DataWindow()->ShowPlotWindow(1);
    ASSERT_TRUE(app.DataWindow()->IsPlotWindowOpen());

    // The command can run once the viewer has seen the link.
    ASSERT_TRUE(qktest::waitFor([&] {
        QCoreApplication::processEvents();
        platform::processPendingMessages();
        return app.Commands().IsEnabled(cmd::CM_OVERLAYCURRENT);
    }));
    app.Command(cmd::CM_OVERLAYCURRENT);
    // Without a controller the example data stand for the recorded data.
    EXPECT_EQ(overlaid(app), std::vector<std::string> {example.string()});
    EXPECT_EQ(regparam::Read(*Mx610, regparam::TempFileName), "Recorded");
    EXPECT_EQ(regparam::Read(*Mx610, regparam::TempFileNumber), "2");
    EXPECT_EQ(app.Document().FilePath(), shown.string());
}

} // namespace
