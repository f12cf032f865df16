// The application object's viewing: View Saved Test, the central view routine, the views that
// other programs ask for, and Close.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/command_ids.h"
#include "viewer/dialogs/open_test_data_dialog.h"
#include "viewer/document/qkcomm.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/core/viewer_settings.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "support/path.h"

#include <QCursor>
#include <QGuiApplication>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view DefaultViewTitle = "View Saved Test...";
constexpr std::int32_t MainTestProgram = 2;
constexpr std::int32_t MaxSlot = 9;
constexpr std::int32_t SlotSize = 2560;
constexpr std::int32_t SlotReadRefused = 1;

class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A path handed over by another program must name a regular file before the library is asked
// to open it: a folder, a device or a pipe would be opened (and a pipe would block the viewer).
bool isRegularFile(const std::string &path)
{
    const std::optional<std::filesystem::path> found = platform::findExisting(path);
    std::error_code error;
    return found && std::filesystem::is_regular_file(*found, error);
}

void writeAutoRefreshOff(TAB_WIN &window, SDIDecFrame *frame)
{
    window.autoRefresh = 0;
    window.refreshActive = false;
    if (frame != nullptr)
        frame->CheckMenuItem(cmd::CM_AUTODATAREFRESH, false);
    WriteViewerValue("Auto Data Refresh", "0");
}

} // namespace

void ostrelApp::CmViewSavedTest()
{
    ViewSavedTest(nullptr, nullptr);
}

int ostrelApp::ViewSavedTest(const char *title, const char *proposedFile)
{
    if (openFileData.filter.empty())
        openFileData.filter = std::string(TestDataFilter);
    if (openFileData.defaultExtension.empty())
        openFileData.defaultExtension = "QKD";
    // A file dropped on the window since the last dialog is what the user means to open next;
    // without one the dialog proposes the caller's file or the last saved name.
    const std::string dropped = std::move(openFileData.fileName);
    openFileData.fileName.clear();
    openFileData.initialFolder = lastFolder;

    std::string proposed;
    if (proposedFile != nullptr)
        proposed = PathName(proposedFile);
    else if (!dropped.empty())
        proposed = dropped;
    else if (Mx610 != nullptr)
        proposed = regparam::Read(*Mx610, regparam::LastSaveFName);
    if (!proposed.empty())
        openFileData.fileName = proposed;

    const std::string dialogTitle = title != nullptr ? title : std::string(DefaultViewTitle);
    // The data window has nothing that could refuse to give up the shown test.
    if (dataWindow == nullptr)
        return -1;
    const OpenDialogRunner runner
            = openDialog ? openDialog : [this](OpenFileData &data, const std::string &text) {
                  std::vector<std::string> chosen;
                  return RunFileDialog(frame, data, text, false, chosen);
              };
    const bool chose = runner(openFileData, dialogTitle);
    // Only a drop leaves a name here between two dialogs.
    const std::string chosen = chose ? openFileData.fileName : std::string();
    openFileData.fileName.clear();
    if (chosen.empty())
        return -1;
    const int code = ViewTestData(chosen.c_str());
    lastFolder = PathDriveDir(chosen, true);
    return code;
}

void ostrelApp::ViewCurrentTest()
{
    ViewTestData(nullptr);
}

int ostrelApp::ViewTestData(const char *path)
{
    const bool hasPath = path != nullptr && *path != '\0';
    if (dataWindow == nullptr)
        return view::CannotOpenFile;
    MathErrorFlag = 0;
    std::int16_t code = 0;
    {
        WaitCursor cursor;
        ShowStatusMessage("Loading ostrel data...");
        code = dataWindow->LoadTestData(hasPath ? path : nullptr, true);
        if (view::IsLoadSuccess(code)) {
            caption = view::ViewCaption(hasPath ? path : "");
            shownFileLabel = hasPath ? std::string(path) : std::string(view::MemoryDataLabel);
            if (hasPath)
                lastFolder = PathDriveDir(path, true);
            if (frame != nullptr) {
                frame->SetCaption(caption);
                frame->ShowScrollBar(scroll::SB_VERT, true);
                frame->ShowScrollBar(scroll::SB_HORZ, true);
            }
            ShowConfigName();
            ShowPageNumber();
            ShowTestedOn();
            ShowLineCount(std::max(dataWindow->LineCount(), 0));
            // Viewing a file (even the empty text of a remote request) ends the live update.
            if (path != nullptr)
                writeAutoRefreshOff(*dataWindow, frame);
        } else {
            CmCloseData();
        }
        UpdateCheckMarks();
    }

    if (dataWindow->autoRefresh == 0) {
        const std::string plot = ReadViewerValue("Plot when viewing", "false", 40);
        if (platform::equalsIgnoringCase(plot, "true") && dataWindow->Handle() != 0)
            platform::postMessage(dataWindow->Handle(), viewermsg::PlotWindowMessage, 1, 0);
    }
    return code;
}

int ostrelApp::OnViewFile(std::uint32_t wParam, const char *path)
{
    if (wParam != 0) {
        CmViewSavedTest();
        return 0;
    }
    const std::string text = view::CutRemotePath(path != nullptr ? path : "");
    if (!text.empty() && !isRegularFile(text)) {
        QKLoadStoredDataComm comm(frame);
        comm.ShowError(comm.MessageId(view::CannotOpenFile), view::CannotOpenFile,
                       std::string(view::LoadFailureCaption));
        return view::CannotOpenFile;
    }
    return ViewTestData(text.c_str());
}

int ostrelApp::ViewInternalFile(std::int32_t slot, std::int32_t length)
{
    if (slot < 0 || slot > MaxSlot || length < 0 || length > SlotSize || Mx610 == nullptr)
        return SlotReadRefused;
    // Two zero bytes behind what the slot gives, so the text always ends.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 2, '\0');
    const std::int32_t read = Mx610->ReadInternalData(slot, buffer.data(), length);
    if (read != 0)
        return read;
    return OnViewFile(0, buffer.data());
}

void ostrelApp::CmForwardToMainProgram()
{
    if (Mx610 == nullptr)
        return;
    const platform::WindowHandle mainProgram = Mx610->GetWinHandle(MainTestProgram);
    if (mainProgram != 0)
        platform::postMessage(mainProgram, platform::WM_COMMAND, cmd::CM_FORWARDTOMAIN, 0);
}

void ostrelApp::CmCloseData()
{
    if (dataWindow != nullptr) {
        // Switching the live update off tells the user so once Auto Data Refresh has its own
        // command; here it goes off quietly.
        if (dataWindow->autoRefresh != 0)
            writeAutoRefreshOff(*dataWindow, frame);
        dataWindow->ClearData();
    }
    caption = std::string(view::AppTitle);
    shownFileLabel.clear();
    if (frame != nullptr) {
        frame->SetCaption(caption);
        frame->ShowScrollBar(scroll::SB_VERT, false);
        frame->ShowScrollBar(scroll::SB_HORZ, false);
    }
    ShowStatusMessage({});
    ClearPageNumber();
    ClearConfigName();
    ClearTestedOn();
}

void ostrelApp::UpdateCheckMarks()
{
    if (frame == nullptr)
        return;
    for (int id = cmd::CM_SCREEN_FIRST; id <= cmd::CM_SCREEN_LAST; ++id)
        frame->CheckMenuItem(id, id - cmd::CM_SCREEN_FIRST == CurrentScreen);
}
