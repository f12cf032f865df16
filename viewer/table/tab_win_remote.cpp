// The data window's message hub: the private messages of the viewer's own windows, the remote
// requests of the suite's other programs and the shell's DDE commands, the forwarding of plot
// commands, the page items of the View menu, the context menu and the command enabler.

#include "viewer/table/tab_win.h"

#include "viewer/app/ostrel_app.h"
#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/command_table.h"
#include "viewer/core/remote_requests.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/dialogs/channel_order_dialog.h"
#include "viewer/dialogs/open_test_data_dialog.h"
#include "viewer/dialogs/spec_display_dialog.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/plot/draw_window.h"
#include "viewer/remote/qk_dde_server.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "datamodel/selected_files.h"
#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/qt/windows1252.h"
#include "processing/lumaro_settings.h"
#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "support/registry_values.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint32_t PreferenceSize = 40;
// Counts the closing zero where a caller's buffer is filled, so at most 259 characters of a path
// go there. OverlayFiles uses it as the furthest it looks for the end of a path.
constexpr std::size_t PathSize = 260;
constexpr std::size_t OverlayListSize = 2561;
constexpr std::string_view OverlayTitle = "Overlay Test(s)...";
constexpr std::string_view PlotMissingText
        = "The plot window could not be opened, so the test cannot be overlaid.";
constexpr std::string_view PlotMissingCaption = "Overlay";

// An address means something only in the process it comes from, so handlers ask this before they
// read or write through message.pointer.
bool fromThisProcess(const platform::Message &message)
{
    return message.senderProcess == platform::currentProcessId();
}

// The text of a pointer-carrying message; only messages of this process have one.
const char *pointerText(const platform::Message &message)
{
    return fromThisProcess(message) ? static_cast<const char *>(message.pointer) : nullptr;
}

// Hands over "true" as the default, so these preferences count as on until something else is
// stored.
bool viewerFlag(std::string_view name)
{
    return appcmd::IsTrueText(ReadViewerValue(name, "true", PreferenceSize));
}

// The paths a list names: a path alone, or a folder followed by names (double-zero ended).
std::vector<std::string> listedPaths(std::string_view list)
{
    // Below two names, the text before the first zero byte is the path itself; without a zero
    // byte, find gives npos and the whole view is taken. From two names on, that same first text
    // is the folder to which the names are joined.
    const int count = CountSelectedFiles(list);
    if (count < 2) {
        const std::string_view path = list.substr(0, list.find('\0'));
        if (path.empty())
            return {};
        return {std::string(path)};
    }
    const std::string folder = PathFolder(list.substr(0, list.find('\0')), false);
    std::vector<std::string> paths;
    // Names are numbered from 1. An entry that yields no name is skipped, so the result can be
    // shorter than count, or empty, and callers have to test for that.
    for (int i = 1; i <= count; ++i) {
        if (const std::optional<std::string> name = SelectedFileName(list, i, count))
            paths.push_back(folder + *name);
    }
    return paths;
}

// One row of the context menu. The id is the command posted to the main frame; BuildContextMenu
// does not read it for a separator.
struct ContextItem
{
    const char *text; // null: a separator
    int id;
};

// The menu shows the rows in this order. An ampersand marks the access letter, and the text behind
// a tab is displayed in the shortcut column without binding a key.
constexpr ContextItem ContextItems[] = {
        {"&Saved Test\tShift+F3", cmd::CM_VIEWSAVED},
        {"&Current Test\tF3", cmd::CM_VIEWCURRENT},
        {nullptr, 0},
        {"&Print\tCtrl+P", cmd::CM_PRINT},
        {"Play&back", cmd::CM_PLAYBACK_TB},
        {nullptr, 0},
        {"Average Colu&mns", cmd::CM_AVERAGECOLUMNS},
        {"Average &Tests...", cmd::CM_AVERAGETESTS},
        {nullptr, 0},
        {"Post P&rocess...", cmd::CM_POSTPROCESS},
        {nullptr, 0},
        {"Channel &Order", cmd::CM_CHANNELORDER},
        {"Test &Description\tF10", cmd::CM_TESTDESCRIPTION},
        {nullptr, 0},
        {"P&lot", cmd::CM_PLOT},
        {"Tile &Vertical\tF11", cmd::CM_TILEVERTICAL},
};

} // namespace

// Gives the handler for a message number, or null when the table has none. The table is built at
// the first call and kept. Several numbers may share a handler, which then tells them apart by
// message.message: a further number sent to OnAppCommandMessage also needs a case in its switch,
// or it is answered with 0 and nothing runs.
TAB_WIN::MessageHandler TAB_WIN::Find(std::uint32_t message)
{
    using namespace viewermsg;
    using Table = std::unordered_map<std::uint32_t, MessageHandler>;
    static const Table table = {
            {ChannelOrderDialogMessage, &TAB_WIN::OnChannelOrderDialogMessage},
            {SpecDialogMessage, &TAB_WIN::OnSpecDialogMessage},
            {NoActionMessage, &TAB_WIN::OnNothingMessage},
            {PlotWindowMessage, &TAB_WIN::OnPlotWindowMessage},
            {DdeOverlayMessage, &TAB_WIN::OnDdeOverlayMessage},
            {OverlayFilesMessage, &TAB_WIN::OnOverlayFilesMessage},
            {TileFromDataMessage, &TAB_WIN::OnTileFromDataMessage},
            {ShowScreenMessage, &TAB_WIN::OnShowScreenMessage},
            {TileMessage, &TAB_WIN::OnTileMessage},
            {ChannelOrderAppliedMessage, &TAB_WIN::OnOrderAppliedMessage},
            {SpecOrderAppliedMessage, &TAB_WIN::OnOrderAppliedMessage},
            {FileRenamedMessage, &TAB_WIN::OnFileRenamedMessage},
            {PostProcessMessage, &TAB_WIN::OnAppCommandMessage},
            {AverageTestsMessage, &TAB_WIN::OnAppCommandMessage},
            {ColumnWindowMessage, &TAB_WIN::OnColumnWindowMessage},
            {TogglePromptDeleteMessage, &TAB_WIN::OnAppCommandMessage},
            {HeadingsMessage, &TAB_WIN::OnAppCommandMessage},
            {DdeOpenMessage, &TAB_WIN::OnDdeOpenMessage},
            {ViewFileMessage, &TAB_WIN::OnViewFileMessage},
            {ViewInternalFileMessage, &TAB_WIN::OnViewInternalFileMessage},
            {ViewPrintFileMessage, &TAB_WIN::OnViewPrintFileMessage},
            {ViewPrintInternalFileMessage, &TAB_WIN::OnViewPrintInternalFileMessage},
            {ViewPrintNotifyMessage, &TAB_WIN::OnViewPrintInternalFileMessage},
            {OverlayInternalFileMessage, &TAB_WIN::OnOverlayInternalFileMessage},
            {SaveCurrentTestMessage, &TAB_WIN::OnAppCommandMessage},
            {SetupDoneMessage, &TAB_WIN::OnSetupDoneMessage},
            {ActivatePendingMessage, &TAB_WIN::OnActivatePendingMessage},
            {GetFilePathMessage, &TAB_WIN::OnGetFilePathMessage},
            {GetDataKindMessage, &TAB_WIN::OnGetDataKindMessage},
            {GetLineCountMessage, &TAB_WIN::OnGetLineCountMessage},
            {PlotToggleAllMessage, &TAB_WIN::OnForwardToPlotMessage},
            {PlotClearAllMessage, &TAB_WIN::OnForwardToPlotMessage},
            {PlotMaximumsMessage, &TAB_WIN::OnForwardToPlotMessage},
            {PlotColorModeMessage, &TAB_WIN::OnForwardToPlotMessage},
            {PlotCompareModeMessage, &TAB_WIN::OnForwardToPlotMessage},
            {RemoteViewCurrentMessage, &TAB_WIN::OnAppCommandMessage},
            {RemoteSaveViewMessage, &TAB_WIN::OnAppCommandMessage},
            {RemoteSavePrintMessage, &TAB_WIN::OnAppCommandMessage},
            {RemoteSavePrintViewMessage, &TAB_WIN::OnAppCommandMessage},
            {RemoteSaveOverlayMessage, &TAB_WIN::OnAppCommandMessage},
            {RemotePrintSavedMessage, &TAB_WIN::OnAppCommandMessage},
            {RemoteOverlaySavedMessage, &TAB_WIN::OnAppCommandMessage},
            {OverlayCurrentTestMessage, &TAB_WIN::OnOverlayCurrentTestMessage},
    };
    const auto found = table.find(message);
    return found == table.end() ? nullptr : found->second;
}

// Keeps the number known to the table: Find returns a handler for it, not null, although there is
// nothing to do.
std::int32_t TAB_WIN::OnNothingMessage(const platform::Message &)
{
    return 0;
}

std::int32_t TAB_WIN::OnSetupDoneMessage(const platform::Message &)
{
    emit setupFinished();
    return 0;
}

std::int32_t TAB_WIN::OnChannelOrderDialogMessage(const platform::Message &)
{
    OpenChannelDialog();
    return 0;
}

std::int32_t TAB_WIN::OnSpecDialogMessage(const platform::Message &)
{
    OpenSpecDialog();
    return 0;
}

// The value decides: 0 closes the plot, other values open it, and asking for the state it is
// already in changes nothing.
std::int32_t TAB_WIN::OnPlotWindowMessage(const platform::Message &message)
{
    ShowPlotWindow(static_cast<int>(message.wParam));
    return 0;
}

// The value is passed on, but ShowColumnWindow ignores it and toggles. Two of these messages in a
// row therefore cancel each other, unlike two plot window messages.
std::int32_t TAB_WIN::OnColumnWindowMessage(const platform::Message &message)
{
    ShowColumnWindow(static_cast<int>(message.wParam));
    return 0;
}

// The page is checked while still unsigned, before the cast to int. The answer is 0 for a page out
// of range too, so the sender cannot tell from it whether the page changed.
std::int32_t TAB_WIN::OnShowScreenMessage(const platform::Message &message)
{
    if (remote::IsValidPage(message.wParam))
        OnShowScreen(static_cast<int>(message.wParam));
    return 0;
}

std::int32_t TAB_WIN::OnTileFromDataMessage(const platform::Message &)
{
    TilePlot();
    return 0;
}

// Passes the request on to the main frame under the same number, keeping wParam. It is posted, so
// the sender has its answer before the frame acts. OnTileFromDataMessage goes to the plot window
// instead.
std::int32_t TAB_WIN::OnTileMessage(const platform::Message &message)
{
    if (TheApplication != nullptr && TheApplication->Frame() != nullptr)
        platform::postMessage(TheApplication->Frame()->Handle(), viewermsg::TileMessage,
                              message.wParam, 0);
    return 0;
}

// Takes the order from the dialog that belongs to the message. If that dialog does not exist when
// the message arrives, the handler leaves early, so the zero-filled block does not reach the
// document.
std::int32_t TAB_WIN::OnOrderAppliedMessage(const platform::Message &message)
{
    // The open dialog's order becomes the window's, and the shown file is loaded again on it.
    std::array<std::uint8_t, ChannelOrderBlockSize> block {};
    if (message.message == viewermsg::ChannelOrderAppliedMessage && channelDialog_ != nullptr)
        channelDialog_->GetChannelOrder(block);
    else if (message.message == viewermsg::SpecOrderAppliedMessage && specDialog_ != nullptr)
        specDialog_->GetChannelOrder(block);
    else
        return 0;
    document_.ApplyChannelOrder(block);
    return 0;
}

std::int32_t TAB_WIN::OnFileRenamedMessage(const platform::Message &)
{
    if (plotWindow_ != nullptr)
        plotWindow_->MainFileChanged(CurrentScreen);
    return 0;
}

// Assigned both ways: a message that comes while the current test is not shown also withdraws an
// activation that was still pending.
std::int32_t TAB_WIN::OnActivatePendingMessage(const platform::Message &)
{
    activationPending_ = document_.IsCurrentTestShown();
    return 0;
}

// The message carries no buffer size, so the caller must provide at least PathSize bytes. The
// answer is the number of characters written without the closing zero; 0 stands for a refused
// request as well as for an empty path.
std::int32_t TAB_WIN::OnGetFilePathMessage(const platform::Message &message)
{
    // The path is written into the caller's buffer: only a caller of this process has one.
    if (!fromThisProcess(message) || message.pointer == nullptr)
        return 0;
    const std::string &path = document_.FilePath();
    // One byte is kept for the zero: a path of 300 characters is cut to 259, and the zero goes to
    // buffer[259], the last of the 260.
    const std::size_t length = std::min(path.size(), PathSize - 1);
    auto *buffer = static_cast<char *>(message.pointer);
    std::memcpy(buffer, path.data(), length);
    buffer[length] = '\0';
    return static_cast<std::int32_t>(length);
}

std::int32_t TAB_WIN::OnGetDataKindMessage(const platform::Message &)
{
    return static_cast<std::int32_t>(document_.DataKind());
}

std::int32_t TAB_WIN::OnGetLineCountMessage(const platform::Message &)
{
    return document_.LineCount();
}

// The color and compare modes have plot commands with numbers of their own, so they are
// translated. The other messages routed here use their message number as the command. With no plot
// open, ForwardToPlot drops the command and the answer is still 0.
std::int32_t TAB_WIN::OnForwardToPlotMessage(const platform::Message &message)
{
    switch (message.message) {
    case viewermsg::PlotColorModeMessage:
        ForwardToPlot(viewermsg::PlotColorModeCommand);
        break;
    case viewermsg::PlotCompareModeMessage:
        ForwardToPlot(viewermsg::PlotCompareModeCommand);
        break;
    default:
        ForwardToPlot(static_cast<int>(message.message));
        break;
    }
    return 0;
}

// Turns a message into a command number and invokes it through the application's command table.
// The answer is 0 in every case, so it tells a sender nothing about whether the command ran or
// succeeded.
std::int32_t TAB_WIN::OnAppCommandMessage(const platform::Message &message)
{
    if (TheApplication == nullptr)
        return 0;
    int command = 0;
    switch (message.message) {
    case viewermsg::PostProcessMessage:
        command = cmd::CM_POSTPROCESS;
        break;
    case viewermsg::AverageTestsMessage:
        command = cmd::CM_AVERAGETESTS;
        break;
    case viewermsg::TogglePromptDeleteMessage:
        command = cmd::CM_PROMPTDELETEFILES;
        break;
    case viewermsg::HeadingsMessage:
        command = cmd::CM_HEADINGS;
        break;
    case viewermsg::SaveCurrentTestMessage:
        command = cmd::CM_SAVECURRENT;
        break;
    case viewermsg::RemoteViewCurrentMessage:
        command = cmd::CM_VIEWCURRENT;
        break;
    case viewermsg::RemoteSaveViewMessage:
        command = cmd::CM_SAVEANDVIEW;
        break;
    case viewermsg::RemoteSavePrintMessage:
        command = cmd::CM_SAVEANDPRINT;
        break;
    case viewermsg::RemoteSavePrintViewMessage:
        command = cmd::CM_SAVEPRINTANDVIEW;
        break;
    case viewermsg::RemoteSaveOverlayMessage:
        command = cmd::CM_SAVEANDOVERLAY;
        break;
    case viewermsg::RemotePrintSavedMessage:
        command = cmd::CM_PRINTSAVED;
        break;
    case viewermsg::RemoteOverlaySavedMessage:
        command = cmd::CM_OVERLAYSAVED;
        break;
    default:
        return 0;
    }
    // These commands can open dialogs and boxes. A program that asked for one has its answer
    // (0) first, so that it is never held while the user answers.
    if (fromThisProcess(message)) {
        // Runs inside the handler: the call has returned before a sender in this process gets its
        // 0.
        TheApplication->Commands().Invoke(command);
    } else {
        // With this window as the context object, Qt drops the queued call if the window is
        // destroyed first. TheApplication is a global that can change in the meantime, so it is
        // tested again when the call runs.
        QMetaObject::invokeMethod(
                this,
                [command] {
                    if (TheApplication != nullptr)
                        TheApplication->Commands().Invoke(command);
                },
                Qt::QueuedConnection);
    }
    return 0;
}

// Posted to the frame as a menu command, not invoked here, so senders in this process and in
// others alike have their 0 before the overlay starts.
std::int32_t TAB_WIN::OnOverlayCurrentTestMessage(const platform::Message &)
{
    if (TheApplication != nullptr && TheApplication->Frame() != nullptr)
        platform::postMessage(TheApplication->Frame()->Handle(), platform::WM_COMMAND,
                              cmd::CM_OVERLAYCURRENT, 0);
    return 0;
}

// A wParam other than 0 asks for the open dialog; 0 means that the pointer carries a path. A
// sender in this process gets the result of OnViewFile in both forms. Another program gets 0 for
// the dialog, before anything has been chosen, and NotViewed for a path.
std::int32_t TAB_WIN::OnViewFileMessage(const platform::Message &message)
{
    if (TheApplication == nullptr)
        return remote::NotViewed;
    if (message.wParam != 0) {
        // The open dialog: a program that asked for it is answered before it shows.
        if (fromThisProcess(message))
            return TheApplication->OnViewFile(message.wParam, nullptr);
        QMetaObject::invokeMethod(
                this,
                [] {
                    if (TheApplication != nullptr)
                        TheApplication->OnViewFile(1, nullptr);
                },
                Qt::QueuedConnection);
        return 0;
    }
    // A path travels only within the process; other programs use a transmit slot.
    if (!fromThisProcess(message))
        return remote::NotViewed;
    return TheApplication->OnViewFile(0, pointerText(message));
}

// Null and empty differ here: a null pointer is refused, while an empty text goes on to
// OnViewFile. OnViewFileMessage, by contrast, passes null on as well.
std::int32_t TAB_WIN::OnDdeOpenMessage(const platform::Message &message)
{
    if (TheApplication == nullptr)
        return remote::NotViewed;
    if (!fromThisProcess(message) || message.pointer == nullptr)
        return remote::NotViewed;
    // An empty argument is no path: the current test is viewed.
    return TheApplication->OnViewFile(0, pointerText(message));
}

// For a message of another process pointerText gives null, so it ends at the same test as an empty
// one and is answered with 0, not with the -1 of OnOverlayFilesMessage.
std::int32_t TAB_WIN::OnDdeOverlayMessage(const platform::Message &message)
{
    const char *text = pointerText(message);
    // An overlay of nothing is no request: the open dialog is not shown for it.
    if (text == nullptr || *text == '\0')
        return 0;
    return OverlayFiles(text);
}

// A null pointer from this process is a proper request: OverlayFiles then asks the user for the
// files. The process test has to stand on its own, because pointerText would turn a foreign
// message into that same null and the dialog would open for it.
std::int32_t TAB_WIN::OnOverlayFilesMessage(const platform::Message &message)
{
    // From another program this could only name a buffer of its own: refused.
    if (!fromThisProcess(message))
        return -1;
    return OverlayFiles(pointerText(message));
}

// The request consists of two plain numbers and no address, so it is accepted from other programs
// too.
std::int32_t TAB_WIN::OnViewInternalFileMessage(const platform::Message &message)
{
    if (TheApplication == nullptr)
        return remote::NotViewed;
    return TheApplication->ViewInternalFile(static_cast<std::int32_t>(message.wParam),
                                            message.lParam);
}

std::int32_t TAB_WIN::OnViewPrintFileMessage(const platform::Message &message)
{
    if (TheApplication == nullptr || !fromThisProcess(message))
        return remote::NotViewed;
    return TheApplication->ViewAndPrintFile(0, pointerText(message));
}

// Serves two messages that differ in what follows. For ViewPrintNotifyMessage the main program is
// told once the call has returned, whatever code came back; the notice carries no result, which
// goes to the sender of the request alone.
std::int32_t TAB_WIN::OnViewPrintInternalFileMessage(const platform::Message &message)
{
    if (TheApplication == nullptr)
        return remote::NotViewed;
    const std::int32_t code = TheApplication->ViewPrintInternalFile(
            static_cast<std::int32_t>(message.wParam), message.lParam);
    if (message.message == viewermsg::ViewPrintNotifyMessage) {
        const platform::WindowHandle mainProgram
                = document_.Library().GetWinHandle(qklib::ControlBlock::MainProgram);
        if (mainProgram != 0)
            platform::postMessage(mainProgram, qklib::MainProgramNotifyMessage, 0, 0);
    }
    return code;
}

std::int32_t TAB_WIN::OnOverlayInternalFileMessage(const platform::Message &message)
{
    const auto slot = static_cast<std::int32_t>(message.wParam);
    const std::int32_t length = message.lParam;
    if (!remote::IsValidSlotRequest(slot, length))
        return 1;
    // erase both asks and forgets, so a remembered slot counts as a retry once. The process test
    // comes first: a request from another program for the same slot then leaves the entry in place
    // for the message this window posted to itself.
    const bool retry = fromThisProcess(message) && overlayRetries_.erase(slot) != 0;
    return OverlayInternalFile(slot, length, retry);
}

// Overlays the files named in a transmit slot. It answers 1 for a bad slot or length, -1 if the
// plot did not open, and 0 also when the work is merely postponed. With no data loaded it does not
// wait for a plot, since OverlayFileList then views the first file and opens the plot itself.
std::int32_t TAB_WIN::OverlayInternalFile(std::int32_t slot, std::int32_t length, bool retry)
{
    if (!remote::IsValidSlotRequest(slot, length))
        return 1;
    if (plotWindow_ == nullptr && document_.IsDataLoaded()) {
        if (!retry) {
            // The plot window opens first; the request comes again once it is there. The
            // path stays in its slot meanwhile.
            overlayRetries_.insert(slot);
            // The order of the two posts matters: the request to open the plot, with 1 for open,
            // has to be ahead of the repeated overlay request, which expects to find the window
            // there.
            platform::postMessage(Handle(), viewermsg::PlotWindowMessage, 1, 0);
            platform::postMessage(Handle(), viewermsg::OverlayInternalFileMessage,
                                  static_cast<std::uint32_t>(slot), length);
            return 0;
        }
        // It did not open: one wait is all, and the slot is freed.
        std::vector<char> discard(static_cast<std::size_t>(length) + 2, '\0');
        // The text and the result of this read are both dropped; the answer is -1 either way.
        document_.Library().ReadInternalData(slot, discard.data(), length);
        platform::messageBox(PlotMissingText, PlotMissingCaption,
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return -1;
    }
    // Two zero bytes behind what the slot gives: the list ends whatever the slot held.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 2, '\0');
    const std::int32_t read = document_.Library().ReadInternalData(slot, buffer.data(), length);
    // A failed read hands its own code to the caller, and the buffer is not looked at.
    if (read != 0)
        return read;
    // The view takes in one of the two extra zeros. With a length of 20 the buffer has 22 bytes
    // and the view 21: bytes 0 to 19 for the slot's text and byte 20 as an end that listedPaths
    // can find.
    return OverlayFileList(std::string_view(buffer.data(), static_cast<std::size_t>(length) + 1));
}

// A null path means that the user is asked; a given text is used without a dialog.
std::int32_t TAB_WIN::OverlayFiles(const char *path)
{
    if (path != nullptr) {
        // Stops at the first zero byte, so names placed behind it are not seen: this form carries
        // a single path. Lists of several files come from the dialog or from a transmit slot.
        const std::size_t length = strnlen(path, PathSize);
        return OverlayFileList(std::string_view(path, length));
    }
    // The callback may be unset, in which case the dialog is given an empty folder. The string is
    // kept in a local because the dialog receives a bare pointer into it.
    const std::string folder = viewFolder_ ? viewFolder_() : std::string();
    const std::string list = OpenTestDataDialog(this, std::string(OverlayTitle), true,
                                                folder.c_str(), overlayDialog_);
    if (list.empty())
        return -1;
    return OverlayFileList(std::string_view(list).substr(0, OverlayListSize));
}

// With a plot open, all the paths are laid over the test already shown. Without one, the first
// becomes the main test and the others its overlays: for a, b and c, OnViewFile gets a, and the
// plot gets b and c. The answer is then the code from viewing a.
std::int32_t TAB_WIN::OverlayFileList(std::string_view list)
{
    const std::vector<std::string> paths = listedPaths(list);
    if (paths.empty())
        return -1;
    if (plotWindow_ != nullptr)
        return HandOverlaysToPlot(paths) ? 0 : -1;
    if (TheApplication == nullptr)
        return remote::NotViewed;
    const int code = TheApplication->OnViewFile(0, paths.front().c_str());
    if (code == 0) {
        // Has to come before the hand-over: it sets plotWindow_ during the call, and
        // HandOverlaysToPlot refuses while that is null. If viewing failed, no plot is opened and
        // the code goes back to the caller.
        ShowPlotWindow(1);
        if (paths.size() > 1)
            HandOverlaysToPlot(std::vector<std::string>(paths.begin() + 1, paths.end()));
    }
    return code;
}

// False means that there was no plot or no path, or that the plot itself said no.
bool TAB_WIN::HandOverlaysToPlot(const std::vector<std::string> &paths)
{
    if (plotWindow_ == nullptr || paths.empty())
        return false;
    return plotWindow_->AddOverlayFiles(paths);
}

void TAB_WIN::TilePlot()
{
    // The plot window's tile command is the tile message's number.
    if (plotWindow_ != nullptr)
        plotWindow_->PostCommand(static_cast<int>(viewermsg::TileMessage));
}

void TAB_WIN::ZoomPlot()
{
    if (plotWindow_ != nullptr)
        plotWindow_->PostCommand(cmd::CM_PLOTZOOM);
}

// Commands are dropped, not kept for later, while no plot is open.
void TAB_WIN::ForwardToPlot(int command)
{
    if (plotWindow_ != nullptr)
        plotWindow_->Command(command);
}

// Brings the page names of the View menu and of the plot into line with the document's display
// groups.
void TAB_WIN::UpdateScreenMenu()
{
    if (TheApplication != nullptr && TheApplication->Frame() != nullptr) {
        SDIDecFrame *frame = TheApplication->Frame();
        const DisplayTable &display = document_.Display();
        for (int page = 0; page < DisplayGroupCount; ++page) {
            // Keys 1 to 9 for the first nine pages, 0 for the tenth. A page without a name
            // keeps the menu's own, so that no item is left blank.
            const std::string &name = display.groups[static_cast<std::size_t>(page)].name;
            // For index 9 without a name this gives "Screen 10", a tab and 10 % 10 = 0, while
            // index 0 gives "Screen 1" and 1.
            const std::string text = (name.empty() ? "Screen " + std::to_string(page + 1) : name)
                    + "\t" + std::to_string((page + 1) % 10);
            // Relies on the page commands being numbered without gaps from CM_SCREEN_FIRST, in
            // page order.
            frame->SetMenuItemText(cmd::CM_SCREEN_FIRST + page, text);
        }
    }
    // Stands outside the frame test, so an open plot is renamed even when there is no menu to
    // update.
    if (plotWindow_ != nullptr)
        plotWindow_->RenameScreens();
}

// Builds the menu at first use and keeps it; the early return prevents a second set of items at
// the next right click. As a child of this window, the menu is deleted with it.
void TAB_WIN::BuildContextMenu()
{
    if (contextMenu_ != nullptr)
        return;
    contextMenu_ = new QMenu(this);
    for (const ContextItem &item : ContextItems) {
        if (item.text == nullptr) {
            contextMenu_->addSeparator();
            continue;
        }
        QAction *action = contextMenu_->addAction(platform::qt::fromWindows1252(item.text));
        // EvRButtonDown recognizes the plot and column items by this number. Separators carry no
        // data and read as 0 there.
        action->setData(item.id);
        const int id = item.id;
        // The commands go to the main frame, as its menu's do.
        connect(action, &QAction::triggered, this, [id] {
            if (TheApplication != nullptr && TheApplication->Frame() != nullptr)
                platform::postMessage(TheApplication->Frame()->Handle(), platform::WM_COMMAND,
                                      static_cast<std::uint32_t>(id), 0);
        });
    }
}

void TAB_WIN::EvRButtonDown(QPoint position)
{
    BuildContextMenu();
    // The check marks are set again at each opening, since the two windows can be opened and
    // closed without this menu.
    for (QAction *action : contextMenu_->actions()) {
        const int id = action->data().toInt();
        if (id == cmd::CM_PLOT || id == cmd::CM_AVERAGECOLUMNS) {
            action->setCheckable(true);
            action->setChecked(id == cmd::CM_PLOT ? IsPlotWindowOpen() : IsColumnWindowOpen());
        }
    }
    // popup returns at once, unlike exec, so the mouse handler ends while the menu is still open.
    // The choice arrives later through the triggered signal.
    contextMenu_->popup(mapToGlobal(position));
}

// Gathers the viewer's state into facts, lets cmdenable::CommandEnable decide from them, and then
// lets the command table restrict the result. Facts that need a stored setting keep their initial
// value for commands that do not use them, so a new command that shows a setting needs a case in
// the switch.
cmdenable::CommandState TAB_WIN::EvCommandEnable(int id, bool shiftHeld) const
{
    cmdenable::ViewerFacts facts;
    const MX610 &library = document_.Library();
    facts.applicationExists = TheApplication != nullptr;
    facts.labelShown = TheApplication != nullptr && !TheApplication->ShownFileLabel().empty();
    facts.linkStatus = document_.LinkStatus();
    facts.remoteLineCount = document_.RemoteLineCount();
    facts.systemType = library.GetSystemType();
    facts.savedFileShown = document_.IsSavedFileShown();
    facts.lineCount = document_.LineCount();
    facts.autoRefresh = document_.AutoRefresh();
    facts.promptDeleteAveraged = document_.PromptDeleteAverage();
    for (int page = 0; page < DisplayGroupCount; ++page)
        facts.pageChannels[static_cast<std::size_t>(page)] = document_.PageChannelCount(page);
    facts.shiftHeld = shiftHeld;
    facts.plotWindowOpen = IsPlotWindowOpen();
    facts.columnWindowOpen = IsColumnWindowOpen();

    // The settings are read only for the commands that show them.
    using namespace cmd;
    switch (id) {
    case CM_PROMPTBEFOREPRINT:
        facts.promptBeforePrint = viewerFlag(appcmd::PromptBeforePrint);
        break;
    case CM_PROMPTBEFORESAVE:
        facts.promptBeforeSave = viewerFlag(appcmd::PromptBeforeSave);
        break;
    case CM_PLOTWHENVIEWING:
        facts.plotWhenViewing = viewerFlag(appcmd::PlotWhenViewing);
        break;
    case CM_AUTOOPEN:
        // The default handed over here is "false", and likewise for the overlay setting below, the
        // reverse of viewerFlag.
        facts.autoOpenData = appcmd::IsTrueText(
                regparam::Read(library, regparam::AutoOpenData, "false", PreferenceSize));
        break;
    case CM_AUTOOVERLAY:
        facts.autoOverlayData = appcmd::IsTrueText(
                regparam::Read(library, regparam::AutoOverlayData, "false", PreferenceSize));
        break;
    case CM_LUMARO:
    case CM_LUMAROSETUP:
        facts.lumaroEnabled = LUMARO_SETTINGS::LumaroSettings().GetLumaroEnabled();
        break;
    case CM_DATABASE:
    case CM_DATABASE_TB:
    case CM_PROMPTDATABASE:
        // Compared with the exact text "on", not through IsTrueText: a stored "true" or "ON"
        // leaves the database off.
        facts.databaseOn
                = regparam::Read(library, appcmd::DatabaseParam, {}, PreferenceSize) == "on";
        // Of the three database commands, this one alone also shows the prompt setting, so the
        // second read is made just for it.
        if (id == CM_PROMPTDATABASE) {
            std::string text = "true";
            // After a failed read the default is put back, whatever the call left in text.
            if (!GetSuiteRegString(appcmd::DatabaseSettingsKey, appcmd::AddToDatabasePrompt, text,
                                   PreferenceSize, true))
                text = "true";
            facts.addToDatabasePrompt = appcmd::IsTrueText(text);
        }
        break;
    case CM_COMMUNICATIONS:
        facts.userAccessComms = library.HasUserAccess(1) != 0;
        break;
    default:
        break;
    }
    cmdenable::CommandState state = cmdenable::CommandEnable(id, facts);
    // The command table has the last word: a command the viewer does not carry out yet, or
    // cannot run now, stays disabled.
    if (TheApplication != nullptr) {
        const CommandTable &commands = TheApplication->Commands();
        // A command that the table does not hold keeps the state worked out above. For one that it
        // holds, the table can take the enabling away but cannot grant it: a command disabled by
        // the facts stays disabled.
        if (commands.Holds(id) && !commands.IsEnabled(id))
            state.enabled = false;
    }
    return state;
}

// Carries a command's state over to a menu or toolbar action. Check mark and text are optional
// parts: where one is absent, the action keeps what it has.
void TAB_WIN::ApplyCommandEnable(QAction &action, int id, bool shiftHeld) const
{
    const cmdenable::CommandState state = EvCommandEnable(id, shiftHeld);
    action.setEnabled(state.enabled);
    // Tests whether a check state is given, not whether it is true, so a given false clears the
    // mark. The action is made checkable first, because a mark does not show on one that is not.
    if (state.checked) {
        action.setCheckable(true);
        action.setChecked(*state.checked);
    }
    if (state.text)
        action.setText(platform::qt::fromWindows1252(*state.text));
}

void TAB_WIN::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The position is relative to this widget; EvRButtonDown maps it to the screen for the
        // menu.
        EvRButtonDown(event->position().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Qt delivers the first click of the pair as an ordinary press, so mousePressEvent has already run
// by the time this is called.
void TAB_WIN::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // What a double click does depends on loaded data, not on line count: a loaded test with no
    // lines still opens the channel dialog.
    if (document_.IsDataLoaded())
        OpenChannelDialog();
    else if (TheApplication != nullptr)
        TheApplication->CmViewSavedTest();
}
