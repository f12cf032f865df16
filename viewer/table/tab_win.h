#pragma once

#include "viewer/plot/plot_application.h"

#include "viewer/core/command_enable.h"
#include "viewer/dialogs/open_test_data_dialog.h"

#include "platform/message.h"

#include <QFont>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CHANNEL_DIALOG;
class CONST_DIALOG;
class QDialog;
class TableCanvas;
class TableScrollBars;
class TestDocument;
class ChartControl;
class TDrawWindow;
class ColAvgWindow;
class QAction;
class QKddeMLServer;
class QMenu;

namespace platform::qt {
class WidgetWindow;
}

// The viewer's tabular data window, the client of the main frame. It shows the document's test
// one channel order page at a time: at most nine columns of eight characters, a heading, a
// names row and a units row, one row per line, with the printed pages of the printout drawn
// into it. Its scroll bars are given to it by the window that holds them.
//
// The window is also the viewer's address for the rest of the suite: its platform window is the
// handle registered as program 3, and private messages, the refresh timer and posted commands
// arrive at WindowProc.
class TAB_WIN : public QWidget
{
    Q_OBJECT

public:
    explicit TAB_WIN(TestDocument &document, QWidget *parent = nullptr);
    ~TAB_WIN() override;

    TestDocument &Document() const { return document_; }
    void SetScrollBars(TableScrollBars *bars) { bars_ = bars; }

    // Registration as program 3, the wait for the link, the owned windows and services, the
    // refresh timer. Called once by the frame's set-up, before the frame is shown.
    void SetupWindow();
    // Timer, process registry, DDE; called by the frame's clean-up.
    void CleanupWindow();
    // SetupWindow has finished (remote requests wait for it).
    bool IsSetupDone() const { return setupDone_; }

    // The platform window registered as program 3 (0 before SetupWindow or when the session
    // cannot be used).
    platform::WindowHandle Handle() const;
    // Private messages, posted commands (WM_COMMAND) and the refresh timer (WM_TIMER id 1).
    std::int32_t WindowProc(const platform::Message &message);

    // Where the table stands: the line in the first data row (from 1), the slot in the leftmost
    // column, the horizontal bar's position.
    std::int32_t TopLine() const { return topLine_; }
    int FirstColumn() const { return firstColumn_; }
    int HorzPosition() const { return horzPosition_; }
    // What fits: rows (the five heading rows included) and columns (1 to 9).
    int VisibleRows() const { return visibleRows_; }
    int VisibleColumns() const { return visibleColumns_; }
    // The table font's row height and character cell width, the one pitch that painting,
    // scrolling and hit tests share.
    int LineHeight() const { return lineHeight_; }
    int CharWidth() const { return charWidth_; }

    void UpdateScrollRanges();

    // Scrolling by scroll code (scroll_codes.h) and by key (Qt key, Ctrl held).
    void EvVScroll(int code, int thumbPosition);
    void EvHScroll(int code, int thumbPosition);
    void EvKeyDown(int key, bool control);

    void StartTimer();
    void StopTimer();
    bool IsTimerRunning() const { return timerRunning_; }

    // An activation notice the frame hands on once when it is next activated.
    void SetActivationPending(bool pending) { activationPending_ = pending; }
    bool TakeActivationPending();
    bool IsActivationPending() const { return activationPending_; }

    // Paints the table as it stands on the canvas: the window's own paint uses a painter over
    // the window, tests a recorder.
    void PaintTable(TableCanvas &canvas);

    // "Channel Order" and "Plot Specification Display Configuration", run modally on a copy of
    // the document's channel order: what Apply and OK hand back becomes the document's order.
    // While one is open, asking for it again brings it to the front.
    void OpenChannelDialog();
    void OpenSpecDialog();
    // The open dialogs; none while closed.
    CHANNEL_DIALOG *ChannelDialog() const { return channelDialog_; }
    CONST_DIALOG *SpecDialog() const { return specDialog_; }
    // Runs a dialog modally and gives its result; the window's own runs exec(), tests put in
    // their own answers.
    using ModalRunner = std::function<int(QDialog &dialog)>;
    void SetModalRunner(ModalRunner runner) { modalRunner_ = std::move(runner); }

    // Another page is shown: the table starts again at its first column, and the open dialogs
    // show the page too.
    void OnShowScreen(int page);

    // The comma separated export of the shown test (tab_win_csv.cpp). ExportCsvFile writes a
    // new file that takes the path's name only once it is whole, with the live feed paused
    // meanwhile; false after its box ("Unable to open file." or "Unable to write file."), with
    // nothing left at the path but what was there. WriteCsvFile hands the bytes, line by line,
    // to the sink, making each test line the library's current loaded frame in turn; false when
    // the sink refused a write.
    bool ExportCsvFile(const std::string &path);
    bool WriteCsvFile(const std::function<bool(std::string_view bytes)> &sink);

    // The plot window (tab_win_plot.cpp), owned by this window: wParam 0 closes an open one and
    // activates the main frame; any other value opens, shows and focuses one unless it is open.
    // The factory makes its chart (the real chart when empty); clearing the data closes it.
    using PlotChartFactory = std::function<std::unique_ptr<ChartControl>(QWidget *window)>;
    void ShowPlotWindow(int wParam);
    // A window of this one's (the plot, the column window) hidden and deleted, the main frame
    // activated.
    void DismissWindow(QWidget *window);
    bool IsPlotWindowOpen() const { return plotWindow_ != nullptr; }
    TDrawWindow *PlotWindow() const { return plotWindow_; }
    void SetPlotChartFactory(PlotChartFactory factory) { plotChartFactory_ = std::move(factory); }
    // The application's commands, which the plot window's menu and keys also offer.
    void SetPlotApplication(PlotApplication application)
    {
        plotApplication_ = std::move(application);
    }
    // The folder the viewer opens saved tests in, where the plot window's overlay dialog starts.
    void SetViewFolder(std::function<std::string()> folder) { viewFolder_ = std::move(folder); }

    // The "Column Data" window (tab_win_columns.cpp), owned by this window: each call closes an
    // open one and activates the main frame, or opens one on the current page (wParam is not
    // read). A finished load computes its statistics again; clearing the data closes it.
    void ShowColumnWindow(int wParam);
    ColAvgWindow *ColumnWindow() const { return columnWindow_; }

    // The message hub (tab_win_remote.cpp). Find gives the window's own handler of a message,
    // null for one it does not hold (WindowProc then answers 0). Pointer-carrying messages
    // (a path or a buffer) are honoured only from this process; other programs hand paths over
    // in transmit slots, whose index and length are checked before anything is read.
    using MessageHandler = std::int32_t (TAB_WIN::*)(const platform::Message &message);
    static MessageHandler Find(std::uint32_t message);
    // The View menu's page items take the page names and their keys; the plot window's too.
    void UpdateScreenMenu();
    // Overlays: the path, or without one the "Overlay Test(s)..." dialog; a list is a path or a
    // folder followed by names (double-zero ended). The view's result, -1 for nothing chosen.
    std::int32_t OverlayFiles(const char *path);
    std::int32_t OverlayFileList(std::string_view list);
    // The list in a transmit slot. With data shown and no plot window the plot window is asked
    // for and the request comes again once (retry); a second miss stops with a box.
    std::int32_t OverlayInternalFile(std::int32_t slot, std::int32_t length, bool retry);
    void SetOverlayDialog(FileListDialogRunner runner) { overlayDialog_ = std::move(runner); }
    void TilePlot();
    void ZoomPlot();
    // A command of the plot window, run when it is open.
    void ForwardToPlot(int command);
    // The context menu of a right click: its commands go to the main frame.
    void BuildContextMenu();
    void EvRButtonDown(QPoint position);
    QMenu *ContextMenu() const { return contextMenu_; }
    bool IsColumnWindowOpen() const { return columnWindow_ != nullptr; }
    // Enabled state, check mark and text of a command as the viewer stands, the command table
    // having the last word; applied to a menu item or tool-bar button.
    cmdenable::CommandState EvCommandEnable(int id, bool shiftHeld) const;
    void ApplyCommandEnable(QAction &action, int id, bool shiftHeld) const;
    // The DDE service "OstrelDDEServer", topic "System", from set-up to clean-up.
    const QKddeMLServer *DdeServer() const { return ddeServer_.get(); }

signals:
    // Set-up is done: requests held meanwhile can run.
    void setupFinished();
    // The top line or the first column moved.
    void positionChanged();
    // The shown page changed (the screen buttons and the View menu follow it).
    void screenShown(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The hub's handlers, one per message of Find's table.
    std::int32_t OnNothingMessage(const platform::Message &message);
    std::int32_t OnSetupDoneMessage(const platform::Message &message);
    std::int32_t OnChannelOrderDialogMessage(const platform::Message &message);
    std::int32_t OnSpecDialogMessage(const platform::Message &message);
    std::int32_t OnPlotWindowMessage(const platform::Message &message);
    std::int32_t OnColumnWindowMessage(const platform::Message &message);
    std::int32_t OnShowScreenMessage(const platform::Message &message);
    std::int32_t OnTileFromDataMessage(const platform::Message &message);
    std::int32_t OnTileMessage(const platform::Message &message);
    std::int32_t OnOrderAppliedMessage(const platform::Message &message);
    std::int32_t OnFileRenamedMessage(const platform::Message &message);
    std::int32_t OnActivatePendingMessage(const platform::Message &message);
    std::int32_t OnGetFilePathMessage(const platform::Message &message);
    std::int32_t OnGetDataKindMessage(const platform::Message &message);
    std::int32_t OnGetLineCountMessage(const platform::Message &message);
    std::int32_t OnForwardToPlotMessage(const platform::Message &message);
    std::int32_t OnAppCommandMessage(const platform::Message &message);
    std::int32_t OnOverlayCurrentTestMessage(const platform::Message &message);
    std::int32_t OnViewFileMessage(const platform::Message &message);
    std::int32_t OnDdeOpenMessage(const platform::Message &message);
    std::int32_t OnDdeOverlayMessage(const platform::Message &message);
    std::int32_t OnOverlayFilesMessage(const platform::Message &message);
    std::int32_t OnViewInternalFileMessage(const platform::Message &message);
    std::int32_t OnViewPrintFileMessage(const platform::Message &message);
    std::int32_t OnViewPrintInternalFileMessage(const platform::Message &message);
    std::int32_t OnOverlayInternalFileMessage(const platform::Message &message);
    bool HandOverlaysToPlot(const std::vector<std::string> &paths);

    void OnLoadStarting();
    void OnLoadFinished();
    void OnShownChanged();
    void OnLineCountChanged(std::int32_t previous, std::int32_t lines);
    void UpdateScrollRangesOnce();
    // Moves the rows by the lines the top line moved; a jump of a screen or more paints them
    // all again.
    void ScrollRows(std::int32_t oldTop);
    int ShownPage() const;
    int RunModal(QDialog &dialog);
    // The file the channel order dialogs save into.
    std::string ChannelOrderTarget() const;
    // Runs one of the channel order dialogs on a copy of the document's order; what Apply and
    // OK hand back becomes the document's. open points at it while it runs.
    template<typename Dialog, typename... Arguments>
    void RunChannelOrderDialog(Dialog *&open, Arguments &&...arguments);

    TestDocument &document_;
    TableScrollBars *bars_ = nullptr;
    std::unique_ptr<platform::qt::WidgetWindow> window_;
    QFont tableFont_;
    QFont watermarkFont_; // made anew on every resize
    bool hasWatermarkFont_ = false;
    QRect rowsRect_; // the data rows: the clip of vertical scrolling
    QRect clientRect_; // the clip of horizontal scrolling
    std::int32_t topLine_ = 1;
    std::int32_t visibleRows_ = 0;
    std::int32_t firstColumn_ = 0;
    std::int32_t horzPosition_ = 0;
    std::int32_t visibleColumns_ = 1;
    std::int32_t lineHeight_ = 1;
    std::int32_t charWidth_ = 1;
    int frameWidth_ = 0; // the holding window's width as last seen
    bool forcedHScroll_ = false;
    bool timerRunning_ = false;
    bool activationPending_ = false;
    bool setupDone_ = false;
    bool cleanedUp_ = false; // CleanupWindow has run; a set-up still waiting goes no further
    bool updatingRanges_ = false;
    bool rangesStale_ = false;
    CHANNEL_DIALOG *channelDialog_ = nullptr;
    CONST_DIALOG *specDialog_ = nullptr;
    ModalRunner modalRunner_;
    bool showingScreen_ = false; // OnShowScreen is running: a dialog's answer is no new page
    TDrawWindow *plotWindow_ = nullptr; // a child object: Qt deletes it with this window
    PlotChartFactory plotChartFactory_;
    PlotApplication plotApplication_;
    std::function<std::string()> viewFolder_;
    ColAvgWindow *columnWindow_ = nullptr; // a child object: Qt deletes it with this window
    std::unique_ptr<QKddeMLServer> ddeServer_;
    QMenu *contextMenu_ = nullptr; // a child object
    FileListDialogRunner overlayDialog_;
    std::set<std::int32_t> overlayRetries_; // slots whose overlay waits for the plot window
};
