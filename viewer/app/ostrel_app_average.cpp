// Average Tests...: 2 to 10 saved tests lined up on a reference channel and averaged into a new
// QKD file, which the user names; the source files deleted on request (and their database
// records with them), the new file shown and offered to the test database manager.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/average_texts.h"
#include "viewer/core/channel_lists.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/view_rules.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/dialogs/avg_data_dialog.h"
#include "viewer/dialogs/avg_saved_dialog.h"
#include "viewer/dialogs/message_queue.h"
#include "viewer/document/test_document.h"
#include "viewer/document/wait_cursor.h"
#include "viewer/frame/sdi_dec_frame.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "processing/average_range.h"
#include "processing/test_average.h"
#include "qklib/peer_messages.h"
#include "support/file_helpers.h"
#include "support/path.h"

#include <QDialog>
#include <QMetaObject>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Passed to LaunchRegisteredApplication, which returns the window that receives the record
// notices; 0 means there is no window to notify.
constexpr std::int32_t DatabaseProgram = 4;
// Test index handed to the channel list, GetChannelValue and GetChannelFormat, so that they all
// look at the test LoadStoredData put in the library.
constexpr std::int32_t LoadedTest = 1;
constexpr int ChannelNameWidth = 7;
constexpr std::uint32_t DatabaseTextSize = 24;
constexpr std::uint32_t SettingSize = 260;
// Fallback for an unusable reference setting. It equals the "231" that referenceSetting passes as
// the default text, so the two must change together.
constexpr std::int16_t LineNumberChannel = 231;
constexpr std::int32_t QkdFileType = 7;

constexpr const char *AverageTitle = "Average Tests...";
constexpr const char *SaveTitle = "Data averaged OK. Save average file as...";
// Labels and patterns alternate between the bars, and one pattern may hold several masks separated
// by semicolons.
constexpr const char *SaveFilter = "Data Files (*.QKD)|*.qkd|Post Mortem (*.QKP)|*.qkp|"
                                   "All Data Files (*.QKD, *.QKP)|*.qkd;*.qkp|";
constexpr const char *ReferenceSetting = "AvgRefCh";
constexpr const char *NameSetting = "AvgIncrementFile";
constexpr const char *PromptSetting = "Prompt to del avg file";
constexpr const char *ErrorCaption = "AVERAGE ERROR";
constexpr const char *OneFileCaption = "CAN'T AVERAGE ONE FILE";
constexpr const char *OneFileText
        = "You selected only one data file.\nYou must select more than one file in order to "
          "create an averaged file.\nMultiple files are selected by dragging the mouse with the "
          "Left Mouse Button down, or holding the Ctrl key down and clicking with the Left "
          "Mouse Button. \nWould you like to re-select the files to average?";
constexpr const char *TooManyCaption = "CAN'T AVERAGE THAT MANY FILES";
// The %d receives average::MaxFiles, and the result goes into a 256-byte buffer, so a longer text
// would be cut off there.
constexpr const char *TooManyText = "The maximum number of files you may average together is "
                                    "%d.\nWould you like to re-select the files to average?";
constexpr const char *AddCaption = "Add to Database?";

// Only Yes gives true, so a caller can put the action directly behind the call.
bool askYesNo(const std::string &text, const char *caption)
{
    return platform::messageBox(text, caption, platform::MB_YESNO | platform::MB_ICONQUESTION)
            == platform::IDYES;
}

void stopBox(const std::string &text)
{
    platform::messageBox(text, ErrorCaption, platform::MB_OK | platform::MB_ICONSTOP);
}

// Reads the leading digits of the stored reference channel. from_chars skips no blanks and stops
// at the first non-digit, so "57" and "57abc" both give 57, while an empty text, " 57", "-3" and
// "40000" all give LineNumberChannel.
std::int16_t referenceSetting()
{
    const std::string text = ReadViewerValue(ReferenceSetting, "231", SettingSize);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 0x7FFF is the largest std::int16_t, so the cast below cannot change a value that passes this
    // test.
    if (error != std::errc() || end == text.data() || value < 0 || value > 0x7FFF)
        return LineNumberChannel;
    return static_cast<std::int16_t>(value);
}

// Whether two paths name one file, by their canonical paths.
bool sameFile(const std::string &a, const std::string &b)
{
    // canonical fails for a path that does not exist, and a failure counts as "not the same file".
    // The comparison therefore has to run after the target has been written, as CmAverageTests
    // does.
    std::error_code error;
    const fs::path first = fs::canonical(platform::nativePath(a), error);
    if (error)
        return false;
    const fs::path second = fs::canonical(platform::nativePath(b), error);
    return !error && first == second;
}

} // namespace

// The second command runs the same toggle that the saved-average dialog receives as a callback, so
// the menu and the dialog change one flag.
void ostrelApp::AddAverageCommands()
{
    commands_.Add(cmd::CM_AVERAGETESTS, [this](int) { CmAverageTests(); });
    commands_.Add(cmd::CM_PROMPTDELETEFILES, [this](int) { TogglePromptDeleteAvg(); });
}

// Flips the document's flag, which CmAverageTests reads before it offers to delete the sources,
// and then copies it to the stored setting and the menu mark so that the three agree. Without a
// document nothing changes.
void ostrelApp::TogglePromptDeleteAvg()
{
    if (!document_)
        return;
    const bool on = !document_->PromptDeleteAverage();
    document_->SetPromptDeleteAverage(on);
    WriteViewerValue(PromptSetting, on ? "1" : "0");
    if (frame_ != nullptr)
        frame_->CheckMenuItem(cmd::CM_PROMPTDELETEFILES, on);
}

void ostrelApp::RestoreShownTest()
{
    // The table reads the library's loaded test, which the range scan replaced.
    if (!document_ || !document_->IsDataLoaded())
        return;
    // A saved file is reloaded from its path straight into the library; other shown data goes
    // through the document's own Load, without a file name.
    if (document_->IsSavedFileShown())
        library_.LoadStoredData(document_->FilePath().c_str(), 0);
    else
        document_->Load(nullptr, false);
}

// Works in stages, nearly all of which can end the command: pick the files, choose the reference
// range, build the average in memory, save it, offer to delete the sources, show the result, offer
// it to the database. The order protects the sources: deletion is reached only once the average
// has been written successfully.
void ostrelApp::CmAverageTests()
{
    // Letter case does not matter, but any text other than "on" switches the database off. The
    // flag affects the wording of the deletion question and decides whether the database program
    // is launched.
    const bool database = platform::equalsIgnoringCase(
            regparam::Read(library_, appcmd::DatabaseParam, {}, DatabaseTextSize), "on");

    OpenFileData open;
    open.filter = std::string(TestDataFilter);
    open.defaultExtension = "QKD";
    open.initialFolder = lastFolder_;
    std::vector<std::string> chosen;
    // averageFileDialog_, when set, stands in for the real dialog; both get true for the choice of
    // several files and leave the paths in chosen.
    const bool picked = averageFileDialog_
            ? averageFileDialog_(open, AverageTitle, true, chosen)
            : RunFileDialog(frame_, open, AverageTitle, true, chosen);
    if (!picked || chosen.empty())
        return;

    // The queued call starts the command afresh from the event loop after this run has returned,
    // so repeated re-selection does not nest. With this as the context object, Qt drops the call
    // if the application object is destroyed first.
    const auto again = [this] {
        QMetaObject::invokeMethod(
                this, [this] { CmAverageTests(); }, Qt::QueuedConnection);
    };
    if (chosen.size() == 1) {
        if (askYesNo(OneFileText, OneFileCaption))
            again();
        return;
    }
    if (chosen.size() > average::MaxFiles) {
        char text[256];
        std::snprintf(text, sizeof text, TooManyText, int(average::MaxFiles));
        if (askYesNo(text, TooManyCaption))
            again();
        return;
    }

    // From here the library's loaded test is the averaged tests'; every exit that does not
    // show the average gives the table its own file back.
    struct Restore
    {
        ostrelApp &app;
        bool active = true;
        // Covers the returns for a cancelled dialog, an unreadable source, a failed average and a
        // failed save, so none of them needs its own call.
        ~Restore()
        {
            if (active)
                app.RestoreShownTest();
        }
    } restore {*this};

    // Must come before the channel list is built: the list and the first channel formats are taken
    // from the library's loaded test, which is now the first chosen file.
    library_.LoadStoredData(chosen[0].c_str(), 0);
    average::AverageParams params;
    params.fileCount = static_cast<std::int16_t>(chosen.size());
    params.referenceChannel = referenceSetting();

    // These hooks let the range search step through the files by way of the library. They depend
    // on call order: value names neither a file nor a line, so it needs load and then loadFrame
    // before it.
    average::ReferenceSource source;
    source.load
            = [this](const std::string &path) { return library_.LoadStoredData(path.c_str(), 0); };
    source.lineCount = [this] { return library_.GetNumQKLIBLoadedDataLines(); };
    source.loadFrame = [this](std::int32_t line) { return library_.LoadStoredDataFrame(line, 0); };
    source.value = [this](std::uint16_t channel) {
        return library_.GetChannelValue(LoadedTest, channel);
    };
    // Shared by the range search inside the dialog and by BuildAverageImage after it, so it has to
    // outlive the dialog's block.
    average::StartLines start {};
    const channellists::CHANNEL_LIST list(channellists::BoundChannelFacts(library_),
                                          ChannelNameWidth, LoadedTest);
    {
        AvgDataDlg dialog(
                frame_, list, params,
                [&](std::uint16_t channel, average::AverageParams &range) {
                    WaitCursor cursor;
                    return average::FindCommonReferenceRange(chosen, channel, source, range,
                                                             start);
                },
                [this](std::uint16_t channel) {
                    // Keeps only the low byte of the format; 0x0302, for example, is passed on as
                    // 2.
                    return int(library_.GetChannelFormat(channel, LoadedTest) & 0xFF);
                });
        if (RunDialog(dialog) != QDialog::Accepted)
            return;
    }
    // Stored only after the dialog was accepted, so a cancel leaves the previous channel as the
    // next default.
    WriteViewerValue(ReferenceSetting, std::to_string(params.referenceChannel));

    average::BuildResult built;
    {
        WaitCursor cursor;
        // Both vectors get their full size here and never grow, so each image stays in place after
        // files[i].bytes is set from it and lives until the averaging has returned.
        std::vector<std::string> images(chosen.size());
        std::vector<average::SourceFile> files(chosen.size());
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            char configName[10] = {};
            // A file with a negative result is not read, but it still goes to BuildAverageImage
            // with that result and its name instead of being dropped, so files keeps one entry for
            // each chosen path.
            files[i].validation
                    = library_.ValidateFile(0, QkdFileType, chosen[i].c_str(), configName, 0);
            files[i].name = PathName(chosen[i]);
            if (files[i].validation >= 0) {
                std::optional<std::string> bytes
                        = platform::readWholeFile(platform::nativePath(chosen[i]));
                if (!bytes) {
                    stopBox(std::string(average::ErrorText(average::OpenError)));
                    return;
                }
                images[i] = std::move(*bytes);
            }
            files[i].bytes = images[i];
        }
        std::string order(average::ChannelOrderBlockSize, '\0');
        // On failure an empty order is passed on instead of a block of zero bytes.
        if (library_.ReadChannelOrder(nullptr, order.data()) < 0)
            order.clear();
        MessageQueue queue;
        built = average::BuildAverageImage(files, params, start, order, [&queue] {
            // Repaints only: nothing that could load another test runs inside the averaging.
            while (!queue.IsEmpty())
                queue.DispatchOne();
        });
    }
    if (built.code != average::NoError) {
        stopBox(std::string(average::ErrorText(built.code)));
        return;
    }

    const std::string base
            = averagetexts::AverageNameBase(ReadViewerValue(NameSetting, "AVERAGE", SettingSize));
    const std::string dataFolder = regparam::Read(library_, regparam::Data);
    int number = 1;
    const std::optional<std::string> free
            = NextNumberedFileName(view::JoinSuitePath(dataFolder, base + ".QKD"), number);
    OpenFileData save;
    save.filter = SaveFilter;
    save.defaultExtension = "QKD";
    save.initialFolder = lastFolder_;
    // Only the name part of the free path is proposed; if no numbered name was found, the bare
    // base is used.
    save.fileName = free ? PathName(*free) : base;
    if (!RunSaveDialog(frame_, save, SaveTitle) || save.fileName.empty())
        return;
    const std::string target = save.fileName;
    // Returning here on a failed write leaves the sources untouched, because their deletion is
    // only offered further down.
    if (average::WriteAverageFile(built.image, platform::nativePath(target)) != 0) {
        stopBox("Unable to write averaged file " + target);
        return;
    }
    built.image.clear();

    const std::string targetName = PathName(target);
    // The name the user settled on becomes the base for the next average's proposal.
    WriteViewerValue(NameSetting, averagetexts::AverageNameBase(targetName));
    library_.SetRegistryParam(regparam::LastSaveFName, targetName.c_str(), nullptr);

    // A source saved over is the averaged file now: deleting it would lose the result.
    std::vector<std::string> deleted;
    std::vector<std::string> kept;
    std::vector<std::string> deletedNames;
    // Averaging A.QKD and B.QKD and saving over B.QKD puts A.QKD among the deleted and B.QKD among
    // the kept. The full paths serve the removal, the bare names only the question.
    for (const std::string &path : chosen) {
        if (sameFile(path, target)) {
            kept.push_back(PathNameExt(path));
        } else {
            deleted.push_back(path);
            deletedNames.push_back(PathNameExt(path));
        }
    }
    // With the prompt switched off the sources simply stay; there is no deletion without a
    // question.
    if (document_ && document_->PromptDeleteAverage()) {
        const std::string question
                = averagetexts::DeletionQuestion(targetName, database, deletedNames, kept);
        // The flag has already been tested, so toggling it in this dialog affects later runs,
        // while the answer given here still decides this deletion.
        AvgSavedDlg dialog(frame_, question, true, [this] { TogglePromptDeleteAvg(); });
        if (RunDialog(dialog) == QDialog::Accepted) {
            // Launched once for the whole loop. With 0 the files are still removed, but no record
            // notices go out.
            const platform::WindowHandle manager
                    = database ? library_.LaunchRegisteredApplication(DatabaseProgram, 1) : 0;
            for (const std::string &path : deleted) {
                std::error_code error;
                // The error_code overload does not throw on a file that cannot be removed, so the
                // loop goes on to the next one.
                fs::remove(platform::nativePath(path), error);
                if (manager != 0)
                    NotifyWithSlot(manager, qklib::RemoveDatabaseRecordMessage,
                                   appcmd::BaseName(path), true);
            }
        }
    }

    // From here ViewTestData decides what the library holds, so the destructor must not load
    // anything after it.
    restore.active = false;
    ViewTestData(target.c_str());

    if (database
        && askYesNo("Would you like to add the averaged data \"" + targetName
                            + "\" to the Halvex Database?",
                    AddCaption)) {
        const platform::WindowHandle manager
                = library_.LaunchRegisteredApplication(DatabaseProgram, 1);
        // Carries the full target path, unlike the removal notice, which carries only what
        // BaseName returns.
        if (manager != 0)
            NotifyWithSlot(manager, qklib::AddDatabaseRecordMessage, target, true);
    }
}
