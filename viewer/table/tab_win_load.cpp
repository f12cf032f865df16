// The data window's loading: a saved file or the data recorded in the controller put into the
// process's loaded test, the display groups and print values that follow from it, the refresh
// step that appends newly recorded lines, and the clearing of the window.

#include "viewer/table/tab_win.h"

#include "viewer/core/command_ids.h"
#include "viewer/app/ostrel_app.h"
#include "viewer/core/print_range.h"
#include "viewer/document/qkcomm.h"
#include "viewer/document/save_current_data.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_settings.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "support/channel_page.h"
#include "support/path.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

constexpr std::int32_t NoLiveController = 99;
constexpr std::int32_t RecordedDataAvailable = 101;
constexpr std::int32_t CountNotReady = -2;
constexpr int HeaderTries = 10;
constexpr int CountTries = 10;
// The viewer's design blocks here, without dispatching messages, while the library gets the
// header or the count ready.
constexpr std::chrono::milliseconds TryInterval {200};
constexpr std::string_view RecordedName = "Recorded";
constexpr std::size_t LiveFrameSize = 678;

} // namespace

std::int16_t TAB_WIN::LoadTestData(const char *path, bool readChannelOrder)
{
    if (Mx610 == nullptr)
        return view::CannotOpenFile;
    const MX610 &library = *Mx610;
    QKLoadStoredDataComm comm(this);
    library.PauseCurrentData();
    const std::int32_t systemType = library.GetSystemType();

    std::string loadPath = path != nullptr ? path : "";
    if (loadPath.empty() && systemType == NoLiveController)
        loadPath = regparam::Read(library, regparam::ExampleMemoryData);
    const bool hasPath = !loadPath.empty();
    const char *source = hasPath ? loadPath.c_str() : nullptr;

    dataLoaded = false;
    topLine = 1;
    firstColumn = 0;
    horzPosition = 0;

    std::int16_t code = comm.Run(source);
    if (view::IsLoadSuccess(code)) {
        lineCount = 0;
        if (readChannelOrder)
            library.ReadChannelOrder(source, reinterpret_cast<char *>(channelOrder.data()));
        if (frame_ != nullptr) {
            // The View menu's page items carry the page names of the new order.
            for (int page = 0; page < DisplayGroupCount; ++page) {
                const std::string name = channelorder::readChannelPage(channelOrder, page).name;
                frame_->SetMenuItemText(cmd::CM_SCREEN_FIRST + page,
                                        view::ScreenMenuText(name, page));
            }
        }

        if (!hasPath) {
            liveMemory = true;
            refreshActive = autoRefresh != 0;
            testName = std::string(RecordedName);
            recordedName = false;
            const std::string temp = regparam::Read(library, regparam::Temp);
            const std::string raw = view::JoinSuitePath(temp, RecordedName);
            filePath = raw + ".QKD";
            std::int16_t written = savecurrent::RawWriteFailed;
            if (temp.empty()) {
                platform::messageBox(view::RecordedFileFailureText(
                                             view::RecordedFileStage::NoTempFolder, {}, 0),
                                     view::RecordedFileCaption,
                                     platform::MB_OK | platform::MB_ICONEXCLAMATION);
            } else {
                written = WriteLoadedTestAsQKD(library, raw, filePath);
            }
            // Without its QKD file the current test has nothing on disk to stand for it.
            recordedName = written == 0;
            if (written != 0)
                filePath.clear();
        } else {
            liveMemory = false;
            refreshActive = false;
            testName = PathName(loadPath);
            filePath = loadPath;
            recordedName = testName == RecordedName;
        }

        const std::int32_t headerSource = hasPath ? 1 : 0;
        char *header = library.GetHeaderPointer(headerSource, 0);
        for (int tries = 1; header == nullptr && tries < HeaderTries; ++tries) {
            std::this_thread::sleep_for(TryInterval);
            header = library.GetHeaderPointer(headerSource, 0);
        }
        if (header == nullptr) {
            platform::messageBox("Error obtaining ostrel data header pointer", "Stored data error",
                                 platform::MB_OK);
            // Nothing can be shown without the header: the view counts as failed.
            code = view::NoDataHeader;
            refreshActive = false;
        } else {
            const std::int32_t loaded = library.GetNumQKLIBLoadedDataLines();
            if (hasPath) {
                lineCount = loaded;
            } else {
                // The table can show only lines that were loaded; a count the controller
                // cannot give yet, or one beyond them, falls back to the loaded lines.
                const std::int32_t recorded = CountRecordedLines();
                lineCount = recorded < 0 || recorded > loaded ? loaded : recorded;
            }

            BuildDisplayGroups();
            printRange[1] = 1;
            const int printed = ComputePageCounts();
            printRange[2] = static_cast<std::uint16_t>(std::max(printed, 1));

            std::array<std::uint16_t, DisplayGroupCount> flags {};
            for (int g = 0; g < DisplayGroupCount; ++g)
                flags[g] = display.groups[g].printGroup;
            printrange::ApplyPrintGroups(
                    ReadViewerValue("Print Groups", printrange::PrintGroupsDefault, 100), flags);
            for (int g = 0; g < DisplayGroupCount; ++g)
                display.groups[g].printGroup = flags[g];

            const std::string pages
                    = ReadViewerValue("Print pages", printrange::PrintPagesDefault, 40);
            if (pages != printrange::PrintPagesDefault) {
                const std::string start
                        = ReadViewerValue("Print start page", printrange::StartPageDefault, 40);
                const std::string end
                        = ReadViewerValue("Print end page", printrange::EndPageDefault, 40);
                const printrange::PageRange range = printrange::ComputePageRange(
                        pages, printrange::LeadingNumber(start), printrange::LeadingNumber(end),
                        printRange[2]);
                printRange[1] = static_cast<std::uint16_t>(range.first);
                printRange[2] = static_cast<std::uint16_t>(range.last);
            }
            dataLoaded = true;
        }
    } else {
        refreshActive = false;
        comm.ShowError(comm.MessageId(code), code, std::string(view::LoadFailureCaption));
    }

    // The plot window is told that the main file changed and the column window's statistics
    // are marked stale here once those windows exist.
    if (Handle() != 0)
        platform::postMessage(Handle(), platform::WM_COMMAND, cmd::CM_RECOMPUTESCROLL, 0);
    else
        UpdateScrollRanges();
    library.ResumeCurrentData();
    fullRepaint = 1;
    update();
    return code;
}

void TAB_WIN::ReloadCurrentTest()
{
    if (IsCurrentTestShown() && autoRefresh != 0)
        LoadTestData(nullptr, true);
}

void TAB_WIN::ClearData()
{
    refreshActive = false;
    display.fill = 0;
    lineCount = 0;
    dataLoaded = false;
    UpdateScrollRanges();
    // The plot window and the column window are closed here once those windows exist.
    fullRepaint = 1;
    update();
}

std::int32_t TAB_WIN::CountRecordedLines()
{
    if (Mx610 == nullptr)
        return 0;
    std::int32_t count = Mx610->GetNumRemoteRecordedDataLines(0);
    for (int tries = 1; count == CountNotReady && tries < CountTries; ++tries) {
        std::this_thread::sleep_for(TryInterval);
        count = Mx610->GetNumRemoteRecordedDataLines(0);
    }
    return count;
}

void TAB_WIN::AutoRefreshTick()
{
    if (Mx610 == nullptr)
        return;
    const MX610 &library = *Mx610;
    linkStatus = library.GetCommStatus();
    if (linkStatus != RecordedDataAvailable) {
        remoteLineCount = 0;
        // The controller's data empties while no recorded data is available. A file stays as it
        // is, also one called "Recorded": its lines are on disk, whatever the link does.
        if (liveMemory && lineCount != 0) {
            lineCount = 0;
            fullRepaint = 1;
            UpdateScrollRanges();
            if (application != nullptr)
                application->ShowLineCount(lineCount);
            update();
        }
        return;
    }

    remoteLineCount = library.GetNumRemoteRecordedDataLines(0);
    if (!refreshActive) {
        // The table keeps the lines it loaded; what the controller holds by now is told in the
        // status bar only.
        if (!IsCurrentTestShown() || application == nullptr)
            return;
        const char *frame = library.GetCurrentDataFrame();
        if (frame == nullptr)
            return;
        const auto recorded = view::FrameRecordedLines(std::string_view(frame, LiveFrameSize));
        if (recorded)
            application->ShowStatusMessage(
                    view::LinesTotalWithRecordedText(LineCount(), *recorded));
        return;
    }

    if (library.RefreshRecordedData() != 0)
        return;
    const std::int32_t lines = library.GetNumQKLIBLoadedDataLines();
    if (lines == lineCount || frame_ == nullptr)
        return;

    const std::int32_t target = view::LastTopLine(lines, visibleRows);
    if (lines < lineCount && lines < visibleRows) {
        // The data shrank below one window: everything is drawn anew.
        fullRepaint = 1;
        update();
    }
    lineCount = lines;
    frame_->SetScrollRange(scroll::SB_VERT, 1, view::LastTopLine(lines, visibleRows), true);
    if (lineCount < visibleRows)
        update();
    if (target != topLine) {
        const std::int32_t oldTop = topLine;
        topLine = target;
        frame_->SetScrollPos(scroll::SB_VERT, topLine, true);
        fullRepaint = 1;
        // As in scrolling by hand: a jump of a whole screen or more paints all the rows.
        const std::int64_t moved = std::int64_t(oldTop) - target;
        if (std::llabs(moved) < std::max(1, visibleRows - 5))
            scroll(0, static_cast<int>(moved) * lineHeight, rowsRect);
        else
            update(rowsRect);
    }
    if (application != nullptr) {
        application->ShowPageNumber();
        application->ShowLineCount(lineCount);
    }
}
