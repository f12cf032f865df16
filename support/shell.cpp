#include "support/shell.h"

#include "platform/shell_execute.h"
#include "platform/window.h"

#include <mutex>
#include <string>
#include <utility>

namespace {

std::mutex keyStateMutex;
KeyStateSource keyState;

} // namespace

KeyStateSource setKeyStateSource(KeyStateSource source)
{
    std::lock_guard lock(keyStateMutex);
    return std::exchange(keyState, std::move(source));
}

bool IsKeyDown(int virtualKey)
{
    KeyStateSource source;
    {
        // Called outside the lock, so that a source may itself replace the source.
        std::lock_guard lock(keyStateMutex);
        source = keyState;
    }
    return source && source(virtualKey);
}

bool RestoreAndActivate(platform::WindowHandle window)
{
    if (!platform::isWindow(window))
        return false;
    if (platform::isIconic(window))
        platform::showWindow(window, platform::SW_RESTORE);
    return platform::bringToFront(window);
}

std::int32_t ShellVerb(std::string_view verb, std::string_view file)
{
    return platform::shellExecute(verb, file, {}, {}, platform::SW_SHOWNORMAL);
}

std::int32_t ShellOpenWithParams(std::string_view file, std::string_view parameters,
                                 std::int32_t showCommand)
{
    return platform::shellExecute("open", file, parameters, {}, showCommand);
}

std::int32_t ShellOpen(std::string_view file)
{
    return ShellVerb("open", file);
}

std::int32_t ShellPrint(std::string_view file)
{
    return ShellVerb("print", file);
}

std::int32_t ShellExplore(std::string_view folder)
{
    return ShellVerb("explore", folder);
}

std::int32_t ShellMailTo(std::string_view address)
{
    // The desktop's opener takes a path-sized text; a longer one would be cut into a different
    // address, so it is refused whole.
    if (address.size() > MaxMailToAddressLength)
        return platform::ShellStartFailed;
    std::string url = "mailto:";
    url += address;
    return ShellVerb("open", url);
}
