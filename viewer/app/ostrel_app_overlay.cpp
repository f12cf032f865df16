// The main window's overlay commands: the current test, the recorded data saved first, or saved
// tests chosen in the data window's dialog, each added to the plot window's overlays.
#include "viewer/app/ostrel_app.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/document/save_current_data.h"
#include "viewer/document/test_document.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"

#include <QMetaObject>

#include <string>

namespace {

constexpr const char *OverlayCaption = "Overlay";
constexpr const char *NoPlotText = "The plot window could not be opened.";

} // namespace

void ostrelApp::AddOverlayCommands()
{
    using namespace cmd;
    const auto savable = [this] { return Savable(); };
    commands_.Add(
            CM_OVERLAYCURRENT, [this](int) { CmOverlayCurrentTest(); }, savable);
    commands_.Add(
            CM_SAVEANDOVERLAY, [this](int) { CmSaveAndOverlay(); }, savable);
    commands_.Add(CM_OVERLAYSAVED, [this](int) { CmOverlaySavedTest(); });
}

bool ostrelApp::PlotWindowReadyFor(int id)
{
    if (dataWindow_ == nullptr)
        return false;
    if (dataWindow_->IsPlotWindowOpen()) {
        overlayRetry_ = 0;
        return true;
    }
    if (!document_ || !document_->IsDataLoaded())
        return true;
    if (overlayRetry_ == id) {
        // Asked once already: the plot window does not open, so the overlay cannot go on.
        overlayRetry_ = 0;
        platform::messageBox(NoPlotText, OverlayCaption, platform::MB_OK | platform::MB_ICONSTOP);
        return false;
    }
    overlayRetry_ = id;
    // The plot window opens first; the command comes again after it, from the same queue.
    platform::postMessage(dataWindow_->Handle(), viewermsg::PlotWindowMessage, 1, 0);
    if (frame_ != nullptr)
        platform::postMessage(frame_->Handle(), platform::WM_COMMAND, std::uint32_t(id), 0);
    return false;
}

void ostrelApp::CmOverlaySavedTest()
{
    if (!PlotWindowReadyFor(cmd::CM_OVERLAYSAVED))
        return;
    // The data window's "Overlay Test(s)..." dialog chooses the files.
    dataWindow_->OverlayFiles(nullptr);
}

void ostrelApp::CmSaveAndOverlay()
{
    if (!PlotWindowReadyFor(cmd::CM_SAVEANDOVERLAY))
        return;
    if (!SaveRecordedData(false))
        return;
    if (dataWindow_->IsPlotWindowOpen())
        dataWindow_->OverlayFiles(lastSavedPath_.c_str());
    else
        dataWindow_->ShowPlotWindow(1);
}

void ostrelApp::CmOverlayCurrentTest()
{
    if (!PlotWindowReadyFor(cmd::CM_OVERLAYCURRENT))
        return;
    if (!dataWindow_->IsPlotWindowOpen()) {
        // Nothing shown: the current test is shown and plotted.
        ViewCurrentTest();
        dataWindow_->ShowPlotWindow(1);
        return;
    }
    // The current test is kept in the Temp folder as "Recorded 1", "Recorded 2" and so on.
    const std::string storedName = regparam::Read(library_, regparam::TempFileName);
    const std::string base = appcmd::TempFileBase(storedName);
    if (base != storedName)
        library_.SetRegistryParam(regparam::TempFileName, base.c_str(), nullptr);
    const std::string storedNumber = regparam::Read(library_, regparam::TempFileNumber, {}, 11);
    const std::string number = appcmd::TempFileNumberText(storedNumber);
    if (number != storedNumber)
        library_.SetRegistryParam(regparam::TempFileNumber, number.c_str(), nullptr);
    std::string name = appcmd::OverlayFileName(base, number);
    if (SaveCurrentDataToFile(name, library_, frame_) != 0)
        return;
    lastSavedPath_ = name;
    dataWindow_->OverlayFiles(lastSavedPath_.c_str());
    const std::string next = appcmd::NextTempFileNumber(number);
    library_.SetRegistryParam(regparam::TempFileNumber, next.c_str(), nullptr);
}
