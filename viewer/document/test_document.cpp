// The shown test's steps: a saved file or the data recorded in the controller put into the
// process's loaded test, the display groups and print values that follow from it, the refresh
// step that appends newly recorded lines, and clearing.

#include "viewer/document/test_document.h"

#include "viewer/core/print_range.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/document/qkcomm.h"
#include "viewer/document/save_current_data.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "qklib/config.h"
#include "qklib/control_block.h"
#include "qklib/loaded_data.h"
#include "support/channel_page.h"
#include "support/path.h"
#include "support/print_settings.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The controller cannot tell its recorded lines yet.
constexpr std::int32_t CountNotReady = -2;
constexpr int HeaderTries = 10;
constexpr int CountTries = 10;
// The viewer's design blocks here, without dispatching messages, while the library gets the
// header or the count ready.
constexpr std::chrono::milliseconds TryInterval {200};
constexpr std::string_view RecordedName = "Recorded";

} // namespace

TestDocument::TestDocument(const MX610 &library, QObject *parent)
    : QObject(parent)
    , library_(library)
{
    // The active test group's order until a test brings its own.
    std::vector<char> block(ChannelOrderBlockSize, '\0');
    library_.ReadChannelOrder(nullptr, block.data());
    std::copy(block.begin(), block.end(), channelOrder_.begin());

    const std::string prompt = ReadViewerValue("Prompt to del avg file", "1", 512);
    promptDeleteAvg_ = !platform::equalsIgnoringCase(prompt, "0");
}

TestDocument::Kind TestDocument::DataKind() const
{
    if (!dataLoaded_)
        return Kind::None;
    return IsCurrentTestShown() ? Kind::CurrentTest : Kind::SavedFile;
}

int TestDocument::PageChannelCount(int page) const
{
    return channelorder::readChannelPage(channelOrder_, page).channelCount();
}

void TestDocument::ApplyChannelOrder(std::span<const std::uint8_t, ChannelOrderBlockSize> block)
{
    std::copy(block.begin(), block.end(), channelOrder_.begin());
    emit channelOrderChanged();
    if (!dataLoaded_)
        return;
    // A copy: loading replaces the path it is given.
    const std::string path = liveMemory_ ? std::string() : filePath_;
    Load(path.empty() ? nullptr : path.c_str(), false);
}

void TestDocument::SetPrintGroups(const std::array<std::uint16_t, DisplayGroupCount> &flags)
{
    for (int g = 0; g < DisplayGroupCount; ++g)
        display_.groups[g].printGroup = flags[g];
    emit printStateChanged();
}

void TestDocument::SetPrintRange(const std::array<std::uint16_t, 5> &range)
{
    printRange_ = range;
    emit printStateChanged();
}

void TestDocument::SetAutoRefresh(bool on)
{
    autoRefresh_ = on;
    if (!on)
        refreshActive_ = false;
    emit autoRefreshChanged(on);
}

std::int16_t TestDocument::Load(const char *path, bool readChannelOrder)
{
    QKLoadStoredDataComm comm(nullptr, &library_);
    library_.PauseCurrentData();
    const std::int32_t systemType = library_.GetSystemType();

    std::string loadPath = path != nullptr ? path : "";
    if (loadPath.empty() && systemType == qklib::ControlBlock::SystemTypeNoController)
        loadPath = regparam::Read(library_, regparam::ExampleMemoryData);
    const bool hasPath = !loadPath.empty();
    const char *source = hasPath ? loadPath.c_str() : nullptr;

    dataLoaded_ = false;
    emit loadStarting();

    std::int16_t code = comm.Run(source);
    if (view::IsLoadSuccess(code)) {
        lineCount_ = 0;
        if (readChannelOrder) {
            library_.ReadChannelOrder(source, reinterpret_cast<char *>(channelOrder_.data()));
            emit channelOrderChanged();
        }

        if (!hasPath) {
            TakeCurrentTest();
        } else {
            liveMemory_ = false;
            refreshActive_ = false;
            testName_ = PathName(loadPath);
            filePath_ = loadPath;
            recordedName_ = testName_ == RecordedName;
        }

        const std::int32_t headerSource = hasPath ? qklib::LoadedSource : qklib::LiveSource;
        char *header = library_.GetHeaderPointer(headerSource, 0);
        for (int tries = 1; header == nullptr && tries < HeaderTries; ++tries) {
            std::this_thread::sleep_for(TryInterval);
            header = library_.GetHeaderPointer(headerSource, 0);
        }
        if (header == nullptr) {
            platform::messageBox("Error obtaining ostrel data header pointer", "Stored data error",
                                 platform::MB_OK);
            // Nothing can be shown without the header: the view counts as failed.
            code = view::NoDataHeader;
            refreshActive_ = false;
        } else {
            const std::int32_t loaded = library_.GetNumQKLIBLoadedDataLines();
            if (hasPath) {
                lineCount_ = loaded;
            } else {
                // The table can show only lines that were loaded; a count the controller
                // cannot give yet, or one beyond them, falls back to the loaded lines.
                const std::int32_t recorded = CountRecordedLines();
                lineCount_ = recorded < 0 || recorded > loaded ? loaded : recorded;
            }
            BuildDisplayGroups();
            ApplyPrintValues();
            dataLoaded_ = true;
        }
    } else {
        refreshActive_ = false;
        comm.ShowError(comm.MessageId(code), code, std::string(view::LoadFailureCaption));
    }

    // The plot window is told that the main file changed and the column window's statistics
    // are marked stale on this signal once those windows exist.
    emit loadFinished(code);
    library_.ResumeCurrentData();
    return code;
}

void TestDocument::TakeCurrentTest()
{
    liveMemory_ = true;
    refreshActive_ = autoRefresh_;
    testName_ = std::string(RecordedName);
    recordedName_ = false;
    const std::string temp = regparam::Read(library_, regparam::Temp);
    const std::string raw = view::JoinSuitePath(temp, RecordedName);
    filePath_ = raw + ".QKD";
    std::int16_t written = savecurrent::RawWriteFailed;
    if (temp.empty()) {
        platform::messageBox(
                view::RecordedFileFailureText(view::RecordedFileStage::NoTempFolder, {}, 0),
                view::RecordedFileCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    } else {
        written = WriteLoadedTestAsQKD(library_, raw, filePath_);
    }
    // Without its QKD file the current test has nothing on disk to stand for it.
    recordedName_ = written == 0;
    if (written != 0)
        filePath_.clear();
}

void TestDocument::ApplyPrintValues()
{
    printRange_[1] = 1;
    const int printed = ComputePageCounts();
    printRange_[2] = static_cast<std::uint16_t>(std::max(printed, 1));

    std::array<std::uint16_t, DisplayGroupCount> flags {};
    for (int g = 0; g < DisplayGroupCount; ++g)
        flags[g] = display_.groups[g].printGroup;
    namespace ps = printsettings;
    printrange::ApplyPrintGroups(ReadViewerValue(ps::PrintGroupsValue,
                                                 ps::viewer::PrintGroupsDefault,
                                                 ps::viewer::PrintGroupsSize),
                                 flags);
    for (int g = 0; g < DisplayGroupCount; ++g)
        display_.groups[g].printGroup = flags[g];

    const std::string pages = ReadViewerValue(ps::PrintPagesValue, ps::viewer::PrintPagesDefault,
                                              ps::viewer::PageValueSize);
    if (ps::viewer::PrintsRange(pages)) {
        const std::string start = ReadViewerValue(
                ps::PrintStartPageValue, ps::viewer::StartPageDefault, ps::viewer::PageValueSize);
        const std::string end = ReadViewerValue(ps::PrintEndPageValue, ps::viewer::EndPageDefault,
                                                ps::viewer::PageValueSize);
        const printrange::PageRange range
                = printrange::ComputePageRange(pages, ps::viewer::LeadingNumber(start),
                                               ps::viewer::LeadingNumber(end), printRange_[2]);
        printRange_[1] = static_cast<std::uint16_t>(range.first);
        printRange_[2] = static_cast<std::uint16_t>(range.last);
    }
}

void TestDocument::ReloadCurrentTest()
{
    if (IsCurrentTestShown() && autoRefresh_)
        Load(nullptr, true);
}

void TestDocument::Clear()
{
    refreshActive_ = false;
    display_.fill = 0;
    lineCount_ = 0;
    dataLoaded_ = false;
    // The plot window and the column window are closed on this signal once those windows
    // exist.
    emit cleared();
}

std::int32_t TestDocument::CountRecordedLines() const
{
    std::int32_t count = library_.GetNumRemoteRecordedDataLines(0);
    for (int tries = 1; count == CountNotReady && tries < CountTries; ++tries) {
        std::this_thread::sleep_for(TryInterval);
        count = library_.GetNumRemoteRecordedDataLines(0);
    }
    return count;
}

void TestDocument::RefreshStep()
{
    linkStatus_ = library_.GetCommStatus();
    if (linkStatus_ != qklib::ControlBlock::LinkRecordedData) {
        remoteLineCount_ = 0;
        // The controller's data empties while no recorded data is available. A file stays as it
        // is, also one called "Recorded": its lines are on disk, whatever the link does.
        if (liveMemory_ && lineCount_ != 0) {
            const std::int32_t previous = lineCount_;
            lineCount_ = 0;
            emit lineCountChanged(previous, 0);
        }
        return;
    }

    remoteLineCount_ = library_.GetNumRemoteRecordedDataLines(0);
    if (!refreshActive_) {
        // The table keeps the lines it loaded; what the controller holds by now is told in the
        // status bar only.
        if (!IsCurrentTestShown())
            return;
        const char *frame = library_.GetCurrentDataFrame();
        if (frame == nullptr)
            return;
        const auto recorded = view::FrameRecordedLines(std::string_view(frame, qklib::FrameSize));
        if (recorded)
            emit recordedLinesKnown(LineCount(), *recorded);
        return;
    }

    if (library_.RefreshRecordedData() != 0)
        return;
    const std::int32_t lines = library_.GetNumQKLIBLoadedDataLines();
    if (lines == lineCount_)
        return;
    const std::int32_t previous = lineCount_;
    lineCount_ = lines;
    emit lineCountChanged(previous, lines);
}

void TestDocument::ResetDisplayGroups()
{
    ResetDisplayTable(display_);
}

void TestDocument::BuildDisplayGroups()
{
    BuildDisplayTable(display_, channelOrder_, [this](std::uint16_t channel) {
        return library_.IsChannelValid(channel, qklib::LoadedSource) != 0;
    });
}

int TestDocument::ComputePageCounts()
{
    const int pages = PrintedPageCount(lineCount_, printColumnData_);
    printedPages_ = static_cast<std::uint16_t>(std::min(pages, 0xFFFF));
    groupCount_ = DisplayGroupCountOf(display_.fill);
    return printedPages_;
}

void TestDocument::SetPageZoom(int page, const channelorder::PageZoom &zoom)
{
    channelorder::WritePageZoom(channelOrder_, page, zoom);
}
