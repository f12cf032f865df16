// The preferences of the File menu with their check marks, the factory defaults, the report
// headings and the test description editor, and the command table entries of the menu's own
// commands.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_settings.h"
#include "viewer/dialogs/comments_dialog.h"
#include "viewer/dialogs/heading_dialog.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "processing/lumaro_settings.h"
#include "qklib/control_block.h"
#include "support/registry_values.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr std::int32_t LiveLink = 101;
constexpr std::uint32_t PreferenceSize = 40;
constexpr std::uint32_t HeadingSize = 80;
constexpr std::string_view HalvexSettingsKey = "Applications\\Halvex";
constexpr std::string_view OstrelKeyPath = "Korvath32\\Applications\\Ostrel";
constexpr std::uint32_t UserAccessComms = 1;

bool viewerFlag(std::string_view name)
{
    return appcmd::IsTrueText(ReadViewerValue(name, "true", PreferenceSize));
}

std::string databasePromptText()
{
    std::string text = "true";
    if (!GetSuiteRegString(appcmd::DatabaseSettingsKey, appcmd::AddToDatabasePrompt, text,
                           PreferenceSize, true))
        text = "true";
    return text;
}

void reportProblem(const std::string &text)
{
    platform::messageBox(text, appcmd::ErrorCaption, platform::MB_OK | platform::MB_ICONSTOP);
}

} // namespace

bool ostrelApp::DatabaseOn() const
{
    return regparam::Read(library_, appcmd::DatabaseParam, {}, PreferenceSize) == "on";
}

void ostrelApp::AddMenuCommands()
{
    using namespace cmd;
    const auto label = [this] { return !shownFileLabel_.empty(); };
    const auto live = [this] { return document_ && document_->LinkStatus() == LiveLink; };
    const auto savable = [this] { return Savable(); };

    commands_.Add(
            CM_CLOSEDATA, [this](int) { CmCloseDataCommand(); }, label);
    commands_.Add(
            CM_TESTDESCRIPTION, [this](int) { CmTestDescription(); }, label);
    // With Shift held the item is the factory defaults, which need nothing shown.
    commands_.Add(
            CM_CHANNELORDER, [this](int) { CmChannelOrder(); },
            [this, label] { return ShiftHeld() || label(); });
    commands_.Add(CM_FACTORYDEFAULTS, [this](int) { CmRestoreFactoryDefaults(); });
    commands_.Add(CM_HEADINGS, [this](int) { CmHeadings(); });
    for (int id = CM_SCREEN_FIRST; id <= CM_SCREEN_LAST; ++id)
        commands_.Add(
                id, [this](int which) { CmScreen(which); },
                [this, label, id] {
                    return document_ && label()
                            && document_->PageChannelCount(id - CM_SCREEN_FIRST) > 0;
                });

    commands_.Add(
            CM_AUTODATAREFRESH, [this](int) { ToggleAutoDataRefresh(); }, live);
    for (int id : {CM_PROMPTBEFORESAVE, CM_PROMPTBEFOREPRINT, CM_PLOTWHENVIEWING, CM_AUTOOPEN,
                   CM_AUTOOVERLAY})
        commands_.Add(id, [this](int which) { TogglePreference(which); });
    commands_.Add(
            CM_PROMPTDATABASE, [this](int id) { TogglePreference(id); },
            [this] { return DatabaseOn(); });

    commands_.Add(
            CM_PRINTCURRENT, [this](int) { CmPrintCurrentTest(); }, savable);
    commands_.Add(
            CM_PLAYBACKCURRENT, [this](int) { CmPlaybackCurrentTest(); }, savable);
    commands_.Add(
            CM_PLAYBACK_TB, [this](int) { CmPlaybackButton(); },
            [this, savable] { return IsSavedFileShown() || savable(); });
    commands_.Add(CM_PRINTSAVED, [this](int) { CmPrintSavedTest(); });
    commands_.Add(CM_PLAYBACKSAVED, [this](int) { CmPlaybackSavedTest(); });

    const auto currentData = [this](int) { CmShowCurrentData(); };
    commands_.Add(CM_CURRENTDATA, currentData);
    commands_.Add(CM_CURRENTDATA_TB, currentData);
    const auto database = [this](int) { CmShowDatabase(); };
    const auto databaseOn = [this] { return DatabaseOn(); };
    commands_.Add(CM_DATABASE, database, databaseOn);
    commands_.Add(CM_DATABASE_TB, database, databaseOn);
    commands_.Add(
            CM_COMMUNICATIONS, [this](int) { CmCommunications(); },
            [this, live] { return library_.HasUserAccess(UserAccessComms) != 0 && live(); });
    commands_.Add(CM_RECORDLINE, [this](int) { CmRecordDataLine(); });

    // The data pack program, or the data diskette wizard without it.
    commands_.Add(CM_CUSTOMERDATAPACK, [this](int) { CmCustomerDataPack(); });
    commands_.Add(CM_LUMAROSETUP, [this](int) { CmLumaroSetup(); });
    commands_.Add(
            CM_LUMARO, [this](int) { CmLumaro(); },
            [] { return LUMARO_SETTINGS::LumaroSettings().GetLumaroEnabled(); });

    commands_.Add(CM_HELPCONTENTS, [this](int) { CmHelpContents(); });
    commands_.Add(CM_HELPUSING, [this](int) { CmHelpUsing(); });
    for (int id : {CM_WEBWHATSNEW, CM_WEBPRODUCTINFO, CM_WEBFAQ, CM_WEBSUPPORT, CM_WEBHOME})
        commands_.Add(id, [this](int which) { CmWebLink(which); });
}

void ostrelApp::CmChannelOrder()
{
    if (ShiftHeld()) {
        // Posted, as the menu item would: the menu is closed before the question shows.
        if (frame_ != nullptr && frame_->Handle() != 0)
            platform::postMessage(frame_->Handle(), platform::WM_COMMAND, cmd::CM_FACTORYDEFAULTS,
                                  0);
        return;
    }
    if (dataWindow_ != nullptr)
        dataWindow_->OpenChannelDialog();
}

void ostrelApp::CmRestoreFactoryDefaults()
{
    const int answer = platform::messageBox(appcmd::RestoreQuestion, appcmd::RestoreCaption,
                                            platform::MB_YESNO | platform::MB_ICONQUESTION
                                                    | platform::MB_DEFBUTTON2);
    if (answer == platform::IDNO)
        return;
    RestoreFactoryDefaults();
}

bool ostrelApp::RestoreFactoryDefaults()
{
    bool complete = true;
    const platform::RegistryKey root = platform::RegistryKey::classesRoot();
    const platform::RegStatus deleted = root.deleteKey(OstrelKeyPath);
    if (deleted != platform::RegStatus::Ok && deleted != platform::RegStatus::NotFound) {
        reportProblem(appcmd::RestoreFailureText("The viewer's settings"));
        complete = false;
    }

    // An empty Temp folder has no plot settings files to lose; any other folder that is not
    // one of its own is refused rather than searched.
    const std::string temp = regparam::Read(library_, regparam::Temp);
    if (!temp.empty() && !appcmd::IsUsableFolder(temp)) {
        reportProblem(appcmd::RefusedFolderText("Temp"));
        complete = false;
    } else if (!temp.empty()) {
        for (std::string_view name : appcmd::PlotSettingsFiles) {
            const std::optional<std::filesystem::path> file
                    = platform::findExisting(temp + "\\" + std::string(name));
            if (!file)
                continue;
            std::error_code error;
            if (!std::filesystem::remove(*file, error) && error) {
                reportProblem(appcmd::RestoreFailureText(file->string()));
                complete = false;
            }
        }
    }

    if (library_.SetRegistryParam(regparam::XAxisUnsorted, "true", nullptr) == 0) {
        reportProblem(appcmd::RestoreFailureText("\"X-axis Unsorted\" (it was not reset and)"));
        complete = false;
    }
    UpdateCommandItems();
    return complete;
}

void ostrelApp::TogglePreference(int id)
{
    switch (id) {
    case cmd::CM_PROMPTBEFORESAVE:
    case cmd::CM_PROMPTBEFOREPRINT: {
        const std::string_view name = id == cmd::CM_PROMPTBEFORESAVE ? appcmd::PromptBeforeSave
                                                                     : appcmd::PromptBeforePrint;
        WriteViewerValue(name, appcmd::ToggledText(ReadViewerValue(name, "true", PreferenceSize)));
        break;
    }
    case cmd::CM_PLOTWHENVIEWING: {
        const std::string text = ReadViewerValue(appcmd::PlotWhenViewing, "true", PreferenceSize);
        WriteViewerValue(appcmd::PlotWhenViewing,
                         platform::equalsIgnoringCase(text, "false") ? "true" : "false");
        break;
    }
    case cmd::CM_PROMPTDATABASE:
        SetSuiteRegString(appcmd::DatabaseSettingsKey, appcmd::AddToDatabasePrompt,
                          appcmd::ToggledText(databasePromptText()));
        break;
    case cmd::CM_AUTOOPEN:
        ToggleLibraryFlag(regparam::AutoOpenData);
        break;
    case cmd::CM_AUTOOVERLAY:
        ToggleLibraryFlag(regparam::AutoOverlayData);
        break;
    default:
        return;
    }
    UpdateCommandItems();
}

void ostrelApp::ToggleLibraryFlag(std::uint32_t parameter)
{
    std::string text = regparam::Read(library_, parameter, "false", PreferenceSize);
    if (text.empty())
        text = "false";
    const std::string next(appcmd::ToggledText(text));
    library_.SetRegistryParam(parameter, next.c_str(), nullptr);
}

bool ostrelApp::WriteHalvexFlag(const std::string &name, bool on)
{
    return SetSuiteRegString(HalvexSettingsKey, name, on ? "true" : "false");
}

void ostrelApp::UpdateCommandItems()
{
    if (frame_ == nullptr)
        return;
    using namespace cmd;
    frame_->CheckMenuItem(CM_PROMPTBEFORESAVE, viewerFlag(appcmd::PromptBeforeSave));
    // The plot window can also close by its own close box or with the data.
    frame_->CheckMenuItem(CM_PLOT, dataWindow_ != nullptr && dataWindow_->IsPlotWindowOpen());
    frame_->CheckMenuItem(CM_PROMPTBEFOREPRINT, viewerFlag(appcmd::PromptBeforePrint));
    frame_->CheckMenuItem(CM_PLOTWHENVIEWING, viewerFlag(appcmd::PlotWhenViewing));
    frame_->CheckMenuItem(CM_PROMPTDATABASE, appcmd::IsTrueText(databasePromptText()));
    frame_->CheckMenuItem(
            CM_AUTOOPEN,
            appcmd::IsTrueText(regparam::Read(library_, regparam::AutoOpenData, "false", 40)));
    frame_->CheckMenuItem(
            CM_AUTOOVERLAY,
            appcmd::IsTrueText(regparam::Read(library_, regparam::AutoOverlayData, "false", 40)));
    frame_->CheckMenuItem(CM_AUTODATAREFRESH, document_ && document_->AutoRefresh());
    frame_->CheckMenuItem(CM_LUMAROSETUP, LUMARO_SETTINGS::LumaroSettings().GetLumaroEnabled());
    frame_->SetMenuItemText(CM_CHANNELORDER,
                            std::string(ShiftHeld() ? appcmd::FactoryDefaultsMenuText
                                                    : appcmd::ChannelOrderMenuText));
    std::vector<QAction *> items;
    for (QMenu *menu : frame_->menuBar()->findChildren<QMenu *>()) {
        const QList<QAction *> actions = menu->actions();
        items.insert(items.end(), actions.begin(), actions.end());
    }
    if (toolBar_ != nullptr) {
        const QList<QAction *> actions = toolBar_->actions();
        items.insert(items.end(), actions.begin(), actions.end());
    }
    {
        for (QAction *action : items) {
            bool isCommand = false;
            const int id = action->data().toInt(&isCommand);
            if (!isCommand || id == 0 || !commands_.Holds(id))
                continue;
            // The data window's enabler sets state, check mark and text by the viewer's rules.
            if (dataWindow_ != nullptr)
                dataWindow_->ApplyCommandEnable(*action, id, ShiftHeld());
            else
                action->setEnabled(commands_.IsEnabled(id));
        }
    }
}

void ostrelApp::InstallMenuUpdates()
{
    if (frame_ == nullptr)
        return;
    for (QMenu *menu : frame_->menuBar()->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, &ostrelApp::UpdateCommandItems);
    // The tool bar has no menu that opens: its buttons follow what is shown.
    if (document_) {
        connect(document_.get(), &TestDocument::loadFinished, this,
                &ostrelApp::UpdateCommandItems);
        connect(document_.get(), &TestDocument::cleared, this, &ostrelApp::UpdateCommandItems);
    }
    UpdateCommandItems();
}

void ostrelApp::CmHeadings()
{
    appcmd::HeadingTransfer transfer;
    for (int i = 0; i < appcmd::HeaderLineCount; ++i)
        transfer.lines[static_cast<std::size_t>(i)] = appcmd::BoundHeadingLine(
                regparam::Read(library_, appcmd::HeaderParamFirst + static_cast<std::uint32_t>(i),
                               {}, HeadingSize));
    HEADING_DIALOG dialog(frame_, transfer);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    for (int i = 0; i < appcmd::HeaderLineCount; ++i) {
        const std::string &line = transfer.lines[static_cast<std::size_t>(i)];
        if (library_.SetRegistryParam(appcmd::HeaderParamFirst + static_cast<std::uint32_t>(i),
                                      line.c_str(), nullptr)
            == 0) {
            reportProblem("The report heading \"Header " + std::to_string(i + 1)
                          + "\" could not be saved.");
            return;
        }
    }
}

void ostrelApp::CmTestDescription()
{
    if (!document_)
        return;
    appcmd::CommentsTransfer transfer;
    const bool working = document_->IsCurrentTestShown()
            || (library_.GetSystemType() == qklib::ControlBlock::SystemTypeNoController
                && appcmd::IsMemoryDataLabel(shownFileLabel_));
    const std::string file = working ? std::string() : shownFileLabel_;
    transfer.title = working ? std::string(appcmd::WorkingCommentsTitle)
                             : appcmd::SavedCommentsTitle(file);
    const char *path = working ? nullptr : file.c_str();
    const std::int32_t read = library_.ReadComments(path, transfer.comments.data());
    if (read != 0) {
        reportProblem(appcmd::ReadCommentsErrorText(read));
        return;
    }
    COMMENTS_DIALOG dialog(frame_, transfer);
    // The editor stays open until the comments are written, so nothing typed is lost.
    while (RunDialog(dialog) == QDialog::Accepted) {
        const std::int32_t written = library_.WriteComments(path, transfer.comments.data());
        if (written == 0)
            return;
        reportProblem(appcmd::WriteCommentsErrorText(written));
    }
}
