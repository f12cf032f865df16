#pragma once

#include "viewer/core/placement.h"
#include "viewer/table/table_scroll_bars.h"

#include "platform/message.h"

#include <QMainWindow>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CommandTable;
class QAction;
class QScrollBar;
class QToolBar;
class TAB_WIN;

namespace platform::qt {
class WidgetWindow;
}

// The viewer's main frame: caption, menu, tool bar, status bar, the data window as its client
// and the client's two scroll bars. Its platform window has the class "OstrelWindow", by which a
// second start and the suite's other programs find it. Its menu, keys and posted commands run
// through the command table it is given.
class SDIDecFrame : public QMainWindow, public TableScrollBars
{
    Q_OBJECT

public:
    SDIDecFrame(const CommandTable &commands, TAB_WIN *client, const std::string &title);
    ~SDIDecFrame() override;

    TAB_WIN *Client() const { return client_; }
    platform::WindowHandle Handle() const;

    // The placement the frame takes: its geometry now, and maximised once it is set up.
    void SetPlacement(const WindowPlacement &placement);
    void SetupWindow();
    void CleanupWindow();
    // The frame was closed and cleaned up; a close during the data window's set-up wait ends the
    // start.
    bool IsCleanedUp() const { return cleanedUp_; }

    // The caption (Windows-1252 bytes), shown and given to the platform window.
    void SetCaption(const std::string &caption);

    // The client's scroll bars (scroll::SB_HORZ, scroll::SB_VERT) with the desktop rules: a
    // range whose minimum equals its maximum hides the bar.
    void SetScrollRange(int bar, int minimum, int maximum, bool redraw = true) override;
    void GetScrollRange(int bar, int &minimum, int &maximum) const override;
    void SetScrollPos(int bar, int position, bool redraw = true) override;
    int GetScrollPos(int bar) const;
    void EnableScrollBar(int bar, bool enable) override;
    void ShowScrollBar(int bar, bool show);
    QScrollBar *ScrollBar(int bar) const;

    // The tool bar, whose buttons count among the frame's command items.
    void SetToolBar(QToolBar *toolBar) { toolBar_ = toolBar; }
    // The menu item (or tool-bar button) of a command; null for an id the menu does not hold.
    QAction *CommandAction(int id) const;
    void CheckMenuItem(int id, bool checked);
    void SetMenuItemText(int id, const std::string &text);

    // Messages to the frame's platform window: the remote view request, tiling, commands.
    std::int32_t WindowProc(const platform::Message &message);
    // A remote view request that came while the data window was still setting up (it waits for
    // the link and dispatches messages meanwhile) is kept and carried out here, when the data
    // window's set-up is done.
    void RunPendingRemoteView();
    // A user program of the Tools menu, by its item's command id.
    void RunTool(int id);

signals:
    // Files dropped on the frame, local paths.
    void filesDropped(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    const CommandTable &commands_;
    TAB_WIN *client_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    QScrollBar *vertical_ = nullptr;
    QScrollBar *horizontal_ = nullptr;
    std::unique_ptr<platform::qt::WidgetWindow> window_;
    std::map<int, QAction *> actions_;
    WindowPlacement placement_;
    bool cleanedUp_ = false;
    std::uint32_t pendingRemoteView_ = 0;
};
