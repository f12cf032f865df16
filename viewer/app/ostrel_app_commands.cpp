// The main menu's own commands: closing, the screens, the suite's other programs, Auto Data
// Refresh, printing and playing back the current and the saved test, the customer data pack,
// Lumaro, help and the web links.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/dialogs/diskette_wizard.h"
#include "viewer/dialogs/lumaro_client.h"
#include "viewer/dialogs/open_test_data_dialog.h"
#include "viewer/document/save_current_data.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"

#include "datamodel/help.h"
#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/registered_message.h"
#include "platform/shell_execute.h"
#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "support/shell.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The document's LinkStatus must equal this before Savable considers the data at all.
constexpr std::int32_t LiveLink = 101;
// This system type is treated specially twice: Savable accepts it without remote lines, and
// CmPlaybackButton then also checks for a memory data label.
constexpr std::int32_t NoController = qklib::ControlBlock::SystemTypeNoController;
constexpr std::int32_t CommsProgram = 1;
constexpr std::int32_t MainProgram = qklib::ControlBlock::MainProgram;
constexpr std::int32_t DatabaseProgram = 4;
// The main test program takes this long after its start before it reads requests.
constexpr int MainProgramStartPauseMs = 2000;
// The database manager answers its notices at once; one that hangs must not hang the viewer.
constexpr int DatabaseSendTimeoutMs = 5000;
constexpr std::string_view CustomerPackProgram = "Crateforge.EXE";
constexpr std::string_view PlaybackTitle = "Playback Test...";
constexpr std::string_view PrintTitle = "Print Test...";
// Starting name for the save that precedes playback of the current test.
constexpr std::string_view CurrentDataName = "Current Data";

void inform(std::string_view text)
{
    platform::messageBox(text, appcmd::InformationCaption,
                         platform::MB_OK | platform::MB_ICONINFORMATION);
}

// The customer data pack program of the suite's Programs folder, when it is there.
std::optional<std::filesystem::path> customerPackProgram(const MX610 &library)
{
    const std::string programs = regparam::Read(library, regparam::Programs);
    // An empty setting would otherwise leave only a backslash before the program name, which
    // points at the root of the drive.
    if (programs.empty())
        return std::nullopt;
    const std::optional<std::filesystem::path> program
            = platform::resolveProgramPath(programs + "\\" + std::string(CustomerPackProgram));
    std::error_code error;
    // With the error_code overload a path that cannot be examined counts as no program instead of
    // throwing.
    if (program && std::filesystem::is_regular_file(*program, error))
        return program;
    return std::nullopt;
}

} // namespace

// shiftState_, when set, answers in place of the keyboard. queryKeyboardModifiers asks for the
// state at this moment, not the state as of the last event Qt handled.
bool ostrelApp::ShiftHeld() const
{
    if (shiftState_)
        return shiftState_();
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

// CmAverageTests and CmCustomerDataPack run their dialogs through here, so a dialogRunner_ can
// answer for them. The result is a QDialog code to compare with QDialog::Accepted.
int ostrelApp::RunDialog(QDialog &dialog)
{
    return dialogRunner_ ? dialogRunner_(dialog) : dialog.exec();
}

// Needs a document with the live link status and, besides that, either remote lines or a system
// without a controller. With status 101 and 0 remote lines, for example, the data is savable only
// for NoController.
bool ostrelApp::Savable() const
{
    return document_ && document_->LinkStatus() == LiveLink
            && (document_->RemoteLineCount() > 0 || library_.GetSystemType() == NoController);
}

bool ostrelApp::IsSavedFileShown() const
{
    return document_ && document_->IsSavedFileShown();
}

// With refresh on, the toggle takes its switch-off path, which contains no call to CmCloseData, so
// the closing below is needed in either case.
void ostrelApp::CmCloseDataCommand()
{
    // The user is told that the live update ends before the window empties.
    if (document_ && document_->AutoRefresh())
        ToggleAutoDataRefresh();
    CmCloseData();
}

// Switching on reopens the view with the current test, and the stored setting, the menu mark and
// the message follow only if the refresh survived that. Switching off leaves the view alone and
// only ends the refresh.
void ostrelApp::ToggleAutoDataRefresh()
{
    if (!document_)
        return;
    if (!document_->AutoRefresh()) {
        // Whatever is shown, possibly a saved file, is closed first, so the refresh begins with
        // the current test.
        CmCloseData();
        // On before the view, so that the current test it loads is refreshed from the start.
        document_->SetAutoRefresh(true);
        ViewCurrentTest();
        // A view that failed has closed the data and switched the live update off again.
        if (!document_->AutoRefresh())
            return;
        WriteViewerValue(appcmd::AutoDataRefresh, "1");
        if (frame_ != nullptr)
            frame_->CheckMenuItem(cmd::CM_AUTODATAREFRESH, true);
        inform(appcmd::AutoRefreshOnText);
        return;
    }
    SwitchAutoRefreshOff();
    if (frame_ != nullptr)
        frame_->CheckMenuItem(cmd::CM_AUTODATAREFRESH, false);
    inform(appcmd::AutoRefreshOffText);
}

// Pages count from 0 at CM_SCREEN_FIRST, so CM_SCREEN_FIRST + 2 is page 2. Choosing the page
// already shown does nothing, and so does any choice while there is no table window.
void ostrelApp::CmScreen(int id)
{
    const int page = id - cmd::CM_SCREEN_FIRST;
    if (page == CurrentScreen || dataWindow_ == nullptr)
        return;
    dataWindow_->OnShowScreen(page);
    UpdateScreenButtons(id);
}

// Takes a command number, not a page number. One outside the screen range changes nothing, which
// keeps CurrentScreen a valid page. CurrentScreen is set before UpdateCheckMarks runs, so the
// marks are updated with the new page in place.
void ostrelApp::UpdateScreenButtons(int id)
{
    const int page = id - cmd::CM_SCREEN_FIRST;
    if (page < 0 || page > cmd::CM_SCREEN_LAST - cmd::CM_SCREEN_FIRST)
        return;
    CurrentScreen = page;
    for (std::size_t i = 0; i < screenButtons_.size(); ++i) {
        // A button's index is its page, so at most one ends up checked; empty entries are skipped.
        if (screenButtons_[i] != nullptr)
            screenButtons_[i]->setChecked(static_cast<int>(i) == page);
    }
    UpdateCheckMarks();
}

void ostrelApp::CmShowCurrentData()
{
    library_.LaunchRegisteredApplication(MainProgram, 1);
}

void ostrelApp::CmShowDatabase()
{
    const platform::WindowHandle database
            = library_.LaunchRegisteredApplication(DatabaseProgram, 1);
    // Without a window there is nobody to notify, and no slot may be filled for it.
    if (database == 0)
        return;
    platform::postMessage(database, qklib::ShowDatabaseMessage, 0, 0);
    // The shown test is named in a second notice, after the one that shows the database; for
    // current data it is left out.
    if (IsSavedFileShown())
        NotifyWithSlot(database, qklib::ShowDatabaseTestMessage, appcmd::BaseName(shownFileLabel_),
                       true);
}

// Hands a text to another program through the library's internal data, since a pointer into this
// process would mean nothing there. The message carries only the slot and the length: "T1.QKD"
// written to slot 3 arrives as wParam 3 and lParam 6. With send the call waits for an answer, up
// to the timeout; without it the message is posted and the call returns at once.
void ostrelApp::NotifyWithSlot(std::uint32_t window, std::uint32_t message,
                               const std::string &text, bool send)
{
    const auto length = static_cast<std::int32_t>(text.size());
    const std::int32_t slot = library_.WriteInternalData(text.data(), length);
    // A negative slot means the text was not stored, so there is nothing to announce or to free.
    if (slot < 0)
        return;
    const auto wParam = static_cast<std::uint32_t>(slot);
    // A send counts as delivered only when it was answered, a post as soon as postMessage reports
    // success.
    const bool delivered = send
            ? platform::sendMessage(window, message, wParam, length, DatabaseSendTimeoutMs)
                      .answered()
            : platform::postMessage(window, message, wParam, length);
    if (delivered)
        return;
    // Nobody will read the slot: reading it here frees it for the next notice.
    std::vector<char> discard(static_cast<std::size_t>(length) + 1, '\0');
    // The buffer is one byte longer than the text, which leaves room for a closing zero.
    library_.ReadInternalData(slot, discard.data(), length);
}

// Looks the window up first instead of launching the program, so nothing happens unless it is
// already running.
void ostrelApp::CmCommunications()
{
    const platform::WindowHandle comms = library_.GetWinHandle(CommsProgram);
    if (comms == 0)
        return;
    // Windows gives every program that registers the same name the same message number. Here that
    // number travels as the wParam of WM_COMMAND and not as a message of its own.
    const std::uint32_t configure
            = platform::registerWindowMessage(qklib::LinvarConfigureMessageName);
    platform::postMessage(comms, platform::WM_COMMAND, configure, 0);
    library_.LaunchRegisteredApplication(CommsProgram, 1);
}

void ostrelApp::CmRecordDataLine()
{
    library_.RecordDataLine(0);
}

// CmPrint takes no file, so the test has to be on view first. Codes 0 and 7 from the view let
// printing go on; any other code ends the command.
void ostrelApp::CmPrintCurrentTest()
{
    const int code = ViewTestData("");
    if (code == 0 || code == 7)
        CmPrint();
}

void ostrelApp::CmPrintSavedTest()
{
    // A copy, because ViewSavedTest can change shownFileLabel_ while the proposed name is still
    // being used through its pointer.
    const std::string proposed = shownFileLabel_;
    const int code = ViewSavedTest(std::string(PrintTitle).c_str(), proposed.c_str());
    if (code == 0 || code == 7)
        CmPrint();
}

// Shift turns the command into playback of a saved test.
void ostrelApp::CmPlaybackCurrentTest()
{
    if (ShiftHeld()) {
        CmPlaybackSavedTest();
        return;
    }
    // Playback needs a file, so the current data is saved first, and only a result of 0 leads on
    // to PlaybackFile.
    std::string name(CurrentDataName);
    if (SaveCurrentDataToFile(name, library_, frame_) == 0)
        PlaybackFile(name);
}

void ostrelApp::CmPlaybackSavedTest()
{
    const std::string proposed = shownFileLabel_;
    const int code = ViewSavedTest(std::string(PlaybackTitle).c_str(), proposed.c_str());
    // After the view shownFileLabel_ names the file just opened, which may differ from the
    // proposed one.
    if (code == 0 || code == 7)
        PlaybackFile(shownFileLabel_);
}

// Picks the route by what is shown. The current test, or memory data on a system without a
// controller, has to be saved before it can be played; otherwise the label already names the file
// and is passed on directly.
void ostrelApp::CmPlaybackButton()
{
    const bool memoryData = library_.GetSystemType() == NoController
            && appcmd::IsMemoryDataLabel(shownFileLabel_);
    if ((document_ && document_->IsCurrentTestShown()) || memoryData)
        CmPlaybackCurrentTest();
    else
        PlaybackFile(shownFileLabel_);
}

void ostrelApp::PlaybackFile(const std::string &path)
{
    // Has to be asked before the launch, because afterwards the window exists in either case and a
    // fresh start could no longer be told from a running program.
    const bool wasRunning = library_.GetWinHandle(MainProgram) != 0;
    const platform::WindowHandle mainProgram
            = library_.LaunchRegisteredApplication(MainProgram, 1);
    if (mainProgram == 0)
        return;
    // Only a fresh start needs the pause. The sleep blocks the calling thread for the full two
    // seconds unless startPause_ takes its place.
    if (!wasRunning) {
        if (startPause_)
            startPause_(MainProgramStartPauseMs);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(MainProgramStartPauseMs));
    }
    // Posted, not sent, so the viewer does not wait for the main program to deal with the file.
    NotifyWithSlot(mainProgram, qklib::PlaybackFileMessage, path, false);
}

void ostrelApp::CmCustomerDataPack()
{
    // Without the program the data diskette wizard stands in.
    const std::optional<std::filesystem::path> program = customerPackProgram(library_);
    if (program) {
        platform::shellExecute("open", program->string(), {}, {}, platform::SW_SHOWNORMAL);
        return;
    }
    CREATE_OSTREL_DIALOG wizard(frame_, library_);
    RunDialog(wizard);
}

void ostrelApp::CmLumaro()
{
    // Works on a copy, so the name and folder used here do not alter the stored openFileData_.
    OpenFileData data = openFileData_;
    data.fileName.clear();
    data.initialFolder = lastFolder_;
    const std::string title = "Open";
    bool chose = false;
    if (openDialog_) {
        chose = openDialog_(data, title);
    } else {
        std::vector<std::string> chosen;
        // The choice is read from data.fileName on both routes; chosen only satisfies the dialog's
        // parameter list.
        chose = RunFileDialog(frame_, data, title, false, chosen);
    }
    if (!chose || data.fileName.empty())
        return;
    const std::string file = data.fileName;
    bool processed = false;
    if (lumaroProcessor_) {
        processed = lumaroProcessor_(file);
    } else {
        // The run leaves the processed file as the library's loaded test; the shown one is
        // loaded again after it.
        const std::string shown = document_ ? document_->FilePath() : std::string();
        LumaroOwlClient client(frame_, library_, false, !shown.empty(), shown);
        processed = client.ProcessWithLumaro(file);
    }
    // The file is opened on the desktop only after successful processing, whether lumaroProcessor_
    // or the client did it.
    if (!processed)
        return;
    if (desktopOpener_)
        desktopOpener_(file);
    else
        ShellOpen(file);
}

void ostrelApp::CmLumaroSetup()
{
    LumaroOwlClient client(frame_, library_);
    client.RunLumaroSetup();
}

void ostrelApp::CmHelpContents()
{
    ShowHelpContext(appcmd::HelpFile, appcmd::HelpContentsContext);
}

void ostrelApp::CmHelpUsing()
{
    ShowHelpContents(appcmd::WindowsHelpFile);
}

// The menu number selects a setting and a fallback address, and the fallback is the default when
// the setting is read.
void ostrelApp::CmWebLink(int id)
{
    const appcmd::WebLink link = appcmd::WebLinkOf(id);
    const std::string address = ReadViewerValue(link.setting, link.fallback, 260);
    // The setting is anyone's to write: only a web address goes to the opener, never a
    // program or a file.
    if (!appcmd::IsWebAddress(address)) {
        // Names both the address and the setting, so the user can find the entry to correct.
        platform::messageBox("The web address \"" + address + "\" of the setting \""
                                     + std::string(link.setting)
                                     + "\" is not an http or https address.",
                             appcmd::ErrorCaption, platform::MB_OK | platform::MB_ICONSTOP);
        return;
    }
    // The check above applies to either opener, since both are reached only after it.
    if (desktopOpener_)
        desktopOpener_(address);
    else
        ShellOpen(address);
}
