// The application object's viewing: View Saved Test, the central view routine, the views that
// other programs ask for, and Close.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/dialogs/open_test_data_dialog.h"
#include "viewer/document/qkcomm.h"
#include "viewer/document/test_document.h"
#include "viewer/document/wait_cursor.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "qklib/control_block.h"
#include "qklib/segments.h"
#include "support/path.h"

#include <QMetaObject>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view DefaultViewTitle = "View Saved Test...";
constexpr std::int32_t MaxSlot = qklib::ControlBlock::TxSlotCount - 1;
constexpr std::int32_t SlotSize = static_cast<std::int32_t>(qklib::TxSlotSize);
constexpr std::int32_t SlotReadRefused = 1;

// A path handed over by another program must name a regular file before the library is asked
// to open it: a folder, a device or a pipe would be opened (and a pipe would block the viewer).
bool isRegularFile(const std::string &path)
{
    const std::optional<std::filesystem::path> found = platform::findExisting(path);
    std::error_code error;
    return found && std::filesystem::is_regular_file(*found, error);
}

} // namespace

void ostrelApp::SwitchAutoRefreshOff()
{
    document_->SetAutoRefresh(false);
    WriteViewerValue("Auto Data Refresh", "0");
}

void ostrelApp::CmViewSavedTest()
{
    ViewSavedTest(nullptr, nullptr);
}

int ostrelApp::ViewSavedTest(const char *title, const char *proposedFile)
{
    if (openFileData_.filter.empty())
        openFileData_.filter = std::string(TestDataFilter);
    if (openFileData_.defaultExtension.empty())
        openFileData_.defaultExtension = "QKD";
    // A file dropped on the window since the last dialog is what the user means to open next;
    // without one the dialog proposes the caller's file or the last saved name.
    const std::string dropped = std::move(openFileData_.fileName);
    openFileData_.fileName.clear();
    openFileData_.initialFolder = lastFolder_;

    std::string proposed;
    if (proposedFile != nullptr)
        proposed = PathName(proposedFile);
    else if (!dropped.empty())
        proposed = dropped;
    else
        proposed = regparam::Read(library_, regparam::LastSaveFName);
    if (!proposed.empty())
        openFileData_.fileName = proposed;

    const std::string dialogTitle = title != nullptr ? title : std::string(DefaultViewTitle);
    // The data window has nothing that could refuse to give up the shown test.
    if (dataWindow_ == nullptr)
        return -1;
    const OpenDialogRunner runner
            = openDialog_ ? openDialog_ : [this](OpenFileData &data, const std::string &text) {
                  std::vector<std::string> chosen;
                  return RunFileDialog(frame_, data, text, false, chosen);
              };
    const bool chose = runner(openFileData_, dialogTitle);
    // Only a drop leaves a name here between two dialogs.
    const std::string chosen = chose ? openFileData_.fileName : std::string();
    openFileData_.fileName.clear();
    if (chosen.empty())
        return -1;
    const int code = ViewTestData(chosen.c_str());
    lastFolder_ = PathDriveDir(chosen, true);
    return code;
}

void ostrelApp::ViewCurrentTest()
{
    ViewTestData(nullptr);
}

int ostrelApp::ViewTestData(const char *path)
{
    const bool hasPath = path != nullptr && *path != '\0';
    if (!document_)
        return view::CannotOpenFile;
    MathErrorFlag = 0;
    std::int16_t code = 0;
    {
        WaitCursor cursor;
        ShowStatusMessage("Loading ostrel data...");
        code = document_->Load(hasPath ? path : nullptr, true);
        if (view::IsLoadSuccess(code)) {
            caption_ = view::ViewCaption(hasPath ? path : "");
            shownFileLabel_ = hasPath ? std::string(path) : std::string(view::MemoryDataLabel);
            if (hasPath)
                lastFolder_ = PathDriveDir(path, true);
            if (frame_ != nullptr) {
                frame_->SetCaption(caption_);
                frame_->ShowScrollBar(scroll::SB_VERT, true);
                frame_->ShowScrollBar(scroll::SB_HORZ, true);
            }
            ShowConfigName();
            ShowPageNumber();
            ShowTestedOn();
            ShowLineCount(std::max(document_->LineCount(), 0));
            // Viewing a file (even the empty text of a remote request) ends the live update.
            if (path != nullptr)
                SwitchAutoRefreshOff();
        } else {
            CmCloseData();
        }
        UpdateCheckMarks();
    }

    if (!document_->AutoRefresh()) {
        const std::string plot = ReadViewerValue("Plot when viewing", "false", 40);
        if (platform::equalsIgnoringCase(plot, "true") && dataWindow_->Handle() != 0)
            platform::postMessage(dataWindow_->Handle(), viewermsg::PlotWindowMessage, 1, 0);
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
        QKLoadStoredDataComm comm(frame_, &library_);
        comm.ShowError(comm.MessageId(view::CannotOpenFile), view::CannotOpenFile,
                       std::string(view::LoadFailureCaption));
        return view::CannotOpenFile;
    }
    return ViewTestData(text.c_str());
}

int ostrelApp::ViewInternalFile(std::int32_t slot, std::int32_t length)
{
    if (slot < 0 || slot > MaxSlot || length < 0 || length > SlotSize)
        return SlotReadRefused;
    // Two zero bytes behind what the slot gives, so the text always ends.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 2, '\0');
    const std::int32_t read = library_.ReadInternalData(slot, buffer.data(), length);
    if (read != 0)
        return read;
    return OnViewFile(0, buffer.data());
}

int ostrelApp::ViewAndPrintFile(std::uint32_t wParam, const char *path)
{
    const int code = OnViewFile(wParam, path);
    if (code == 0 || code == 7)
        QMetaObject::invokeMethod(
                this, [this] { CmPrint(); }, Qt::QueuedConnection);
    return code;
}

int ostrelApp::ViewPrintInternalFile(std::int32_t slot, std::int32_t length)
{
    const int code = ViewInternalFile(slot, length);
    if (code == 0 || code == 7)
        QMetaObject::invokeMethod(
                this, [this] { CmPrint(); }, Qt::QueuedConnection);
    return code;
}

void ostrelApp::CmForwardToMainProgram()
{
    const platform::WindowHandle mainProgram
            = library_.GetWinHandle(qklib::ControlBlock::MainProgram);
    if (mainProgram != 0)
        platform::postMessage(mainProgram, platform::WM_COMMAND, cmd::CM_FORWARDTOMAIN, 0);
}

void ostrelApp::CmCloseData()
{
    if (document_) {
        // Quietly here: the Close command tells the user first (CmCloseDataCommand); a view
        // that fails needs no second word.
        if (document_->AutoRefresh())
            SwitchAutoRefreshOff();
        document_->Clear();
    }
    caption_ = std::string(view::AppTitle);
    shownFileLabel_.clear();
    if (frame_ != nullptr) {
        frame_->SetCaption(caption_);
        frame_->ShowScrollBar(scroll::SB_VERT, false);
        frame_->ShowScrollBar(scroll::SB_HORZ, false);
    }
    ShowStatusMessage({});
    ClearPageNumber();
    ClearConfigName();
    ClearTestedOn();
}

void ostrelApp::UpdateCheckMarks()
{
    if (frame_ == nullptr)
        return;
    for (int id = cmd::CM_SCREEN_FIRST; id <= cmd::CM_SCREEN_LAST; ++id)
        frame_->CheckMenuItem(id, id - cmd::CM_SCREEN_FIRST == CurrentScreen);
}
