#pragma once

#include "viewer/core/display_groups.h"
#include "viewer/core/page_zoom.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <span>
#include <string>

class MX610;

// What the viewer shows: the process's loaded test (data source 1 of the interface library),
// where it came from, its line counts, the channel order and the display groups made of it, and
// what of it prints. It loads, refreshes and clears the test through the library binding it is
// given; the windows never change it directly but observe it through its signals.
class TestDocument : public QObject
{
    Q_OBJECT

public:
    explicit TestDocument(const MX610 &library, QObject *parent = nullptr);

    const MX610 &Library() const { return library_; }

    // What is shown: nothing, the current test (the controller's data, or a file called
    // "Recorded"), or a saved file.
    enum class Kind { None = 0, CurrentTest = 1, SavedFile = 2 };
    bool IsDataLoaded() const { return dataLoaded_; }
    bool IsCurrentTestShown() const { return dataLoaded_ && (liveMemory_ || recordedName_); }
    bool IsSavedFileShown() const { return dataLoaded_ && !liveMemory_ && !recordedName_; }
    Kind DataKind() const;
    // The controller's data, loaded without a path.
    bool IsLiveMemory() const { return liveMemory_; }
    // Comment lines included; 0 while nothing is loaded.
    std::int32_t LineCount() const { return dataLoaded_ ? lineCount_ : 0; }
    // The shown test is called "Recorded": a file of that name, or the current test kept as its
    // QKD file.
    bool IsRecordedFile() const { return recordedName_; }
    // The base name of the shown file, or "Recorded".
    const std::string &TestName() const { return testName_; }
    // The shown file; for the current test the QKD file made from it.
    const std::string &FilePath() const { return filePath_; }

    const std::array<std::uint8_t, ChannelOrderBlockSize> &ChannelOrder() const
    {
        return channelOrder_;
    }
    const DisplayTable &Display() const { return display_; }
    // The channels of a page of the channel order (0 to 9).
    int PageChannelCount(int page) const;
    // A new channel order from the channel order dialogs: the shown test is loaded again
    // without reading its own order, so pages, display groups and print groups follow it.
    // With nothing shown the order is only kept.
    void ApplyChannelOrder(std::span<const std::uint8_t, ChannelOrderBlockSize> block);
    // The plot's zoom of a page (0 to 9), kept in the channel order; nothing is loaded again.
    void SetPageZoom(int page, const channelorder::PageZoom &zoom);

    // What prints: the first and last printed page in entries 1 and 2.
    const std::array<std::uint16_t, 5> &PrintRange() const { return printRange_; }
    std::uint16_t PrintedPages() const { return printedPages_; }
    std::int32_t GroupCount() const { return groupCount_; }
    // The print settings as the user left them: the groups' print flags and the print range
    // (entries 0 all pages, 1 and 2 the first and last page). Both announce printStateChanged.
    void SetPrintGroups(const std::array<std::uint16_t, DisplayGroupCount> &flags);
    void SetPrintRange(const std::array<std::uint16_t, 5> &range);

    // The link as the last refresh step found it, and the controller's recorded lines then.
    std::int32_t LinkStatus() const { return linkStatus_; }
    std::int32_t RemoteLineCount() const { return remoteLineCount_; }

    // The viewer's switches that decide loading, refreshing and printing.
    bool AutoRefresh() const { return autoRefresh_; }
    void SetAutoRefresh(bool on);
    // The refresh step appends the controller's newly recorded lines.
    bool IsRefreshActive() const { return refreshActive_; }
    bool PrintHeaderPage() const { return printHeaderPage_; }
    void SetPrintHeaderPage(bool on) { printHeaderPage_ = on; }
    bool PrintColumnData() const { return printColumnData_; }
    void SetPrintColumnData(bool on) { printColumnData_ = on; }
    bool PromptDeleteAverage() const { return promptDeleteAvg_; }
    void SetPromptDeleteAverage(bool on) { promptDeleteAvg_ = on; }

    // Loads a saved file, or with a null path the controller's data (with system type 99 the
    // active system's example file): the library's code. The view counts as failed unless
    // view::IsLoadSuccess gives true; nothing is loaded then.
    std::int16_t Load(const char *path, bool readChannelOrder);
    // The current test loaded again, when it is shown and refreshed automatically.
    void ReloadCurrentTest();
    void Clear();
    // One tick of the refresh timer: the link's state, and the lines recorded since.
    void RefreshStep();
    // The controller's recorded lines, asked again while it cannot tell yet.
    std::int32_t CountRecordedLines() const;

    void ResetDisplayGroups();
    void BuildDisplayGroups();
    // The printed pages of the shown lines; sets the group count too.
    int ComputePageCounts();

signals:
    // A load is about to replace what is shown: nothing is shown until it ends.
    void loadStarting();
    // The channel order changed: the pages' names and channels.
    void channelOrderChanged();
    // A load ended with the library's code (shown or not); the live data is still paused.
    void loadFinished(std::int16_t code);
    // Nothing is shown any more.
    void cleared();
    // The shown lines changed in number outside a load: the refresh appended recorded lines or
    // emptied the controller's data.
    void lineCountChanged(std::int32_t previous, std::int32_t lines);
    // The controller holds more lines than the table shows, which keeps the ones it loaded.
    void recordedLinesKnown(std::int32_t shown, std::int32_t recorded);
    void autoRefreshChanged(bool on);
    // The print groups or the print range changed: what shows them is drawn again in full.
    void printStateChanged();

private:
    void ApplyPrintValues();
    void TakeCurrentTest();

    const MX610 &library_;
    bool dataLoaded_ = false;
    bool liveMemory_ = false;
    bool recordedName_ = false;
    bool autoRefresh_ = false;
    bool refreshActive_ = false;
    bool printHeaderPage_ = true;
    bool printColumnData_ = true;
    bool promptDeleteAvg_ = true;
    std::int32_t lineCount_ = 0;
    std::int32_t remoteLineCount_ = 0;
    std::int32_t linkStatus_ = 0;
    std::uint16_t printedPages_ = 0;
    std::int32_t groupCount_ = 0;
    std::array<std::uint16_t, 5> printRange_ {1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    DisplayTable display_;
    std::array<std::uint8_t, ChannelOrderBlockSize> channelOrder_ {};
    std::string testName_;
    std::string filePath_;
};
