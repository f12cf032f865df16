/*
 * Runs the filter over one saved file, shows its progress in a gauge and turns the exceptions of a
 * run into boxes. Each client takes its number from a shared count of living clients, and only
 * number 1 may process or destroy the gauge. The progress callback is static, so the gauge and the
 * count live at file scope. A run that was started, good or failed, passes through the reload step
 * before its result is returned.
 */
#include "viewer/dialogs/lumaro_client.h"

#include "viewer/dialogs/lumaro_setup_dialog.h"
#include "viewer/dialogs/message_queue.h"
#include "viewer/document/bound_library_facts.h"

#include "datamodel/gui/gauge_window.h"
#include "datamodel/mx610.h"
#include "platform/message_box.h"
#include "processing/lumaro.h"
#include "processing/lumaro_settings.h"
#include "support/problem_box.h"

#include <QPointer>

#include <string_view>

namespace {

constexpr std::string_view ErrorCaption = "Lumaro Error";
constexpr std::string_view WarningTitle = "Lumaro Warning";
constexpr std::string_view ProgressText = "Lumaro processing...";
// The gauge runs a little past the channels: the grid pass follows them.
constexpr int ProgressReserve = 5;

// A client's number is this count after adding itself: the first gets 1, one made while it lives
// gets 2. The numbering relies on inner clients ending before the outer one.
int livingClients = 0;
// A QPointer turns null when the window is deleted elsewhere, so the next progress call makes a
// new gauge instead of using a dead one.
QPointer<GaugeWindow> progressWindow;

MessageQueue &Queue()
{
    static MessageQueue queue;
    return queue;
}

void DestroyProgressWindow()
{
    delete progressWindow.data();
    progressWindow.clear();
}

} // namespace

LumaroOwlClient::LumaroOwlClient(QWidget *owner, const MX610 &library)
    : LumaroOwlClient(owner, library, false, false, {})
{ }

LumaroOwlClient::LumaroOwlClient(QWidget *owner, const MX610 &library, bool quiet, bool reload,
                                 std::string reloadPath)
    : owner_(owner)
    , library_(library)
    , quiet_(quiet)
    , reload_(reload)
    , reloadPath_(reload ? std::move(reloadPath) : std::string())
    , instance_(++livingClients)
{
    // This only forgets the pointer and deletes no window; the destructor of the previous first
    // client has done that.
    if (instance_ == 1)
        progressWindow.clear();
}

LumaroOwlClient::~LumaroOwlClient()
{
    // An inner client leaves the gauge alone, since it belongs to the run still going on outside.
    if (instance_ == 1)
        DestroyProgressWindow();
    --livingClients;
}

int LumaroOwlClient::LivingClients()
{
    return livingClients;
}

GaugeWindow *LumaroOwlClient::ProgressWindow()
{
    return progressWindow.data();
}

void LumaroOwlClient::RunLumaroSetup()
{
    LumaroDlg dialog(owner_, library_);
    dialog.exec();
}

void LumaroOwlClient::LumaroProgress(const int *step, const int *count)
{
    // The gauge is made at the first progress call, so a run refused beforehand never shows one.
    // It has no parent, so nothing but the first client's destructor deletes it here.
    if (!progressWindow) {
        progressWindow = new GaugeWindow(nullptr, ProgressText, false);
        progressWindow->show();
    }
    progressWindow->setWindowTitle(
            QString::fromLatin1(ProgressText.data(), int(ProgressText.size())));
    // A null count or step is read as 0. With 40 steps the range is 0 to 45; the sum must fit 16
    // bits, so the count may be 32762 at most.
    const int steps = count != nullptr ? *count : 0;
    progressWindow->SetRange(0, static_cast<std::int16_t>(steps + ProgressReserve));
    progressWindow->SetValue(step != nullptr ? *step : 0);
    progressWindow->setFocus();
    // The run holds the user-interface thread, so the gauge would not be repainted until the end
    // without this.
    Queue().DispatchOne();
}

bool LumaroOwlClient::ProcessWithLumaro(const std::string &path)
{
    // Both early returns come before anything is loaded, so they need no reload, and they show no
    // box.
    if (!LUMARO_SETTINGS::LumaroSettings().GetLumaroEnabled())
        return false;
    if (instance_ != 1)
        return false;

    // The reload comes before the box, so it has been tried by the time the user reads the
    // message. The return value lets a handler report and leave in one statement.
    const auto fail = [this](std::string_view text) {
        ReloadProcessedFile();
        if (!quiet_)
            platform::messageBox(text, ErrorCaption,
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    };
    const auto warn = [this](std::string_view problem, std::string_view details,
                             std::string_view solution) {
        ReloadProcessedFile();
        if (!quiet_)
            ShowProblemBox(WarningTitle, problem, details, solution, platform::MB_ICONEXCLAMATION,
                           0);
        return false;
    };
    try {
        // The run is local to the try block, so it is destroyed before a handler or the code after
        // the block loads the caller's test again.
        LUMARO::Lumaro run(path, BoundLibraryFacts(library_), &LumaroOwlClient::LumaroProgress);
        run.Process();
    } catch (const LUMARO::FileNotFound &) {
        return fail("File not found.");
    } catch (const LUMARO::FileIsReadOnly &) {
        return fail("File is read only.");
    } catch (const LUMARO::FileNotSupported &) {
        return fail("File type not supported.");
    } catch (const LUMARO::InvalidRecordRate &) {
        return warn("Test data record rate is too low for Lumaro.",
                    "The Lumaro feature is turned on, but the test data just saved was not "
                    "recorded at a fast enough rate for Lumaro. Your test data was saved OK, but "
                    "it was not processed using Lumaro.",
                    "Increase the test data record rate to 100 lines/second, or turn off "
                    "Lumaro.");
    } catch (const LUMARO::InvalidRpmIncrement &) {
        return warn("Requested RPM increment is too low for Lumaro.",
                    "The Lumaro feature is turned on, but the test data just saved does not "
                    "have the resolution required to support the requested RPM increment. Your "
                    "test data was saved OK, but Lumaro could not complete its processing.",
                    "Change the Lumaro \"RPM Increment\" setting to a higher number, and then "
                    "re-save the test.\n\nMORE OPTIONS:\n\n- Verify that the Lumaro \"Rev "
                    "Counter\" and \"Dyno Speed\" settings are correct.\n- Try enabling the "
                    "Lumaro \"Noise Rejection\" feature.");
    } catch (const LUMARO::ValidationError &) {
        return fail("Unkown validation error.");
    } catch (const LUMARO::FilterError &) {
        return fail("Filter error.");
    } catch (const LUMARO::ProcessError &) {
        return fail("Processing error.");
    }
    ReloadProcessedFile();
    return true;
}

void LumaroOwlClient::ReloadProcessedFile()
{
    if (!reload_)
        return;
    // The run left the processed file as the library's loaded test; the caller's is put back,
    // and a caller left without it is told.
    const std::int32_t code = library_.LoadStoredData(reloadPath_.c_str(), 0);
    // A failed reload does not change the result: a processed file still returns true. After a
    // failed run this box appears before the one for the run itself.
    if (code != 0 && !quiet_) {
        platform::messageBox("The test shown could not be loaded again after the Lumaro run.",
                             ErrorCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
}
