#pragma once

#include "viewer/core/display_groups.h"

#include "platform/message.h"

#include <QFont>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class ostrelApp;
class SDIDecFrame;
class TableCanvas;

namespace platform::qt {
class WidgetWindow;
}

// The viewer's tabular data window, the client of the main frame. It shows the process's loaded
// test (data source 1 of the interface library) one channel order page at a time: at most nine
// columns of eight characters, a heading, a names row and a units row, one row per line, with the
// printed pages of the printout drawn into it. Its scroll bars are the frame's own.
//
// The window is also the viewer's address for the rest of the suite: its platform window is the
// handle registered as program 3, and private messages, the refresh timer and posted commands
// arrive at WindowProc.
//
// Exactly one exists; the refresh timer reaches it through TheDataWindow.
class TAB_WIN : public QWidget
{
    Q_OBJECT

public:
    explicit TAB_WIN(QWidget *parent = nullptr);
    ~TAB_WIN() override;

    void SetFrame(SDIDecFrame *frame) { frame_ = frame; }
    SDIDecFrame *Frame() const { return frame_; }

    // Registration as program 3, the wait for the link, the owned windows and services, the
    // refresh timer. Called once by the frame's set-up, before the frame is shown.
    void SetupWindow(ostrelApp *application);
    // Timer, process registry, DDE; called by the frame's clean-up.
    void CleanupWindow();

    // The platform window registered as program 3 (0 before SetupWindow or when the session
    // cannot be used).
    platform::WindowHandle Handle() const;
    // Private messages, posted commands (WM_COMMAND) and the refresh timer (WM_TIMER id 1).
    std::int32_t WindowProc(const platform::Message &message);

    // What is shown.
    bool IsDataLoaded() const { return dataLoaded; }
    bool IsCurrentTestShown() const { return dataLoaded && (liveMemory || recordedName); }
    bool IsSavedFileShown() const { return dataLoaded && !liveMemory && !recordedName; }
    // 0 nothing, 1 the current test, 2 a saved file.
    int DataKind() const;
    std::int32_t LineCount() const { return dataLoaded ? lineCount : 0; }

    // Display groups, page counts, scroll ranges.
    void ResetDisplayGroups();
    void BuildDisplayGroups();
    int ComputePageCounts();
    void UpdateScrollRanges();

    // Scrolling by scroll code (scroll_codes.h) and by key (Qt key, Ctrl held).
    void EvVScroll(int code, int thumbPosition);
    void EvHScroll(int code, int thumbPosition);
    void EvKeyDown(int key, bool control);

    void StartTimer();
    void StopTimer();

    // Loading and clearing the shown data, the refresh step.
    std::int16_t LoadTestData(const char *path, bool readChannelOrder);
    void ReloadCurrentTest();
    void ClearData();
    void AutoRefreshTick();
    std::int32_t CountRecordedLines();

    // Paints the table as it stands on the canvas: the window's own paint uses a painter over
    // the window, tests a recorder.
    void PaintTable(TableCanvas &canvas);

    // Fields. Other parts of the viewer read and set them as the data window's state.
    ostrelApp *application = nullptr;
    bool dataLoaded = false;
    bool liveMemory = false; // the data recorded in the controller, loaded without a path
    bool recordedName = false; // the shown test is called "Recorded"
    QFont tableFont;
    QFont watermarkFont; // made anew on every resize
    bool hasWatermarkFont = false;
    QRect rowsRect; // the data rows: the clip of vertical scrolling
    QRect clientRect; // the clip of horizontal scrolling
    std::int32_t autoRefresh = 0; // the "Auto Data Refresh" setting
    bool refreshActive = false; // the refresh timer appends recorded lines
    std::int32_t printHeaderPage = 1;
    std::int32_t printColumnData = 1;
    std::int32_t topLine = 1; // the line in the first data row, from 1; the vertical position
    std::int32_t lineCount = 0; // comment lines included
    std::int32_t remoteLineCount = 0;
    std::int32_t linkStatus = 0;
    std::int32_t visibleRows = 0; // the five heading rows included
    std::uint16_t printedPages = 0;
    std::int32_t groupCount = 0;
    std::int32_t firstColumn = 0; // slot shown in the leftmost column
    std::int32_t horzPosition = 0;
    std::int32_t visibleColumns = 1; // 1 to 9
    std::int32_t lineHeight = 1;
    std::int32_t charWidth = 1;
    bool promptDeleteAvg = true;
    bool timerRunning = false;
    DisplayTable display; // the 90 slots, the table fill and the ten display groups
    QRect frameRect; // the frame's rectangle as last seen
    std::array<std::uint16_t, 5> printRange {1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    bool forcedHScroll = false;
    std::int32_t fullRepaint = 1;
    bool activationPending = false;
    bool setupDone = false; // SetupWindow has finished (remote requests wait for it)
    bool cleanedUp = false; // CleanupWindow has run; a set-up still waiting goes no further
    std::array<std::uint8_t, ChannelOrderBlockSize> channelOrder {};
    std::string testName; // base name of the shown file, or "Recorded"
    std::string filePath; // the shown file; for the current test the QKD file made from it

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SDIDecFrame *frame_ = nullptr;
    std::unique_ptr<platform::qt::WidgetWindow> window_;
};

// The one data window, for the refresh timer; null when none exists.
extern TAB_WIN *TheDataWindow;
