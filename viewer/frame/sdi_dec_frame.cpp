#include "viewer/frame/sdi_dec_frame.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/command_table.h"
#include "viewer/core/placement.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/core/tool_command.h"
#include "viewer/core/tool_launch.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/frame/application_loop.h"
#include "viewer/resources/main_menu.h"
#include "viewer/table/tab_win.h"

#include "platform/message_queue.h"
#include "platform/qt/widget_window.h"
#include "platform/qt/windows1252.h"
#include "platform/window.h"
#include "support/registry_values.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace {

constexpr const char *FrameClassName = "OstrelWindow";
// The Tools popup's first two items are "&Configure..." and a separator; the tools follow.
constexpr int FixedToolsItems = 2;

QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (data == nullptr)
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    }
    return files;
}

// The scroll code of a bar's action, as the desktop's bars report them.
int scrollCode(int action, bool dragging)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return scroll::SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return scroll::SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return scroll::SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return scroll::SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return scroll::SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return scroll::SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return dragging ? scroll::SB_THUMBTRACK : scroll::SB_THUMBPOSITION;
    default:
        return -1;
    }
}

} // namespace

// A user program of the Tools menu: the item names the registry value that holds the program
// and its parameters.
void SDIDecFrame::RunTool(int id)
{
    const QMenu *tools = mainmenu::ToolsMenu(menuBar());
    if (tools == nullptr)
        return;
    // Only the ids of the items the popup holds now are tools.
    const QList<QAction *> items = tools->actions();
    const int toolCount = std::max<int>(0, static_cast<int>(items.size()) - FixedToolsItems);
    if (id >= cmd::CM_TOOL_FIRST + toolCount)
        return;
    for (qsizetype i = FixedToolsItems; i < items.size(); ++i) {
        if (items[i]->data().toInt() != id)
            continue;
        const std::optional<std::string> value
                = mainmenu::ReadToolValue(ToolValueName(mainmenu::ToolItemText(items[i])));
        if (!value)
            return;
        const ToolCommand tool = SplitToolCommand(*value);
        // A program that cannot be started fails silently, as the shell's start does.
        StartToolProgram(tool.program, tool.parameters);
        return;
    }
}

SDIDecFrame::SDIDecFrame(const CommandTable &commands, TAB_WIN *client, const std::string &title)
    : commands_(commands)
    , client_(client)
{
    setWindowTitle(platform::qt::fromWindows1252(title));
    setAcceptDrops(true);
    // The tool bar stays; the main window's own menu for hiding bars would bypass View's items.
    setContextMenuPolicy(Qt::NoContextMenu);

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    vertical_ = new QScrollBar(Qt::Vertical, central);
    horizontal_ = new QScrollBar(Qt::Horizontal, central);
    if (client_ != nullptr)
        grid->addWidget(client_, 0, 0);
    grid->addWidget(vertical_, 0, 1);
    grid->addWidget(horizontal_, 1, 0);
    setCentralWidget(central);

    for (QScrollBar *bar : {vertical_, horizontal_}) {
        // As on the desktop the bar starts without a range and so hidden; the data window sets
        // its range and position, the bar only reports what the user asks for.
        bar->setRange(0, 0);
        bar->hide();
        const int which = bar == vertical_ ? scroll::SB_VERT : scroll::SB_HORZ;
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, which](int action) {
            const bool dragging = bar->isSliderDown();
            const int code = scrollCode(action, dragging);
            const int requested = bar->sliderPosition();
            // The bar moves where the window puts it (SetScrollPos), not by itself; only the
            // thumb being dragged follows the mouse.
            if (!dragging)
                bar->setSliderPosition(bar->value());
            if (code < 0 || client_ == nullptr)
                return;
            if (which == scroll::SB_VERT)
                client_->EvVScroll(code, requested);
            else
                client_->EvHScroll(code, requested);
        });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, which] {
            if (client_ == nullptr)
                return;
            if (which == scroll::SB_VERT)
                client_->EvVScroll(scroll::SB_THUMBPOSITION, bar->sliderPosition());
            else
                client_->EvHScroll(scroll::SB_THUMBPOSITION, bar->sliderPosition());
        });
    }

    menuBar()->setNativeMenuBar(false);
    const mainmenu::Trigger trigger = [this](int id) { commands_.Run(id); };
    mainmenu::BuildMainMenu(
            menuBar(), trigger, [this](int id) { return commands_.IsEnabled(id); }, actions_);
    mainmenu::InstallAccelerators(this, trigger);

    window_ = std::make_unique<platform::qt::WidgetWindow>(
            this, FrameClassName, title,
            [this](const platform::Message &message) { return WindowProc(message); });

    if (client_ != nullptr) {
        client_->SetScrollBars(this);
        connect(client_, &TAB_WIN::setupFinished, this, &SDIDecFrame::RunPendingRemoteView);
    }
}

SDIDecFrame::~SDIDecFrame()
{
    if (!cleanedUp_)
        CleanupWindow();
}

platform::WindowHandle SDIDecFrame::Handle() const
{
    return window_ ? window_->handle() : 0;
}

void SDIDecFrame::SetPlacement(const WindowPlacement &placement)
{
    placement_ = placement;
    // The frame's geometry is its client area's, the same that its clean-up stores, so that a
    // placement comes back exactly whatever the decorations of the desktop.
    setGeometry(placement.x, placement.y, placement.width, placement.height);
}

void SDIDecFrame::SetupWindow()
{
    // Maximised once the frame exists, as it was left.
    if (placement_.showCommand == platform::SW_SHOWMAXIMIZED
        && !platform::postMessage(Handle(), platform::WM_SYSCOMMAND, platform::SC_MAXIMIZE, 0))
        setWindowState(windowState() | Qt::WindowMaximized);
    if (client_ == nullptr)
        return;
    client_->SetupWindow();
    // The Tools menu is filled from the settings once the loop runs.
    if (client_->IsSetupDone())
        platform::postMessage(Handle(), platform::WM_COMMAND, cmd::CM_REBUILDTOOLS, 0);
}

void SDIDecFrame::CleanupWindow()
{
    if (cleanedUp_)
        return;
    cleanedUp_ = true;
    if (client_ != nullptr)
        client_->CleanupWindow();
    // A minimised frame keeps the placement stored before. A maximised one stores the size it
    // goes back to, so that the next start has a normal size to restore from.
    if (isMinimized())
        return;
    WindowPlacement current;
    const QRect rect = isMaximized() ? normalGeometry() : geometry();
    current.x = rect.x();
    current.y = rect.y();
    current.width = rect.width();
    current.height = rect.height();
    current.showCommand = isMaximized() ? platform::SW_SHOWMAXIMIZED : platform::SW_SHOWNORMAL;
    SetSuiteRegBinary(OstrelSettingsKey, "TabWinSizePos", PlacementRecord(current));
}

void SDIDecFrame::SetCaption(const std::string &caption)
{
    setWindowTitle(platform::qt::fromWindows1252(caption));
    if (Handle() != 0)
        platform::setWindowText(Handle(), caption);
}

QScrollBar *SDIDecFrame::ScrollBar(int bar) const
{
    if (bar == scroll::SB_VERT)
        return vertical_;
    if (bar == scroll::SB_HORZ)
        return horizontal_;
    return nullptr;
}

void SDIDecFrame::SetScrollRange(int bar, int minimum, int maximum, bool /*redraw*/)
{
    QScrollBar *scrollBar = ScrollBar(bar);
    if (scrollBar == nullptr)
        return;
    scrollBar->setRange(minimum, std::max(minimum, maximum));
    scrollBar->setVisible(minimum < maximum);
}

void SDIDecFrame::GetScrollRange(int bar, int &minimum, int &maximum) const
{
    const QScrollBar *scrollBar = ScrollBar(bar);
    minimum = scrollBar != nullptr ? scrollBar->minimum() : 0;
    maximum = scrollBar != nullptr ? scrollBar->maximum() : 0;
}

void SDIDecFrame::SetScrollPos(int bar, int position, bool /*redraw*/)
{
    if (QScrollBar *scrollBar = ScrollBar(bar))
        scrollBar->setValue(position);
}

int SDIDecFrame::GetScrollPos(int bar) const
{
    const QScrollBar *scrollBar = ScrollBar(bar);
    return scrollBar != nullptr ? scrollBar->value() : 0;
}

void SDIDecFrame::EnableScrollBar(int bar, bool enable)
{
    if (QScrollBar *scrollBar = ScrollBar(bar))
        scrollBar->setEnabled(enable);
}

void SDIDecFrame::ShowScrollBar(int bar, bool show)
{
    if (QScrollBar *scrollBar = ScrollBar(bar))
        scrollBar->setVisible(show);
}

QAction *SDIDecFrame::CommandAction(int id) const
{
    const auto found = actions_.find(id);
    if (found != actions_.end())
        return found->second;
    if (toolBar_ != nullptr) {
        for (QAction *action : toolBar_->actions()) {
            if (!action->isSeparator() && action->data().toInt() == id)
                return action;
        }
    }
    return nullptr;
}

void SDIDecFrame::CheckMenuItem(int id, bool checked)
{
    if (QAction *action = CommandAction(id)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void SDIDecFrame::SetMenuItemText(int id, const std::string &text)
{
    if (QAction *action = CommandAction(id))
        action->setText(platform::qt::fromWindows1252(text));
}

std::int32_t SDIDecFrame::WindowProc(const platform::Message &message)
{
    switch (message.message) {
    case viewermsg::RemoteViewMessage:
        // Accepted from any program: it can only open the dialog or view the current test.
        if (message.wParam != 1 && message.wParam != 2)
            return 0;
        pendingRemoteView_ = message.wParam;
        if (client_ == nullptr || client_->IsSetupDone())
            RunPendingRemoteView();
        return 0;
    case viewermsg::TileMessage: {
        const QScreen *where = screen();
        if (where == nullptr)
            return 0;
        const QRect area = where->availableGeometry();
        const WindowPlacement half
                = RightHalfOf({area.x(), area.y(), area.width(), area.height()});
        setWindowState(windowState()
                       & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        // The half is the whole frame, decorations included; nothing is raised or activated.
        const int decorationWidth = frameGeometry().width() - geometry().width();
        const int decorationHeight = frameGeometry().height() - geometry().height();
        move(half.x, half.y);
        resize(std::max(1, half.width - decorationWidth),
               std::max(1, half.height - decorationHeight));
        return 0;
    }
    case platform::WM_COMMAND: {
        const int id = static_cast<int>(message.wParam & 0xFFFF);
        if (IsToolCommand(id)) {
            RunTool(id);
            return 0;
        }
        commands_.Run(id);
        return 0;
    }
    case platform::WM_SYSCOMMAND:
        switch (message.wParam & 0xFFF0) {
        case platform::SC_MAXIMIZE:
            if (isVisible())
                showMaximized();
            else
                setWindowState(windowState() | Qt::WindowMaximized);
            break;
        case platform::SC_MINIMIZE:
            showMinimized();
            break;
        case platform::SC_RESTORE:
            platform::qt::WidgetWindow::applyShowCommand(this, platform::SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case platform::WM_CLOSE:
        close();
        return 0;
    default:
        return 0;
    }
}

void SDIDecFrame::RunPendingRemoteView()
{
    const std::uint32_t request = pendingRemoteView_;
    pendingRemoteView_ = 0;
    if (request == 1)
        commands_.Run(cmd::CM_VIEWCURRENT);
    else if (request == 2)
        commands_.Run(cmd::CM_VIEWSAVED);
}

void SDIDecFrame::closeEvent(QCloseEvent *event)
{
    if (!cleanedUp_)
        CleanupWindow();
    QMainWindow::closeEvent(event);
    EndApplicationLoop(0);
}

void SDIDecFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && client_ != nullptr
        && client_->Handle() != 0 && client_->TakeActivationPending()) {
        platform::postMessage(client_->Handle(), platform::WM_ACTIVATE, isMinimized() ? 1 : 0, 0);
    }
    QMainWindow::changeEvent(event);
}

void SDIDecFrame::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void SDIDecFrame::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    emit filesDropped(files);
    event->acceptProposedAction();
}
