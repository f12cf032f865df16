#include "viewer/app/ostrel_app.h"
#include "viewer/core/math_error_hook.h"
#include "viewer/core/viewer_globals.h"

#include "datamodel/mx610.h"
#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "platform/window.h"

#include <memory>
#include <optional>

namespace {

constexpr const char *AppMutexName = "AppMutexOstrel";
constexpr const char *FrameClassName = "OstrelWindow";

struct MutexFailure
{
};

} // namespace

int OwlMain(int /*argc*/, char * /*argv*/[])
{
    // One viewer per session: the mutex is made and taken in one step, so of two viewers that
    // start together exactly one owns it. The other brings the running one forward and ends.
    std::optional<platform::NamedMutex> mutex;
    try {
        mutex = platform::NamedMutex::create(AppMutexName);
        if (!mutex)
            throw MutexFailure();
        if (mutex->alreadyExisted()) {
            const platform::WindowHandle running = platform::findWindow(FrameClassName);
            if (running != 0) {
                if (platform::isIconic(running))
                    platform::showWindow(running, platform::SW_RESTORE);
                platform::bringToFront(running);
            }
            return 0;
        }
    } catch (...) {
        platform::messageBox("Application mutex exception.\nProgram will terminate.", "Exception",
                             platform::MB_OK | platform::MB_ICONSTOP);
        return 0;
    }

    MX610 *const previousBinding = Mx610;
    auto binding = std::make_unique<MX610>();
    if (binding->GetHandle() == 0) {
        platform::messageBox("Error loading QKLIB32.DLL, program will terminate.", "Ostrel Error",
                             platform::MB_OK);
        return 0;
    }
    Mx610 = binding.get();
    const platform::MathErrorHook previousHook = InstallMathErrorHook();

    int result = 0;
    {
        // The application (its windows leave the library's process registry) goes before the
        // binding unloads the library.
        ostrelApp application(*binding);
        result = application.Run();
    }

    platform::setMathErrorHook(previousHook);
    Mx610 = previousBinding;
    binding.reset();
    mutex->release();
    return result;
}
