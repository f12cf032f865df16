// Saving what the controller recorded as a numbered QKD file, Save As of the shown file, and
// the comma separated export of the shown test.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/view_rules.h"
#include "viewer/dialogs/lumaro_client.h"
#include "viewer/dialogs/save_file_dialog.h"
#include "viewer/document/qkcomm.h"
#include "viewer/document/test_document.h"
#include "viewer/document/wait_cursor.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "support/file_helpers.h"
#include "support/path.h"
#include "support/registry_values.h"
#include "support/shell.h"

#include <QGuiApplication>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t NoControllerSystem = qklib::ControlBlock::SystemTypeNoController;
constexpr std::uint8_t RecordedDataFileType = 7;
constexpr std::uint32_t SettingSize = 260;
constexpr const char *PromptBeforeSaveValue = "Prompt before save";
constexpr const char *DefaultComments = nullptr; // the default comments file
constexpr std::int32_t ConfigFromController = 0;
constexpr std::int32_t NotifyTestDatabase = 1;
// QKBuildQKDFile may write a short text back into its path buffer.
constexpr std::size_t BuildPathBufferSize = 261;

constexpr const char *ErrorCaption = "Error";
constexpr const char *NoLinesText = "No data lines recorded";
constexpr const char *RecordedDataFilter = "Test data (*.QKD)|*.qkd|";
constexpr const char *SaveAsFilter = "Test data (*.QKD)|*.qkd|Post mortem (*.QKP)|*.qkp|"
                                     "All data (*.QKD, *.QKP)|*.qkd;*.qkp|";
constexpr const char *CsvFilter = "CSV Text Files (*.CSV)|*.csv|";

void stopBox(const std::string &text, const char *caption = ErrorCaption)
{
    platform::messageBox(text, caption, platform::MB_OK | platform::MB_ICONSTOP);
}

std::string formatted(const char *format, const std::string &argument)
{
    std::string text(format);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

std::string buildFailureText(std::int32_t result)
{
    switch (result) {
    case 1:
        return "Unable to create QKD file";
    case 2:
        return "Unable to create temp file";
    case 3:
        return "Unable to open config file";
    case 4:
        return "Unable to open comments file";
    case 5:
        return "Unable to write channel order information";
    default:
        return "Error " + std::to_string(result) + " creating QKD file";
    }
}

// A name from the store that is meant to be a file name and nothing more.
bool isPlainName(std::string_view name)
{
    return name.find('\\') == std::string_view::npos && name.find('/') == std::string_view::npos
            && name.find("..") == std::string_view::npos;
}

// The decimal value at the start of the text (after blanks), 0 when there is none.
int decimalValue(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void removeQuietly(const std::string &suitePath)
{
    std::error_code ignored;
    fs::remove(platform::nativePath(suitePath), ignored);
}

// The same file by identity (device and inode): a relative path, "..", a link or a second
// hard link all name it. Names that differ only in case are different files on this system.
bool isSameFile(const fs::path &a, const fs::path &b)
{
    std::error_code error;
    if (!fs::exists(a, error) || !fs::exists(b, error))
        return false;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

} // namespace

void ostrelApp::AddSaveCommands()
{
    using namespace cmd;
    const auto savable = [this] { return Savable(); };
    commands_.Add(
            CM_SAVECURRENT, [this](int) { SaveRecordedData(false); }, savable);
    const auto saveAndView = [this](int) { SaveRecordedData(true); };
    commands_.Add(CM_SAVEANDVIEW, saveAndView, savable);
    commands_.Add(CM_SAVEANDVIEW_TB, saveAndView, savable);
    // The print goes only to a test that was saved (and so is now shown).
    const auto saveAndPrint = [this](int) {
        if (SaveRecordedData(true))
            CmPrint();
    };
    commands_.Add(CM_SAVEANDPRINT, saveAndPrint, savable);
    commands_.Add(CM_SAVEPRINTANDVIEW, saveAndPrint, savable);
    commands_.Add(
            CM_SAVEAS, [this](int) { SaveTestAs(); },
            [this] { return document_ && document_->IsSavedFileShown(); });
    commands_.Add(
            CM_EXPORT, [this](int) { ExportCsv(); },
            [this] { return document_ && document_->LineCount() != 0; });
}

bool ostrelApp::RunSaveDialog(QWidget *parent, OpenFileData &data, const std::string &title)
{
    return saveDialog_ ? saveDialog_(parent, data, title) : RunSaveFileDialog(parent, data, title);
}

int ostrelApp::DefaultDataFileName(std::string &result)
{
    result.clear();
    std::string name = regparam::Read(library_, regparam::ManIncDataFName);
    if (name.empty())
        name = "DATA";
    std::string numberText = regparam::Read(library_, regparam::ManIncDataNumber);
    if (numberText.empty())
        numberText = "1";
    int number = decimalValue(numberText);
    const std::string folder = regparam::Read(library_, regparam::Data);
    // An empty folder would put the file in the root folder, and a name with a separator or
    // ".." in another folder than "Data".
    if (folder.empty() || !isPlainName(name))
        return -1;
    const std::optional<std::string> free
            = NextNumberedFileName(view::JoinSuitePath(folder, name + ".QKD"), number);
    if (!free)
        return -1;
    result = *free;
    return number;
}

bool ostrelApp::SaveRecordedData(bool viewAfterSaving)
{
    if (!document_)
        return false;
    const std::int32_t systemType = library_.GetSystemType();
    const bool noController = systemType == NoControllerSystem;
    const std::int32_t recorded = document_->CountRecordedLines();
    if (recorded == 0 && !noController) {
        stopBox(NoLinesText);
        return false;
    }

    const std::string dataFolder = regparam::Read(library_, regparam::Data);
    const std::string name = regparam::Read(library_, regparam::ManIncDataFName);
    if (dataFolder.empty()) {
        stopBox("The test data folder (\"Data\") is not set; the recorded data cannot be saved.");
        return false;
    }
    if (!isPlainName(name)) {
        stopBox("The test data file name \"" + name
                + "\" is not a plain file name; the recorded data cannot be saved.");
        return false;
    }
    std::string tempFolder;
    if (!noController) {
        tempFolder = regparam::Read(library_, regparam::Temp);
        if (tempFolder.empty()) {
            stopBox("The temporary folder (\"Temp\") is not set; the recorded data cannot be "
                    "saved.");
            return false;
        }
    }

    std::string proposed;
    const int number = DefaultDataFileName(proposed);
    if (proposed.empty()) {
        stopBox("No free test data file name was found in " + dataFolder + ".");
        return false;
    }
    std::string target = proposed;

    std::string prompt = "true";
    if (!GetSuiteRegString(OstrelSettingsKey, PromptBeforeSaveValue, prompt, SettingSize, true)) {
        stopBox("The setting \"Prompt before save\" cannot be read; the recorded data were not "
                "saved.");
        return false;
    }
    if (platform::equalsIgnoringCase(prompt, "true")) {
        OpenFileData data;
        data.filter = RecordedDataFilter;
        data.defaultExtension = "QKD";
        data.initialFolder = dataFolder;
        data.fileName = PathName(proposed);
        if (!RunSaveDialog(frame_, data, "Save Recorded Data") || data.fileName.empty())
            return false;
        target = data.fileName;
    }

    if (noController) {
        const std::string example = regparam::Read(library_, regparam::ExampleMemoryData);
        const fs::path from = platform::nativePath(example);
        const fs::path to = platform::nativePath(target);
        // The example file copied onto itself would only appear to be a new file.
        if (example.empty() || isSameFile(from, to) || !platform::copyFile(from, to, false)) {
            stopBox(formatted("Unable to create file %s", target));
            return false;
        }
        // The main test program hears of the new data; the message carries no pointer.
        if (const std::uint32_t mainProgram = library_.GetWinHandle(2); mainProgram != 0)
            platform::postMessage(mainProgram, qklib::MainProgramNotifyMessage, 0, 0);
    } else {
        const std::string rawPath = view::JoinSuitePath(tempFolder, "temp.ddf");
        // A transfer file of an earlier save must never be built into this one.
        removeQuietly(rawPath);
        QKReceiveFileToDiskComm comm(dataWindow_, &library_);
        const std::int16_t code = comm.Run(RecordedDataFileType, rawPath.c_str());
        std::error_code error;
        const bool received
                = code == 0 && fs::is_regular_file(platform::nativePath(rawPath), error);
        if (!received) {
            removeQuietly(rawPath);
            if (code != 0)
                comm.ShowError(comm.MessageId(code), code, ErrorCaption,
                               "\n\nUnable to Save Recorded Data");
            else
                stopBox("The controller sent no recorded data.\n\nUnable to Save Recorded Data");
            return false;
        }
        std::string buffer = target;
        buffer.resize(std::max(target.size() + 1, BuildPathBufferSize), '\0');
        const std::int32_t built
                = library_.BuildQKDFile(buffer.data(), rawPath.c_str(), ConfigFromController,
                                        NotifyTestDatabase, DefaultComments);
        removeQuietly(rawPath);
        if (built != 0) {
            // The library builds the file in memory and renames it over the target only once
            // whole, so what stands at the target now is an earlier file the user still has,
            // never a half-made one: it is left alone.
            stopBox(buildFailureText(built));
            return false;
        }
    }

    // Only a file saved under the proposed name uses up its number. The file is made either
    // way; a setting that could not be written is said, since the next proposal depends on it.
    bool stored = true;
    if (target == proposed)
        stored = library_.SetRegistryParam(regparam::ManIncDataNumber,
                                           std::to_string(number + 1).c_str(), nullptr)
                == 1;
    {
        // The filter's run leaves the new file as the library's loaded test; the test shown (if
        // any) is put back.
        const bool shown = document_->IsDataLoaded() && !document_->FilePath().empty();
        LumaroOwlClient lumaro(frame_, library_, false, shown, document_->FilePath());
        lumaro.ProcessWithLumaro(target);
    }
    if (viewAfterSaving)
        ViewTestData(target.c_str());
    lastSavedPath_ = target;
    stored = library_.SetRegistryParam(regparam::LastSaveFName, PathName(target).c_str(), nullptr)
                    == 1
            && stored;
    if (!stored)
        stopBox("Error writing to registry.");
    return true;
}

void ostrelApp::SaveTestAs()
{
    if (!document_)
        return;
    if (document_->LineCount() == 0) {
        stopBox(NoLinesText);
        return;
    }
    if (!document_->IsSavedFileShown())
        return;
    OpenFileData data;
    data.filter = SaveAsFilter;
    data.defaultExtension = "QKD";
    data.initialFolder = lastFolder_;
    if (!RunSaveDialog(frame_, data, "Save Test As...") || data.fileName.empty())
        return;
    const std::string target = data.fileName;
    const std::string shown = document_->FilePath();
    const fs::path from = platform::nativePath(shown);
    const fs::path to = platform::nativePath(target);
    if (isSameFile(from, to)) {
        stopBox("Cannot SAVE AS to file with same name.", "Save As Error");
        return;
    }
    // A new file in the target's folder, renamed into place once whole.
    if (!platform::copyFile(from, to, false)) {
        stopBox(formatted("Unable to create file %s", target), "Not Allowed");
        return;
    }
    // The document names the shown file only through a load; the copy is the same bytes, and
    // the view's channel order stays as it is.
    if (!view::IsLoadSuccess(document_->Load(target.c_str(), false)))
        return;
    caption_ = view::ViewCaption(target);
    shownFileLabel_ = target;
    if (frame_ != nullptr)
        frame_->SetCaption(caption_);
}

void ostrelApp::ExportCsv()
{
    if (!document_ || dataWindow_ == nullptr)
        return;
    OpenFileData data;
    data.filter = CsvFilter;
    data.defaultExtension = "CSV";
    data.initialFolder = lastFolder_;
    data.fileName = PathName(document_->FilePath()) + ".CSV";
    if (!RunSaveDialog(dataWindow_, data, "Save As...") || data.fileName.empty())
        return;
    bool written = false;
    {
        WaitCursor cursor;
        if (frame_ != nullptr)
            frame_->grabMouse();
        ShowStatusMessage("Writing data file...");
        written = dataWindow_->ExportCsvFile(data.fileName);
        ShowStatusMessage({});
        if (frame_ != nullptr)
            frame_->releaseMouse();
    }
    // Shift held: written, not opened. A file that was not written is never opened.
    if (!written || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier))
        return;
    if (exportOpener_)
        exportOpener_(data.fileName);
    else
        ShellOpen(data.fileName);
}
